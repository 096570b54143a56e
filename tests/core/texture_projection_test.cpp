/*
 * Checks how a face without axes of its own gets them from its normal and rotation, and how that
 * result is written into a face when it takes the Valve form. Faces are built from three points,
 * so the order of the points decides which way each one looks. The conversion test relies on the
 * same axes that the first test establishes for a floor turned by 90.
 */
#include "geometry/texture_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zd {
namespace {

// A face through three points with the given rotation; its normal is (c - a) x (b - a).
Plane faceOf(Vec3 a, Vec3 b, Vec3 c, double rotation) {
    Plane plane = defaultPlane;
    plane.points = {a, b, c};
    plane.rotation = TextureNumber::fromReal(rotation);
    return plane;
}

// The tolerance covers rounding in the sine and cosine of angles such as 45; quarter turns are
// compared exactly further down.
void expectNear(Vec3 actual, Vec3 expected, const std::string& label) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << label;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << label;
    EXPECT_NEAR(actual.z, expected.z, 1e-12) << label;
}

TEST(ClassicTextureAxes, BaseAxesOfTheNearestDirectionTurnedByTheRotation) {
    const double h = std::sqrt(0.5);
    // Faces whose normal points up, down, along +x, -y, and halfway between up and +x.
    const Plane up = faceOf({0, 0, 64}, {0, 64, 64}, {64, 0, 64}, 0);
    const Plane down = faceOf({0, 0, 0}, {64, 0, 0}, {0, 64, 0}, 0);
    const Plane east = faceOf({64, 0, 0}, {64, 0, 64}, {64, 64, 0}, 0);
    const Plane south = faceOf({0, 0, 0}, {0, 0, 64}, {64, 0, 0}, 0);
    // Here c - a is (64, 0, -64) and b - a is (0, 64, 0), so the normal is (4096, 0, 4096),
    // leaning equally to up and +x. It pins down how a tie is settled.
    const Plane slope = faceOf({0, 0, 0}, {0, 64, 0}, {64, 0, -64}, 0);
    // The plane is taken by value, so up and east keep their rotation of 0 for the other cases.
    const auto turned = [](Plane plane, double rotation) {
        plane.rotation = TextureNumber::fromReal(rotation);
        return plane;
    };
    struct Case {
        const char* name;
        Plane plane;
        Vec3 u;
        Vec3 v;
    };
    // Floor and ceiling share their axes, as the sign of the normal does not count there. A turn
    // of 90 takes u from +x to +y and v from -y to +x; on the +x wall the same turn happens
    // between y and z.
    const Case cases[] = {
        {"floor", up, {1, 0, 0}, {0, -1, 0}},
        {"ceiling", down, {1, 0, 0}, {0, -1, 0}},
        {"wall facing +x", east, {0, 1, 0}, {0, 0, -1}},
        {"wall facing -y", south, {1, 0, 0}, {0, 0, -1}},
        {"a slope as near the floor as the +x wall takes the floor's axes, the first of equals", slope, {1, 0, 0},
         {0, -1, 0}},
        {"floor turned 90", turned(up, 90), {0, 1, 0}, {1, 0, 0}},
        {"floor turned 180", turned(up, 180), {-1, 0, 0}, {0, 1, 0}},
        {"floor turned -90 is 270", turned(up, -90), {0, -1, 0}, {-1, 0, 0}},
        {"floor turned 450 is 90", turned(up, 450), {0, 1, 0}, {1, 0, 0}},
        {"floor turned 45", turned(up, 45), {h, h, 0}, {h, -h, 0}},
        {"wall turned 90 turns in its own plane", turned(east, 90), {0, 0, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Vec3 u;
        Vec3 v;
        classicTextureAxes(c.plane, u, v);
        expectNear(u, c.u, std::string(c.name) + ", u");
        expectNear(v, c.v, std::string(c.name) + ", v");
    }
    // Quarter turns give exact axes, without a negative zero.
    Vec3 u;
    Vec3 v;
    classicTextureAxes(turned(up, 180), u, v);
    EXPECT_EQ(u, (Vec3{-1, 0, 0}));
    EXPECT_EQ(v, (Vec3{0, 1, 0}));
    // Equality treats -0.0 and 0.0 as the same, so the sign bit has to be asked for separately.
    EXPECT_FALSE(std::signbit(u.y) || std::signbit(v.x));
}

TEST(ConvertToValveForm, KeepsTheTextureNumbersAndLeavesAValveFaceAlone) {
    Plane plane = faceOf({0, 0, 64}, {0, 64, 64}, {64, 0, 64}, 90);
    plane.xOffset = TextureNumber::fromReal(16.5);
    plane.yOffset = -8;
    plane.xScale = 0.5;
    plane.yScale = 2;
    convertToValveForm(plane);
    EXPECT_EQ(plane.form, FormValve);
    EXPECT_EQ(uAxisOf(plane), (Vec3{0, 1, 0}));
    EXPECT_EQ(vAxisOf(plane), (Vec3{1, 0, 0}));
    EXPECT_EQ(plane.xOffset.real(), 16.5);
    EXPECT_EQ(plane.yOffset.real(), -8.0);
    // The rotation stays 90 although the new axes already include it, so a Valve face's rotation
    // must not be applied to its axes a second time.
    EXPECT_EQ(plane.rotation.real(), 90.0);
    EXPECT_EQ(plane.xScale, 0.5);
    EXPECT_EQ(plane.yScale, 2.0);

    // These axes are not the classic ones for this face, which would give u as (0, 1, 0), so a
    // second conversion that worked them out again would show.
    setTextureAxes(plane, Vec3{0.6, 0.8, 0}, vAxisOf(plane));
    convertToValveForm(plane);
    EXPECT_EQ(uAxisOf(plane), (Vec3{0.6, 0.8, 0}));
}

}  // namespace
}  // namespace zd
