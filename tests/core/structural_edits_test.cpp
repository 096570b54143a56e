/*
 * Checks the edits that add, copy, move and delete entities, brushes and planes in a MapDocument.
 * The tests build a small map, call one or more edits and then compare three things: the tables,
 * the data derived from them (polygons, corners, entity origin) and the selection. The deletion
 * and move tests turn mostly on indices. A removed record hands its slot to the last one of its
 * table, so selection items that named the last record have to follow it, and items of the removed
 * record become KindNone. A seeded run on a large map repeats the deletion checks with the items
 * in shuffled order.
 */
#include "editing/structural_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/map_writer.h"
#include "document/record_ops.h"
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

// The kind and the three indices of a selection item, with a defaulted ==, so that a whole
// selection can be compared in one expectation. The point index and the drag reference are not
// part of it; a test that cares about them has to look at the item itself.
struct Ref {
    int32_t kind;
    int32_t entityIndex;
    int32_t brushIndex;
    int32_t planeIndex;
    bool operator==(const Ref&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Ref. Without it a failed comparison would print raw bytes instead of the indices.
void PrintTo(const Ref& r, std::ostream* out) {
    *out << "{kind " << r.kind << ", " << r.entityIndex << ", " << r.brushIndex << ", " << r.planeIndex << "}";
}

// Reads as many items as selectionCount says, not as many as the vector holds, so the selection
// vector must have at least that many entries.
std::vector<Ref> selectionOf(const MapDocument& document) {
    std::vector<Ref> refs;
    for (int32_t i = 0; i < document.selectionCount; ++i) {
        const SelectionItem& s = document.selection[i];
        refs.push_back({s.kind, s.entityIndex, s.brushIndex, s.planeIndex});
    }
    return refs;
}

// The minimum corners of an entity's brushes in table order: brushes here are told apart by where they lie.
std::vector<Vec3> brushCorners(const MapDocument& document, int32_t e) {
    std::vector<Vec3> corners;
    for (const Brush& brush : document.entities[e].brushes) corners.push_back(brush.mins);
    return corners;
}

TEST(SelectOnly, LeavesOneItemWithTheseIndicesAndEveryOtherFieldZero) {
    MapDocument document = newDocument();
    // Every index of the old item is non-zero, and two of them are selected, so that a field or an
    // item left over from before would show. The item is only data here: the new document has no
    // entity 3.
    SelectionItem old = item(KindPoint, 3, 2, 1, 2);
    old.dragReference = Vec3{5, 5, 5};
    setSelection(document, {old, old});
    selectOnly(document, KindPlane, 0, 1, 4);
    ASSERT_EQ(document.selectionCount, 1);
    const SelectionItem& only = document.selection[0];
    EXPECT_EQ(selectionOf(document), (std::vector<Ref>{{KindPlane, 0, 1, 4}}));
    // These two fields are not carried by Ref and are therefore checked on the item itself.
    EXPECT_EQ(only.pointIndex, 0);
    EXPECT_EQ(only.dragReference, (Vec3{0, 0, 0}));
}

TEST(AddPointEntity, AddsAnInfoNullAtTheOriginAndSelectsIt) {
    MapDocument document = newDocument();
    addPointEntity(document);
    // A new document already holds the world as entity 0, so the added entity gets index 1.
    ASSERT_EQ(document.entityCount, 2);
    const Entity& entity = document.entities[1];
    ASSERT_EQ(entity.keyValueCount, 2);
    EXPECT_EQ(entity.keyValues[0].key, "origin");
    EXPECT_EQ(entity.keyValues[0].value, "0 0 0");
    EXPECT_EQ(entity.keyValues[1].key, "classname");
    EXPECT_EQ(entity.keyValues[1].value, "info_null");
    EXPECT_EQ(entity.brushCount, 0);
    EXPECT_EQ(selectionOf(document), (std::vector<Ref>{{KindEntity, 1, 0, 0}}));
    // The writer puts the pairs out in table order, so this text also depends on origin having
    // been added before classname.
    const std::string text = formatMapText(document);
    EXPECT_NE(text.find("{\n \"origin\" \"0 0 0\"\n \"classname\" \"info_null\"\n}"), std::string::npos) << text;
}

TEST(AddCubeBrush, AddsTheRebuiltCubeWithoutRefreshingTheEntity) {
    MapDocument document = newDocument();
    addCube(document, 0, {500, 500, 500});
    // A refresh would derive the origin anew and overwrite this value, which matches neither
    // cube's corner. Finding it unchanged at the end shows that the entity was not refreshed.
    document.entities[0].origin = Vec3{1, 2, 3};
    addCubeBrush(document, 0);
    ASSERT_EQ(document.entities[0].brushCount, 2);
    const Brush& cube = document.entities[0].brushes[1];
    ASSERT_EQ(cube.planeCount, 6);
    for (int32_t p = 0; p < 6; ++p) {
        EXPECT_EQ(cube.planes[p].texture, "NOTEX");
        for (int k = 0; k < 3; ++k) EXPECT_EQ(cube.planes[p].points[k], cubePlanes()[p].points[k]);
    }
    // Vertices are held per face: six faces of four corners make 24, although a cube has only 8
    // distinct corners. Edges are counted once each, which gives 12.
    EXPECT_EQ(cube.vertexCount, 24);
    EXPECT_EQ(cube.edgeCount, 12);
    EXPECT_EQ(cube.mins, (Vec3{0, 0, 0}));
    EXPECT_EQ(document.entities[0].origin, (Vec3{1, 2, 3}));
    EXPECT_EQ(selectionOf(document), (std::vector<Ref>{{KindBrush, 0, 1, 0}}));
}

// The texture coordinates Quake's compiler gives point p on the face: p.u / xScale + xOffset and
// p.v / yScale + yOffset.
struct TexCoord {
    double s;
    double t;
};

// Rotation is not part of the formula, so for a classic face the result is the compiler's only
// while the face's rotation is 0.
TexCoord textureAt(const Plane& plane, Vec3 p, Vec3 u, Vec3 v) {
    return {dot(p, u) / plane.xScale + plane.xOffset.real(), dot(p, v) / plane.yScale + plane.yOffset.real()};
}

TEST(AddCubeBrush, InAValveMapTheFacesAreValveAndLayTheTextureAsTheClassicCube) {
    MapDocument valve = newDocument();
    // This pair on the world entity is the only difference between the two documents, and it has
    // to be there before the cube is added, because the form of the new faces is chosen from it.
    appendElement(valve.entities[0].keyValues, valve.entities[0].keyValueCount, KeyValue{"mapversion", "220"});
    addCubeBrush(valve, 0);
    MapDocument classic = newDocument();
    addCubeBrush(classic, 0);

    // The classic cube's axes, by the compiler's base axes: walls facing x take (y, -z), walls facing y take
    // (x, -z), floor and ceiling (x, -y).
    const Vec3 classicAxes[6][2] = {
        {{0, 1, 0}, {0, 0, -1}}, {{0, 1, 0}, {0, 0, -1}}, {{1, 0, 0}, {0, 0, -1}},
        {{1, 0, 0}, {0, 0, -1}}, {{1, 0, 0}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}},
    };
    const Brush& cube = valve.entities[0].brushes[0];
    ASSERT_EQ(cube.planeCount, 6);
    for (int32_t p = 0; p < 6; ++p) {
        const Plane& face = cube.planes[p];
        const Plane& classicFace = classic.entities[0].brushes[0].planes[p];
        EXPECT_EQ(face.form, FormValve) << "plane " << p;
        EXPECT_EQ(classicFace.form, FormClassic) << "plane " << p;
        ASSERT_EQ(face.polygonCount, 4) << "plane " << p;
        // Corners are compared by texture coordinates rather than by axes, since what matters is
        // where the texture lies. On plane 4 the corner (64, 64, 0) gives s = 64 and t = -64 in
        // both maps. Exact equality is fine because the values are small whole numbers.
        for (const Vec3& corner : polygonOf(cube, face)) {
            const TexCoord got = textureAt(face, corner, uAxisOf(face), vAxisOf(face));
            const TexCoord want = textureAt(classicFace, corner, classicAxes[p][0], classicAxes[p][1]);
            EXPECT_EQ(got.s, want.s) << "plane " << p;
            EXPECT_EQ(got.t, want.t) << "plane " << p;
        }
    }
    const std::string text = formatMapText(valve);
    // The line is that of the face at z = 64. The fourth number in each bracket is the offset
    // along that axis; rotation and the two scales follow.
    EXPECT_NE(text.find("  ( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) NOTEX [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n"),
              std::string::npos)
        << text;
}

TEST(CopiesOfFaces, KeepTheFormTheAxesAndTheRestOfTheLineOfTheirSource) {
    MapDocument document = newDocument();
    appendElement(document.entities[0].keyValues, document.entities[0].keyValueCount, KeyValue{"mapversion", "220"});
    addCube(document, 0);  // classic faces in a Valve map
    Plane& valveFace = planeOf(document, 0, 0, 4);
    valveFace.form = FormValve;
    // The u axis is turned away from the coordinate axes, so axes worked out afresh from the
    // plane's direction would not match it by chance.
    setTextureAxes(valveFace, Vec3{0.6, 0.8, 0}, Vec3{0, 0, -1});
    valveFace.xOffset = TextureNumber::fromReal(12.5);
    // The rest of the line is kept as text with its leading white space, a space here and a tab on
    // the other face, so a copy has to take it over unchanged.
    valveFace.tail = " 8 9 700";
    planeOf(document, 0, 0, 0).tail = "\t134217729 0 0";

    // The two duplicates land at the end of the brush: face 4 becomes plane 6 and face 0 becomes
    // plane 7. The brush is copied only afterwards, so its copy holds all eight planes.
    duplicatePlane(document, 0, 0, 4);
    duplicatePlane(document, 0, 0, 0);
    copyBrushToEntity(document, 0, 0, 0);
    // These references are taken after the last edit because adding a plane or a brush can
    // reallocate the tables; valveFace from above must not be used any more for the same reason.
    const Brush& source = document.entities[0].brushes[0];
    const Brush& copy = document.entities[0].brushes[1];
    ASSERT_EQ(copy.planeCount, 8);
    // Each row names a made plane and the plane of the source brush it must equal. The last row is
    // a copy of a copy: plane 6 of the copied brush comes from plane 6 of the source, which itself
    // came from plane 4.
    const struct {
        const Brush& brush;
        int32_t plane;
        int32_t sourcePlane;
    } copies[] = {{source, 6, 4}, {source, 7, 0}, {copy, 4, 4}, {copy, 0, 0}, {copy, 6, 4}};
    for (const auto& c : copies) {
        const Plane& made = c.brush.planes[c.plane];
        const Plane& from = source.planes[c.sourcePlane];
        EXPECT_EQ(made.form, from.form) << "plane " << c.plane;
        EXPECT_EQ(uAxisOf(made), uAxisOf(from)) << "plane " << c.plane;
        EXPECT_EQ(vAxisOf(made), vAxisOf(from)) << "plane " << c.plane;
        EXPECT_EQ(made.xOffset.real(), from.xOffset.real()) << "plane " << c.plane;
        EXPECT_EQ(made.tail, from.tail) << "plane " << c.plane;
    }
    // The map is a Valve map, yet the duplicate of a classic face stays classic: a copy takes its
    // form from its source and not from the map, unlike a newly added cube.
    EXPECT_EQ(source.planes[7].form, FormClassic);
}

TEST(DuplicatePlane, AddsACopyOnTheSameBrushAndSelectsIt) {
    MapDocument document = newDocument();
    addCube(document, 0);
    Plane& source = planeOf(document, 0, 0, 2);
    // None of these values is what a new cube's face has, so a property that was not copied would
    // be noticed.
    source.texture = "BRICK_3";
    source.xOffset = 5;
    source.yOffset = -7;
    source.rotation = 90;
    source.xScale = 0.5;
    source.yScale = 2.0;
    duplicatePlane(document, 0, 0, 2);

    const Brush& brush = document.entities[0].brushes[0];
    ASSERT_EQ(brush.planeCount, 7);
    // The planes are looked up again here because the append may have moved the table that the
    // earlier reference pointed into.
    const Plane& copy = brush.planes[6];
    const Plane& original = brush.planes[2];
    for (int k = 0; k < 3; ++k) EXPECT_EQ(copy.points[k], original.points[k]);
    EXPECT_EQ(copy.texture, "BRICK_3");
    EXPECT_EQ(copy.xOffset, 5);
    EXPECT_EQ(copy.yOffset, -7);
    EXPECT_EQ(copy.rotation, 90);
    EXPECT_EQ(copy.xScale, 0.5);
    EXPECT_EQ(copy.yScale, 2.0);
    EXPECT_EQ(copy.polygonCount, original.polygonCount) << "the rebuild gave the copy its polygon";
    // Two planes now lie in the same place, and that alone must not mark the brush as broken.
    EXPECT_EQ(brush.broken, 0);
    EXPECT_EQ(selectionOf(document), (std::vector<Ref>{{KindPlane, 0, 0, 6}}));
}

// Copying within one entity is the delicate case: the new brush is appended to the very table that
// holds the source, and growing that table can move the source while it is being copied. The
// second round copies into the world, where the two tables are separate.
TEST(CopyBrushToEntity, CopiesEveryPlaneIntoTheTargetAlsoWhenItIsTheSource) {
    for (const bool sameEntity : {true, false}) {
        MapDocument document = newDocument();
        const int32_t wall = addEntity(document, {{"classname", "func_wall"}});
        addCube(document, wall, {16, 32, 48});
        // One face gets its own texture, so that planes copied in another order, or all from one
        // face, would not match.
        planeOf(document, wall, 0, 3).texture = "SKY1";
        const int32_t target = sameEntity ? wall : 0;
        copyBrushToEntity(document, target, wall, 0);

        const Entity& entity = document.entities[target];
        // The copy is the last brush of the target: index 1 when it joins its source in the wall,
        // index 0 when it goes to the world, which has no brushes in this test.
        const int32_t n = entity.brushCount - 1;
        const Brush& source = document.entities[wall].brushes[0];
        const Brush& copy = entity.brushes[n];
        ASSERT_EQ(copy.planeCount, 6) << "same entity " << sameEntity;
        for (int32_t p = 0; p < 6; ++p) {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(copy.planes[p].points[k], source.planes[p].points[k]);
            EXPECT_EQ(copy.planes[p].texture, source.planes[p].texture);
        }
        EXPECT_EQ(copy.mins, (Vec3{16, 32, 48})) << "same entity " << sameEntity;
        EXPECT_EQ(copy.vertexCount, 24);
        EXPECT_EQ(selectionOf(document), (std::vector<Ref>{{KindBrush, target, n, 0}}));
    }
}

TEST(DuplicateEntity, CopiesThePairsButNotTheBrushes) {
    MapDocument document = newDocument();
    addCube(document, 0);
    const int32_t light = addEntity(document, {{"classname", "light"}, {"origin", "8 -16 24.5"}});

    // The world owns a cube here, and the duplicate must come out with the classname pair alone
    // and no brush.
    duplicateEntity(document, 0);
    ASSERT_EQ(document.entityCount, 3);
    const Entity& world = document.entities[2];
    ASSERT_EQ(world.keyValueCount, 1);
    EXPECT_EQ(world.keyValues[0].key, "classname");
    EXPECT_EQ(world.keyValues[0].value, "worldspawn");
    EXPECT_EQ(world.brushCount, 0);
    EXPECT_EQ(selectionOf(document), (std::vector<Ref>{{KindEntity, 2, 0, 0}}));

    duplicateEntity(document, light);
    const Entity& copy = document.entities[3];
    ASSERT_EQ(copy.keyValueCount, 2);
    EXPECT_EQ(copy.keyValues[1].value, "8 -16 24.5");
    // The origin field is derived from the text of the origin pair, so it has the right value only
    // if the new entity was refreshed after its pairs were copied.
    EXPECT_EQ(copy.origin, (Vec3{8, -16, 24.5})) << "the copy is refreshed";
}

TEST(DeleteSelected, TheWorldAndBrushEntitiesAreNotRemovedAsAWhole) {
    MapDocument document = newDocument();
    const int32_t wall = addEntity(document, {{"classname", "func_wall"}});
    addCube(document, wall);
    // The world has no brushes in this test and still has to stay, so having no brushes is not
    // enough for entity 0 to be removed. The wall stays because it owns a brush.
    setSelection(document, {item(KindEntity, 0), item(KindEntity, wall)});
    deleteSelected(document);
    EXPECT_EQ(document.entityCount, 2);
    EXPECT_EQ(document.entities[wall].brushCount, 1);
    // Items that removed nothing keep their kind and indices instead of becoming KindNone.
    EXPECT_EQ(selectionOf(document), (std::vector<Ref>{{KindEntity, 0, 0, 0}, {KindEntity, wall, 0, 0}}));
}

TEST(DeleteSelected, ARemovedPointEntityHandsItsIndexToTheLastEntity) {
    MapDocument document = newDocument();
    const int32_t first = addEntity(document, {{"classname", "light"}, {"origin", "1 0 0"}});
    addEntity(document, {{"classname", "light"}, {"origin", "2 0 0"}});
    const int32_t last = addEntity(document, {{"classname", "light"}, {"origin", "3 0 0"}});
    // Entities 1 and 3 are selected. Removing 1 moves entity 3 into its slot, so the second item
    // must be renumbered to 1 before its turn comes. Removing 1 again brings the middle light into
    // that slot, and both items end up with index 1.
    setSelection(document, {item(KindEntity, first), item(KindEntity, last)});
    deleteSelected(document);
    ASSERT_EQ(document.entityCount, 2);
    EXPECT_EQ(document.entities[1].origin, (Vec3{2, 0, 0}));
    EXPECT_EQ(selectionOf(document), (std::vector<Ref>{{KindNone, first, 0, 0}, {KindNone, first, 0, 0}}));
}

TEST(DeleteSelected, RemovingBrushesAAndCLeavesB) {
    MapDocument document = newDocument();
    const Vec3 a{0, 0, 0};
    const Vec3 b{100, 0, 0};
    const Vec3 c{200, 0, 0};
    for (const Vec3& at : {a, b, c}) addCube(document, 0, at);
    // Removing A puts C into slot 0 and turns the second item from index 2 into 0; removing that
    // one leaves B alone. Without the renumbering the second item would point past the end of the
    // two brushes left.
    setSelection(document, {item(KindBrush, 0, 0), item(KindBrush, 0, 2)});
    deleteSelected(document);
    EXPECT_EQ(brushCorners(document, 0), (std::vector<Vec3>{b}));
    EXPECT_EQ(document.entities[0].origin, b) << "the entity is refreshed";
    EXPECT_EQ(selectionOf(document), (std::vector<Ref>{{KindNone, 0, 0, 0}, {KindNone, 0, 0, 0}}));
}

TEST(DeleteSelected, PlanesAreRemovedWithTheirIndicesKeptValid) {
    MapDocument document = newDocument();
    addCube(document, 0);
    // Removing plane 0 moves plane 5 (z = 64) into its place; the second item must follow it.
    setSelection(document, {item(KindPlane, 0, 0, 0), item(KindPlane, 0, 0, 5)});
    deleteSelected(document);
    const Brush& brush = document.entities[0].brushes[0];
    // Without its sides at x = 0 and z = 64 the brush no longer encloses a volume, but it stays in
    // the table with the four planes that are left.
    ASSERT_EQ(brush.planeCount, 4);
    std::vector<Vec3> normals;
    for (const Plane& plane : brush.planes) normals.push_back(plane.normal);
    // Left: z = 0 (moved into slot 0 by the second removal), x = 64, y = 0, y = 64.
    EXPECT_EQ(normals, (std::vector<Vec3>{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}}));
}

TEST(DeleteSelected, AFaceOfABrushRemovedEarlierInThePassRemovesNothingElse) {
    // Selected: a brush and one of its faces. Once the brush is gone the face item names whatever took the
    // brush's index, or nothing; it must not cut a face off another brush.
    struct Case {
        const char* name;
        int32_t brushCount;
        int32_t removedBrush;
    };
    for (const Case& c : {Case{"another brush takes its index", 2, 0}, Case{"it was the last brush", 2, 1},
                          Case{"it was the only brush", 1, 0}}) {
        MapDocument document = newDocument();
        for (int32_t i = 0; i < c.brushCount; ++i) addCube(document, 0, {100.0 * i, 0, 0});
        // The brush comes first, so by the time the face and the point are reached, their brush
        // index is stale. In the first case it would name the brush that moved into slot 0.
        setSelection(document, {item(KindBrush, 0, c.removedBrush), item(KindPlane, 0, c.removedBrush, 3),
                                item(KindPoint, 0, c.removedBrush, 3, 1)});
        deleteSelected(document);
        const Entity& world = document.entities[0];
        ASSERT_EQ(world.brushCount, c.brushCount - 1) << c.name;
        for (const Brush& brush : world.brushes) EXPECT_EQ(brush.planeCount, 6) << c.name;
    }

    // The other order removes the face first and then the brush, leaving the other brush whole.
    MapDocument document = newDocument();
    addCube(document, 0);
    addCube(document, 0, {100, 0, 0});
    // With the face first, its removal still acts on the right brush, which then goes as well. The
    // other brush moves from index 1 to 0 and must arrive with all its six planes.
    setSelection(document, {item(KindPlane, 0, 0, 3), item(KindBrush, 0, 0)});
    deleteSelected(document);
    ASSERT_EQ(document.entities[0].brushCount, 1);
    EXPECT_EQ(document.entities[0].brushes[0].planeCount, 6);
    EXPECT_EQ(document.entities[0].brushes[0].mins, (Vec3{100, 0, 0}));
}

// A brush told apart by its defining points and textures, whatever the order of its planes.
std::string brushSignature(const Brush& brush, int32_t skippedPlane = -1) {
    std::vector<std::string> planes;
    for (int32_t p = 0; p < brush.planeCount; ++p) {
        if (p == skippedPlane) continue;
        std::ostringstream out;
        // Seventeen significant digits are enough to tell any two different doubles apart, so no
        // two different points share a text.
        out.precision(17);
        for (const Vec3& point : brush.planes[p].points) out << point.x << ' ' << point.y << ' ' << point.z << ' ';
        out << brush.planes[p].texture;
        planes.push_back(out.str());
    }
    std::sort(planes.begin(), planes.end());
    std::string signature;
    for (const std::string& plane : planes) signature += plane + "|";
    return signature;
}

TEST(DeleteSelected, OnARealMapRemovesExactlyTheSelectedRecordsInAnyOrder) {
    ZD_REQUIRE_MAP("E1M1-edited-ents.map");
    MapDocument document;
    ASSERT_TRUE(readMapFile(test::mapPath("E1M1-edited-ents.map"), document).ok);
    const Entity& world = document.entities[0];
    // Guards against a map too small to mean anything; the check on the number of lights below
    // does the same.
    ASSERT_GT(world.brushCount, 300);

    // Every third world brush goes, each with one of its faces and a point of it selected as well; of every
    // third brush after those, face 0 goes; every light goes.
    std::vector<SelectionItem> items;
    // A multiset, because a map may hold identical brushes, and losing one of two must still be
    // noticed.
    std::multiset<std::string> expectedBrushes;
    for (int32_t b = 0; b < world.brushCount; ++b) {
        const Brush& brush = world.brushes[b];
        // After shuffling, the face item may come before or after its brush. Either way the whole
        // brush must go and no other brush may lose a face.
        if (b % 3 == 0) {
            items.push_back(item(KindBrush, 0, b));
            items.push_back(item(KindPlane, 0, b, brush.planeCount - 1));
            items.push_back(item(KindPoint, 0, b, 0, 1));
        } else if (b % 3 == 1) {
            items.push_back(item(KindPlane, 0, b, 0));
            // The signature is taken before the edit with plane 0 left out, which is the state the
            // brush must be in afterwards.
            expectedBrushes.insert(brushSignature(brush, 0));
        } else {
            expectedBrushes.insert(brushSignature(brush));
        }
    }
    std::multiset<std::string> expectedClasses;
    int32_t lights = 0;
    for (int32_t e = 0; e < document.entityCount; ++e) {
        const std::string* classname = findKeyValue(document, e, "classname");
        const std::string name = classname != nullptr ? *classname : "";
        // Only lights without brushes are selected; a light that owned brushes would be expected
        // to stay, like any brush entity.
        if (name == "light" && document.entities[e].brushCount == 0) {
            items.push_back(item(KindEntity, e));
            ++lights;
        } else {
            expectedClasses.insert(name);
        }
    }
    ASSERT_GT(lights, 100);
    // The fixed seed makes the order the same on every run with one standard library. How
    // std::shuffle uses the generator is left to the library, so the order can differ between
    // platforms, and the test must hold for any order.
    std::mt19937 random(7);
    std::shuffle(items.begin(), items.end(), random);
    // The vector and its count are separate fields and have to be set together.
    document.selection = items;
    document.selectionCount = static_cast<int32_t>(items.size());

    deleteSelected(document);

    std::multiset<std::string> brushes;
    for (const Brush& brush : document.entities[0].brushes) brushes.insert(brushSignature(brush));
    EXPECT_EQ(brushes, expectedBrushes);
    std::multiset<std::string> classes;
    for (int32_t e = 0; e < document.entityCount; ++e) {
        const std::string* classname = findKeyValue(document, e, "classname");
        classes.insert(classname != nullptr ? *classname : "");
    }
    EXPECT_EQ(classes, expectedClasses);
    const std::string* worldClass = findKeyValue(document, 0, "classname");
    ASSERT_NE(worldClass, nullptr);
    EXPECT_EQ(*worldClass, "worldspawn") << "the world entity stays first";
}

TEST(DeleteSelected, AnEntityEmptiedEarlierInThePassIsRemoved) {
    MapDocument document = newDocument();
    const int32_t wall = addEntity(document, {{"classname", "func_wall"}});
    addCube(document, wall);
    // The order matters: once the brush is gone, the wall has no brushes left when its own item is
    // reached, so it is removed like a point entity. An entity item met while the brush is still
    // there removes nothing.
    setSelection(document, {item(KindBrush, wall, 0), item(KindEntity, wall)});
    deleteSelected(document);
    EXPECT_EQ(document.entityCount, 1);
}

TEST(MoveBrushToEntity, TheBrushGoesToTheEndOfTheTargetWithItsDerivedData) {
    MapDocument document = newDocument();
    addCube(document, 0);
    addCube(document, 0, {100, 0, 0});
    const int32_t wall = addEntity(document, {{"classname", "func_wall"}});
    addCube(document, wall, {500, 0, 0});
    const Vec3 wallOrigin = document.entities[wall].origin;
    // A copy by value, not a reference, because after the move slot 0 holds another brush.
    const Brush moved = document.entities[0].brushes[0];
    setSelection(document, {item(KindBrush, 0, 0), item(KindBrush, 0, 1)});

    moveBrushToEntity(document, 0, 0, wall);
    EXPECT_EQ(brushCorners(document, 0), (std::vector<Vec3>{{100, 0, 0}}));
    ASSERT_EQ(document.entities[wall].brushCount, 2);
    const Brush& arrived = document.entities[wall].brushes[1];
    EXPECT_EQ(arrived.mins, moved.mins);
    EXPECT_EQ(arrived.vertexCount, moved.vertexCount);
    EXPECT_EQ(arrived.planes[1].polygonCount, moved.planes[1].polygonCount);
    EXPECT_EQ(document.entities[wall].origin, wallOrigin) << "neither entity is refreshed";
    // The item of the moved brush does not follow it into the wall but becomes KindNone. The item
    // of the other brush is renumbered from 1 to 0, the slot it fell into.
    EXPECT_EQ(selectionOf(document), (std::vector<Ref>{{KindNone, 0, 0, 0}, {KindBrush, 0, 0, 0}}));

    // One brush is left in the world, so 1 is just past the end and -1 just before the start. Both
    // calls must leave the two entities as they are.
    for (const int32_t bad : {-1, 1}) {
        moveBrushToEntity(document, 0, bad, wall);
        EXPECT_EQ(document.entities[0].brushCount, 1) << "brush index " << bad;
        EXPECT_EQ(document.entities[wall].brushCount, 2) << "brush index " << bad;
    }
}

TEST(MoveBrushToEntity, IntoItsOwnEntityTheBrushBecomesTheLastAndNothingIsRenumbered) {
    MapDocument document = newDocument();
    const Vec3 a{0, 0, 0};
    const Vec3 b{100, 0, 0};
    const Vec3 c{200, 0, 0};
    for (const Vec3& at : {a, b, c}) addCube(document, 0, at);
    // C is selected twice, as a brush and through one of its faces, so that renumbering would show
    // on either kind of item.
    setSelection(document, {item(KindBrush, 0, 0), item(KindBrush, 0, 2), item(KindPlane, 0, 2, 1)});

    moveBrushToEntity(document, 0, 0, 0);
    // A leaves slot 0 to C and goes to the end; the count is back at 3 when the fix-up runs, so the items of C
    // keep index 2, which now names A.
    EXPECT_EQ(brushCorners(document, 0), (std::vector<Vec3>{c, b, a}));
    EXPECT_EQ(selectionOf(document),
              (std::vector<Ref>{{KindNone, 0, 0, 0}, {KindBrush, 0, 2, 0}, {KindPlane, 0, 2, 1}}));
}

}  // namespace
}  // namespace zd
