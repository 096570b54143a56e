/*
 * Checks the two halves of bringing a map into view: framingBounds turns the selection, or the
 * whole map, into a box, and frameEye finds an eye position from which a box lands inside a screen
 * rectangle. The frameEye tests do not compare with fixed eye positions where the box fits; they
 * project the box's corners from the eye found and check where they land. Exact positions are
 * asked only for a flat box too large to fit. The bounds tests load a small map from text and
 * select parts of it by index.
 */
#include "view/framing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/record_ops.h"
#include "loading/map_loader.h"
#include "view/projection.h"

namespace zd {
namespace {

// A 1024 x 768 window with the view origin at its centre, 24 pixels low, and the top 96 pixels covered.
constexpr ScreenRect kWindow{-512.0, 512.0, -(384.0 - 24.0), 384.0 + 24.0 - 96.0};

// The eye is only a starting place and is the same for every orientation; expectFramed replaces it
// with the one frameEye finds.
View makeView(int32_t projection, int32_t orientation, double scale = 1.0, double base = 1.001) {
    View view = defaultView;
    view.projection = projection;
    view.orientation = orientation;
    view.scale = scale;
    view.perspectiveBase = base;
    view.eye = {0, 0, 384};
    return view;
}

// Every corner of the box is in front of the eye and lands inside the rectangle, as drawing truncates it.
::testing::AssertionResult cornersInside(const View& view, const MapBounds& bounds, const ScreenRect& rect) {
    // The three low bits of i choose the greater or lesser side in x, y and z: i = 5 takes maxs.x,
    // mins.y and maxs.z.
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{(i & 1) ? bounds.maxs.x : bounds.mins.x, (i & 2) ? bounds.maxs.y : bounds.mins.y,
                          (i & 4) ? bounds.maxs.z : bounds.mins.z};
        // Done for each corner, so that none is projected from a state an earlier call left
        // behind.
        resetProjection();
        Vec3 screen;
        if (!projectPoint(toView(corner, view), view, screen))
            return ::testing::AssertionFailure() << "corner " << i << " is not in front of the eye";
        // Truncation goes towards zero, so a corner at 512.9 counts as 512 and still lies on the
        // right edge, which belongs to the rectangle.
        const double sx = std::trunc(screen.x);
        const double sy = std::trunc(screen.y);
        if (sx < rect.left || sx > rect.right || sy < rect.bottom || sy > rect.top)
            return ::testing::AssertionFailure() << "corner " << i << " lands at (" << sx << ", " << sy << ")";
    }
    return ::testing::AssertionSuccess();
}

// A NaN differs from itself, so an eye with one is not whole.
bool whole(Vec3 v) { return v.x == std::round(v.x) && v.y == std::round(v.y) && v.z == std::round(v.z); }

// Frames the box from view, checks the corners and that framing again from the new eye changes nothing.
void expectFramed(View view, const MapBounds& bounds, const ScreenRect& rect) {
    // The view is this function's own copy, so moving its eye does not reach the caller. A failed
    // ASSERT leaves only this function; the caller's loop goes on with its next case.
    Vec3 eye;
    ASSERT_TRUE(frameEye(view, bounds, rect, eye));
    EXPECT_TRUE(whole(eye)) << eye.x << " " << eye.y << " " << eye.z;
    view.eye = eye;
    EXPECT_TRUE(cornersInside(view, bounds, rect));
    Vec3 again;
    // The second framing must give exactly the same eye, or framing repeatedly would make the view
    // creep.
    ASSERT_TRUE(frameEye(view, bounds, rect, again));
    EXPECT_EQ(again, eye);
}

TEST(FrameEye, EveryProjectionAndDirectionBringsAFarBoxIntoView) {
    // Far from the origin and not centred on anything, as a map that shows nothing at the start camera.
    const MapBounds box{false, {5000, -8000, 1000}, {5300, -7650, 1100}};
    for (int32_t projection = 1; projection <= 4; ++projection) {
        for (int32_t orientation = 1; orientation <= 6; ++orientation) {
            // In the flat projections the box's 350-unit side takes 700 pixels at scale 2, while
            // the rectangle is 672 high, from -360 to 312.
            for (const double scale : {0.2, 1.0, 2.0}) {
                // At scale 2 the flat projections draw the box larger than the window.
                if ((projection == 1 || projection == 2) && scale == 2.0) continue;
                SCOPED_TRACE(testing::Message() << "projection " << projection << " orientation " << orientation
                                                << " scale " << scale);
                expectFramed(makeView(projection, orientation, scale), box, kWindow);
            }
        }
    }
}

TEST(FrameEye, ExponentialFitsAtEveryBaseAboveOne) {
    const MapBounds box{false, {-3000, -3000, -200}, {3000, 3000, 200}};
    // The base stays above 1 because at exactly 1 this projection is flat and does not shrink a
    // box with distance; the next test covers that.
    for (const double base : {1.0005, 1.001, 1.005}) {
        SCOPED_TRACE(base);
        expectFramed(makeView(4, 3, 1.0, base), box, kWindow);
    }
}

// frameEye still succeeds here, but the corners cannot all be inside, so the eye is checked
// directly instead of through expectFramed.
TEST(FrameEye, FlatProjectionsCentreABoxTooLargeToFit) {
    const MapBounds box{false, {-100000, 0, 0}, {100000, 64, 64}};
    for (const View& view : {makeView(1, 3), makeView(4, 3, 1.0, 1.0)}) {
        SCOPED_TRACE(view.projection);
        Vec3 eye;
        ASSERT_TRUE(frameEye(view, box, kWindow, eye));
        // The box's middle (0, 32) sits at the middle of the rectangle, 24 pixels below the origin.
        EXPECT_EQ(eye.x, 0.0);
        // The rectangle's middle is (-360 + 312) / 2 = -24. At scale 1 the box's middle at y = 32
        // is drawn there when the eye is at 32 + 24 = 56.
        EXPECT_EQ(eye.y, 56.0);
        // The eye must also be above the box's top at 64, or the box would not be in front of it.
        EXPECT_GT(eye.z, 64.0);
    }
}

TEST(FrameEye, NothingToFrameOrNoRoomLeavesTheEye) {
    const MapBounds box{false, {0, 0, 0}, {64, 64, 64}};
    // The second rectangle has no width. The third starts 5 pixels above the view origin, so the
    // origin at height 0 is outside it.
    const struct {
        const char* what;
        MapBounds bounds;
        ScreenRect rect;
    } cases[] = {
        {"empty bounds", MapBounds{}, kWindow},
        {"a minimised window", box, ScreenRect{0, 0, -24, 24}},
        {"origin outside the visible part", box, ScreenRect{-10, 10, 5, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Marker values: a refusal must return false and also leave the caller's eye unwritten.
        Vec3 eye{1, 2, 3};
        EXPECT_FALSE(frameEye(makeView(3, 3), c.bounds, c.rect, eye));
        EXPECT_EQ(eye, (Vec3{1, 2, 3}));
    }
}

// A box without extent sets no limit on size, so only the place and the distance in front of the
// eye remain to be found.
TEST(FrameEye, ASinglePointIsFramedInFrontOfTheEye) {
    const MapBounds point{false, {100, 200, 300}, {100, 200, 300}};
    for (int32_t projection = 1; projection <= 4; ++projection) {
        SCOPED_TRACE(projection);
        expectFramed(makeView(projection, 6), point, kWindow);
    }
}

// A 64-unit cube in the world, entity 0, and a point entity 1 outside it. The order of the face
// lines matters: plane 1 is the one at x = 64.
constexpr const char* kTwoEntities =
    "{\n\"classname\" \"worldspawn\"\n"
    "{\n"
    "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) T 0 0 0 1 1\n"
    "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) T 0 0 0 1 1\n"
    "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) T 0 0 0 1 1\n"
    "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) T 0 0 0 1 1\n"
    "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) T 0 0 0 1 1\n"
    "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) T 0 0 0 1 1\n"
    "}\n}\n"
    "{\n\"classname\" \"info_player_start\"\n\"origin\" \"500 -20 30\"\n}\n";

// The length passed counts the terminating zero.
MapDocument twoEntities() { return loadMapText(kTwoEntities, static_cast<int32_t>(std::string(kTwoEntities).size() + 1)); }

// Adds to the selection, so several calls build a list. Indices are stored unchecked, which lets
// the test select things that do not exist.
void select(MapDocument& document, int32_t kind, int32_t entity, int32_t brush = 0, int32_t plane = 0, int32_t point = 0) {
    const int32_t i = appendSelectionItem(document);
    SelectionItem& item = document.selection[static_cast<size_t>(i)];
    item.kind = kind;
    item.entityIndex = entity;
    item.brushIndex = brush;
    item.planeIndex = plane;
    item.pointIndex = point;
}

TEST(FramingBounds, CoverTheSelectionOrTheWholeMap) {
    struct Case {
        const char* what;
        std::vector<SelectionItem> items;  // kind, entity, brush, plane, point
        MapBounds expected;
    };
    const auto item = [](int32_t kind, int32_t entity, int32_t brush = 0, int32_t plane = 0, int32_t point = 0) {
        return SelectionItem{kind, entity, brush, plane, point, {}};
    };
    // The cube joined with the point (500, -20, 30) gives mins (0, -20, 0) and maxs (500, 64, 64);
    // z keeps 64 because 30 is inside the cube's range. In the last case each index is out of
    // range, such as point 3 of a plane with points 0 to 2. As something is selected, the result
    // is empty bounds, not the whole map.
    const Case cases[] = {
        {"nothing selected: the brush and the point entity", {}, {false, {0, -20, 0}, {500, 64, 64}}},
        {"the point entity: its origin", {item(KindEntity, 1)}, {false, {500, -20, 30}, {500, -20, 30}}},
        {"the world: its brush, not its origin", {item(KindEntity, 0)}, {false, {0, 0, 0}, {64, 64, 64}}},
        {"a brush", {item(KindBrush, 0, 0)}, {false, {0, 0, 0}, {64, 64, 64}}},
        {"the face at x = 64: its whole brush", {item(KindPlane, 0, 0, 1)}, {false, {0, 0, 0}, {64, 64, 64}}},
        {"a plane point: its whole brush", {item(KindPoint, 0, 0, 1, 2)}, {false, {0, 0, 0}, {64, 64, 64}}},
        {"a brush and the point entity", {item(KindBrush, 0, 0), item(KindEntity, 1)},
         {false, {0, -20, 0}, {500, 64, 64}}},
        {"indices out of range are skipped",
         {item(KindBrush, 0, 5), item(KindEntity, 9), item(KindPoint, 0, 0, 0, 3), item(KindPlane, 0, 0, -1)},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapDocument document = twoEntities();
        for (const SelectionItem& s : c.items) select(document, s.kind, s.entityIndex, s.brushIndex, s.planeIndex, s.pointIndex);
        const MapBounds bounds = framingBounds(document);
        EXPECT_EQ(bounds.empty, c.expected.empty);
        // Empty bounds have no corners worth comparing, and a mismatch in emptiness has already
        // been reported above.
        if (bounds.empty || c.expected.empty) continue;
        EXPECT_EQ(bounds.mins, c.expected.mins);
        EXPECT_EQ(bounds.maxs, c.expected.maxs);
    }
}

}  // namespace
}  // namespace zd
