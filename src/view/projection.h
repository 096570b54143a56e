#pragma once

// Map axes to view axes and back, and the four projections between view axes and screen-plane pixels
// (x to the right, y up, relative to the view origin).

#include "document/document.h"

namespace zd {

// The point permuted into view axes (u right, v up, w toward the viewer) by view.orientation. Inline, since
// every end of every drawn line goes through it.
inline Vec3 toView(Vec3 point, const View& view) {
    const double x = point.x;
    const double y = point.y;
    const double z = point.z;
    switch (view.orientation) {
        case 1: return {y, z, x};
        case 2: return {-x, z, y};
        case 4: return {-y, z, -x};
        case 5: return {x, z, -y};
        case 6: return {x, -y, -z};
        default: return {x, y, z};
    }
}

// The exact inverse of toView for the same orientation.
Vec3 toMap(Vec3 point, const View& view);

// p is in view axes. Writes (sx, sy, 0) and returns true when the point is visible; otherwise returns false
// and leaves out untouched.
bool projectPoint(Vec3 p, const View& view, Vec3& out);
// q is (sx, sy, w): screen-plane pixels and the view-axis depth to place them at. Writes (u, v, w).
bool unprojectPoint(Vec3 q, const View& view, Vec3& out);

// Forget the remembered divisor of projections 3 and 4 (at the start of every drawing pass or drag step).
void resetProjection();
void resetUnprojection();

}  // namespace zd
