/*
 * Checks how texture offsets are aligned to a reference point and how they are cleared. The first
 * tests align a single face and vary its axes, its form and the choice of the reference point.
 * Later ones go through the selection, either giving each item its own reference or one common
 * corner to all. An aligned offset is the negated distance of the point along the texture axis,
 * cut to a whole number. Most tests first set every offset to 7, which no expected alignment
 * gives, so a face that was left alone can be told from one that was aligned.
 */
#include "geometry/texture_alignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "editing_fixtures.h"

namespace zd {
namespace {

using test::addCube;
using test::addEntity;
using test::item;
using test::planeOf;
using test::setSelection;

// Faces of the cube by dominant axis.
constexpr int32_t kSideX = 0;  // x = 0
constexpr int32_t kSideY = 2;  // y = 0
constexpr int32_t kFloor = 4;  // z = 0

void setAllOffsets(MapDocument& document, int32_t value) {
    for (Entity& entity : document.entities)
        for (Brush& brush : entity.brushes)
            for (Plane& plane : brush.planes) {
                plane.xOffset = value;
                plane.yOffset = value;
            }
}

struct Offsets {
    int32_t x;
    int32_t y;
    bool operator==(const Offsets&) const = default;
};

// The offsets come back as whole numbers, so a fraction cannot be seen through this helper; tests
// about fractions ask real() or isWhole() instead.
Offsets offsetsOf(MapDocument& document, int32_t e, int32_t b, int32_t p) {
    const Plane& plane = planeOf(document, e, b, p);
    return {plane.xOffset, plane.yOffset};
}

void PrintTo(const Offsets& o, std::ostream* out) { *out << "(" << o.x << ", " << o.y << ")"; }

TEST(AlignPlaneTexture, TheDominantAxisChoosesTheComponentsAndTheyAreTruncated) {
    struct Case {
        const char* name;
        int32_t plane;
        int32_t dominantAxis;  // forced, -1 included
        Offsets expected;
    };
    // The floor takes (-x, y), a side facing x takes (-y, z) and a side facing y takes (-x, z).
    // For the point (-40.5, 16.9, 0) the floor gets 40.5 and 16.9, cut to (40, 16). The x side
    // gets -16.9, which becomes -16 and not -17: the cut is towards zero.
    const Case cases[] = {
        {"floor", kFloor, 2, {40, 16}},
        {"x side", kSideX, 0, {-16, 0}},
        {"y side", kSideY, 1, {40, 0}},
        {"no axis", kFloor, -1, {7, 7}},
    };
    for (const Case& c : cases) {
        MapDocument document = newDocument();
        addCube(document, 0);
        setAllOffsets(document, 7);
        // The axis is written into the plane directly, so the case does not depend on what the
        // rebuild found. With -1 a classic face has no rule to follow and keeps its offsets.
        planeOf(document, 0, 0, c.plane).dominantAxis = c.dominantAxis;
        alignPlaneTexture(document, 0, 0, c.plane, AlignToPoint, -40.5, 16.9, 0);
        EXPECT_EQ(offsetsOf(document, 0, 0, c.plane), c.expected) << c.name;
    }
}

TEST(AlignPlaneTexture, TheModeChoosesTheReferencePoint) {
    struct Case {
        const char* name;
        int32_t mode;
        Offsets expected;
    };
    // The floor takes (-x, y) of whichever point is chosen: the mins (100, 200, 300) give (-100,
    // 200), the origin (8, -16, 24) gives (-8, -16) and the point (1, 2, 3) gives (-1, 2). A mode
    // outside the known three changes nothing.
    const Case cases[] = {
        {"brush mins", AlignToBrushMins, {-100, 200}},
        {"entity origin", AlignToEntityOrigin, {-8, -16}},
        {"given point", AlignToPoint, {-1, 2}},
        {"unknown mode", 3, {7, 7}},
        {"negative mode", -1, {7, 7}},
    };
    for (const Case& c : cases) {
        MapDocument document = newDocument();
        // The origin pair differs from the corner of the brush added next, so the two modes cannot
        // give the same result.
        const int32_t e = addEntity(document, {{"classname", "func_door"}, {"origin", "8 -16 24"}});
        addCube(document, e, {100, 200, 300});
        setAllOffsets(document, 7);
        alignPlaneTexture(document, e, 0, kFloor, c.mode, 1, 2, 3);
        EXPECT_EQ(offsetsOf(document, e, 0, kFloor), c.expected) << c.name;
    }
}

TEST(AlignPlaneTexture, AValveFaceTakesItsOwnAxes) {
    struct Case {
        const char* name;
        Vec3 u;
        Vec3 v;
        int32_t dominantAxis;
        Offsets expected;
    };
    // The classic rule gives the floor (40, 16) and the x side (-16, 0) for the point (-40.5, 16.9, 0).
    const Case cases[] = {
        {"the classic floor axes give the classic offsets", {1, 0, 0}, {0, -1, 0}, 2, {40, 16}},
        {"the classic x side axes give the classic offsets", {0, 1, 0}, {0, 0, -1}, 0, {-16, 0}},
        {"turned axes: trunc(-p.u) and trunc(-p.v)", {0.6, 0.8, 0}, {0.8, -0.6, 0}, 2, {10, 42}},
        {"scaled axes are taken as they are", {2, 0, 0}, {0, 0, 1}, 2, {81, 0}},
        {"a face without a dominant axis is aligned too", {1, 0, 0}, {0, -1, 0}, -1, {40, 16}},
    };
    for (const Case& c : cases) {
        MapDocument document = newDocument();
        addCube(document, 0);
        Plane& face = planeOf(document, 0, 0, kFloor);
        face.form = FormValve;
        setTextureAxes(face, c.u, c.v);
        face.dominantAxis = c.dominantAxis;
        // Both offsets start with a fraction, so that an alignment that replaced only the whole
        // part would be caught below.
        face.xOffset = TextureNumber::fromReal(7.25);
        face.yOffset = TextureNumber::fromReal(-7.75);
        alignPlaneTexture(document, 0, 0, kFloor, AlignToPoint, -40.5, 16.9, 0);
        EXPECT_EQ(offsetsOf(document, 0, 0, kFloor), c.expected) << c.name;
        // Whole offsets, with no fraction left over to be written.
        EXPECT_TRUE(face.xOffset.isWhole() && face.yOffset.isWhole()) << c.name;
        EXPECT_EQ(uAxisOf(face), c.u) << c.name;
    }
}

TEST(ClearTextureOffsets, ValveFacesAndFractionsAreClearedToZero) {
    MapDocument document = newDocument();
    addCube(document, 0);
    Plane& valve = planeOf(document, 0, 0, kFloor);
    valve.form = FormValve;
    setTextureAxes(valve, Vec3{0.6, 0.8, 0}, vAxisOf(valve));
    valve.xOffset = TextureNumber::fromReal(12.5);
    valve.yOffset = TextureNumber::fromReal(-0.25);
    Plane& classic = planeOf(document, 0, 0, kSideX);
    classic.xOffset = TextureNumber::fromReal(31.9979);
    classic.rotation = TextureNumber::fromReal(-180.5);
    // Selecting the brush clears every one of its faces, so the Valve face and the classic one are
    // both covered by a single call.
    setSelection(document, {item(KindBrush, 0, 0)});
    clearTextureOffsets(document);
    for (const Plane* face : {&valve, &classic}) {
        EXPECT_EQ(face->xOffset.real(), 0.0);
        EXPECT_EQ(face->yOffset.real(), 0.0);
        // -0.0 compares equal to 0.0, so the checks above would let a negative zero through; only
        // the sign bit shows it.
        EXPECT_FALSE(std::signbit(face->yOffset.real()));
    }
    EXPECT_EQ(uAxisOf(valve), (Vec3{0.6, 0.8, 0}));
    EXPECT_EQ(classic.rotation.real(), -180.5);  // only the offsets are cleared
}

TEST(ClearTextureOffsets, ActsOnlyOnASelectionOfBrushesOrOnTheFirstPlane) {
    struct Case {
        const char* name;
        std::vector<SelectionItem> selection;
        std::vector<int32_t> clearedBrushes;  // every plane of these brushes is cleared
        bool firstPlaneOnly;                  // only plane 3 of brush 0
    };
    // Brushes count only when nothing else is selected: one entity among them and nothing is
    // cleared. When planes are selected, just the first is cleared, so plane 5 of brush 1 keeps
    // its 7. Points and entities clear nothing.
    const Case cases[] = {
        {"nothing", {}, {}, false},
        {"brushes", {item(KindBrush, 0, 0), item(KindBrush, 0, 2)}, {0, 2}, false},
        {"brush and entity", {item(KindBrush, 0, 0), item(KindEntity, 0)}, {}, false},
        {"two planes", {item(KindPlane, 0, 0, 3), item(KindPlane, 0, 1, 5)}, {}, true},
        {"plane points", {item(KindPoint, 0, 0, 3, 1)}, {}, false},
        {"entity", {item(KindEntity, 0)}, {}, false},
    };
    for (const Case& c : cases) {
        MapDocument document = newDocument();
        for (int i = 0; i < 3; ++i) addCube(document, 0, {128.0 * i, 0, 0});
        setAllOffsets(document, 7);
        document.selection = c.selection;
        document.selectionCount = static_cast<int32_t>(c.selection.size());
        clearTextureOffsets(document);
        for (int32_t b = 0; b < 3; ++b) {
            const bool brushCleared =
                std::find(c.clearedBrushes.begin(), c.clearedBrushes.end(), b) != c.clearedBrushes.end();
            for (int32_t p = 0; p < 6; ++p) {
                const bool cleared = brushCleared || (c.firstPlaneOnly && b == 0 && p == 3);
                const Offsets expected = cleared ? Offsets{0, 0} : Offsets{7, 7};
                EXPECT_EQ(offsetsOf(document, 0, b, p), expected) << c.name << ", brush " << b << " plane " << p;
            }
        }
    }
}

class AlignTextures : public ::testing::Test {
protected:
    // Brush A with mins (64, 32, 16) and brush B with mins (128, 0, -16) in the world; a point entity with an
    // origin key; and a brush entity whose origin key differs from its brush's mins.
    void SetUp() override {
        document = newDocument();
        a = addCube(document, 0, {64, 32, 16});
        b = addCube(document, 0, {128, 0, -16});
        door = addEntity(document, {{"classname", "func_door"}, {"origin", "3 5 9"}});
        addCube(document, door, {512, 512, 512});
        setAllOffsets(document, 7);
    }

    MapDocument document;
    int32_t a = 0;
    int32_t b = 0;
    int32_t door = 0;
};

TEST_F(AlignTextures, EachItemToItsOwnReferenceUntilAnItemOfAnotherKind) {
    // The point item ends the pass, so brush B, selected after it, keeps its offsets. A is aligned
    // to its own mins (64, 32, 16), which gives (-64, 32) on the floor.
    setSelection(document, {item(KindBrush, 0, a), item(KindPoint, 0, b, 0, 0), item(KindBrush, 0, b)});
    alignTexturesEach(document);
    EXPECT_EQ(offsetsOf(document, 0, a, kFloor), (Offsets{-64, 32}));
    EXPECT_EQ(offsetsOf(document, 0, a, kSideX), (Offsets{-32, 16}));
    EXPECT_EQ(offsetsOf(document, 0, a, kSideY), (Offsets{-64, 16}));
    for (int32_t p = 0; p < 6; ++p) EXPECT_EQ(offsetsOf(document, 0, b, p), (Offsets{7, 7})) << "plane " << p;
}

TEST_F(AlignTextures, EachUsesTheEntityOriginForEntitiesAndTheBrushMinsForPlanes) {
    // The door is aligned to its origin (3, 5, 9), although its brush lies at (512, 512, 512), and
    // so are the faces of that brush. The plane item uses the mins of brush B and changes that one
    // face only.
    setSelection(document, {item(KindEntity, door), item(KindPlane, 0, b, kFloor)});
    alignTexturesEach(document);
    EXPECT_EQ(offsetsOf(document, door, 0, kFloor), (Offsets{-3, 5}));
    EXPECT_EQ(offsetsOf(document, door, 0, kSideX), (Offsets{-5, 9}));
    EXPECT_EQ(offsetsOf(document, 0, b, kFloor), (Offsets{-128, 0}));
    EXPECT_EQ(offsetsOf(document, 0, b, kSideX), (Offsets{7, 7})) << "only the selected plane";
}

TEST_F(AlignTextures, CommonAlignsToTheLowestCornerOfEveryReferenceAlsoPastTheStop) {
    // The corner is gathered from all the items before any face is aligned, and the point item
    // does not end that first step. B therefore lowers y from 32 to 0 for A's floor, yet B itself,
    // coming after the point, is not aligned.
    setSelection(document, {item(KindBrush, 0, a), item(KindPoint, 0, b, 0, 0), item(KindBrush, 0, b)});
    alignTexturesCommon(document);
    // The corner is the minimum of A's (64, 32, 16) and B's (128, 0, -16): (64, 0, -16).
    EXPECT_EQ(offsetsOf(document, 0, a, kFloor), (Offsets{-64, 0}));
    EXPECT_EQ(offsetsOf(document, 0, a, kSideX), (Offsets{0, -16}));
    for (int32_t p = 0; p < 6; ++p) EXPECT_EQ(offsetsOf(document, 0, b, p), (Offsets{7, 7})) << "plane " << p;
}

TEST_F(AlignTextures, CommonTakesEntityOriginsAndPlaneBrushesIntoTheCorner) {
    // Both items are aligned to the same point, so the two floors get equal offsets and the
    // texture runs on from one to the other.
    setSelection(document, {item(KindPlane, 0, a, kFloor), item(KindEntity, door)});
    alignTexturesCommon(document);
    // Corner of A's mins (64, 32, 16) and the door's origin (3, 5, 9): (3, 5, 9).
    EXPECT_EQ(offsetsOf(document, 0, a, kFloor), (Offsets{-3, 5}));
    EXPECT_EQ(offsetsOf(document, door, 0, kFloor), (Offsets{-3, 5}));
    EXPECT_EQ(offsetsOf(document, door, 0, kSideY), (Offsets{-3, 9}));
}

}  // namespace
}  // namespace zd
