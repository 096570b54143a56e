// The document's spatial index: the picks through it give what a scan of every candidate gives, on the real
// maps in every projection and direction and after moves, deletions, undo and redo; the index itself stays
// what a fresh build gives, refitted in place by the moves; ties between coincident handles are settled in
// the scan's order.

#include "view/scene_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editing/clipboard_edits.h"
#include "editing/structural_edits.h"
#include "editing/undo_history.h"
#include "editing_fixtures.h"
#include "geometry/moves.h"
#include "loading/map_loader.h"
#include "selection/picking.h"
#include "view/scene_render.h"
#include "test_maps.h"

namespace zd {
namespace {

using test::addCube;
using test::addEntity;
using test::item;
using test::setSelection;

struct Hit {
    int32_t kind;
    int32_t entityIndex;
    int32_t brushIndex;
    int32_t planeIndex;
    bool operator==(const Hit&) const = default;
};

Hit hitOf(const SelectionItem& picked) {
    switch (picked.kind) {
        case KindEntity: return {picked.kind, picked.entityIndex, 0, 0};
        case KindBrush: return {picked.kind, picked.entityIndex, picked.brushIndex, 0};
        case KindPlane: return {picked.kind, picked.entityIndex, picked.brushIndex, picked.planeIndex};
        default: return {KindNone, 0, 0, 0};
    }
}

void PrintTo(const Hit& h, std::ostream* out) {
    *out << "{kind " << h.kind << ", " << h.entityIndex << ", " << h.brushIndex << ", " << h.planeIndex << "}";
}

// Both picks through the index against the scan, at every mouse position; returns how many positions hit
// something, so a caller can tell the comparisons were not all of misses.
int32_t expectPicksAreTheScans(const MapDocument& document, const View& view,
                               const std::vector<std::pair<int32_t, int32_t>>& mice, const std::string& where) {
    int32_t hits = 0;
    for (const auto& [mx, my] : mice) {
        const Hit face = hitOf(pickPlane(document, view, mx, my));
        EXPECT_EQ(face, hitOf(pickPlaneByScan(document, view, mx, my))) << where << ", face pick at " << mx << " " << my;
        const Hit handle = hitOf(pickEntityOrBrush(document, view, mx, my));
        EXPECT_EQ(handle, hitOf(pickEntityOrBrushByScan(document, view, mx, my)))
            << where << ", entity/brush pick at " << mx << " " << my;
        if (face.kind != KindNone) ++hits;
    }
    return hits;
}

Vec3 middleOf(const MapDocument& document) {
    Vec3 low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
    for (const Entity& entity : document.entities)
        for (const Brush& brush : entity.brushes)
            for (const Vec3& v : brush.vertices) {
                low = Vec3{std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
                high = Vec3{std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
            }
    return Vec3{std::round((low.x + high.x) / 2), std::round((low.y + high.y) / 2), std::round((low.z + high.z) / 2)};
}

// Where a map point shows in the view, as a mouse position; the view's centre when it does not show.
std::pair<int32_t, int32_t> mouseAt(const View& view, Vec3 point) {
    ViewProjector projector(view);
    double sx = 0.0, sy = 0.0;
    if (!projector.project(projector.toViewAxes(point), sx, sy)) return {0, 0};
    return {truncToInt32(sx), truncToInt32(sy)};
}

// The real maps the parameterised tests run on, each named for its file.
const auto kSharedMaps =
    testing::Values("q1_cube.map", "q2_liquids.map", "E1M1-edited-ents.map", "retrojam1_ericw.map", "e3m4.map");

std::string sharedMapName(const testing::TestParamInfo<const char*>& info) {
    std::string name;
    for (const char* c = info.param; *c != '.'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

class RealMapPicks : public testing::TestWithParam<const char*> {};

// From the start position, from the middle of the map and from far off to one side, at two zooms, with a
// brush selected so that its faces win ties: every pick is the scan's.
TEST_P(RealMapPicks, AreTheScansInEveryProjectionAndDirection) {
    ZD_REQUIRE_MAP(GetParam());
    MapDocument document;
    ASSERT_TRUE(readMapFile(test::mapPath(GetParam()), document).ok);
    setSelection(document, {item(KindBrush, 0, document.entities[0].brushCount / 2)});
    const Vec3 middle = middleOf(document);
    const std::vector<std::pair<int32_t, int32_t>> mice = {{0, 0}, {-500, 400}, {420, -380}, {37, -11}, {-3, 250},
                                                           {100000, -70000}};
    int32_t hits = 0;
    for (const Vec3 eye : {Vec3{0, 0, 384}, middle, middle + Vec3{6000, -4000, 0}})
        for (const double scale : {1.0, 0.3})
            for (int32_t projection = 1; projection <= 4; ++projection)
                for (int32_t orientation = 1; orientation <= 6; ++orientation) {
                    View view = test::viewAt(projection, orientation, scale);
                    view.eye = eye;
                    const std::string where = std::string(GetParam()) + ", eye " + test::describe(eye) + ", scale " +
                                              std::to_string(scale) + ", projection " + std::to_string(projection) +
                                              ", orientation " + std::to_string(orientation);
                    hits += expectPicksAreTheScans(document, view, mice, where);
                    if (HasFailure()) return;
                }
    EXPECT_GT(hits, 0);
    EXPECT_TRUE(boundsIndexMatchesDocument(document));
}

// The build measures its items on every core in pieces that cut through entities: each item still names its
// own entity and brush and holds the box that item measures alone, the unbounded ones listed once in order.
TEST(SceneIndex, AnIndexMeasuredOnSeveralCoresIsEachItemMeasuredAlone) {
    ZD_REQUIRE_MAP("e3m4.map");
    MapDocument document;
    ASSERT_TRUE(readMapFile(test::mapPath("e3m4.map"), document).ok);
    // An entity with an unmeasurable brush, so that the unbounded list is not empty.
    document.entities[1].brushes.at(0).edgeCount = 0;
    document.entities[1].brushes.at(0).mins = Vec3{std::nan(""), 0, 0};
    const BoundsIndex index = freshBoundsIndex(document);
    std::size_t item = 0;
    std::vector<int32_t> unbounded;
    for (int32_t e = 0; e < document.entityCount; ++e) {
        // A whole build numbers each entity's slots one after the other, its own first.
        ASSERT_EQ(index.entitySlots.at(static_cast<std::size_t>(e)).front(), static_cast<int32_t>(item));
        EXPECT_EQ(index.entityColour.at(static_cast<std::size_t>(e)), entityClassColor(document.entities[static_cast<std::size_t>(e)]));
        for (int32_t b = -1; b < document.entities[static_cast<std::size_t>(e)].brushCount; ++b, ++item) {
            ASSERT_EQ(index.itemEntity.at(item), e);
            ASSERT_EQ(index.itemBrush.at(item), b);
            BoundsBox alone;
            const bool finite = measureItemBox(document, e, b, alone);
            ASSERT_EQ(index.itemLeaf.at(item) >= 0, finite) << "entity " << e << " brush " << b;
            if (finite) {
                EXPECT_EQ(std::memcmp(&index.itemBox[item], &alone, sizeof alone), 0) << "entity " << e << " brush " << b;
            } else {
                unbounded.push_back(static_cast<int32_t>(item));
            }
        }
    }
    EXPECT_EQ(item, index.itemBox.size());
    EXPECT_FALSE(unbounded.empty());
    EXPECT_EQ(index.unbounded, unbounded);
}

// The places marked by the walk that takes a box All reaches without testing what lies inside it, against
// the walk that tests every node on the way to a leaf; returns how many boxes All reached, so a caller can tell
// the shortcut was taken.
int32_t expectShortcutMarksTheFullWalks(const MapDocument& document, const View& view, const SurfaceArea& surface,
                                        const std::string& where) {
    const BoundsIndex& index = currentBoundsIndex(document);
    ViewProjector projector(view);
    int32_t wholly = 0;
    std::vector<uint64_t> marked, tested;
    markItems(index,
              [&](const BoundsBox& box) {
                  const BoxReach reach = reachOfBox(projector, view, box, surface);
                  if (reach == BoxReach::All) ++wholly;
                  return reach;
              },
              marked);
    markItems(index,
              [&](const BoundsBox& box) {
                  const BoxReach reach = reachOfBox(projector, view, box, surface);
                  return reach == BoxReach::All ? BoxReach::Some : reach;
              },
              tested);
    EXPECT_EQ(marked, tested) << where;
    return wholly;
}

class RealMapMarks : public testing::TestWithParam<const char*> {};

// From the start position, from the middle of the map (boxes reaching the eye's depth) and from far off to one
// side, at three zooms, on a surface centred on the view and one whose origin is its corner: every place the
// shortcut marks is one the full walk marks and the other way round.
TEST_P(RealMapMarks, AreTheFullWalksInEveryProjectionAndDirection) {
    ZD_REQUIRE_MAP(GetParam());
    MapDocument document;
    ASSERT_TRUE(readMapFile(test::mapPath(GetParam()), document).ok);
    const Vec3 middle = middleOf(document);
    int32_t wholly = 0;
    for (const Vec3 eye : {Vec3{0, 0, 384}, middle, middle + Vec3{6000, -4000, 0}})
        for (const double scale : {1.0, 0.3, 4.0})
            for (const SurfaceArea surface : {SurfaceArea{320, 240, 640, 480}, SurfaceArea{0, 0, 1280, 1024}})
                for (int32_t projection = 1; projection <= 4; ++projection)
                    for (int32_t orientation = 1; orientation <= 6; ++orientation) {
                        View view = test::viewAt(projection, orientation, scale);
                        view.eye = eye;
                        const std::string where = std::string(GetParam()) + ", eye " + test::describe(eye) +
                                                  ", scale " + std::to_string(scale) + ", origin " +
                                                  std::to_string(surface.originX) + ", projection " +
                                                  std::to_string(projection) + ", orientation " +
                                                  std::to_string(orientation);
                        wholly += expectShortcutMarksTheFullWalks(document, view, surface, where);
                        if (HasFailure()) return;
                    }
    EXPECT_GT(wholly, 0);
}

INSTANTIATE_TEST_SUITE_P(SharedMaps, RealMapMarks, kSharedMaps, sharedMapName);

// Cubes in front of an orthographic eye looking down and cubes as far behind it, all within the surface
// across, as many on each side as a leaf holds (the world's own figure in front): the box around both lies
// within the surface but reaches past the eye's depth, so the walk must still test its halves, and the leaf of
// the cubes behind the eye stays unmarked.
TEST(SceneIndex, ABoxReachingPastTheEyeIsTestedInside) {
    MapDocument document = newDocument();
    std::vector<int32_t> front, behind;
    for (int32_t i = 0; i < 8; ++i) {
        if (i < 7) front.push_back(addCube(document, 0, Vec3{-200.0 + 40 * i, 0, 0}));
        behind.push_back(addCube(document, 0, Vec3{-200.0 + 40 * i, 0, 1000}));
    }
    refreshEntity(document, 0);
    const View top = test::viewAt(1, 3);
    const SurfaceArea surface{320, 240, 640, 480};
    ViewProjector projector(top);
    const BoundsIndex& index = currentBoundsIndex(document);
    ASSERT_FALSE(index.nodes.empty());
    ASSERT_EQ(index.nodes[0].count, 0) << "the cubes make more than one leaf";
    EXPECT_EQ(reachOfBox(projector, top, index.nodes[0].box, surface), BoxReach::Some);
    EXPECT_GT(expectShortcutMarksTheFullWalks(document, top, surface, "cubes about the eye"), 0);
    std::vector<uint64_t> marked;
    markItems(index, [&](const BoundsBox& box) { return reachOfBox(projector, top, box, surface); }, marked);
    auto isMarked = [&](int32_t brush) {
        const auto place = static_cast<std::size_t>(index.itemPlace[static_cast<std::size_t>(index.entitySlots[0][static_cast<std::size_t>(brush) + 1])]);
        return (marked[place >> 6] >> (place & 63) & 1) != 0;
    };
    for (int32_t b : front) EXPECT_TRUE(isMarked(b)) << "cube " << b << " in front of the eye";
    for (int32_t b : behind) EXPECT_FALSE(isMarked(b)) << "cube " << b << " behind the eye";
}

// The marked places read back through the look-ahead: every marked slot visited once, in the document's order,
// its record named ahead of its visit, for runs shorter and longer than the stages in flight.
TEST(SceneIndex, MarkedSlotsAreVisitedOnceInTheDocumentsOrder) {
    ZD_REQUIRE_MAP("E1M1-edited-ents.map");
    MapDocument document;
    ASSERT_TRUE(readMapFile(test::mapPath("E1M1-edited-ents.map"), document).ok);
    const BoundsIndex& index = currentBoundsIndex(document);
    std::vector<int32_t> taken;
    for (std::size_t place = 0; place < index.placeSlot.size(); ++place)
        if (index.placeSlot[place] >= 0) taken.push_back(static_cast<int32_t>(place));
    ASSERT_GT(taken.size(), 300u);
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                                    std::size_t{23}, std::size_t{24}, std::size_t{25}, std::size_t{100}, taken.size()}) {
        // Every third taken place from the end backward, so the set is scattered over the words, or all of them.
        const std::size_t stride = count == taken.size() ? 1 : 3;
        std::vector<uint64_t> bits((index.placeSlot.size() + 63) / 64, 0);
        std::vector<int32_t> expected;
        for (std::size_t k = 0; k < count; ++k) {
            const auto place = static_cast<std::size_t>(taken[taken.size() - 1 - k * stride]);
            bits[place >> 6] |= uint64_t{1} << (place & 63);
        }
        for (int32_t place : taken)
            if ((bits[static_cast<std::size_t>(place) >> 6] >> (place & 63) & 1) != 0)
                expected.push_back(index.placeSlot[static_cast<std::size_t>(place)]);
        std::vector<int32_t> visited, named;
        std::vector<uint8_t> namedBefore;
        forEachMarked(
            index, bits,
            [&](int32_t slot) -> const void* {
                named.push_back(slot);
                return &index.itemBox[static_cast<std::size_t>(slot)];
            },
            [&](int32_t slot) {
                visited.push_back(slot);
                namedBefore.push_back(std::find(named.begin(), named.end(), slot) != named.end() ? 1 : 0);
            });
        EXPECT_EQ(visited, expected) << count << " places";
        EXPECT_EQ(named, expected) << count << " places";
        EXPECT_EQ(std::count(namedBefore.begin(), namedBefore.end(), 0), 0) << count << " places";
        std::vector<int32_t> plain;
        forEachMarked(index, bits, [&](int32_t slot) { plain.push_back(slot); });
        EXPECT_EQ(plain, expected) << count << " places";
    }
}

INSTANTIATE_TEST_SUITE_P(SharedMaps, RealMapPicks, kSharedMaps, sharedMapName);

// Moves, a face drag, a new origin, a deletion, a new brush, undo and redo on a real map, each its own step
// of the history: after each the kept index is what a fresh build gives, the picks around the changed figure
// are the scan's, and a step that changes no table (a move, its undo) refits the index in place.
TEST(SceneIndex, EditsUndoAndRedoKeepTheIndexAndItsPicks) {
    ZD_REQUIRE_MAP("E1M1-edited-ents.map");
    MapDocument document;
    ASSERT_TRUE(readMapFile(test::mapPath("E1M1-edited-ents.map"), document).ok);
    UndoHistory history;
    resetHistory(history, document);
    const int32_t brush = document.entities[0].brushCount / 3;
    int32_t pointEntity = -1;
    for (int32_t e = 1; e < document.entityCount && pointEntity < 0; ++e)
        if (document.entities[e].brushCount == 0) pointEntity = e;
    ASSERT_GE(pointEntity, 0);
    const View top = test::viewAt(3, 3, 0.5);
    const View side = test::viewAt(1, 1, 1.0);

    struct Step {
        const char* name;
        bool tablesChange;
        std::function<void()> apply;
        Vec3 lookAt;  // a point the picks aim at afterwards
    };
    const Vec3 far{2000, -1500, 96};
    std::vector<Step> steps = {
        {"a brush moved far off", false, [&] { moveBrushTo(document, 0, brush, far.x, far.y, far.z); }, far},
        {"a brush moved beside the eye", false, [&] { moveBrushTo(document, 0, brush, 40, -24, 380); },
         Vec3{40, -24, 380}},
        {"a face dragged", false,
         [&] {
             Brush& record = document.entities[0].brushes[static_cast<std::size_t>(brush)];
             const Plane& plane = record.planes[0];
             setDragAnchor(record, 0, plane.points[0]);
             movePlaneTo(document, 0, brush, 0, plane.points[0].x + 48, plane.points[0].y - 32, plane.points[0].z);
         },
         Vec3{40, -24, 380}},
        {"an entity given a new origin", false,
         [&] { setEntityOrigin(document, pointEntity, -900, 700, 16); }, Vec3{-900, 700, 16}},
        {"the moved brush deleted", true,
         [&] {
             setSelection(document, {item(KindBrush, 0, brush)});
             deleteSelected(document);
         },
         Vec3{40, -24, 380}},
        {"a cube added", true, [&] { addCubeBrush(document, 0); }, Vec3{0, 0, 0}},
    };

    auto check = [&](const std::string& where, Vec3 lookAt) {
        EXPECT_TRUE(boundsIndexMatchesDocument(document)) << where;
        for (const View& view : {top, side}) {
            const auto aim = mouseAt(view, lookAt);
            const std::vector<std::pair<int32_t, int32_t>> mice = {
                aim, {aim.first + 3, aim.second - 2}, {0, 0}, {-300, 200}, {500, -400}};
            expectPicksAreTheScans(document, view, mice, where);
        }
    };
    check("as read", Vec3{0, 0, 0});
    for (const Step& step : steps) {
        const void* nodes = currentBoundsIndex(document).nodes.data();
        beginCommand(history, document);
        step.apply();
        ASSERT_TRUE(endCommand(history, document)) << step.name;
        check(step.name, step.lookAt);
        if (!step.tablesChange) {
            EXPECT_EQ(currentBoundsIndex(document).nodes.data(), nodes) << step.name;
        }
    }
    for (std::size_t n = steps.size(); n-- > 0;) {
        const void* nodes = currentBoundsIndex(document).nodes.data();
        ASSERT_TRUE(undoStep(history, document));
        check(std::string("undo of ") + steps[n].name, steps[n].lookAt);
        if (!steps[n].tablesChange) {
            EXPECT_EQ(currentBoundsIndex(document).nodes.data(), nodes) << "undo of " << steps[n].name;
        }
    }
    for (const Step& step : steps) {
        ASSERT_TRUE(redoStep(history, document));
        check(std::string("redo of ") + step.name, step.lookAt);
    }
}

// Figures added and removed on the shared maps as the editor adds and removes them, each its own step of the
// history, then undone, redone, and undone half way with a new step on top: cubes and boxes added, brushes and
// entities pasted, brushes copied to another entity and moved between entities, point entities added and
// duplicated, brushes spread over the table (its first, one in the middle, its last) deleted, a cut of a brush
// entity. After each the kept index is what a build of it whole gives, every pick is the scan's, and on a map
// large enough that the sequence is a small part of it no whole build was needed; a move after all that still
// refreshes the world's corner as a walk over its brushes does.
// (The one-brush map has too few brushes to spread the deletions over.)
class RealMapAdditions : public testing::TestWithParam<const char*> {};

TEST_P(RealMapAdditions, KeepTheIndexWithoutAWholeBuild) {
    ZD_REQUIRE_MAP(GetParam());
    MapDocument document;
    ASSERT_TRUE(readMapFile(test::mapPath(GetParam()), document).ok);
    UndoHistory history;
    resetHistory(history, document);
    int32_t brushEntity = -1;
    for (int32_t e = 1; e < document.entityCount && brushEntity < 0; ++e)
        if (document.entities[e].brushCount > 0) brushEntity = e;
    const int32_t worldBrushes = document.entities[0].brushCount;
    ASSERT_GT(worldBrushes, 2);
    const Vec3 middle = middleOf(document);
    const Vec3 off = middle + Vec3{5000, 3000, 0};

    struct Step {
        std::string name;
        std::function<void()> apply;
    };
    std::vector<Step> steps = {
        {"a cube added to the world", [&] { addCubeBrush(document, 0); }},
        {"a box added and moved off the map",
         [&] {
             addBoxBrush(document, 0, Vec3{128, 32, 256});
             moveBrushTo(document, 0, document.entities[0].brushCount - 1, off.x, off.y, off.z);
         }},
        {"a point entity added and duplicated",
         [&] {
             addPointEntity(document);
             setEntityOrigin(document, document.entityCount - 1, middle.x, middle.y, middle.z);
             duplicateEntity(document, document.entityCount - 1);
         }},
        {"three brushes copied and pasted",
         [&] {
             setSelection(document, {item(KindBrush, 0, 0), item(KindBrush, 0, worldBrushes / 2),
                                     item(KindBrush, 0, worldBrushes - 1)});
             ASSERT_TRUE(pasteObjects(document, copiedText(document)));
         }},
        {"the first, a middle and the last world brush deleted, with a point entity",
         [&] {
             setSelection(document, {item(KindBrush, 0, document.entities[0].brushCount - 1),
                                     item(KindBrush, 0, worldBrushes / 3), item(KindBrush, 0, 0),
                                     item(KindEntity, document.entityCount - 2)});
             deleteSelected(document);
         }},
        {"a world brush copied to another entity and one moved there",
         [&] {
             const int32_t target = brushEntity >= 0 ? brushEntity : document.entityCount - 1;
             copyBrushToEntity(document, target, 0, worldBrushes / 4);
             moveBrushToEntity(document, 0, worldBrushes / 5, target);
             refreshEntity(document, 0);
             refreshEntity(document, target);
         }},
    };
    if (brushEntity >= 0) {
        steps.push_back({"a brush entity copied and pasted", [&] {
                             setSelection(document, {item(KindEntity, brushEntity)});
                             ASSERT_TRUE(pasteObjects(document, copiedText(document)));
                         }});
        steps.push_back({"the brush entity cut", [&] {
                             setSelection(document, {item(KindEntity, brushEntity)});
                             ASSERT_TRUE(cutChosenObjects(document));
                         }});
    }

    const View top = test::viewAt(3, 3, 0.3);
    View side = test::viewAt(1, 1, 1.0);
    side.eye = middle + Vec3{0, -3000, 0};
    auto check = [&](const std::string& where) {
        EXPECT_TRUE(boundsIndexMatchesDocument(document)) << where;
        for (Vec3 eye : {Vec3{0, 0, 384}, middle, off}) {
            for (View view : {top, side}) {
                if (view.projection == 3) view.eye = eye + Vec3{0, 0, 600};
                const auto aim = mouseAt(view, eye);
                expectPicksAreTheScans(document, view, {aim, {aim.first + 5, aim.second - 3}, {0, 0}, {-200, 150}},
                                       where);
            }
        }
    };
    check("as read");
    const uint64_t builds = currentBoundsIndex(document).builds;
    const bool large = document.boundsIndex.itemBox.size() >= 500;
    for (const Step& step : steps) {
        beginCommand(history, document);
        step.apply();
        ASSERT_TRUE(endCommand(history, document)) << step.name;
        check(step.name);
        if (HasFailure()) return;
    }
    for (std::size_t n = steps.size(); n-- > 0;) {
        ASSERT_TRUE(undoStep(history, document));
        check("undo of " + steps[n].name);
    }
    for (const Step& step : steps) {
        ASSERT_TRUE(redoStep(history, document));
        check("redo of " + step.name);
    }
    for (std::size_t n = 0; n < steps.size() / 2; ++n) ASSERT_TRUE(undoStep(history, document));
    beginCommand(history, document);
    steps.back().apply();
    ASSERT_TRUE(endCommand(history, document));
    check("the last step again on a history undone half way");
    if (large) {
        EXPECT_EQ(currentBoundsIndex(document).builds, builds);
    }

    // The world's corner after moves of the brush that holds it, away and back: the walk's answer.
    Entity& world = document.entities[0];
    int32_t lowest = 0;
    for (int32_t b = 1; b < world.brushCount; ++b)
        if (world.brushes[b].mins.x < world.brushes[lowest].mins.x) lowest = b;
    const Vec3 from = world.brushes[lowest].mins;
    for (const Vec3 to : {from + Vec3{4096, 0, 0}, from - Vec3{16, 16, 16}, from}) {
        moveBrushTo(document, 0, lowest, to.x, to.y, to.z);
        MapDocument walked = document;
        walked.boundsIndex = BoundsIndex{};
        refreshEntity(walked, 0);
        EXPECT_EQ(std::memcmp(&document.entities[0].origin, &walked.entities[0].origin, sizeof(Vec3)), 0)
            << test::describe(document.entities[0].origin) << " against " << test::describe(walked.entities[0].origin)
            << ", moved to " << test::describe(to);
        EXPECT_TRUE(boundsIndexMatchesDocument(document));
    }
}

INSTANTIATE_TEST_SUITE_P(SharedMaps, RealMapAdditions,
                         testing::Values("q2_detail_leak_test.map", "q2_liquids.map", "E1M1-edited-ents.map",
                                         "retrojam1_ericw.map", "e3m4.map"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c != '.'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// The deepest leaf of the kept tree, walked from its root.
int32_t deepestLeaf(const BoundsIndex& index) {
    int32_t deepest = 0;
    std::vector<std::pair<int32_t, int32_t>> walk;
    if (!index.nodes.empty()) walk.push_back({0, 0});
    while (!walk.empty()) {
        const auto [n, depth] = walk.back();
        walk.pop_back();
        const BoundsNode& node = index.nodes[static_cast<std::size_t>(n)];
        if (node.count > 0) {
            deepest = std::max(deepest, depth);
            continue;
        }
        walk.push_back({node.first, depth + 1});
        walk.push_back({node.first + 1, depth + 1});
    }
    return deepest;
}

// Thousands of cubes added one at a time, most of them on the same spot, the rest along a line, then removed
// in a scattered order down to none: leaves fill, split and empty, the tree never grows deeper than a paint's
// walk can hold, and it stays what a whole build gives, with the picks the scan's, until the map is empty
// again.
TEST(SceneIndex, ManyAdditionsAndRemovalsInOnePlace) {
    MapDocument document = newDocument();
    addCube(document, 0, Vec3{-512, 0, 0});
    refreshEntity(document, 0);
    const View top = test::viewAt(1, 3);
    ASSERT_TRUE(boundsIndexMatchesDocument(document));
    const uint64_t buildsBefore = document.boundsIndex.builds;
    const std::vector<std::pair<int32_t, int32_t>> mice = {{32, 32}, {0, 0}, {100, 10}, {2000, 40}, {-480, 30}};
    int32_t deepest = 0;
    for (int32_t i = 0; i < 3000; ++i) {
        addCubeBrush(document, 0);
        if (i % 3 == 0) moveBrushTo(document, 0, document.entities[0].brushCount - 1, 16.0 * i, 0, 0);
        if (i % 97 == 0) addPointEntity(document);
        deepest = std::max(deepest, deepestLeaf(currentBoundsIndex(document)));
        if (i % 250 == 0) {
            ASSERT_TRUE(boundsIndexMatchesDocument(document)) << "after " << i + 1 << " cubes";
            expectPicksAreTheScans(document, top, mice, "after " + std::to_string(i + 1) + " cubes");
        }
    }
    EXPECT_LE(deepest, 64);
    // Built whole now and then, when the splits had made the tree deep, never once per addition.
    EXPECT_LT(document.boundsIndex.builds - buildsBefore, 100u);
    EXPECT_TRUE(boundsIndexMatchesDocument(document));
    for (int32_t n = 0; document.entities[0].brushCount > 0; ++n) {
        const int32_t count = document.entities[0].brushCount;
        setSelection(document, {item(KindBrush, 0, (n * 7919) % count)});
        if (n % 40 == 0 && document.entityCount > 1) setSelection(document, {item(KindEntity, document.entityCount - 1)});
        deleteSelected(document);
        if (n % 300 == 0) {
            ASSERT_TRUE(boundsIndexMatchesDocument(document)) << "after " << n + 1 << " deletions";
            expectPicksAreTheScans(document, top, mice, "after " + std::to_string(n + 1) + " deletions");
        }
    }
    EXPECT_TRUE(boundsIndexMatchesDocument(document));
    EXPECT_EQ(hitOf(pickPlane(document, top, 32, 32)).kind, KindNone);
}

// Entities added and a brush table grown behind the editor's operations, with nothing noted: the index sees
// that the tables are not the ones it was built over and is built again, so the new figures are picked.
TEST(SceneIndex, TablesChangedWithoutANoteAreCaught) {
    MapDocument document = newDocument();
    addCube(document, 0);
    refreshEntity(document, 0);
    const View top = test::viewAt(1, 3);
    EXPECT_EQ(hitOf(pickEntityOrBrush(document, top, 32, 32)).kind, KindBrush);
    ASSERT_TRUE(document.boundsIndex.built);

    for (int32_t i = 0; i < 40; ++i) {
        Entity light;
        light.keyValues = {KeyValue{"classname", "light"}, KeyValue{"origin", "300 -200 0"}};
        light.keyValueCount = 2;
        light.origin = Vec3{300, -200, 0};
        appendElement(document.entities, document.entityCount, light);
    }
    EXPECT_EQ(hitOf(pickEntityOrBrush(document, top, 300, -200)), (Hit{KindEntity, 1, 0, 0}));
    EXPECT_TRUE(boundsIndexMatchesDocument(document));
}

// Two cubes in the same place, a point entity on their corner: at equal distance and depth the earlier in
// the scan's order wins (the first brush, before the entity), and a face of the selected brush wins a tie.
TEST(SceneIndex, CoincidentHandlesAreSettledInTheScansOrder) {
    MapDocument document = newDocument();
    addCube(document, 0, Vec3{64, 64, 0});
    addCube(document, 0, Vec3{64, 64, 0});
    refreshEntity(document, 0);
    addEntity(document, {{"classname", "info_null"}, {"origin", "64 64 0"}});
    const View top = test::viewAt(1, 3);
    for (int32_t selected : {0, 1}) {
        setSelection(document, {item(KindBrush, 0, selected)});
        const Hit corner = hitOf(pickEntityOrBrush(document, top, 64, 64));
        EXPECT_EQ(corner, (Hit{KindBrush, 0, 0, 0}));
        EXPECT_EQ(corner, hitOf(pickEntityOrBrushByScan(document, top, 64, 64)));
        // The top face's centre, at the same place on both cubes.
        const Hit face = hitOf(pickPlane(document, top, 96, 96));
        EXPECT_EQ(face, (Hit{KindPlane, 0, selected, 5}));
        EXPECT_EQ(face, hitOf(pickPlaneByScan(document, top, 96, 96)));
    }
}

// Handles that project past the 32-bit pixel range are saturated as the pick takes them, so the bounds of
// their boxes must be too: cubes whose every point lies thousands of times farther than the screen's edge
// (as many as the world and the entities, so the tree's halves part them) still win at the edge of that range, over entities near the
// middle.
TEST(SceneIndex, HandlesBeyondThePixelRangeAreStillFound) {
    MapDocument document = newDocument();
    document.entities[0].keyValues.push_back(KeyValue{"origin", "0 0 -64"});
    document.entities[0].keyValueCount = 2;
    for (int32_t i = 0; i < 16; ++i) addCube(document, 0, Vec3{90000.0 + 80 * i, 0, 0});
    refreshEntity(document, 0);
    for (int32_t i = 0; i < 15; ++i)
        addEntity(document, {{"classname", "info_null"}, {"origin", std::to_string(16 * i) + " 0 -64"}});
    View view = test::viewAt(3, 3, 100000.0);
    view.eye = Vec3{0, 0, 70};
    const Hit far = hitOf(pickEntityOrBrush(document, view, 2147483000, 0));
    EXPECT_EQ(far.kind, KindBrush);
    EXPECT_EQ(far, hitOf(pickEntityOrBrushByScan(document, view, 2147483000, 0)));
    const Hit face = hitOf(pickPlane(document, view, 2147483000, 0));
    EXPECT_EQ(face.kind, KindPlane);
    EXPECT_EQ(face, hitOf(pickPlaneByScan(document, view, 2147483000, 0)));
    EXPECT_EQ(hitOf(pickEntityOrBrush(document, view, 0, 0)), hitOf(pickEntityOrBrushByScan(document, view, 0, 0)));
}

}  // namespace
}  // namespace zd
