/*
 * Drags selections through a document and checks where whole brushes, single faces, defining
 * points and point entities end up. Each test builds or loads a document, fills the selection,
 * calls beginMove to record a reference per item, and then calls dragSelection with pixel offsets
 * or moveSelection with offsets along the view axes. Both measure from the recorded references and
 * not from the previous step, so a repeated call replaces the earlier offset, and a changed
 * selection needs a new beginMove. Flattened copies of the document's coordinates and texts show
 * whether a step was undone exactly or refused as a whole.
 */
#include "selection/dragging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/numeric.h"
#include "document/record_ops.h"
#include "geometry/moves.h"
#include "editing_fixtures.h"
#include "loading/map_loader.h"
#include "test_maps.h"

namespace zd {
namespace {

using test::addCube;
using test::addEntity;
using test::item;
using test::planeOf;
using test::setSelection;
using test::viewAt;

TEST(DragSelection, SnapsTheOffsetTowardZeroInViewAxes) {
    struct Case {
        const char* name;
        int32_t orientation;
        // Pixels per map unit: at scale 2 a drag of 63 pixels is 31.5 units, which holds one whole
        // step of 16. The division comes before the snapping; snapping the pixels first would give
        // 48 / 2 = 24.
        double scale;
        int32_t grid;
        int32_t dx;
        int32_t dy;
        Vec3 expected;
    };
    const Case cases[] = {
        {"a part step is dropped", 3, 1, 16, 20, 5, {16, 0, 0}},
        {"both ways", 3, 1, 16, 33, -40, {32, -32, 0}},
        {"less than a step back", 3, 1, 16, -15, 0, {0, 0, 0}},
        {"no grid", 3, 1, 0, 20, 5, {20, 5, 0}},
        {"looking along x: u is y, v is z", 1, 1, 16, 20, 5, {0, 16, 0}},
        {"31.5 and -31.5 go toward zero", 3, 2, 16, 63, -63, {16, -16, 0}},
    };
    for (const Case& c : cases) {
        MapDocument document = newDocument();
        // The cube's lower corner starts at the origin, so after the drag mins is the snapped
        // offset itself.
        addCube(document, 0);
        setSelection(document, {item(KindBrush, 0, 0)});
        beginMove(document);
        dragSelection(document, viewAt(1, c.orientation, c.scale, c.grid), c.dx, c.dy);
        EXPECT_EQ(document.entities[0].brushes[0].mins, c.expected) << c.name;
    }
}

// Everything a drag may move, in one list, so that the whole state can be compared with an earlier one.
struct Snapshot {
    std::vector<Vec3> points;
    std::vector<std::string> values;
    // Coordinates are compared exactly, without a tolerance. A NaN equals nothing, itself
    // included, so a NaN written by a move shows up as a difference.
    bool operator==(const Snapshot&) const = default;
};

// Flattens the document in entity, brush and plane order. Two snapshots can be compared only while
// no entity, key or brush is added or removed between them, since that would shift the later
// entries. The drag references and anchors are left out: they may change while the geometry stays
// put.
Snapshot snapshot(const MapDocument& document) {
    Snapshot s;
    for (const Entity& entity : document.entities) {
        s.points.push_back(entity.origin);
        for (const KeyValue& pair : entity.keyValues) s.values.push_back(pair.value);
        for (const Brush& brush : entity.brushes) {
            s.points.push_back(brush.mins);
            for (const Plane& plane : brush.planes)
                s.points.insert(s.points.end(), plane.points.begin(), plane.points.end());
        }
    }
    return s;
}

TEST(DragSelection, BackAtTheStartPointEverythingIsBackWhereItWas) {
    // Projection 2 is left out because its oblique terms shift the selection even at a zero
    // offset, so a drag back to the start point does not restore the positions there.
    for (int32_t projection : {1, 3, 4}) {
        MapDocument document = newDocument();
        addCube(document, 0);
        addCube(document, 0, {128, 0, 0});
        const int32_t light = addEntity(document, {{"classname", "light"}, {"origin", "40 8 0"}});
        setSelection(document, {item(KindBrush, 0, 0), item(KindPlane, 0, 1, 1), item(KindEntity, light),
                                item(KindPoint, 0, 1, 0, 2)});
        const Snapshot start = snapshot(document);
        const View view = viewAt(projection, 3);
        beginMove(document);
        dragSelection(document, view, 40, 24);
        // Without this check the test would also pass if the first drag did nothing.
        EXPECT_NE(snapshot(document), start) << "projection " << projection << " moved nothing";
        dragSelection(document, view, 0, 0);
        EXPECT_EQ(snapshot(document), start) << "projection " << projection;
    }
}

TEST(DragSelection, TheObliqueProjectionOffsetsEvenAZeroDrag) {
    // The reference corner lies at depth W = -64; the oblique terms are -(obliqueX * W - 384) = 371.2 and
    // -(obliqueY * W - 384) = 396.8.
    struct Case {
        int32_t grid;
        double u;
        double v;
    };
    // With the grid, 371.2 / 16 = 23.2 keeps 23 steps, which is 368, and 396.8 / 16 = 24.8 keeps
    // 24 steps, which is 384. Grid 0 leaves the terms unsnapped.
    for (const Case& c : {Case{16, 368, 384}, Case{0, 371.2, 396.8}}) {
        MapDocument document = newDocument();
        addCube(document, 0, {0, 0, -64});
        setSelection(document, {item(KindBrush, 0, 0)});
        beginMove(document);
        dragSelection(document, viewAt(2, 3, 1, c.grid), 0, 0);
        const Vec3 mins = document.entities[0].brushes[0].mins;
        // 371.2 and 396.8 have no exact binary form, so these two allow for rounding. The depth
        // takes no part in the drag and must stay exactly -64.
        EXPECT_DOUBLE_EQ(mins.x, c.u) << "grid " << c.grid;
        EXPECT_DOUBLE_EQ(mins.y, c.v) << "grid " << c.grid;
        EXPECT_EQ(mins.z, -64) << "grid " << c.grid;
    }
}

TEST(DragSelection, MeasuresAtTheDepthOfTheUpperCornerOfTheReferences) {
    // In perspective with the eye at 384, a pixel is one map unit at depth 128 and 1.5 at depth 0.
    MapDocument document = newDocument();
    addCube(document, 0);
    addCube(document, 0, {0, 0, 128});
    // The empty item in the middle checks that such an entry neither stops the loop over the
    // selection nor affects the depth that is measured.
    setSelection(document, {item(KindBrush, 0, 0), item(KindNone, 0), item(KindBrush, 0, 1)});
    beginMove(document);
    // An item of no kind gets a reference far below the real ones, so it cannot win the maximum
    // that forms the upper corner. That corner is (0, 0, 128) here.
    EXPECT_EQ(document.selection[1].dragReference, (Vec3{-200000, -200000, -200000}));
    dragSelection(document, viewAt(3, 3, 1, 0), 32, 0);
    // 32 pixels give 32 units at depth 128; measured at this brush's own depth 0 they would give
    // 48. One offset serves the whole selection, so both cubes keep their distance.
    EXPECT_EQ(document.entities[0].brushes[0].mins, (Vec3{32, 0, 0}));
    EXPECT_EQ(document.entities[0].brushes[1].mins, (Vec3{32, 0, 128}));
}

TEST(DragSelection, ARejectedDepthPutsEveryItemBackAtItsReference) {
    MapDocument document = newDocument();
    addCube(document, 0, {0, 0, 384});  // at the eye's depth
    setSelection(document, {item(KindBrush, 0, 0)});
    beginMove(document);
    // Moves the cube away first, so that a drag that merely did nothing at the bad depth would
    // leave it at x = 32 and fail the check below.
    moveSelection(document, viewAt(1, 3), 32, 0, 0);
    ASSERT_EQ(document.entities[0].brushes[0].mins, (Vec3{32, 0, 384}));
    dragSelection(document, viewAt(3, 3), 100, 100);
    EXPECT_EQ(document.entities[0].brushes[0].mins, (Vec3{0, 0, 384}));
}

TEST(DragSelection, APointEntityGetsWholeNumbersInItsOriginValue) {
    MapDocument document = newDocument();
    const int32_t light = addEntity(document, {{"classname", "light"}, {"origin", "8 -16 24"}});
    setSelection(document, {item(KindEntity, light)});
    beginMove(document);
    dragSelection(document, viewAt(1, 3), 40, 0);
    // The 40 is not the drag distance: the 40 pixels snap to an offset of 32, and 8 + 32 = 40.
    // Snapping applies to the offset, so an entity that starts off the grid keeps its remainder.
    EXPECT_EQ(document.entities[light].origin, (Vec3{40, -16, 24}));
    EXPECT_EQ(document.entities[light].keyValues[1].value, "40 -16 24");
}

TEST(DragSelection, OnARealMapEveryBrushAndPointEntityComesBack) {
    ZD_REQUIRE_MAP("retrojam1_ericw.map");
    MapDocument document;
    ASSERT_TRUE(readMapFile(test::mapPath("retrojam1_ericw.map"), document).ok);
    std::vector<SelectionItem> items;
    // An entity with both brushes and an origin key is listed once per brush and once for itself,
    // so its origin and its brushes are each moved by their own item.
    for (int32_t e = 0; e < document.entityCount; ++e) {
        for (int32_t b = 0; b < document.entities[e].brushCount; ++b) items.push_back(item(KindBrush, e, b));
        if (findKeyIndex(document, e, "origin") >= 0) items.push_back(item(KindEntity, e));
    }
    document.selection = items;
    // The selection is filled directly here, so its count has to be set along with the vector.
    document.selectionCount = static_cast<int32_t>(items.size());
    const MapDocument start = document;

    const View view = viewAt(3, 5);
    beginMove(document);
    dragSelection(document, view, 40, 24);
    ASSERT_NE(document.entities[0].brushes[0].mins, start.entities[0].brushes[0].mins);
    dragSelection(document, view, 0, 0);

    // Corners, origins and texts come back exactly; plane points up to the rounding of (p - m) + t.
    double worst = 0.0;
    for (int32_t e = 0; e < document.entityCount; ++e) {
        const Entity& now = document.entities[e];
        const Entity& was = start.entities[e];
        EXPECT_EQ(now.origin, was.origin) << "entity " << e;
        // This is -1 for an entity without an origin key; no k matches it then, and all its texts
        // must come back unchanged.
        const int32_t written = findKeyIndex(start, e, "origin");
        for (int32_t k = 0; k < now.keyValueCount; ++k) {
            if (k != written) {
                EXPECT_EQ(now.keyValues[k].value, was.keyValues[k].value) << "entity " << e;
                continue;
            }
            // The origin text is written afresh as whole numbers, so "-0" comes back as "0".
            const std::string whole = std::to_string(truncToInt32(was.origin.x)) + " " +
                                      std::to_string(truncToInt32(was.origin.y)) + " " +
                                      std::to_string(truncToInt32(was.origin.z));
            EXPECT_EQ(now.keyValues[k].value, whole) << "entity " << e;
        }
        for (int32_t b = 0; b < now.brushCount; ++b) {
            EXPECT_EQ(now.brushes[b].mins, was.brushes[b].mins) << "entity " << e << " brush " << b;
            for (int32_t p = 0; p < now.brushes[b].planeCount; ++p)
                for (int k = 0; k < 3; ++k) {
                    const Vec3 d = now.brushes[b].planes[p].points[k] - was.brushes[b].planes[p].points[k];
                    worst = std::max({worst, std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
                }
        }
    }
    EXPECT_LT(worst, 1e-9);
}

TEST(MoveSelection, AFaceMovesFromItsBrushCornerAndEachStepIsAbsolute) {
    // The face has no corner of its own to serve as reference, so it borrows the lower corner of
    // its brush, and the same point becomes the face's drag anchor.
    MapDocument document = newDocument();
    addCube(document, 0, {0, 0, 16});
    setSelection(document, {item(KindPlane, 0, 0, 1)});  // x = 64
    beginMove(document);
    EXPECT_EQ(document.selection[0].dragReference, (Vec3{0, 0, 16}));
    EXPECT_EQ(dragAnchorOf(document.entities[0].brushes[0], 1), (Vec3{0, 0, 16}));

    const View view = viewAt(1, 3);
    moveSelection(document, view, 16, 0, 0);
    for (const Vec3& point : planeOf(document, 0, 0, 1).points) EXPECT_EQ(point.x, 80);
    moveSelection(document, view, 8, 0, 0);
    for (const Vec3& point : planeOf(document, 0, 0, 1).points) EXPECT_EQ(point.x, 72);
    // The anchor follows each step, which is what makes the steps absolute: the second target lies
    // at 0 + 8 and the anchor at 16, so the points move by -8, from 80 to 72 and not to 88.
    EXPECT_EQ(dragAnchorOf(document.entities[0].brushes[0], 1), (Vec3{8, 0, 16}));
    EXPECT_EQ(planeOf(document, 0, 0, 0).points[0].x, 0) << "the opposite face stays";
}

TEST(MoveSelection, ADefiningPointMovesAloneAndTheBrushIsRebuilt) {
    MapDocument document = newDocument();
    addCube(document, 0);
    setSelection(document, {item(KindPoint, 0, 0, 1, 0)});  // (64, 0, 0) of the face x = 64
    beginMove(document);
    EXPECT_EQ(document.selection[0].dragReference, (Vec3{64, 0, 0}));
    // Looking along x, a step toward the viewer is +x in the map.
    moveSelection(document, viewAt(1, 1), 0, 0, 16);
    const Plane& face = planeOf(document, 0, 0, 1);
    EXPECT_EQ(face.points[0], (Vec3{80, 0, 0}));
    EXPECT_EQ(face.points[1], (Vec3{64, 0, 64}));
    // The edge from (80, 0, 0) to (64, 0, 64) lies in the new plane, so the normal's z is a
    // quarter of its x. The normal has to be recomputed from the points, or it would still be (1,
    // 0, 0).
    EXPECT_LT(face.normal.x, 1.0) << "the face is tilted by the rebuild";
    EXPECT_GT(face.normal.z, 0.0);
}

TEST(DragSelection, NothingMovesWhereTheExponentialUnprojectionOverflows) {
    // At a fall-off of 1.005 the divisor pow(1.005, eye depth - w) is infinite for a depth 150000 units below
    // the eye: the unprojected point would be infinite, or NaN where the offset is 0.
    for (int32_t grid : {0, 16}) {
        MapDocument document = newDocument();
        addCube(document, 0, {0, 0, -150000});
        const int32_t light = addEntity(document, {{"classname", "light"}, {"origin", "0 0 -150000"}});
        setSelection(document, {item(KindBrush, 0, 0), item(KindEntity, light), item(KindPlane, 0, 0, 1),
                                item(KindPoint, 0, 0, 2, 0)});
        View view = viewAt(4, 3, 1.0, grid);
        // 150000 * ln(1.005) is about 748, while a double overflows just below e^710, so the power
        // is infinite.
        view.perspectiveBase = 1.005;
        beginMove(document);
        // A move by nothing brings the derived data up to date, so only a real move changes the snapshot.
        moveSelection(document, view, 0, 0, 0);
        const Snapshot start = snapshot(document);
        // The pairs cover a zero in either axis and in neither, because a zero offset and a
        // nonzero one fail in different ways.
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, -1}, std::pair{1, 1}}) {
            dragSelection(document, view, dx, dy);
            EXPECT_EQ(snapshot(document), start) << "grid " << grid << ", offset " << dx << " " << dy;
        }
    }
}

TEST(MoveSelection, ATargetThatCannotBeStoredMovesNothing) {
    const double huge = 3e9;
    // The last offset would put the light, which starts at 8, exactly at -kLargestCoordinate, but
    // the cube's corner, which starts at 0, 8 units past it.
    const double cases[] = {INFINITY, -INFINITY, NAN, huge, -huge, kLargestCoordinate + 1, -kLargestCoordinate - 8};
    for (double offset : cases) {
        MapDocument document = newDocument();
        addCube(document, 0);
        const int32_t light = addEntity(document, {{"classname", "light"}, {"origin", "8 8 8"}});
        setSelection(document, {item(KindBrush, 0, 0), item(KindEntity, light), item(KindPlane, 0, 0, 1),
                                item(KindPoint, 0, 0, 2, 0)});
        beginMove(document);
        moveSelection(document, viewAt(1, 3), 0, 0, 0);
        const Snapshot start = snapshot(document);
        moveSelection(document, viewAt(1, 3), offset, 0, 0);
        EXPECT_EQ(snapshot(document), start) << "offset " << offset;
    }
    // A brush whose far side would leave the range stays too, though its corner would not.
    MapDocument document = newDocument();
    addCube(document, 0);
    setSelection(document, {item(KindBrush, 0, 0)});
    beginMove(document);
    moveSelection(document, viewAt(1, 3), 0, 0, 0);
    const Snapshot start = snapshot(document);
    // The cube is 64 wide: a corner at the limit - 32 puts the far side 32 past the limit. At the
    // limit - 64 the far side lies exactly on it, which is still allowed.
    EXPECT_FALSE(moveSelection(document, viewAt(1, 3), kLargestCoordinate - 32, 0, 0));
    EXPECT_EQ(snapshot(document), start);
    EXPECT_TRUE(moveSelection(document, viewAt(1, 3), kLargestCoordinate - 64, 0, 0));
    EXPECT_EQ(document.entities[0].brushes[0].mins, (Vec3{kLargestCoordinate - 64, 0, 0}));
}

TEST(MoveSelection, OneItemThatCannotMoveHoldsBackTheWholeSelection) {
    // Two cubes, one near the edge of the storable range, a light and a face and a point of the first cube:
    // a step that only the far cube cannot take moves none of them.
    MapDocument document = newDocument();
    addCube(document, 0);
    const int32_t far = addCube(document, 0);
    // The far side now lies 36 units inside the limit. A step of 64 leaves the corner in range and
    // takes only the far side out, while the two larger steps take out the corner as well.
    moveBrushTo(document, 0, far, kLargestCoordinate - 100, 0, 0);
    ASSERT_EQ(document.entities[0].brushes[far].mins.x, kLargestCoordinate - 100);
    const int32_t light = addEntity(document, {{"classname", "light"}, {"origin", "8 8 8"}});
    setSelection(document, {item(KindBrush, 0, 0), item(KindEntity, light), item(KindBrush, 0, far),
                            item(KindPlane, 0, 0, 1), item(KindPoint, 0, 0, 2, 0)});
    // Has to come after moveBrushTo, so that the reference of the far cube is its new corner.
    beginMove(document);
    EXPECT_TRUE(moveSelection(document, viewAt(1, 3), 0, 0, 0));
    const Snapshot start = snapshot(document);
    for (const double step : {64.0, 1000.0, 1e6}) {
        EXPECT_FALSE(moveSelection(document, viewAt(1, 3), step, 0, 0)) << step;
        EXPECT_EQ(snapshot(document), start) << step;
    }
    // The way back from the edge is open, and every item takes it.
    EXPECT_TRUE(moveSelection(document, viewAt(1, 3), -64, 0, 0));
    EXPECT_EQ(document.entities[0].brushes[far].mins.x, kLargestCoordinate - 164);
    EXPECT_EQ(document.entities[light].origin, (Vec3{-56, 8, 8}));
    // An entity without an origin moves nothing and so holds back nothing.
    const int32_t bare = addEntity(document, {{"classname", "info_null"}});
    setSelection(document, {item(KindEntity, bare), item(KindEntity, light)});
    // A new selection starts from where the items are now: the light's reference is -56, so a step
    // of 16 gives -40.
    beginMove(document);
    EXPECT_TRUE(moveSelection(document, viewAt(1, 3), 16, 0, 0));
    EXPECT_EQ(document.entities[light].origin, (Vec3{-40, 8, 8}));
}

}  // namespace
}  // namespace zd
