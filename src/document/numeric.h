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

// Whether a coordinate can be stored by a move: finite and within the 32-bit range that origins and the
// truncations of a brush's corner use, so that what a move stores reads back and truncates unchanged.
inline bool isStorableCoordinate(double value) {
    return std::isfinite(value) && value >= -2147483648.0 && value <= 2147483647.0;
}

}  // namespace zd
