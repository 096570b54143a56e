#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace zd {

// Truncation toward zero of a double to a 32-bit integer, defined for every double: a plain cast of an
// out-of-range value is undefined behaviour, and far-off points or huge map coordinates do reach here.
// Out-of-range values saturate, NaN gives 0.
inline int32_t truncToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The largest distance from 0 along any axis that an edit may put a point, an origin or a brush's corner.
// Every whole number up to it is written by six significant digits unchanged, a grid step of the largest
// size still fits many times over, and the brush rebuild's starting squares (16384 units around a face) and
// its corner search (from 200000) stay clear of it; Quake maps use a few thousand units.
inline constexpr double kLargestCoordinate = 100000.0;

// Whether a coordinate can be stored by an edit: finite and at most kLargestCoordinate from 0.
inline bool isStorableCoordinate(double value) {
    return std::isfinite(value) && value >= -kLargestCoordinate && value <= kLargestCoordinate;
}

}  // namespace zd
