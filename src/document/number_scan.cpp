#include "document/number_scan.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace zd {
namespace {

using number_scan_detail::isDigit;

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Skips an optional sign and reports whether it was a minus.
bool skipSign(std::string_view text, std::size_t& pos) {
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) return text[pos++] == '-';
    return false;
}

// from_chars leaves the value alone when it is out of range, where the C library gives an infinity for
// an overflow and 0 for an underflow; the position of the first significant digit plus the exponent tells
// which of the two it was.
bool overflowed(std::string_view number, bool hex) {
    const auto isNumberDigit = [hex](char c) { return hex ? isHexDigit(c) : isDigit(c); };
    std::size_t i = 0;
    bool seenNonZero = false;
    long long integerDigits = 0;
    for (; i < number.size() && isNumberDigit(number[i]); ++i) {
        if (!seenNonZero && number[i] == '0') continue;
        seenNonZero = true;
        ++integerDigits;
    }
    long long fractionZeros = 0;
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && isNumberDigit(number[i]); ++i) {
            if (seenNonZero) continue;
            if (number[i] == '0') ++fractionZeros;
            else seenNonZero = true;
        }
    }
    long long exponent = 0;
    const char mark = hex ? 'p' : 'e';
    if (i < number.size() && (number[i] == mark || number[i] == mark - 'a' + 'A')) {
        ++i;
        const bool negative = skipSign(number, i);
        for (; i < number.size() && isDigit(number[i]); ++i)
            if (exponent < 1000000000) exponent = exponent * 10 + (number[i] - '0');
        if (negative) exponent = -exponent;
    }
    const long long digitScale = hex ? 4 : 1;
    return (integerDigits > 0 ? integerDigits : -fractionZeros) * digitScale + exponent > 0;
}

// How much of the text after the sign formatted input takes as the item of a real number: the longest start
// that is a number or could still grow into one. Reading one character at a time, it has taken all of that
// before it finds out that the item does not convert ("1e" of "1ex", "in" of "include", "0x" of "0x-1").
std::size_t realItemLength(std::string_view s) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto matching = [&](std::string_view word) {
        std::size_t n = 0;
        while (n < s.size() && n < word.size() && lower(s[n]) == word[n]) ++n;
        return n;
    };
    if (s.empty()) return 0;
    if (lower(s[0]) == 'i') return matching("infinity");
    if (lower(s[0]) == 'n') {
        std::size_t n = matching("nan");
        if (n < 3 || n == s.size() || s[n] != '(') return n;
        const auto isNameChar = [&](char c) { return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '_'; };
        ++n;
        while (n < s.size() && isNameChar(s[n])) ++n;
        return n < s.size() && s[n] == ')' ? n + 1 : n;
    }
    const bool hex = s.size() >= 2 && s[0] == '0' && lower(s[1]) == 'x';
    const auto isNumberDigit = [hex](char c) { return hex ? isHexDigit(c) : isDigit(c); };
    std::size_t n = hex ? 2 : 0;
    bool digits = false;
    for (; n < s.size() && isNumberDigit(s[n]); ++n) digits = true;
    if (n < s.size() && s[n] == '.')
        for (++n; n < s.size() && isNumberDigit(s[n]); ++n) digits = true;
    // The exponent mark only belongs to the number after a digit: "nane" is a NaN and then an 'e'.
    if (digits && n < s.size() && lower(s[n]) == (hex ? 'p' : 'e')) {
        ++n;
        if (n < s.size() && (s[n] == '+' || s[n] == '-')) ++n;
        while (n < s.size() && isDigit(s[n])) ++n;
    }
    return n;
}

}  // namespace

bool scanWord(std::string_view text, std::size_t& pos, std::string_view& word) {
    skipScanSpace(text, pos);
    if (pos >= text.size()) return false;
    const std::size_t start = pos;
    while (pos < text.size() && !isScanSpace(text[pos])) ++pos;
    word = text.substr(start, pos - start);
    return true;
}

bool scanWord(std::string_view text, std::size_t& pos, std::string& word) {
    std::string_view found;
    if (!scanWord(text, pos, found)) return false;
    word.assign(found);
    return true;
}

bool scanDoubleInFull(std::string_view text, std::size_t& pos, double& value) {
    skipScanSpace(text, pos);
    const bool negative = skipSign(text, pos);
    const std::size_t item = realItemLength(text.substr(pos));
    if (item == 0) return false;
    const char* const start = text.data() + pos;
    const char* const end = start + item;
    const bool hex = item >= 2 && start[0] == '0' && (start[1] == 'x' || start[1] == 'X');
    double result = 0;
    const std::from_chars_result parsed = hex ? std::from_chars(start + 2, end, result, std::chars_format::hex)
                                              : std::from_chars(start, end, result, std::chars_format::general);
    pos += item;
    // An item that is only the start of a number does not convert, and stays taken.
    if (parsed.ec == std::errc::invalid_argument || parsed.ptr != end) return false;
    if (parsed.ec == std::errc::result_out_of_range) {
        const bool tooLarge = overflowed(std::string_view(start, item).substr(hex ? 2 : 0), hex);
        result = tooLarge ? std::numeric_limits<double>::infinity() : 0.0;
    }
    value = negative ? -result : result;
    return true;
}

bool number_scan_detail::scanOtherDouble(std::string_view text, std::size_t& pos, double& value) {
    std::size_t i = pos;
    skipScanSpace(text, i);
    const bool negative = skipSign(text, i);
    const std::size_t first = i;
    std::size_t count = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) ++count;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && isDigit(text[i]); ++i) ++count;
    // A run of more digits than the in-line reading takes, with no exponent mark after it.
    if (count > 15 && !(i < text.size() && (text[i] == 'e' || text[i] == 'E'))) {
        double result = 0;
        const char* const digits = text.data();
        const std::from_chars_result parsed = std::from_chars(digits + first, digits + i, result, std::chars_format::general);
        if (parsed.ec == std::errc{} && parsed.ptr == digits + i) {
            value = negative ? -result : result;
            pos = i;
            return true;
        }
    }
    return scanDoubleInFull(text, pos, value);
}

bool scanInt32(std::string_view text, std::size_t& pos, int32_t& value) {
    skipScanSpace(text, pos);
    const bool negative = skipSign(text, pos);
    if (pos >= text.size() || !isDigit(text[pos])) return false;
    // The magnitude stops growing once it is past the int32_t range, so it cannot overflow.
    constexpr long long kLimit = -static_cast<long long>(std::numeric_limits<int32_t>::min());
    long long magnitude = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos)
        if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[pos] - '0');
    long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int32_t>::max()) signedValue = std::numeric_limits<int32_t>::max();
    if (signedValue < std::numeric_limits<int32_t>::min()) signedValue = std::numeric_limits<int32_t>::min();
    value = static_cast<int32_t>(signedValue);
    return true;
}

bool scanWholeOrFraction(std::string_view text, std::size_t& pos, double& value) {
    skipScanSpace(text, pos);
    const std::size_t start = pos;
    std::size_t end = start;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    while (end < text.size() && isDigit(text[end])) ++end;
    const bool goesOn = end < text.size() && (text[end] == '.' || text[end] == 'e' || text[end] == 'E');
    if (goesOn) {
        std::size_t realPos = start;
        double real = 0;
        if (scanDouble(text, realPos, real) && std::isfinite(real)) {
            pos = realPos;
            value = real;
            return true;
        }
    }
    int32_t integer = 0;
    if (!scanInt32(text, pos, integer)) return false;
    value = integer;
    return true;
}

int32_t leadingInt32(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    // A line end or other white space left in front of the digits stops the number.
    if (pos < text.size() && isScanSpace(text[pos])) return 0;
    int32_t value = 0;
    return scanInt32(text, pos, value) ? value : 0;
}

}  // namespace zd
