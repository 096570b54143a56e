/*
 * Turns numbers into text with std::to_chars, which ignores the locale; the functions that return
 * a string build theirs through the appending one.
 */
#include "document/number_format.h"

#include <algorithm>
#include <charconv>

namespace zd {

void appendReal(std::string& out, double value, int32_t significantDigits) {
    // Beside its digits a number needs at most seven characters (sign, point, "e-308"), so 33
    // significant digits still fit.
    char buffer[40];
    const char* const begin = buffer;
    const char* const end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significantDigits).ptr;
    // Infinities and NaN hold no 'e' either, so they pass unchanged.
    const char* const exponent = std::find(begin, end, 'e');
    if (exponent == end) {
        out.append(begin, end);
        return;
    }
    // to_chars writes e+06 and e-05: the sign is always there, the digits are padded to three.
    const char* const digits = exponent + 2;
    out.append(begin, digits);
    // 1000000 at six digits arrives as "1e+06" and leaves as "1e+006"; "1e+100" gets no zero.
    for (std::ptrdiff_t width = end - digits; width < 3; ++width) out.push_back('0');
    out.append(digits, end);
}

std::string formatReal(double value, int32_t significantDigits) {
    std::string out;
    appendReal(out, value, significantDigits);
    return out;
}

void appendInteger(std::string& out, int32_t value) {
    // The longest value, "-2147483648", takes 11 characters.
    char buffer[16];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string formatRealTriple(double x, double y, double z, int32_t significantDigits) {
    std::string out;
    appendReal(out, x, significantDigits);
    out += ' ';
    appendReal(out, y, significantDigits);
    out += ' ';
    appendReal(out, z, significantDigits);
    return out;
}

}  // namespace zd
