/*
 * Checks how a mouse pixel is turned into a selected entity, brush, face or point, and how the
 * selection then changes. The small tests build cubes in a document and mostly look through
 * kTopView, where pixels equal map coordinates, so distances can be worked out by hand. Results
 * are reduced to Hit values so that they can be compared and printed. The last test runs the picks
 * on a real map and compares them with PlainSearch, a direct search over the candidates that
 * applies the same rule without shortcuts.
 */
#include "selection/picking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "document/numeric.h"
#include "editing_fixtures.h"
#include "geometry/plane_equation.h"
#include "loading/map_loader.h"
#include "test_maps.h"
#include "view/projection.h"

namespace zd {
namespace {

using test::addCube;
using test::addEntity;
using test::item;
using test::planeOf;
using test::setSelection;
using test::viewAt;

// Looking down at the map from z = 384, one pixel per map unit: map (x, y) is pixel (x, y).
const View kTopView = viewAt(1, 3);

constexpr int32_t kBottom = 4;  // the cube's face z = 0
constexpr int32_t kTop = 5;     // the cube's face z = 64

struct Hit {
    int32_t kind;
    int32_t entityIndex;
    int32_t brushIndex;
    int32_t planeIndex;
    int32_t pointIndex;
    bool operator==(const Hit&) const = default;
};

// Zeroes the indices a kind does not use, so that the defaulted comparison of Hit ignores whatever
// a pick left in them. A point uses all four and is returned as it is.
Hit hitOf(const SelectionItem& item) {
    const Hit hit{item.kind, item.entityIndex, item.brushIndex, item.planeIndex, item.pointIndex};
    // Only the indices that the kind uses carry meaning.
    switch (item.kind) {
        case KindNone: return {KindNone, 0, 0, 0, 0};
        case KindEntity: return {hit.kind, hit.entityIndex, 0, 0, 0};
        case KindBrush: return {hit.kind, hit.entityIndex, hit.brushIndex, 0, 0};
        case KindPlane: return {hit.kind, hit.entityIndex, hit.brushIndex, hit.planeIndex, 0};
        default: return hit;
    }
}

// Reads as many items as selectionCount says, not as many as the vector holds, and keeps their
// order, because the toggle tests also check where an item ends up.
std::vector<Hit> selectionOf(const MapDocument& document) {
    std::vector<Hit> hits;
    for (int32_t i = 0; i < document.selectionCount; ++i) hits.push_back(hitOf(document.selection[i]));
    return hits;
}

// GoogleTest finds this by argument-dependent lookup and uses it to show a Hit in a failed
// comparison, so it has to stay in the namespace of Hit.
void PrintTo(const Hit& h, std::ostream* out) {
    *out << "{kind " << h.kind << ", " << h.entityIndex << ", " << h.brushIndex << ", " << h.planeIndex << ", "
         << h.pointIndex << "}";
}

TEST(PickEntityOrBrush, NothingVisibleGivesNoHitAndAClickSelectsNothing) {
    MapDocument document = newDocument();
    View view = kTopView;
    // The view looks down, so from z = -100 everything at z = 0 or above is behind the eye.
    view.eye = Vec3{0, 0, -100};  // the world entity's origin (0, 0, 0) lies behind the camera
    EXPECT_EQ(pickEntityOrBrush(document, view, 0, 0).kind, KindNone);
    toggleEntityOrBrush(document, view, 0, 0);
    EXPECT_EQ(document.selectionCount, 0);
}

// A brush is picked by its lowest corner, an entity by its origin. At (-90, 0) the second brush's
// handle is 10 pixels away and the shifted entity handle at (-104, -4) about 14.6, so the brush
// wins.
TEST(PickEntityOrBrush, TheNearestHandleWinsWithoutAMaximumDistance) {
    MapDocument document = newDocument();
    addCube(document, 0, {100, 0, 0});
    addCube(document, 0, {-100, 0, 0});
    refreshEntity(document, 0);  // world origin (-100, 0, 0), shifted 4 pixels as a brush entity
    struct Case {
        const char* name;
        int32_t mx;
        int32_t my;
        Hit expected;
    };
    const Case cases[] = {
        {"on the first brush", 100, 0, {KindBrush, 0, 0, 0, 0}},
        {"1000 pixels beyond it", 1100, 0, {KindBrush, 0, 0, 0, 0}},
        {"near the second", -90, 0, {KindBrush, 0, 1, 0, 0}},
        {"on the shifted entity handle", -104, -4, {KindEntity, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitOf(pickEntityOrBrush(document, kTopView, c.mx, c.my)), c.expected) << c.name;
}

TEST(PickEntityOrBrush, TiesGoToTheNearerCandidateThenToTheFirst) {
    struct Case {
        const char* name;
        Vec3 first;
        Vec3 second;
        int32_t expectedBrush;
    };
    // The eye is at z = 384, so the cube at z = 32 is nearer than the one at z = 0 and wins from
    // either position in the list. In the last case x = 26 and x = 6 are both 10 pixels from 16 at
    // equal depth, which leaves the order in the document to decide.
    const Case cases[] = {
        {"second nearer the camera", {16, 16, 0}, {16, 16, 32}, 1},
        {"first nearer the camera", {16, 16, 32}, {16, 16, 0}, 0},
        {"same pixel, same depth", {16, 16, 0}, {16, 16, 0}, 0},
        {"same distance from both sides", {26, 16, 0}, {6, 16, 0}, 0},
    };
    for (const Case& c : cases) {
        MapDocument document;
        // The distant origin keeps the entity's own handle out of the contest, so just the two
        // brushes compete for pixel (16, 16).
        const int32_t e = addEntity(document, {{"classname", "func_wall"}, {"origin", "5000 5000 0"}});
        addCube(document, e, c.first);
        addCube(document, e, c.second);
        EXPECT_EQ(hitOf(pickEntityOrBrush(document, kTopView, 16, 16)), (Hit{KindBrush, e, c.expectedBrush, 0, 0}))
            << c.name;
    }
}

// The entity's origin coincides with its brush's corner at (32, 48). Unshifted, both handles would
// share one pixel and the entity could not be clicked apart from the brush; shifted, it sits at
// (28, 44).
TEST(PickEntityOrBrush, ABrushEntityHandleSitsFourPixelsLeftOfAndBelowItsOrigin) {
    MapDocument document = newDocument();
    const int32_t door = addEntity(document, {{"classname", "func_door"}});
    addCube(document, door, {32, 48, 0});
    refreshEntity(document, door);
    ASSERT_EQ(document.entities[door].origin, (Vec3{32, 48, 0}));
    EXPECT_EQ(hitOf(pickEntityOrBrush(document, kTopView, 32, 48)), (Hit{KindBrush, door, 0, 0, 0}));
    EXPECT_EQ(hitOf(pickEntityOrBrush(document, kTopView, 28, 44)), (Hit{KindEntity, door, 0, 0, 0}));
}

TEST(PickEntityOrBrush, FarHandlesDoNotWrapTheDistance) {
    // A handle beyond the 32-bit pixel range saturates; measured from the opposite end of the range, its
    // differences need 33 bits and their squares more than 64.
    MapDocument document;
    const int32_t farAway = addEntity(document, {{"origin", "3000000000 3000000000 0"}});
    const int32_t nearby = addEntity(document, {{"origin", "0 0 0"}});
    const int32_t lowest = std::numeric_limits<int32_t>::min();
    // From the lowest pixel the nearby handle is 2^31 away on each axis and the saturated one 2^32
    // - 1. In wrapped 32-bit arithmetic the latter would become -1 and the far entity would win.
    // From the highest pixel the saturated handle is at distance 0.
    EXPECT_EQ(hitOf(pickEntityOrBrush(document, kTopView, lowest, lowest)), (Hit{KindEntity, nearby, 0, 0, 0}));
    const int32_t highest = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(hitOf(pickEntityOrBrush(document, kTopView, highest, highest)), (Hit{KindEntity, farAway, 0, 0, 0}));
}

TEST(ToggleEntityOrBrush, RemovesASelectedHitAndAppendsAnother) {
    MapDocument document = newDocument();
    const int32_t light = addEntity(document, {{"classname", "light"}, {"origin", "200 0 0"}});
    const int32_t lamp = addEntity(document, {{"classname", "light"}, {"origin", "400 0 0"}});
    addCube(document, 0, {-300, 0, 0});
    // The light is first and the lamp last, so removing the light shows the lamp moving into slot
    // 0. Selection order is therefore not kept on removal, and an index into the selection may
    // refer to another item afterwards.
    setSelection(document, {item(KindEntity, light), item(KindBrush, 0, 0), item(KindEntity, lamp)});

    toggleEntityOrBrush(document, kTopView, 200, 0);
    EXPECT_EQ(selectionOf(document), (std::vector<Hit>{{KindEntity, lamp, 0, 0, 0}, {KindBrush, 0, 0, 0, 0}}))
        << "the last item takes the removed one's place";

    toggleEntityOrBrush(document, kTopView, 200, 0);
    EXPECT_EQ(selectionOf(document), (std::vector<Hit>{{KindEntity, lamp, 0, 0, 0},
                                                       {KindBrush, 0, 0, 0, 0},
                                                       {KindEntity, light, 0, 0, 0}}));
    // The brush sits in the middle, so the light, now last, moves into its place.
    toggleEntityOrBrush(document, kTopView, -300, 0);
    EXPECT_EQ(selectionOf(document),
              (std::vector<Hit>{{KindEntity, lamp, 0, 0, 0}, {KindEntity, light, 0, 0, 0}}));
}

TEST(PickPlane, AtEqualDistanceAFaceOfTheFocusBrushWinsWhateverItsDepth) {
    // Looking up from below: the cube's bottom face (plane 4) is nearer to the camera than its top face
    // (plane 5), and both centres fall on pixel (32, -32).
    const View view = viewAt(1, 6);
    struct Case {
        const char* name;
        std::vector<SelectionItem> selection;
        int32_t expectedPlane;
    };
    // Without focus, the top face comes later but lies deeper, so the bottom face keeps the tie.
    // In the focus brush each later face at equal distance replaces the earlier one, which leaves
    // plane 5. The final case skips the point, then takes brush 1 as focus, so the later item for
    // brush 0 has no effect.
    const Case cases[] = {
        {"no focus: the nearer", {}, kBottom},
        {"its brush selected: the last", {item(KindBrush, 0, 0)}, kTop},
        {"one of its faces selected", {item(KindPlane, 0, 0, 1)}, kTop},
        {"another brush selected", {item(KindBrush, 0, 1)}, kBottom},
        {"a point does not focus", {item(KindPoint, 0, 0, 1, 0)}, kBottom},
        {"the first brush or face item focuses", {item(KindPoint, 0, 0, 1, 0), item(KindBrush, 0, 1),
                                                  item(KindBrush, 0, 0)}, kBottom},
    };
    for (const Case& c : cases) {
        MapDocument document = newDocument();
        addCube(document, 0);
        // Gives the cases that select brush 1 a real brush to focus. It stands far away, so its
        // own faces do not compete for the pixel.
        addCube(document, 0, {1000, 1000, 0});
        document.selection = c.selection;
        // The count is a field of its own and has to be set along with the vector.
        document.selectionCount = static_cast<int32_t>(c.selection.size());
        EXPECT_EQ(hitOf(pickPlane(document, view, 32, -32)), (Hit{KindPlane, 0, 0, c.expectedPlane, 0})) << c.name;
    }
}

TEST(SelectPlane, AHitBecomesTheWholeSelectionAndAMissKeepsIt) {
    MapDocument document = newDocument();
    addCube(document, 0);
    setSelection(document, {item(KindBrush, 0, 0), item(KindEntity, 0)});
    View behind = kTopView;
    behind.eye = Vec3{0, 0, -100};
    // All faces lie behind this eye, so the pick misses and both selected items must remain.
    selectPlane(document, behind, 0, 32);
    EXPECT_EQ(document.selectionCount, 2);

    selectPlane(document, kTopView, 0, 32);  // the centre of the face x = 0
    EXPECT_EQ(selectionOf(document), (std::vector<Hit>{{KindPlane, 0, 0, 0, 0}}));
}

TEST(PickPlanePoint, PicksADefiningPointOfTheFocusedFace) {
    // The top face's defining points are (0, 0, 64), (0, 64, 64) and (64, 0, 64).
    struct Case {
        const char* name;
        std::vector<SelectionItem> selection;
        int32_t mx;
        int32_t my;
        Hit expected;
    };
    // The click at (60, 4) is closest to (64, 0, 64), point 2, and the one at (4, 70) to (0, 64,
    // 64), point 1. Pixel (0, 32) is 32 away from points 0 and 1 alike, so index 0 wins. A
    // selected brush names no face, hence no hit in the first case.
    const Case cases[] = {
        {"no focus", {item(KindBrush, 0, 0)}, 60, 4, {KindNone, 0, 0, 0, 0}},
        {"face focus", {item(KindPlane, 0, 0, kTop)}, 60, 4, {KindPoint, 0, 0, kTop, 2}},
        {"point focus", {item(KindBrush, 0, 0), item(KindPoint, 0, 0, kTop, 2)}, 4, 70, {KindPoint, 0, 0, kTop, 1}},
        {"equal distance: the lower index", {item(KindPlane, 0, 0, kTop)}, 0, 32, {KindPoint, 0, 0, kTop, 0}},
    };
    for (const Case& c : cases) {
        MapDocument document = newDocument();
        addCube(document, 0);
        document.selection = c.selection;
        document.selectionCount = static_cast<int32_t>(c.selection.size());
        EXPECT_EQ(hitOf(pickPlanePoint(document, kTopView, c.mx, c.my)), c.expected) << c.name;
    }
}

TEST(SelectPlanePoint, PickingTheSelectedPointAgainSelectsItsFace) {
    MapDocument document = newDocument();
    addCube(document, 0);
    setSelection(document, {item(KindPlane, 0, 0, kTop), item(KindBrush, 0, 0)});
    // The pick drops both earlier items and leaves the point alone. From then on the selected
    // point itself tells which face is in focus, which is what lets the following clicks work.
    selectPlanePoint(document, kTopView, 60, 4);
    EXPECT_EQ(selectionOf(document), (std::vector<Hit>{{KindPoint, 0, 0, kTop, 2}}));
    selectPlanePoint(document, kTopView, 1, 1);
    EXPECT_EQ(selectionOf(document), (std::vector<Hit>{{KindPoint, 0, 0, kTop, 0}}));
    selectPlanePoint(document, kTopView, 1, 1);
    EXPECT_EQ(selectionOf(document), (std::vector<Hit>{{KindPlane, 0, 0, kTop, 0}}));
}

TEST(SnapPlaneToVertex, RelaysTheFocusedFaceThroughTheNearestCorner) {
    MapDocument document = newDocument();
    addCube(document, 0);
    setSelection(document, {item(KindPlane, 0, 0, kTop)});
    // Pixel (70, 60) is nearest the corner (64, 64, 64), which is not among the top face's
    // defining points, so points[0] moves there from (0, 0, 64). The corner lies on the face, so
    // normal and distance must come out unchanged.
    snapPlaneToVertex(document, kTopView, 70, 60);
    const Plane& face = planeOf(document, 0, 0, kTop);
    EXPECT_EQ(face.points[0], (Vec3{64, 64, 64}));
    EXPECT_EQ(face.normal, (Vec3{0, 0, 1}));
    EXPECT_EQ(face.distance, 64);
    EXPECT_EQ(selectionOf(document), (std::vector<Hit>{{KindPlane, 0, 0, kTop, 0}}));

    // Without a face or point selected nothing is re-laid.
    setSelection(document, {item(KindBrush, 0, 0)});
    // A snap at (0, 0) would bring points[0] back to (0, 0, 64), so the unchanged corner proves
    // that nothing happened.
    snapPlaneToVertex(document, kTopView, 0, 0);
    EXPECT_EQ(planeOf(document, 0, 0, kTop).points[0], (Vec3{64, 64, 64}));
}

// A cube has faces 0 to 5, so stepping on from 5 gives 0 and back from 0 gives 5. A brush selected
// alone turns into its face 0 in both directions, but beside other items it stays a brush.
TEST(StepPlanes, SelectedFacesStepThroughTheirBrushAndWrapAround) {
    struct Case {
        const char* name;
        std::vector<SelectionItem> selection;
        bool forward;
        std::vector<Hit> expected;
    };
    const Case cases[] = {
        {"next wraps", {item(KindPlane, 0, 0, 5)}, true, {{KindPlane, 0, 0, 0, 0}}},
        {"previous wraps", {item(KindPlane, 0, 0, 0)}, false, {{KindPlane, 0, 0, 5, 0}}},
        {"next", {item(KindPlane, 0, 0, 2)}, true, {{KindPlane, 0, 0, 3, 0}}},
        {"previous", {item(KindPlane, 0, 0, 2)}, false, {{KindPlane, 0, 0, 1, 0}}},
        {"lone brush, next", {item(KindBrush, 0, 0)}, true, {{KindPlane, 0, 0, 0, 0}}},
        {"lone brush, previous", {item(KindBrush, 0, 0)}, false, {{KindPlane, 0, 0, 0, 0}}},
        {"only faces step",
         {item(KindBrush, 0, 0), item(KindPlane, 0, 0, 5), item(KindPoint, 0, 0, 5, 1)},
         true,
         {{KindBrush, 0, 0, 0, 0}, {KindPlane, 0, 0, 0, 0}, {KindPoint, 0, 0, 5, 1}}},
    };
    for (const Case& c : cases) {
        MapDocument document = newDocument();
        addCube(document, 0);
        document.selection = c.selection;
        document.selectionCount = static_cast<int32_t>(c.selection.size());
        if (c.forward)
            nextPlane(document);
        else
            previousPlane(document);
        EXPECT_EQ(selectionOf(document), c.expected) << c.name;
    }
}

TEST(StepPlanes, ABrushWithoutFacesChangesNothing) {
    for (const bool forward : {true, false}) {
        for (const int32_t kind : {KindBrush, KindPlane}) {
            MapDocument document = newDocument();
            // The appended default brush has no planes, so there is no face to enter or wrap to.
            // Wrapping with a remainder by the plane count would divide by zero here.
            const int32_t b = appendElement(document.entities[0].brushes, document.entities[0].brushCount, defaultBrush);
            setSelection(document, {item(kind, 0, b, 0)});
            if (forward)
                nextPlane(document);
            else
                previousPlane(document);
            EXPECT_EQ(selectionOf(document), (std::vector<Hit>{{kind, 0, b, 0, 0}}))
                << (forward ? "next" : "previous") << ", kind " << kind;
        }
    }
}

TEST(SelectionKind, IsTheSharedKindOrNone) {
    struct Case {
        std::vector<SelectionItem> selection;
        int32_t expected;
    };
    // The document has no cube, so the selected indices refer to no brush. The answer has to come
    // from the kinds alone.
    const Case cases[] = {
        {{}, KindNone},
        {{item(KindPlane, 0, 0, 1), item(KindPlane, 0, 0, 2)}, KindPlane},
        {{item(KindBrush, 0, 0), item(KindPlane, 0, 0, 2)}, KindNone},
        {{item(KindPoint, 0, 0, 1, 2)}, KindPoint},
    };
    for (const Case& c : cases) {
        MapDocument document = newDocument();
        document.selection = c.selection;
        document.selectionCount = static_cast<int32_t>(c.selection.size());
        EXPECT_EQ(selectionKind(document), c.expected);
    }
}

// The shared candidate rule in its plainest form, through projectPoint, for checking the picks against.
struct PlainSearch {
    const View& view;
    int32_t mx;
    int32_t my;
    // Larger than any distance between two 32-bit pixels, about 6.1e9 along the diagonal, so the
    // first visible candidate is accepted however far away it is.
    double best = 20000000000.0;
    double bestDepth = 0.0;

    // Returns true when the handle becomes the new best, and the caller then records which element
    // it belongs to. The result depends on the order of the offers, since a full tie keeps the
    // earlier one unless winsTies is set.
    bool offer(Vec3 handle, bool shifted, bool winsTies) {
        Vec3 screen;
        if (!projectPoint(toView(handle, view), view, screen)) return false;
        // The pixel is truncated first and shifted afterwards, in 64 bits: a handle saturated at
        // the lowest 32-bit value would otherwise wrap when 4 is taken off.
        const int64_t x = static_cast<int64_t>(truncToInt32(screen.x)) - (shifted ? 4 : 0);
        const int64_t y = static_cast<int64_t>(truncToInt32(screen.y)) - (shifted ? 4 : 0);
        const double d = std::sqrt(static_cast<double>(x - mx) * static_cast<double>(x - mx) +
                                   static_cast<double>(y - my) * static_cast<double>(y - my));
        const double depth = toView(handle, view).z;
        // View z grows towards the camera, so a visible handle has a smaller z than the eye. The
        // negated form also turns away a depth that is not a number.
        if (!(depth < toView(view.eye, view).z)) return false;
        if (!(d < best || (d == best && (depth > bestDepth || winsTies)))) return false;
        best = d;
        bestDepth = depth;
        return true;
    }
};

// Goes through the faces in document order, offering each by its centre. Faces of the focus brush
// win ties, so the last of them at equal distance stays; a focus of -1, -1 matches no brush.
Hit plainPickPlane(const MapDocument& document, const View& view, int32_t mx, int32_t my, int32_t focusEntity,
                   int32_t focusBrush) {
    PlainSearch search{view, mx, my};
    Hit hit{KindNone, 0, 0, 0, 0};
    for (int32_t e = 0; e < document.entityCount; ++e)
        for (int32_t b = 0; b < document.entities[e].brushCount; ++b) {
            const Brush& brush = document.entities[e].brushes[b];
            for (int32_t p = 0; p < brush.planeCount; ++p)
                if (search.offer(faceCenter(brush, brush.planes[p]), false, e == focusEntity && b == focusBrush))
                    hit = {KindPlane, e, b, p, 0};
        }
    return hit;
}

// Offers an entity's brushes before the entity itself, so a brush wins a complete tie with its
// entity. Just entities that have brushes get the shifted handle.
Hit plainPickEntityOrBrush(const MapDocument& document, const View& view, int32_t mx, int32_t my) {
    PlainSearch search{view, mx, my};
    Hit hit{KindNone, 0, 0, 0, 0};
    for (int32_t e = 0; e < document.entityCount; ++e) {
        const Entity& entity = document.entities[e];
        for (int32_t b = 0; b < entity.brushCount; ++b)
            if (search.offer(entity.brushes[b].mins, false, false)) hit = {KindBrush, e, b, 0, 0};
        if (search.offer(entity.origin, entity.brushCount > 0, false)) hit = {KindEntity, e, 0, 0, 0};
    }
    return hit;
}

// A real map seen whole in every projection and direction, at a scale where many handles share a pixel, and
// from an eye inside it, which hides part of many brushes: the picks choose what the plain rule chooses, ties
// included, with and without a focus brush.
TEST(Picks, ChooseWhatThePlainRuleChoosesOnARealMap) {
    ZD_REQUIRE_MAP("E1M1-edited-ents.map");
    MapDocument document;
    const FileResult result = readMapFile(zd::test::mapPath("E1M1-edited-ents.map"), document);
    ASSERT_TRUE(result.ok) << result.error;
    // The bounds start inverted, so the first vertex sets both of them.
    Vec3 low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
    for (const Entity& entity : document.entities)
        for (const Brush& brush : entity.brushes)
            for (const Vec3& v : brush.vertices) {
                low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
                high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
            }
    const Vec3 centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    const int32_t focusBrush = document.entities[0].brushCount / 2;
    int32_t ties = 0;
    for (const bool inside : {false, true})
    for (int32_t projection = 1; projection <= 4; ++projection)
        for (int32_t orientation = 1; orientation <= 6; ++orientation) {
            View view = viewAt(projection, orientation, projection <= 2 ? 0.2 : 1.0);
            // The eye stands over the map's centre, in front of all of it, or at the centre itself.
            const Vec3 c = toView(centre, view);
            // Measures how far the map reaches from its centre along the viewing direction.
            // Another 1500 units put the outside eye clear of the map, and toMap turns that
            // position back into map coordinates.
            double front = -1e30;
            for (const Vec3& corner : {low, high}) front = std::max(front, std::abs(toView(corner - centre, view).z));
            view.eye = toMap(Vec3{c.x, c.y, inside ? c.z : c.z + front + 1500}, view);
            // A grid over the window, and the pixels of the focus brush's faces, where ties are likely.
            std::vector<std::pair<int32_t, int32_t>> mice;
            // Five columns by five rows, 25 pixels, including the middle of the window.
            for (int32_t mx = -600; mx <= 600; mx += 300)
                for (int32_t my = -500; my <= 500; my += 250) mice.push_back({mx, my});
            const Brush& focused = document.entities[0].brushes[focusBrush];
            for (const Plane& face : focused.planes) {
                Vec3 screen;
                // Truncates the way the search does, so the mouse lands exactly on the handle at
                // distance 0, where another face on the same pixel makes a tie. Faces that cannot
                // be projected are left out.
                if (projectPoint(toView(faceCenter(focused, face), view), view, screen))
                    mice.push_back({truncToInt32(screen.x), truncToInt32(screen.y)});
            }
            for (const auto& [mx, my] : mice) {
                SCOPED_TRACE(testing::Message() << (inside ? "eye inside, " : "") << "projection " << projection
                                                << ", orientation " << orientation << ", mouse " << mx << " " << my);
                // pickPlane takes its focus from the selection, so the brush selected for the
                // previous pixel must be cleared before the comparison without focus.
                setSelection(document, {});
                const Hit plain = plainPickPlane(document, view, mx, my, -1, -1);
                EXPECT_EQ(hitOf(pickPlane(document, view, mx, my)), plain);
                EXPECT_EQ(hitOf(pickEntityOrBrush(document, view, mx, my)),
                          plainPickEntityOrBrush(document, view, mx, my));
                setSelection(document, {item(KindBrush, 0, focusBrush)});
                const Hit withFocus = plainPickPlane(document, view, mx, my, 0, focusBrush);
                EXPECT_EQ(hitOf(pickPlane(document, view, mx, my)), withFocus);
                // Focus matters just at equal distance, so a differing answer means that a tie was
                // decided by it.
                ties += !(withFocus == plain);
            }
        }
    // The focus must have turned some ties, or the rule for them was never tried.
    EXPECT_GT(ties, 0);
}

}  // namespace
}  // namespace zd
