#include "geometry/plane_from_normal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document/numeric.h"
#include "editing_fixtures.h"
#include "geometry/moves.h"
#include "geometry/plane_equation.h"

namespace zd {
namespace {

using test::addCube;
using test::cornerOf;
using test::planeOf;

constexpr int32_t kTop = 5;  // the cube's face z = 64

TEST(SetPlaneFromNormal, ARelayThatWouldStoreAPointBeyondTheRangeChangesNothing) {
    // A cube whose far side in x lies at the edge of the range. Re-laid with (2, 1, 1), the top's third
    // point lies 32 units on in x from the corner it goes through (the "oblique" case below), so only
    // through a corner on the far side is it refused.
    MapDocument document = newDocument();
    const int32_t b = addCube(document, 0);
    moveBrushTo(document, 0, b, kLargestCoordinate - 64, 0, 0);
    int32_t refused = 0;
    for (int32_t corner = 0; corner < 4; ++corner) {
        SCOPED_TRACE(corner);
        const Plane before = planeOf(document, 0, b, kTop);
        const Vec3 through = cornerOf(document, 0, b, kTop, corner);
        const bool fits = through.x + 32 <= kLargestCoordinate;
        refused += fits ? 0 : 1;
        EXPECT_EQ(setPlaneFromNormal(document, 0, b, kTop, 2, 1, 1, corner), fits);
        const Plane& after = planeOf(document, 0, b, kTop);
        if (!fits) {
            for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(after.points[k], before.points[k]);
            EXPECT_EQ(after.dominantAxis, before.dominantAxis);
        } else {
            EXPECT_EQ(after.points[0], through);
        }
        // Back to a level top for the next corner: (0, 0, 1) keeps every point within the cube's x.
        EXPECT_TRUE(setPlaneFromNormal(document, 0, b, kTop, 0, 0, 1, 0));
    }
    EXPECT_EQ(refused, 2);
}

TEST(SetPlaneFromNormal, RelaysTheFaceThroughThePolygonPointWithTheGivenNormal) {
    struct Case {
        const char* name;
        Vec3 typed;
        Vec3 secondOffset;  // points[1] - points[0]
        Vec3 thirdOffset;   // points[2] - points[0]
        Vec3 normal;        // after the rebuild
        int32_t broken;
    };
    const double s6 = std::sqrt(6.0);
    const Case cases[] = {
        {"up", {0, 0, 1}, {0, -64, 0}, {-64, 0, 0}, {0, 0, 1}, 0},
        {"up at another scale", {0, 0, 2}, {0, -64, 0}, {-64, 0, 0}, {0, 0, 1}, 0},
        // The face turns inside out, so it cuts away the whole cube.
        {"down", {0, 0, -1}, {0, 64, 0}, {-64, 0, 0}, {0, 0, -1}, 1},
        // Divided by the dominant 2 first: n' = (1, 0.5, 0.5), r = up x n' = (0, 0, 1) x n'.
        {"oblique", {2, 1, 1}, {-32, 64, 0}, {32, 16, -80}, {2 / s6, 1 / s6, 1 / s6}, 0},
    };
    for (const Case& c : cases) {
        MapDocument document = newDocument();
        const int32_t b = addCube(document, 0);
        const Vec3 base = cornerOf(document, 0, b, kTop, 0);
        setPlaneFromNormal(document, 0, b, kTop, c.typed.x, c.typed.y, c.typed.z, 0);
        const Plane& face = planeOf(document, 0, b, kTop);
        EXPECT_EQ(face.points[0], base) << c.name;
        EXPECT_EQ(face.points[1], base + c.secondOffset) << c.name;
        EXPECT_EQ(face.points[2], base + c.thirdOffset) << c.name;
        EXPECT_NEAR(face.normal.x, c.normal.x, 1e-12) << c.name;
        EXPECT_NEAR(face.normal.y, c.normal.y, 1e-12) << c.name;
        EXPECT_NEAR(face.normal.z, c.normal.z, 1e-12) << c.name;
        EXPECT_EQ(document.entities[0].brushes[b].broken, c.broken) << c.name;
    }
}

TEST(SetPlaneFromNormal, TheUpFaceKeepsItsPlaceAndTheBrushItsShape) {
    MapDocument document = newDocument();
    const int32_t b = addCube(document, 0);
    setPlaneFromNormal(document, 0, b, kTop, 0, 0, 1, 2);
    const Brush& brush = document.entities[0].brushes[b];
    EXPECT_EQ(brush.planes[kTop].distance, 64);
    EXPECT_EQ(brush.vertexCount, 24);
    EXPECT_EQ(brush.mins, (Vec3{0, 0, 0}));
}

TEST(SetPlaneFromNormal, ThePointIndexChoosesThePolygonCorner) {
    MapDocument document = newDocument();
    const int32_t b = addCube(document, 0);
    const Vec3 corner = cornerOf(document, 0, b, kTop, 2);
    ASSERT_NE(corner, cornerOf(document, 0, b, kTop, 0));
    setPlaneFromNormal(document, 0, b, kTop, 0, 0, 1, 2);
    EXPECT_EQ(planeOf(document, 0, b, kTop).points[0], corner);
}

TEST(SetPlaneFromNormal, AnInvalidFaceIsRelaidThroughItsFirstPoint) {
    MapDocument document = newDocument();
    const int32_t b = addCube(document, 0);
    Plane& face = planeOf(document, 0, b, kTop);
    face.points[2] = face.points[0];
    rebuildBrush(document, 0, b);
    ASSERT_EQ(planeOf(document, 0, b, kTop).invalid, 1);
    const Vec3 first = planeOf(document, 0, b, kTop).points[0];

    setPlaneFromNormal(document, 0, b, kTop, 0, 0, 1, 3);
    const Plane& relaid = planeOf(document, 0, b, kTop);
    EXPECT_EQ(relaid.invalid, 0);
    EXPECT_EQ(relaid.points[0], first);
    EXPECT_EQ(relaid.normal, (Vec3{0, 0, 1}));
}

TEST(SetPlaneFromNormal, ANormalWithoutADirectionOnlyMarksTheFaceUntilTheNextRebuild) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        Vec3 typed;
    } cases[] = {
        {"zero", {0, 0, 0}},
        {"not a number beside a usable axis", {nan, 0, 1}},
        {"infinite", {inf, 0, 0}},
        {"infinite beside a usable axis", {1, -inf, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapDocument document = newDocument();
        const int32_t b = addCube(document, 0);
        const Plane before = planeOf(document, 0, b, kTop);
        const int32_t vertexCount = document.entities[0].brushes[b].vertexCount;

        setPlaneFromNormal(document, 0, b, kTop, c.typed.x, c.typed.y, c.typed.z, 0);
        const Plane& marked = planeOf(document, 0, b, kTop);
        EXPECT_EQ(marked.invalid, 1);
        EXPECT_EQ(marked.dominantAxis, -1);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(marked.points[k], before.points[k]);
        EXPECT_EQ(marked.polygonCount, before.polygonCount);
        EXPECT_EQ(document.entities[0].brushes[b].vertexCount, vertexCount) << "the brush is not rebuilt";
        // Until then the face is picked where it was built, inside the box a face pick passes brushes by.
        const Brush& brush = document.entities[0].brushes[b];
        EXPECT_EQ(faceCenter(brush, marked), (Vec3{32, 32, 64}));
        EXPECT_EQ(brush.centerMaxs.z, 64);

        rebuildBrush(document, 0, b);
        EXPECT_EQ(planeOf(document, 0, b, kTop).invalid, 0);
        EXPECT_EQ(planeOf(document, 0, b, kTop).dominantAxis, 2);
        EXPECT_EQ(faceCenter(brush, planeOf(document, 0, b, kTop)), (Vec3{32, 32, 64}));

        // A face already invalid at its rebuild stays centred on its first point, and a rebuild that finds
        // it invalid again puts it there too.
        Plane& flat = planeOf(document, 0, b, kTop);
        flat.points[2] = flat.points[0];
        rebuildBrush(document, 0, b);
        const Vec3 first = planeOf(document, 0, b, kTop).points[0];
        ASSERT_NE(first, (Vec3{32, 32, 64}));
        EXPECT_EQ(faceCenter(brush, planeOf(document, 0, b, kTop)), first);
        setPlaneFromNormal(document, 0, b, kTop, c.typed.x, c.typed.y, c.typed.z, 0);
        EXPECT_EQ(faceCenter(brush, planeOf(document, 0, b, kTop)), first);
        rebuildBrush(document, 0, b);
        EXPECT_EQ(faceCenter(brush, planeOf(document, 0, b, kTop)), first);
    }
}

TEST(SetPlaneFromNormal, APolygonIndexPastTheCornersChangesNothing) {
    MapDocument document = newDocument();
    const int32_t b = addCube(document, 0);
    const Plane before = planeOf(document, 0, b, kTop);
    for (int32_t bad : {-1, 4}) {
        setPlaneFromNormal(document, 0, b, kTop, 1, 0, 0, bad);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(planeOf(document, 0, b, kTop).points[k], before.points[k]) << bad;
    }
}

}  // namespace
}  // namespace zd
