#pragma once

// Map axes to view axes and back, and the four projections between view axes and screen-plane pixels
// (x to the right, y up, relative to the view origin).

#include <cmath>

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

// Projections 3 and 4 hide a point whose divisor is not above this.
inline constexpr double kMinimumDivisor = 1e-12;

// projectPoint for many points through one view, as a pick over every handle of a map needs: the eye and the
// view's settings are read once. Each point gives bit for bit what projectPoint gives, by the same operations
// in the same order; only the projection memo is left alone.
class ScreenProjector {
public:
    explicit ScreenProjector(const View& view)
        : eye_(toView(view.eye, view)),
          projection_(view.projection),
          scale_(view.scale),
          perspectiveBase_(view.perspectiveBase),
          obliqueX_(view.obliqueX),
          obliqueY_(view.obliqueY) {}

    // p is in view axes. Writes the screen-plane position and returns true when the point is visible.
    bool project(Vec3 p, double& sx, double& sy) {
        if (!(eye_.z > p.z)) return false;
        switch (projection_) {
            case 1:
                sx = (p.x - eye_.x) * scale_;
                sy = (p.y - eye_.y) * scale_;
                return true;
            case 2: {
                const double a = obliqueX_ * p.z - eye_.z;
                const double b = obliqueY_ * p.z - eye_.z;
                sx = (a - eye_.x + p.x) * scale_;
                sy = (b - eye_.y + p.y) * scale_;
                return true;
            }
            case 3:
            case 4: {
                const double s = divisor(p.z);
                if (!(s > kMinimumDivisor)) return false;
                sx = (p.x - eye_.x) / s;
                sy = (p.y - eye_.y) / s;
                return true;
            }
            default:
                return false;
        }
    }

    double eyeDepth() const { return eye_.z; }

private:
    double divisor(double w) {
        if (projection_ == 3) return (w - eye_.z) / scale_ * (-1.0 / 256.0);
        // The power function is the costly part; the faces of a brush often share a depth.
        if (!(powDepthKnown_ && powDepth_ == w)) {
            powDepthKnown_ = true;
            powDepth_ = w;
            powDivisor_ = std::pow(perspectiveBase_, eye_.z - w) / scale_;
        }
        return powDivisor_;
    }

    Vec3 eye_;
    int32_t projection_;
    double scale_;
    double perspectiveBase_;
    double obliqueX_;
    double obliqueY_;
    bool powDepthKnown_ = false;
    double powDepth_ = 0.0;
    double powDivisor_ = 0.0;
};

// Forget the remembered divisor of projections 3 and 4 (at the start of every drawing pass or drag step).
void resetProjection();
void resetUnprojection();

}  // namespace zd
