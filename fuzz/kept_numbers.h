#pragma once

// Whether a face read back from a saved text holds the very numbers read the first time: the writer promises
// every number of every face exactly, a classic face's points and scales in their six-digit text wherever that
// reads back the same and in their shortest exact text otherwise; and the same tail, the text after the
// numbers.

#include <bit>
#include <cmath>
#include <cstdint>

#include "document/document.h"

namespace zd::fuzz {

// The same double, bit for bit; a NaN only needs to stay a NaN of the same sign, since its payload is not
// written.
inline bool sameNumber(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

inline bool sameNumbers(const Vec3& a, const Vec3& b) {
    return sameNumber(a.x, b.x) && sameNumber(a.y, b.y) && sameNumber(a.z, b.z);
}

inline bool keptExactly(const Plane& read, const Plane& back) {
    bool kept = read.form == back.form && read.tail == back.tail &&
                sameNumber(read.xOffset.real(), back.xOffset.real()) &&
                sameNumber(read.yOffset.real(), back.yOffset.real()) &&
                sameNumber(read.rotation.real(), back.rotation.real()) && sameNumber(read.xScale, back.xScale) &&
                sameNumber(read.yScale, back.yScale);
    if (read.form == FormValve)
        kept = kept && sameNumbers(uAxisOf(read), uAxisOf(back)) && sameNumbers(vAxisOf(read), vAxisOf(back));
    for (int i = 0; i < 3; ++i) kept = kept && sameNumbers(read.points[i], back.points[i]);
    return kept;
}

}  // namespace zd::fuzz
