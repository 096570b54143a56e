#pragma once

#include <cstdint>
#include <span>

#include "document/document.h"

namespace zd {

// Sets invalid and, when the three points span a plane, the unit normal and the distance.
void computePlaneEquation(Plane& plane);

// 0, 1 or 2 for the axis of the component of largest magnitude (ties to the lower axis); -1 when no
// component is greater than 0 in magnitude.
int32_t dominantAxisOf(Vec3 v);

// The plane's normal rescaled so that its smallest non-zero component becomes +1 or -1 (the form the info bar
// and the Surface Normal prompt show); a normal without a non-zero component is given back as it is. Computed
// where it is read rather than kept in every face record.
Vec3 axisNormalOf(const Plane& plane);

// Mean of the polygon's corners, or points[0] when the plane has no usable polygon (see keepsBuiltCenter for
// a face marked invalid since its rebuild). A face's centre follows
// from its polygon, so it is computed where it is read rather than kept in every face record.
Vec3 centerOf(const Plane& plane, std::span<const Vec3> polygon);

// The centre of a face of the brush: the mean of its polygon in the brush's vertex table.
inline Vec3 faceCenter(const Brush& brush, const Plane& plane) { return centerOf(plane, polygonOf(brush, plane)); }

}  // namespace zd
