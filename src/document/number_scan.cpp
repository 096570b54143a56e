#include "document/number_scan.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace zd {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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

// from_chars stops in front of an exponent mark with no digits after it ("1e", "1e+", "0x1p"), where
// formatted input has already taken the mark and the sign and cannot give them back, so the item fails.
// The mark only counts after digits: "nane" is a NaN followed by an 'e', and "1e2e" a 100 followed by one.
bool exponentOnlyStarted(std::string_view number, std::string_view rest, bool hex) {
    const auto isMark = [hex](char c) { return hex ? c == 'p' || c == 'P' : c == 'e' || c == 'E'; };
    if (rest.empty() || !isMark(rest[0])) return false;
    if (number.empty() || !(isDigit(number[0]) || number[0] == '.')) return false;
    return std::none_of(number.begin(), number.end(), isMark);
}

// from_chars takes "inf" out of "infin" where formatted input has read on towards "infinity" and fails.
bool infinityOnlyStarted(std::string_view number, std::string_view rest) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (number.size() != 3 || lower(number[0]) != 'i') return false;
    constexpr std::string_view kTail = "inity";
    std::size_t matched = 0;
    while (matched < rest.size() && matched < kTail.size() && lower(rest[matched]) == kTail[matched]) ++matched;
    return matched > 0;
}

}  // namespace

bool scanWord(std::string_view text, std::size_t& pos, std::string& word) {
    skipScanSpace(text, pos);
    if (pos >= text.size()) return false;
    const std::size_t start = pos;
    while (pos < text.size() && !isScanSpace(text[pos])) ++pos;
    word.assign(text.substr(start, pos - start));
    return true;
}

bool scanDouble(std::string_view text, std::size_t& pos, double& value) {
    skipScanSpace(text, pos);
    const bool negative = skipSign(text, pos);
    // from_chars takes a minus of its own, which would let "--5" through.
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) return false;
    const char* const end = text.data() + text.size();
    const char* const start = text.data() + pos;
    double result = 0;
    std::from_chars_result parsed{start, std::errc::invalid_argument};
    const bool hex = end - start >= 2 && start[0] == '0' && (start[1] == 'x' || start[1] == 'X');
    if (hex) {
        // Formatted input has taken the "0x" and cannot give it back, so without a hexadecimal digit after it
        // the item fails; from_chars would instead take a sign, "inf" or "nan" there ("0x-1" as -1).
        const char* const digits = start + 2;
        const bool hasDigit =
            digits < end && (isHexDigit(digits[0]) || (digits[0] == '.' && digits + 1 < end && isHexDigit(digits[1])));
        if (!hasDigit) return false;
        parsed = std::from_chars(digits, end, result, std::chars_format::hex);
    } else {
        parsed = std::from_chars(start, end, result, std::chars_format::general);
    }
    if (parsed.ec == std::errc::invalid_argument) return false;
    const std::string_view number(start, static_cast<std::size_t>(parsed.ptr - start));
    const std::string_view rest = text.substr(pos + number.size());
    if (exponentOnlyStarted(number, rest, hex) || infinityOnlyStarted(number, rest)) return false;
    if (parsed.ec == std::errc::result_out_of_range) {
        const bool tooLarge = overflowed(number.substr(hex ? 2 : 0), hex);
        result = tooLarge ? std::numeric_limits<double>::infinity() : 0.0;
    }
    pos = static_cast<std::size_t>(parsed.ptr - text.data());
    value = negative ? -result : result;
    return true;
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

int32_t leadingInt32(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    // A line end or other white space left in front of the digits stops the number.
    if (pos < text.size() && isScanSpace(text[pos])) return 0;
    int32_t value = 0;
    return scanInt32(text, pos, value) ? value : 0;
}

}  // namespace zd
