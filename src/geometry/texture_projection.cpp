#include "geometry/texture_projection.h"

#include <cmath>

namespace zd {
namespace {

struct BaseAxes {
    Vec3 normal;
    Vec3 u;
    Vec3 v;
};

// In the compiler's order, which decides between equally near directions.
constexpr BaseAxes kBaseAxes[6] = {
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},   // floor
    {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},  // ceiling
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},   // west wall
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  // east wall
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},   // south wall
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  // north wall
};

double& component(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The axis an axial vector lies along.
int axisOf(Vec3 v) { return v.x != 0 ? 0 : v.y != 0 ? 1 : 2; }

// Sine and cosine of a rotation in degrees, exact for the quarter turns so that those give axial axes.
void sineAndCosine(double degrees, double& sine, double& cosine) {
    const double turns = degrees / 90.0;
    if (std::isfinite(turns) && turns == std::trunc(turns)) {
        const double quarter = std::fmod(turns, 4.0);
        const int q = static_cast<int>(quarter < 0 ? quarter + 4 : quarter);
        constexpr double kSines[4] = {0, 1, 0, -1};
        sine = kSines[q];
        cosine = kSines[(q + 1) % 4];
        return;
    }
    const double angle = degrees / 180.0 * 3.14159265358979323846;
    sine = std::sin(angle);
    cosine = std::cos(angle);
}

}  // namespace

void classicTextureAxes(const Plane& plane, Vec3& uAxis, Vec3& vAxis) {
    // The compiler's normal, (p0 - p1) x (p2 - p1), points the same way as the editor's; its length does not
    // change which base direction is nearest.
    const Vec3 normal = cross(plane.points[0] - plane.points[1], plane.points[2] - plane.points[1]);
    int best = 0;
    double bestDot = 0;
    for (int i = 0; i < 6; ++i) {
        const double d = dot(normal, kBaseAxes[i].normal);
        if (d > bestDot) {
            bestDot = d;
            best = i;
        }
    }
    uAxis = kBaseAxes[best].u;
    vAxis = kBaseAxes[best].v;

    // Both axes turn in the plane of the two axis directions the base axes lie along.
    const int s = axisOf(uAxis);
    const int t = axisOf(vAxis);
    double sine = 0;
    double cosine = 1;
    sineAndCosine(plane.rotation.real(), sine, cosine);
    for (Vec3* axis : {&uAxis, &vAxis}) {
        const double a = component(*axis, s);
        const double b = component(*axis, t);
        // Adding 0 turns a negative zero into a plain one, which reads better in a file.
        component(*axis, s) = cosine * a - sine * b + 0.0;
        component(*axis, t) = sine * a + cosine * b + 0.0;
    }
}

void convertToValveForm(Plane& plane) {
    if (plane.form == FormValve) return;
    Vec3 u, v;
    classicTextureAxes(plane, u, v);
    setTextureAxes(plane, u, v);
    plane.form = FormValve;
}

}  // namespace zd
