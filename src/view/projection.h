#pragma once

// Map axes to view axes and back, and the four projections between view axes and screen-plane pixels
// (x to the right, y up, relative to the view origin).

#include <cmath>
#include <cstdint>
#include <cstring>

#include "document/document.h"

namespace zd {

// The point permuted into view axes (u right, v up, w toward the viewer) by view.orientation. Inline, since
// every end of every drawn line goes through it.
inline Vec3 toView(Vec3 point, int32_t orientation) {
    const double x = point.x;
    const double y = point.y;
    const double z = point.z;
    switch (orientation) {
        case 1: return {y, z, x};
        case 2: return {-x, z, y};
        case 4: return {-y, z, -x};
        case 5: return {x, z, -y};
        case 6: return {x, -y, -z};
        default: return {x, y, z};
    }
}
inline Vec3 toView(Vec3 point, const View& view) { return toView(point, view.orientation); }

// Projections 3 and 4 hide a point whose divisor is not above this.
inline constexpr double kMinimumDivisor = 1e-12;

// The exact inverse of toView for the same orientation.
Vec3 toMap(Vec3 point, const View& view);

// p is in view axes. Writes (sx, sy, 0) and returns true when the point is visible; otherwise returns false
// and leaves out untouched.
bool projectPoint(Vec3 p, const View& view, Vec3& out);
// q is (sx, sy, w): screen-plane pixels and the view-axis depth to place them at. Writes (u, v, w).
bool unprojectPoint(Vec3 q, const View& view, Vec3& out);

// projectPoint for many points of one view, with the view's settings read once: project gives bit for bit
// what projectPoint gives for the same point and view. It keeps the divisors of the exponential kind for the
// last depths it met (a point's divisor depends on its depth alone, and a map has few distinct depths), so the
// power function runs once per depth. Build a new one whenever the view changes.
class ViewProjector {
public:
    explicit ViewProjector(const View& view)
        : projection_(view.projection),
          orientation_(view.orientation),
          eye_(toView(view.eye, view)),
          scale_(view.scale),
          perspectiveBase_(view.perspectiveBase),
          obliqueX_(view.obliqueX),
          obliqueY_(view.obliqueY) {
        if (projection_ == 4)
            for (Divisor& slot : divisors_) slot = Divisor{kNoDepth, 0.0};
    }

    // The eye in view axes.
    Vec3 eye() const { return eye_; }
    double eyeDepth() const { return eye_.z; }
    Vec3 toViewAxes(Vec3 point) const { return toView(point, orientation_); }

    // p is in view axes; false (sx and sy untouched) when it is not visible.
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
            case 3: {
                const double s = (p.z - eye_.z) / scale_ * (-1.0 / 256.0);
                if (!(s > kMinimumDivisor)) return false;
                sx = (p.x - eye_.x) / s;
                sy = (p.y - eye_.y) / s;
                return true;
            }
            case 4: {
                const double s = exponentialDivisor(p.z);
                if (!(s > kMinimumDivisor)) return false;
                sx = (p.x - eye_.x) / s;
                sy = (p.y - eye_.y) / s;
                return true;
            }
            default: return false;
        }
    }

private:
    double exponentialDivisor(double w) {
        uint64_t bits = 0;
        std::memcpy(&bits, &w, sizeof bits);
        Divisor& slot = divisors_[(bits ^ (bits >> 29) ^ (bits >> 47)) % kDivisors];
        if (slot.bits == bits) return slot.divisor;
        slot = Divisor{bits, std::pow(perspectiveBase_, eye_.z - w) / scale_};
        return slot.divisor;
    }

    struct Divisor {
        uint64_t bits;  // the depth's
        double divisor;
    };
    // A NaN: no visible point has that depth.
    static constexpr uint64_t kNoDepth = 0x7FF8000000000001u;
    static constexpr uint64_t kDivisors = 64;

    int32_t projection_;
    int32_t orientation_;
    Vec3 eye_;
    double scale_;
    double perspectiveBase_;
    double obliqueX_;
    double obliqueY_;
    Divisor divisors_[kDivisors];  // filled for the exponential kind only
};

// Forget the remembered divisor of projections 3 and 4 (at the start of every drawing pass or drag step).
void resetProjection();
void resetUnprojection();

}  // namespace zd
