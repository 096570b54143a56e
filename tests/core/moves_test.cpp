/*
 * Checks moving an entity, a whole brush and a single brush face by building a small document,
 * calling the move and reading the stored data back. Targets are absolute for entities and
 * brushes, while a face's target is measured from where its drag began, so repeating any target
 * has to leave the geometry alone. Brush checks flatten the stored points into lists taken before
 * and after and compare them by index. Refused input, such as a position out of range or a bad
 * brush index, must leave the document as it was.
 */
#include "geometry/moves.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <vector>

#include "document/numeric.h"
#include "document/record_ops.h"
#include "editing_fixtures.h"
#include "geometry/plane_equation.h"
#include "geometry/plane_from_normal.h"

namespace zd {
namespace {

using test::addCube;
using test::addEntity;

TEST(SetEntityOrigin, WritesWholeNumbersAndKeepsTheExactPositionUntilTheNextRefresh) {
    struct Case {
        Vec3 target;
        const char* text;
    };
    const Case cases[] = {
        {{10.9, -3.5, 0.2}, "10 -3 0"},
        {{-0.9, 64, -1024}, "0 64 -1024"},
        {{kLargestCoordinate, -kLargestCoordinate, 0}, "100000 -100000 0"},
    };
    for (const Case& c : cases) {
        MapDocument document = newDocument();
        const int32_t e = addEntity(document, {{"classname", "light"}, {"origin", "8 8 8"}, {"origin", "1 1 1"}});
        // The written text drops the fraction toward zero instead of rounding down, so -3.5
        // becomes -3, and -0.9 becomes 0 without a minus sign. The exact target goes into origin
        // at the same time.
        setEntityOrigin(document, e, c.target.x, c.target.y, c.target.z);
        const Entity& entity = document.entities[e];
        EXPECT_EQ(entity.keyValues[1].value, c.text);
        EXPECT_EQ(entity.keyValues[2].value, "1 1 1") << "only the first origin pair is written";
        EXPECT_EQ(entity.origin, c.target);
    }

    // A target beyond the storable range, or not finite, is refused: the entity stays.
    for (const Vec3 far : {Vec3{3e9, 0, 0}, Vec3{0, -3e9, 0}, Vec3{0, 0, NAN}, Vec3{INFINITY, 0, 0},
                           Vec3{kLargestCoordinate + 1, 0, 0}, Vec3{0, 0, -kLargestCoordinate - 0.5}}) {
        // The limit applies to the exact target, not to its truncated text: -kLargestCoordinate -
        // 0.5 would still be written as -100000, yet it is refused. One bad component is enough to
        // reject all three.
        MapDocument document = newDocument();
        const int32_t e = addEntity(document, {{"classname", "light"}, {"origin", "8 8 8"}});
        const Vec3 before = document.entities[e].origin;
        setEntityOrigin(document, e, far.x, far.y, far.z);
        EXPECT_EQ(document.entities[e].keyValues[1].value, "8 8 8");
        EXPECT_EQ(document.entities[e].origin, before);
    }

    MapDocument document = newDocument();
    const int32_t e = addEntity(document, {{"origin", "0 0 0"}});
    setEntityOrigin(document, e, 10.9, -3.5, 0.2);
    // The refresh reads origin back from the key's text, so the fractions kept until now are lost.
    refreshEntity(document, e);
    EXPECT_EQ(document.entities[e].origin, (Vec3{10, -3, 0}));
}

TEST(SetEntityOrigin, AnEntityWithoutAnExactOriginKeyStays) {
    MapDocument document = newDocument();
    const int32_t e = addEntity(document, {{"classname", "light"}, {"Origin", "8 8 8"}});
    const Vec3 before = document.entities[e].origin;
    // Key names are matched by case, so "Origin" does not count and neither the text nor the
    // position may change.
    setEntityOrigin(document, e, 32, 32, 32);
    EXPECT_EQ(document.entities[e].origin, before);
    EXPECT_EQ(document.entities[e].keyValues[1].value, "8 8 8");
}

// Every stored point of the brush, in one list, so that two states can be compared point by point.
std::vector<Vec3> allPoints(const Brush& brush) {
    // The list holds copies in a fixed order, so index i names the same point before and after a
    // move, and a list taken earlier survives later changes to the brush.
    std::vector<Vec3> points;
    for (const Plane& plane : brush.planes) {
        points.insert(points.end(), plane.points.begin(), plane.points.end());
        const std::span<const Vec3> polygon = polygonOf(brush, plane);
        points.insert(points.end(), polygon.begin(), polygon.end());
        points.push_back(faceCenter(brush, plane));
    }
    points.insert(points.end(), brush.vertices.begin(), brush.vertices.end());
    for (const BrushEdge& edge : brush.edges) {
        Vec3 start, end;
        EXPECT_TRUE(edgePoints(brush, edge, start, end));
        points.push_back(start);
        points.push_back(end);
    }
    return points;
}

TEST(MoveBrushTo, TranslatesEveryPointAndTheDerivedDataInPlace) {
    MapDocument document = newDocument();
    const int32_t b = addCube(document, 0);
    // This has to be a copy: the move rewrites the brush in place, and a reference would compare
    // the result with itself.
    const Brush before = document.entities[0].brushes[b];
    ASSERT_EQ(before.vertexCount, 24);

    moveBrushTo(document, 0, b, 16, 0, -32);
    const Brush& after = document.entities[0].brushes[b];
    const std::vector<Vec3> was = allPoints(before);
    const std::vector<Vec3> now = allPoints(after);
    ASSERT_EQ(now.size(), was.size());
    for (size_t i = 0; i < was.size(); ++i) EXPECT_EQ(now[i], was[i] + (Vec3{16, 0, -32})) << "point " << i;
    EXPECT_EQ(after.mins, (Vec3{16, 0, -32}));
    // Translation cannot turn a face, so the normals stay valid. The distances do not: a face
    // moved from x = 64 to x = 80 keeps its old number, so code that needs it after a move must
    // derive it again.
    for (int32_t p = 0; p < after.planeCount; ++p) {
        EXPECT_EQ(after.planes[p].normal, before.planes[p].normal);
        EXPECT_EQ(after.planes[p].distance, before.planes[p].distance) << "distance is left stale";
    }
    // The world entity has no origin key, so its origin follows the brush.
    EXPECT_EQ(document.entities[0].origin, (Vec3{16, 0, -32}));

    moveBrushTo(document, 0, b, 16, 0, -32);
    EXPECT_EQ(allPoints(document.entities[0].brushes[b]), now) << "a second move to the same target";
}

TEST(MoveBrushTo, SubtractsTheOldCornerBeforeAddingTheTarget) {
    MapDocument document = newDocument();
    const int32_t b = addCube(document, 0);
    // This leaves the far face at 64 - 0.3 = 63.7, a value binary cannot hold exactly, so the
    // order of the next move's arithmetic shows in the last digit.
    moveBrushTo(document, 0, b, -0.3, 0, 0);
    moveBrushTo(document, 0, b, 0.1, 0, 0);
    // (63.7 - (-0.3)) + 0.1 is 64.1; adding the difference of the corners would give 64.10000000000001.
    const Plane& face = document.entities[0].brushes[b].planes[1];
    EXPECT_EQ(face.points[0].x, 64.1);
    EXPECT_EQ(document.entities[0].brushes[b].mins.x, 0.1);
}

TEST(MoveBrushTo, ABrushWithoutVerticesStillTakesTheTarget) {
    MapDocument document = newDocument();
    Entity& world = document.entities[0];
    appendElement(world.brushes, world.brushCount, defaultBrush);
    // With no vertices to derive a box from, mins can only match if the target itself is stored
    // there.
    moveBrushTo(document, 0, 0, 5, 6, 7);
    EXPECT_EQ(document.entities[0].brushes[0].mins, (Vec3{5, 6, 7}));
    EXPECT_EQ(document.entities[0].origin, (Vec3{5, 6, 7}));
}

TEST(MovePlaneTo, MovesOnlyThatFaceAndReshapesItsNeighbours) {
    MapDocument document = newDocument();
    const int32_t b = addCube(document, 0);
    EXPECT_EQ(dragAnchorOf(document.entities[0].brushes[b], 1), (Vec3{0, 0, 0})) << "a face never dragged";

    // The target is an offset from the face's drag anchor, which starts at zero: the face goes
    // from 64 to 64 + 8 = 72 and the anchor becomes 8. Repeating the call then adds 8 - 8 = 0.
    movePlaneTo(document, 0, b, 1, 8, 0, 0);
    const Brush& brush = document.entities[0].brushes[b];
    for (const Vec3& point : brush.planes[1].points) EXPECT_EQ(point.x, 72);
    EXPECT_EQ(dragAnchorOf(brush, 1), (Vec3{8, 0, 0}));
    EXPECT_EQ(dragAnchorOf(brush, 0), (Vec3{0, 0, 0})) << "the other faces keep theirs";
    EXPECT_EQ(brush.planes[0].points[0], (Vec3{0, 0, 0})) << "the opposite face stays";
    // These four faces span the x axis, so their polygons must stretch from 64 to 72 wide. An
    // empty polygon would leave low above high and fail too.
    for (int32_t side : {2, 3, 4, 5}) {
        double low = 1e9;
        double high = -1e9;
        for (const Vec3& corner : polygonOf(brush, brush.planes[side])) {
            low = std::min(low, corner.x);
            high = std::max(high, corner.x);
        }
        EXPECT_DOUBLE_EQ(high - low, 72) << "side face " << side;
    }

    movePlaneTo(document, 0, b, 1, 8, 0, 0);
    EXPECT_EQ(document.entities[0].brushes[b].planes[1].points[0].x, 72) << "a second step to the same target";
}

TEST(Moves, MovesAndReLayingKeepEveryTextureNumberOfAValveFace) {
    MapDocument document = newDocument();
    const int32_t b = addCube(document, 0);
    Plane& top = test::planeOf(document, 0, b, 5);
    top.form = FormValve;
    setTextureAxes(top, Vec3{0.6, 0.8, 0}, Vec3{0.8, -0.6, 0});
    top.xOffset = TextureNumber::fromReal(12.5);
    top.yOffset = TextureNumber::fromReal(-3.25);
    top.rotation = TextureNumber::fromReal(36.87);
    // top refers into the document and changes with the calls below, so the comparison needs this
    // copy.
    const Plane before = top;

    moveBrushTo(document, 0, b, 128, -64, 32);
    movePlaneTo(document, 0, b, 5, 0, 0, 16);
    setPlaneFromNormal(document, 0, b, 5, 0.1, 0, 1, 0);
    const Plane& after = test::planeOf(document, 0, b, 5);
    // Without proof that the face really moved, the checks below would also pass for calls that
    // did nothing.
    EXPECT_NE(after.points[0], before.points[0]);
    EXPECT_EQ(after.form, FormValve);
    EXPECT_EQ(uAxisOf(after), uAxisOf(before));
    EXPECT_EQ(vAxisOf(after), vAxisOf(before));
    EXPECT_EQ(after.xOffset.real(), 12.5);
    EXPECT_EQ(after.yOffset.real(), -3.25);
    EXPECT_EQ(after.rotation.real(), 36.87);
}

TEST(Moves, ABrushIndexOutOfRangeChangesNothing) {
    // The document holds one brush at index 0, so these are the nearest invalid indices on either
    // side.
    for (int32_t bad : {-1, 1}) {
        MapDocument document = newDocument();
        addCube(document, 0);
        const std::vector<Vec3> before = allPoints(document.entities[0].brushes[0]);
        moveBrushTo(document, 0, bad, 16, 16, 16);
        movePlaneTo(document, 0, bad, 0, 16, 16, 16);
        EXPECT_EQ(allPoints(document.entities[0].brushes[0]), before) << "brush index " << bad;
        EXPECT_EQ(document.entities[0].brushes[0].mins, (Vec3{0, 0, 0}));
    }
}

}  // namespace
}  // namespace zd
