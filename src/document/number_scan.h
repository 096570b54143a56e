#pragma once

// Number reading with the C library's formatted-input rules but without its locale: the Qt application sets
// the locale from the environment, and a decimal comma must never change how a map or "zd.cfg" reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zd {

// The white space of the "C" locale: blank, tab, line feed, vertical tab, form feed, carriage return.
inline bool isScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Moves pos past any white space.
inline void skipScanSpace(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && isScanSpace(text[pos])) ++pos;
}

// Reads one word as "%s" does: white space skipped, then the run of other characters, of any length. Fails
// only when nothing but white space is left.
bool scanWord(std::string_view text, std::size_t& pos, std::string& word);
// The same, the word left in the text.
bool scanWord(std::string_view text, std::size_t& pos, std::string_view& word);

// Reads one real number from text[pos...] as "%lf" / "%lg" does: leading white space, an optional sign,
// then a decimal or hexadecimal number, "inf", "infinity", "nan" or "nan(chars)". On success pos moves past
// the number; an out-of-range number becomes an infinity or 0. On failure value is untouched and pos moves
// past what formatted input has taken before it gives up: the white space, any sign and the longest start
// of the text that could still have grown into a number, so "1e", "1e+", "0x", "infin" and the "in" of
// "include" fail and are taken.
inline bool scanDouble(std::string_view text, std::size_t& pos, double& value);

// scanDouble for any text: the way it goes when the number is not one of the short plain decimals it reads
// at once.
bool scanDoubleInFull(std::string_view text, std::size_t& pos, double& value);

// Reads one decimal integer as "%ld" does, saturating at the bounds of int32_t. Same pos rules as
// scanDouble.
bool scanInt32(std::string_view text, std::size_t& pos, int32_t& value);

// Reads a texture offset or rotation of a classic face line. A decimal integer is read as scanInt32 reads
// it. A decimal number that goes on with a fraction or an exponent ("31.9979", "-.5", "1e3") is read whole
// as scanDouble reads it; should that not convert or not be finite, the integer in front of it is taken
// instead, as "%ld" would. Same pos rules as scanInt32.
bool scanWholeOrFraction(std::string_view text, std::size_t& pos, double& value);

// The decimal integer at the start of the text (leading blanks and tabs skipped, but no other white space,
// then an optional sign and the digits up to the first other character), 0 when there are none; saturates
// at the bounds of int32_t.
int32_t leadingInt32(std::string_view text);

namespace number_scan_detail {
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// scanDouble's way for any number the in-line reading does not take, from pos (white space not yet skipped).
bool scanOtherDouble(std::string_view text, std::size_t& pos, double& value);

// Most numbers of a map are short plain decimals ("-128", "0.5", "63.123108", "-2.22045e-16"), read here in
// line. With at most 15 digits, the digits make a whole number below 2^53, an exact double; when the power of
// ten it is scaled by (the exponent less the digits after the point) lies within 22 either way, that power is
// an exact double too, and their product or quotient, rounded once, is the correctly rounded value the
// general conversion gives. Reads such a number at s, before end, its sign included, and returns its end;
// null, with value untouched, for any other number, which scanOtherDouble reads.
[[gnu::always_inline]] inline const char* shortDecimal(const char* s, const char* end, double& value) {
    const bool negative = s < end && *s == '-';
    if (s < end && (*s == '-' || *s == '+')) ++s;
    const char* const first = s;
    // Past 15 digits the sum may wrap, but such a number goes the other way.
    std::uint64_t digits = 0;
    for (; s < end && isDigit(*s); ++s) digits = digits * 10 + static_cast<std::uint64_t>(*s - '0');
    const auto whole = static_cast<std::size_t>(s - first);
    std::size_t fraction = 0;
    if (s < end && *s == '.') {
        const char* const point = ++s;
        for (; s < end && isDigit(*s); ++s) digits = digits * 10 + static_cast<std::uint64_t>(*s - '0');
        fraction = static_cast<std::size_t>(s - point);
    }
    const std::size_t count = whole + fraction;
    if (count == 0 || count > 15) return nullptr;
    // "0x" starts a hexadecimal number.
    if (s == first + 1 && *first == '0' && s < end && (*s == 'x' || *s == 'X')) return nullptr;
    int power = -static_cast<int>(fraction);
    if (s < end && (*s == 'e' || *s == 'E')) {
        // At most three digits: a larger exponent cannot bring the power within 22.
        const char* e = s + 1;
        const bool below = e < end && *e == '-';
        if (e < end && (*e == '-' || *e == '+')) ++e;
        const char* const exponentStart = e;
        int written = 0;
        for (; e < end && isDigit(*e) && e - exponentStart < 3; ++e) written = written * 10 + (*e - '0');
        if (e == exponentStart || (e < end && isDigit(*e))) return nullptr;
        power += below ? -written : written;
        if (power < -22 || power > 22) return nullptr;
        s = e;
    }
    const double all = static_cast<double>(digits);
    const double magnitude = power == 0 ? all : power > 0 ? all * kPowersOfTen[power] : all / kPowersOfTen[-power];
    value = negative ? -magnitude : magnitude;
    return s;
}

}  // namespace number_scan_detail

// A longer run of digits with no exponent mark after it ("1.0000000000000002") is measured once more and
// converted as it stands; anything else goes the general way, from where it started.
inline bool scanDouble(std::string_view text, std::size_t& pos, double& value) {
    const char* const s = text.data();
    std::size_t i = pos;
    while (i < text.size() && isScanSpace(s[i])) ++i;
    if (i < text.size())
        if (const char* const next = number_scan_detail::shortDecimal(s + i, s + text.size(), value)) {
            pos = static_cast<std::size_t>(next - s);
            return true;
        }
    return number_scan_detail::scanOtherDouble(text, pos, value);
}

}  // namespace zd
