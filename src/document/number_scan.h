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

// Reads one real number from text[pos...] as "%lf" / "%lg" does: leading white space, an optional sign,
// then a decimal or hexadecimal number, "inf", "infinity", "nan" or "nan(chars)". On success pos moves past
// the number; an out-of-range number becomes an infinity or 0. On failure value is untouched and pos moves
// past what formatted input has taken before it gives up: the white space, any sign and the longest start
// of the text that could still have grown into a number, so "1e", "1e+", "0x", "infin" and the "in" of
// "include" fail and are taken.
bool scanDouble(std::string_view text, std::size_t& pos, double& value);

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

}  // namespace zd
