/*
 * Checks how a plane's three points become its equation, then the values derived from a normal or
 * a polygon: dominant axis, axis normal and center. Each test walks a table of named cases and
 * prints the name on failure, so a broken row can be told at once. computePlaneEquation writes
 * into the plane it is given, so its tests plant old values first and then look at which of them
 * were replaced. The other functions return their result and are fed planes whose fields are set
 * by hand.
 */
#include "geometry/plane_equation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zd {
namespace {

// Only the points differ from defaultPlane; normal and distance stay those of the template until
// computePlaneEquation runs.
Plane planeThrough(Vec3 a, Vec3 b, Vec3 c) {
    Plane plane = defaultPlane;
    plane.points = {a, b, c};
    return plane;
}

// EXPECT_DOUBLE_EQ allows a few units in the last place and takes -0.0 as equal to 0.0.
void expectVec(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_DOUBLE_EQ(actual.x, expected.x) << what;
    EXPECT_DOUBLE_EQ(actual.y, expected.y) << what;
    EXPECT_DOUBLE_EQ(actual.z, expected.z) << what;
}

TEST(PlaneEquation, ValidPlanesGiveTheUnitNormalAndDistance) {
    struct Case {
        const char* name;
        Plane plane;
        Vec3 normal;
        double distance;
    };
    const double s = 1 / std::sqrt(2.0);
    // The normal runs along (third - first) x (second - first), so the order of the points picks
    // the side. For the swapped row that is (0, 0, 64) x (0, 64, 0) = (-4096, 0, 0), which gives
    // the normal (-1, 0, 0) and the distance -1 * 64 = -64.
    const Case cases[] = {
        {"template plane", defaultPlane, {0, 0, 1}, 0},
        {"cube x = 0", cubePlanes()[0], {-1, 0, 0}, 0},
        {"cube x = 64", cubePlanes()[1], {1, 0, 0}, 64},
        {"cube y = 64", cubePlanes()[3], {0, 1, 0}, 64},
        {"cube z = 0", cubePlanes()[4], {0, 0, -1}, 0},
        {"cube z = 64", cubePlanes()[5], {0, 0, 1}, 64},
        {"x = 64, last two points swapped", planeThrough({64, 0, 0}, {64, 64, 0}, {64, 0, 64}), {-1, 0, 0}, -64},
        {"long edges are normalised", planeThrough({0, 0, 10}, {0, 1000, 10}, {3000, 0, 10}), {0, 0, 1}, 10},
        {"diagonal x + y = 64", planeThrough({64, 0, 0}, {64, 0, 64}, {0, 64, 0}), {s, s, 0}, 64 * s},
    };
    for (const Case& c : cases) {
        Plane plane = c.plane;
        // Starts out as invalid so that the check below proves a good result clears the flag.
        plane.invalid = 1;
        computePlaneEquation(plane);
        EXPECT_EQ(plane.invalid, 0) << c.name;
        expectVec(plane.normal, c.normal, c.name);
        EXPECT_NEAR(plane.distance, c.distance, 1e-12) << c.name;
    }
}

TEST(PlaneEquation, DegeneratePointsMarkThePlaneInvalidAndKeepTheOldEquation) {
    struct Case {
        const char* name;
        Vec3 a, b, c;
    };
    const Case cases[] = {
        {"second point on the first", {4, 5, 6}, {4, 5, 6}, {1, 0, 0}},
        {"third point on the first", {4, 5, 6}, {0, 1, 0}, {4, 5, 6}},
        {"all three equal", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
        {"three distinct points on one line", {0, 0, 0}, {1, 2, 3}, {2, 4, 6}},
    };
    for (const Case& c : cases) {
        Plane plane = planeThrough(c.a, c.b, c.c);
        // This normal is not of unit length, so no successful computation could produce it. The
        // values are exact in binary, which lets the checks below use plain equality.
        plane.normal = {0.25, 0.5, 0.75};
        plane.distance = 12.5;
        computePlaneEquation(plane);
        EXPECT_EQ(plane.invalid, 1) << c.name;
        EXPECT_EQ(plane.normal, (Vec3{0.25, 0.5, 0.75})) << c.name;
        EXPECT_EQ(plane.distance, 12.5) << c.name;
    }
}

TEST(PlaneEquation, DominantAxisTakesTheStrictlyLargestMagnitudeWithTiesToTheLowerAxis) {
    const double s = 1 / std::sqrt(2.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Vec3 v;
        int32_t axis;
    };
    // A strict comparison that starts from zero explains every row: a tie leaves the earlier axis
    // in place, zeros never win and give -1, and comparisons with NaN are false, so a NaN
    // component is passed over.
    const Case cases[] = {
        {"x", {1, 0, 0}, 0},
        {"negative y", {0.1, -0.9, 0.3}, 1},
        {"z", {0, 0, 1}, 2},
        {"x and y tie", {s, s, 0}, 0},
        {"y and z tie", {0, s, s}, 1},
        {"negative x ties with z", {-s, 0, s}, 0},
        {"all equal", {1, 1, 1}, 0},
        {"zero vector", {0, 0, 0}, -1},
        {"negative zeros", {-0.0, -0.0, -0.0}, -1},
        {"not a number", {nan, nan, nan}, -1},
        {"not a number beside a real component", {nan, 0.5, nan}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(dominantAxisOf(c.v), c.axis) << c.name;
}

TEST(PlaneEquation, AxisNormalDividesByTheSmallestNonZeroComponent) {
    const double third = 1 / std::sqrt(3.0);
    struct Case {
        const char* name;
        Vec3 normal;
        Vec3 axisNormal;
    };
    // Smallest means smallest in magnitude, and the division is by that magnitude, so signs
    // survive: (0, -0.6, 0.8) / 0.6 gives (0, -1, 1.33...). Zero components are skipped as
    // divisors.
    const Case cases[] = {
        {"0.6, 0.8", {0.6, 0.8, 0}, {1, 1.3333333333333335, 0}},
        {"negative smallest component keeps its sign", {0, -0.6, 0.8}, {0, -1, 1.3333333333333335}},
        {"equal components: the first is the divisor", {third, third, third}, {1, 1, 1}},
        {"axis normal", {-1, 0, 0}, {-1, 0, 0}},
        {"zero normal is given back as it is", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Plane plane = defaultPlane;
        plane.normal = c.normal;
        const Vec3 axisNormal = axisNormalOf(plane);
        // Exact: the chosen component must come out as exactly +1 or -1 and the info bar prints the rest.
        EXPECT_EQ(axisNormal, c.axisNormal) << c.name << ": " << axisNormal.x << " " << axisNormal.y << " "
                                            << axisNormal.z;
    }
    // A normal that is not a number has no component to divide by and comes back as it is.
    Plane broken = defaultPlane;
    broken.normal = {std::nan(""), std::nan(""), std::nan("")};
    // NaN is unequal to itself, so an equality check could not confirm this.
    EXPECT_TRUE(std::isnan(axisNormalOf(broken).x) && std::isnan(axisNormalOf(broken).z));
}

TEST(PlaneEquation, CenterAveragesEveryPolygonPointOrFallsBackToTheFirstPoint) {
    struct Case {
        const char* name;
        int32_t invalid;
        std::vector<Vec3> polygon;
        Vec3 center;
    };
    const Case cases[] = {
        {"square", 0, {{0, 0, 0}, {0, 0, 64}, {0, 64, 64}, {0, 64, 0}}, {0, 32, 32}},
        {"a repeated point counts twice", 0, {{0, 0, 0}, {6, 0, 0}, {6, 0, 0}}, {4, 0, 0}},
        {"no polygon", 0, {}, {1, 2, 3}},
        {"invalid plane ignores its polygon", 1, {{10, 10, 10}, {20, 20, 20}}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // The first point (1, 2, 3) is the fallback center; it differs from the averages in the
        // table, so the two paths cannot be confused.
        Plane plane = planeThrough({1, 2, 3}, {1, 3, 3}, {2, 2, 3});
        plane.invalid = c.invalid;
        // The count lives in the plane while the points come separately, so both must agree.
        plane.polygonCount = static_cast<int32_t>(c.polygon.size());
        EXPECT_EQ(centerOf(plane, c.polygon), c.center) << c.name;
    }
}

}  // namespace
}  // namespace zd
