#pragma once

// Number formatting with the C library's printf rules but without its locale, shared by the map writer and
// everything the editor shows: a German desktop must still see and write "0.5".

#include <cstdint>
#include <string>

namespace zd {

// A real number as "%.<digits>lg" prints it (six digits is plain "%lg"): that many significant digits,
// trailing zeros dropped, the exponent with its sign and at least three digits whatever the C library does.
void appendReal(std::string& out, double value, int32_t significantDigits = 6);
std::string formatReal(double value, int32_t significantDigits = 6);

// A 32-bit integer as "%ld" prints it.
void appendInteger(std::string& out, int32_t value);

// "%lg %lg %lg" of the three components.
std::string formatRealTriple(double x, double y, double z, int32_t significantDigits = 6);

}  // namespace zd
