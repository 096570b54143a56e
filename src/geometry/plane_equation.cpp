#include "geometry/plane_equation.h"

#include <algorithm>
#include <cmath>

namespace zd {

void computePlaneEquation(Plane& plane) {
    const Vec3 a = plane.points[1] - plane.points[0];
    const Vec3 b = plane.points[2] - plane.points[0];
    if ((a.x == 0 && a.y == 0 && a.z == 0) || (b.x == 0 && b.y == 0 && b.z == 0)) {
        plane.invalid = 1;
        return;
    }
    plane.invalid = 0;
    const Vec3 c{b.y * a.z - b.z * a.y, b.z * a.x - b.x * a.z, b.x * a.y - b.y * a.x};
    const double length = std::sqrt(c.z * c.z + c.x * c.x + c.y * c.y);
    // Three distinct points on one line span no plane; marking it here keeps the division below defined.
    if (length == 0) {
        plane.invalid = 1;
        return;
    }
    plane.normal = Vec3{c.x / length, c.y / length, c.z / length};
    const Vec3& p = plane.points[0];
    plane.distance = p.y * plane.normal.y + p.z * plane.normal.z + plane.normal.x * p.x;
}

int32_t dominantAxisOf(Vec3 v) {
    const double components[3] = {v.x, v.y, v.z};
    double best = 0;
    int32_t axis = -1;
    for (int32_t i = 0; i < 3; ++i) {
        const double magnitude = std::fabs(components[i]);
        if (magnitude > best) {
            best = magnitude;
            axis = i;
        }
    }
    return axis;
}

Vec3 axisNormalOf(const Plane& plane) {
    const double components[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
    // Larger than any component of a unit normal, so the first non-zero component always replaces it.
    double smallest = 2.0;
    int32_t axis = -1;
    for (int32_t i = 0; i < 3; ++i) {
        const double magnitude = std::fabs(components[i]);
        if (magnitude < smallest && magnitude > 0) {
            smallest = magnitude;
            axis = i;
        }
    }
    if (axis < 0) return plane.normal;
    return Vec3{plane.normal.x / smallest, plane.normal.y / smallest, plane.normal.z / smallest};
}

Vec3 centerOf(const Plane& plane, std::span<const Vec3> polygon) {
    if ((plane.invalid != 0 && plane.keepsBuiltCenter == 0) || plane.polygonCount < 1) return plane.points[0];
    Vec3 sum{0, 0, 0};
    // The count is trusted to match the corners; the bound only keeps a broken caller from reading past them.
    const std::size_t n = std::min(static_cast<std::size_t>(plane.polygonCount), polygon.size());
    for (std::size_t i = 0; i < n; ++i) sum = sum + polygon[i];
    const double count = plane.polygonCount;
    return Vec3{sum.x / count, sum.y / count, sum.z / count};
}

}  // namespace zd
