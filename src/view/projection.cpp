#include "view/projection.h"

#include <cmath>

namespace zd {

namespace {

// The divisor of projections 3 and 4 for the last depth seen. It is keyed on every input of the divisor, not
// on the depth alone, so a hit returns bit for bit what the computation would: the memo can only save the
// power function, never change a result, even when a view setting changes between two resets.
struct DivisorMemo {
    bool valid = false;
    int32_t projection = 0;
    double depth = 0.0;  // the point's w
    double eyeDepth = 0.0;
    double scale = 0.0;
    double perspectiveBase = 0.0;
    double divisor = 0.0;
};

DivisorMemo projectionMemo;
DivisorMemo unprojectionMemo;

// Divisor of projection 3 (perspective) or 4 (exponential) for a point at view depth w.
double computeDivisor(const View& view, double w, double eyeDepth) {
    if (view.projection == 3) return (w - eyeDepth) / view.scale * (-1.0 / 256.0);
    return std::pow(view.perspectiveBase, eyeDepth - w) / view.scale;
}

double divisorFor(DivisorMemo& memo, const View& view, double w, double eyeDepth) {
    if (memo.valid && memo.projection == view.projection && memo.depth == w && memo.eyeDepth == eyeDepth &&
        memo.scale == view.scale && memo.perspectiveBase == view.perspectiveBase)
        return memo.divisor;
    return computeDivisor(view, w, eyeDepth);
}

void remember(DivisorMemo& memo, const View& view, double w, double eyeDepth, double divisor) {
    memo = DivisorMemo{true, view.projection, w, eyeDepth, view.scale, view.perspectiveBase, divisor};
}

}  // namespace

Vec3 toMap(Vec3 point, const View& view) {
    const double u = point.x;
    const double v = point.y;
    const double w = point.z;
    switch (view.orientation) {
        case 1: return {w, u, v};
        case 2: return {-u, w, v};
        case 4: return {-w, -u, v};
        case 5: return {u, -w, v};
        case 6: return {u, -v, -w};
        default: return {u, v, w};
    }
}

bool projectPoint(Vec3 p, const View& view, Vec3& out) {
    const Vec3 eye = toView(view.eye, view);
    // Everything at or beyond the eye's depth is hidden in every kind, the orthographic ones included.
    if (!(eye.z > p.z)) return false;

    double sx = 0.0;
    double sy = 0.0;
    switch (view.projection) {
        case 1:
            sx = (p.x - eye.x) * view.scale;
            sy = (p.y - eye.y) * view.scale;
            break;
        case 2: {
            const double a = view.obliqueX * p.z - eye.z;
            const double b = view.obliqueY * p.z - eye.z;
            sx = (a - eye.x + p.x) * view.scale;
            sy = (b - eye.y + p.y) * view.scale;
            break;
        }
        case 3:
        case 4: {
            const double s = divisorFor(projectionMemo, view, p.z, eye.z);
            if (!(s > kMinimumDivisor)) return false;
            sx = (p.x - eye.x) / s;
            sy = (p.y - eye.y) / s;
            remember(projectionMemo, view, p.z, eye.z, s);
            break;
        }
        default:
            // Keys only ever set 1..4; any other kind shows nothing rather than a made-up picture.
            return false;
    }
    out = Vec3{sx, sy, 0.0};
    return true;
}

bool unprojectPoint(Vec3 q, const View& view, Vec3& out) {
    const Vec3 eye = toView(view.eye, view);
    const double w = q.z;
    double u = 0.0;
    double v = 0.0;
    switch (view.projection) {
        case 1:
            u = q.x / view.scale + eye.x;
            v = q.y / view.scale + eye.y;
            break;
        case 2: {
            const double a = view.obliqueX * w - eye.z;
            const double b = view.obliqueY * w - eye.z;
            u = q.x / view.scale - a + eye.x;
            v = q.y / view.scale - b + eye.y;
            break;
        }
        case 3:
        case 4: {
            const double s = divisorFor(unprojectionMemo, view, w, eye.z);
            if (!(s > kMinimumDivisor)) return false;
            u = s * q.x + eye.x;
            v = s * q.y + eye.y;
            remember(unprojectionMemo, view, w, eye.z, s);
            break;
        }
        default:
            return false;
    }
    // A divisor that overflowed to infinity (the exponential kind far from the eye) gives an infinite or NaN
    // point: such a point is as unreachable as one behind the eye.
    if (!std::isfinite(u) || !std::isfinite(v)) return false;
    out = Vec3{u, v, w};
    return true;
}

void resetProjection() { projectionMemo = DivisorMemo{}; }

void resetUnprojection() { unprojectionMemo = DivisorMemo{}; }

}  // namespace zd
