#include "selection/dragging.h"

#include <gtest/gtest.h>

#include <vector>

#include "editing_fixtures.h"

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
    bool operator==(const Snapshot&) const = default;
};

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
    for (const Case& c : {Case{16, 368, 384}, Case{0, 371.2, 396.8}}) {
        MapDocument document = newDocument();
        addCube(document, 0, {0, 0, -64});
        setSelection(document, {item(KindBrush, 0, 0)});
        beginMove(document);
        dragSelection(document, viewAt(2, 3, 1, c.grid), 0, 0);
        const Vec3 mins = document.entities[0].brushes[0].mins;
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
    setSelection(document, {item(KindBrush, 0, 0), item(KindNone, 0), item(KindBrush, 0, 1)});
    beginMove(document);
    EXPECT_EQ(document.selection[1].dragReference, (Vec3{-200000, -200000, -200000}));
    dragSelection(document, viewAt(3, 3, 1, 0), 32, 0);
    EXPECT_EQ(document.entities[0].brushes[0].mins, (Vec3{32, 0, 0}));
    EXPECT_EQ(document.entities[0].brushes[1].mins, (Vec3{32, 0, 128}));
}

TEST(DragSelection, ARejectedDepthPutsEveryItemBackAtItsReference) {
    MapDocument document = newDocument();
    addCube(document, 0, {0, 0, 384});  // at the eye's depth
    setSelection(document, {item(KindBrush, 0, 0)});
    beginMove(document);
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
    EXPECT_EQ(document.entities[light].origin, (Vec3{40, -16, 24}));
    EXPECT_EQ(document.entities[light].keyValues[1].value, "40 -16 24");
}

TEST(MoveSelection, AFaceMovesFromItsBrushCornerAndEachStepIsAbsolute) {
    MapDocument document = newDocument();
    addCube(document, 0, {0, 0, 16});
    setSelection(document, {item(KindPlane, 0, 0, 1)});  // x = 64
    beginMove(document);
    EXPECT_EQ(document.selection[0].dragReference, (Vec3{0, 0, 16}));
    EXPECT_EQ(planeOf(document, 0, 0, 1).dragAnchor, (Vec3{0, 0, 16}));

    const View view = viewAt(1, 3);
    moveSelection(document, view, 16, 0, 0);
    for (const Vec3& point : planeOf(document, 0, 0, 1).points) EXPECT_EQ(point.x, 80);
    moveSelection(document, view, 8, 0, 0);
    for (const Vec3& point : planeOf(document, 0, 0, 1).points) EXPECT_EQ(point.x, 72);
    EXPECT_EQ(planeOf(document, 0, 0, 1).dragAnchor, (Vec3{8, 0, 16}));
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
    EXPECT_LT(face.normal.x, 1.0) << "the face is tilted by the rebuild";
    EXPECT_GT(face.normal.z, 0.0);
}

}  // namespace
}  // namespace zd
