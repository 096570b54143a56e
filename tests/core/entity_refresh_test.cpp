/*
 * Checks what refreshEntity derives for an entity from its pairs and brushes: the origin and the
 * entity box index. The table tests build a document whose entity 1 is under test, put a marker
 * value in the derived field, refresh once and compare, so a field left alone can be told from one
 * written. The corner tree test instead applies a chain of changes to one document and compares
 * each refresh with that of a copy without trees. Entity boxes live in the global configuration,
 * which the fixture resets around each test.
 */
#include "geometry/entity_refresh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <limits>

#include "config/configuration.h"
#include "document/record_ops.h"

namespace zd {
namespace {

// A document whose entity 1 has the given key/value pairs and brushes with the given mins.
MapDocument documentWithEntity(const std::vector<KeyValue>& pairs, const std::vector<Vec3>& brushMins = {}) {
    // The tests address the appended entity as entities[1], which relies on a new document already
    // holding one entity.
    MapDocument document = newDocument();
    const int32_t index = appendElement(document.entities, document.entityCount, defaultEntity);
    // The reference stays valid below because the later appends grow this entity's own lists, not
    // document.entities.
    Entity& entity = document.entities[static_cast<std::size_t>(index)];
    for (const KeyValue& pair : pairs) appendElement(entity.keyValues, entity.keyValueCount, pair);
    for (const Vec3& mins : brushMins) {
        const int32_t brush = appendElement(entity.brushes, entity.brushCount, defaultBrush);
        // Only the stored corner is set: no planes are added and nothing is rebuilt, so the origin
        // tests depend on mins alone.
        entity.brushes[static_cast<std::size_t>(brush)].mins = mins;
    }
    // Returned without a refresh, so that a test can first put marker values in the derived
    // fields.
    return document;
}

// Boxes go to the end of the global table, so the order of the calls fixes the index a test
// expects.
void addBox(const std::string& className, int32_t spawnflags) {
    EntityBox box;
    box.className = className;
    box.spawnflags = spawnflags;
    appendElement(configuration.entityBoxes, configuration.entityBoxCount, box);
}

// The configuration is global and outlives a test. Resetting it on both sides keeps boxes added
// here from changing the matches in other tests, and the other way round.
class EntityRefresh : public ::testing::Test {
protected:
    void SetUp() override { resetConfiguration(); }
    void TearDown() override { resetConfiguration(); }
};

// A 7 in an expected origin marks a component the refresh must leave as it was.
TEST_F(EntityRefresh, OriginKeyIsReadAsThreeNumbersAndMissingOnesKeepTheirValues) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        const char* value;
        Vec3 origin;
    };
    // Reading goes from left to right and ends at the first component that is not a number. For "1
    // x 3", x becomes 1, the reading stops at "x", and y and z stay 7 although a 3 follows.
    const Case cases[] = {
        {"zeros", "0 0 0", {0, 0, 0}},
        {"mixed signs and a fraction", "8 -16 24.5", {8, -16, 24.5}},
        {"only x", "5", {5, 7, 7}},
        {"two numbers", "1 2", {1, 2, 7}},
        {"empty", "", {7, 7, 7}},
        {"not a number first", "abc 1 2", {7, 7, 7}},
        {"stops at the first bad component", "1 x 3", {1, 7, 7}},
        {"a lone sign stops the reading", "1 - 2 3", {1, 7, 7}},
        {"any white space separates", " \t8\n-16\r\n24.5", {8, -16, 24.5}},
        {"exponents and a plus sign", "+1.5e1 -2E-1 3e0", {15, -0.2, 3}},
        {"a decimal comma is not a decimal point", "1,5 2 3", {1, 7, 7}},
        {"hexadecimal", "0x10 -0x1p-1 0", {16, -0.5, 0}},
        {"overflow becomes infinite", "1e999 -1e999 1e-999", {inf, -inf, 0}},
        {"text after the numbers is ignored", "1 2 3 4 junk", {1, 2, 3}},
        {"numbers run into text", "1 2 3junk", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // The brush corner at -64 shows that the key's presence alone rules out the brushes: with
        // an empty value the origin stays 7 and does not fall back to -64.
        MapDocument document = documentWithEntity({{"classname", "info_null"}, {"origin", c.value}}, {{-64, -64, -64}});
        document.entities[1].origin = {7, 7, 7};
        refreshEntity(document, 1);
        EXPECT_EQ(document.entities[1].origin, c.origin)
            << c.name << ": " << document.entities[1].origin.x << " " << document.entities[1].origin.y << " "
            << document.entities[1].origin.z;
    }
    // Kept out of the table because a NaN never equals itself, so the comparison there would fail.
    // The check on y shows that "nan" counts as a number and the reading goes on after it.
    MapDocument document = documentWithEntity({{"origin", "nan 1 2"}});
    refreshEntity(document, 1);
    EXPECT_TRUE(std::isnan(document.entities[1].origin.x));
    EXPECT_EQ(document.entities[1].origin.y, 1);
}

TEST_F(EntityRefresh, WithoutAnOriginKeyTheOriginIsTheBrushesMinimumOrZero) {
    struct Case {
        const char* name;
        std::vector<KeyValue> pairs;
        std::vector<Vec3> brushMins;
        Vec3 origin;
    };
    // The minimum is taken for each axis on its own, so it need not be a corner of one brush: the
    // world case takes -5 from its first brush, -8 from its second and -1 from its third. The
    // search starts at 200000, so corners at 300000 leave that start value in x and y.
    const Case cases[] = {
        {"world with brushes", {{"classname", "worldspawn"}}, {{-5, 10, 3}, {2, -8, 7}, {0, 0, -1}}, {-5, -8, -1}},
        {"one brush", {{"classname", "func_door"}}, {{16, 32, 48}}, {16, 32, 48}},
        {"brushes far beyond the start value", {}, {{300000, 300000, -300000}}, {200000, 200000, -300000}},
        {"no brushes and no key", {{"classname", "info_null"}}, {}, {0, 0, 0}},
        {"the key wins over brushes", {{"origin", "1 2 3"}}, {{-5, -5, -5}}, {1, 2, 3}},
        {"the first origin key counts", {{"origin", "1 2 3"}, {"origin", "4 5 6"}}, {}, {1, 2, 3}},
        {"a capitalised key is not the origin key", {{"Origin", "1 2 3"}}, {{-5, 10, 3}}, {-5, 10, 3}},
        {"an upper-case key is not the origin key", {{"ORIGIN", "1 2 3"}}, {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        MapDocument document = documentWithEntity(c.pairs, c.brushMins);
        // With 7 in place, the cases that expect zeros prove that the refresh writes them.
        document.entities[1].origin = {7, 7, 7};
        refreshEntity(document, 1);
        EXPECT_EQ(document.entities[1].origin, c.origin) << c.name;
    }
}

// An entity of many brushes, once its corners are kept in a tree (as they are while the map is shown): after
// each change, made and noted as the editor's writers make and note it, the refresh gives bit for bit what a
// walk over its brushes gives, on a copy that keeps no tree. The corners hold ties of 0 and -0 (the first in
// the brushes' order wins), a coordinate that is not a number (never the least), an infinite one, and the brush
// that holds the least corner moved up, away and back, removed (the last brush then takes its slot) and
// added again.
TEST_F(EntityRefresh, ACornerTreeGivesWhatTheWalkOverTheBrushesGives) {
    // As 101 is prime, the hundred x values are all different and run from -20 to 80, so the
    // lowest brush in x is unambiguous. In y, every third brush ties at 0.
    std::vector<Vec3> corners;
    for (int32_t i = 0; i < 100; ++i)
        corners.push_back(Vec3{static_cast<double>((i * 37) % 101) - 20, (i % 3 == 0) ? 0.0 : 5.0,
                               static_cast<double>(i)});
    // Brush 0 has y = 0 and comes earlier, so the result must keep the positive zero at first.
    corners[10].y = -0.0;
    corners[40].x = std::nan("");
    corners[55].z = -HUGE_VAL;
    MapDocument document = documentWithEntity({{"classname", "func_wall"}}, corners);
    // Set before the first refresh, so that every change below is made to a document that keeps
    // trees.
    document.boundsIndex.keepCornerTrees = true;
    refreshEntity(document, 1);

    auto setCorner = [&](int32_t brush, Vec3 corner) {
        brushForWrite(document, 1, brush).mins = corner;
        noteBrushChanged(document, 1, brush);
    };
    // Looks at the document when a change runs, not when the table is built. The strict comparison
    // keeps the first of equal corners and passes over a NaN in later brushes.
    auto lowestX = [&] {
        int32_t lowest = 0;
        for (int32_t b = 1; b < document.entities[1].brushCount; ++b)
            if (document.entities[1].brushes[b].mins.x < document.entities[1].brushes[lowest].mins.x) lowest = b;
        return lowest;
    };
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // The changes run in order on one document and build on each other. Brush 0 starts lowest at x
    // = -20; once it is moved up, brush 71 at -19 is next and gets the NaN corner, and then brush
    // 41 at -18 is removed, its slot going to brush 99.
    const Change changes[] = {
        {"nothing yet", [] {}},
        {"the lowest brush in x moved up", [&] { setCorner(lowestX(), Vec3{500, 500, 500}); }},
        {"a brush moved below every other", [&] { setCorner(70, Vec3{-900, -900, -HUGE_VAL}); }},
        {"that brush moved back up", [&] { setCorner(70, Vec3{1, 1, 1}); }},
        {"a -0 tie put before the first 0", [&] { setCorner(0, Vec3{3, -0.0, 3}); }},
        {"a corner that is not a number in each axis", [&] { setCorner(lowestX(), Vec3{std::nan(""), std::nan(""), std::nan("")}); }},
        {"the lowest brush removed, the last moved into its slot", [&] { removeBrush(document, 1, lowestX()); }},
        {"the first and the last brush removed",
         [&] {
             // The second call reads brushCount after the first removal, so it takes the brush
             // that is last by then.
             removeBrush(document, 1, 0);
             removeBrush(document, 1, document.entities[1].brushCount - 1);
         }},
        {"the last brush moved below every other", [&] { setCorner(document.entities[1].brushCount - 1, Vec3{-7000, -7000, -7000}); }},
        {"that last brush removed", [&] { removeBrush(document, 1, document.entities[1].brushCount - 1); }},
        {"a brush added below every other",
         [&] {
             Brush brush;
             brush.mins = Vec3{-5000, -5000, -5000};
             appendBrush(document, 1, brush);
         }},
        {"brushes added past the tree's width",
         [&] {
             // Takes the entity from 97 brushes to 137. The first one added, at x = -6000, becomes
             // the lowest in x.
             for (int32_t i = 0; i < 40; ++i) {
                 Brush brush;
                 brush.mins = Vec3{-6000.0 + i, 7, -0.0};
                 appendBrush(document, 1, brush);
             }
         }},
    };
    for (const Change& change : changes) {
        change.apply();
        refreshEntity(document, 1);
        MapDocument walked = document;
        // Dropping the copied index, with its trees and its setting, makes the next refresh walk
        // the brushes.
        walked.boundsIndex = BoundsIndex{};
        refreshEntity(walked, 1);
        const Vec3 kept = document.entities[1].origin;
        const Vec3 walk = walked.entities[1].origin;
        // Compared as bytes because == takes 0 and -0 as equal, which would hide a tie settled in
        // favour of the wrong brush.
        EXPECT_EQ(std::memcmp(&kept, &walk, sizeof kept), 0)
            << change.name << ": " << kept.x << " " << kept.y << " " << kept.z << " against " << walk.x << " "
            << walk.y << " " << walk.z;
        // Without these two checks the test would still pass if no tree were kept, as it would
        // then compare one walk with another.
        EXPECT_GT(document.boundsIndex.cornerTrees.size(), 1u) << change.name;
        EXPECT_GT(document.boundsIndex.cornerTrees[1].width, 0) << change.name;
    }
}

// With spawnflags missing or 0, the entry must have the class and the value 0. With any other
// spawnflags, the first entry of the class matches, whatever its value.
TEST_F(EntityRefresh, EntityBoxMatchesClassAndSpawnflags) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int32_t>> boxes;
        std::vector<KeyValue> pairs;
        int32_t index;
    };
    const std::vector<std::pair<std::string, int32_t>> lights{{"light", 0}, {"light", 1}};
    const std::vector<std::pair<std::string, int32_t>> flaggedOnly{{"light", 1}};
    // Spawnflags 1 gives index 0 in the lights table although entry 1 holds that very value.
    // 4294967296 is 2 to the 32nd, whose low 32 bits are all zero, so it must not be cut down to
    // 0. A line end before the number gives 0 here, while the origin key skips it.
    const Case cases[] = {
        {"no spawnflags takes the value-0 entry", lights, {{"classname", "light"}}, 0},
        {"spawnflags 0", lights, {{"classname", "light"}, {"spawnflags", "0"}}, 0},
        {"spawnflags 1 takes the first entry of the class", lights, {{"classname", "light"}, {"spawnflags", "1"}}, 0},
        {"spawnflags 0 with only a value-1 entry", flaggedOnly, {{"classname", "light"}, {"spawnflags", "0"}}, -1},
        {"no spawnflags with only a value-1 entry", flaggedOnly, {{"classname", "light"}}, -1},
        {"any non-zero spawnflags match", flaggedOnly, {{"classname", "light"}, {"spawnflags", "-3"}}, 0},
        {"spawnflags up to the first non-digit", flaggedOnly, {{"classname", "light"}, {"spawnflags", " \t1abc"}}, 0},
        {"spawnflags that are not a number are 0", flaggedOnly, {{"classname", "light"}, {"spawnflags", "abc"}}, -1},
        {"spawnflags after a line end are 0", flaggedOnly, {{"classname", "light"}, {"spawnflags", "\n1"}}, -1},
        {"overflowing spawnflags are not 0", flaggedOnly, {{"classname", "light"}, {"spawnflags", "4294967296"}}, 0},
        {"another class is skipped", {{"info_player_start", 0}, {"light", 0}}, {{"classname", "light"}}, 1},
        {"class names compare case-sensitively", lights, {{"classname", "Light"}}, -1},
        {"a capitalised classname key is not found", lights, {{"ClassName", "light"}}, -1},
        {"no class name", lights, {{"spawnflags", "1"}}, -1},
        {"the first classname key counts", lights, {{"classname", "light"}, {"classname", "other"}}, 0},
        {"the whole class name must match", lights, {{"classname", "light_flame"}}, -1},
        {"empty table", {}, {{"classname", "light"}}, -1},
    };
    for (const Case& c : cases) {
        // Each case needs an empty table, or its boxes would follow those of the case before and
        // the indices would shift.
        resetConfiguration();
        for (const auto& [className, flags] : c.boxes) addBox(className, flags);
        MapDocument document = documentWithEntity(c.pairs);
        // Neither a valid result here nor -1, so a refresh that leaves the index alone fails every
        // case.
        document.entities[1].entityBoxIndex = 5;
        refreshEntity(document, 1);
        EXPECT_EQ(document.entities[1].entityBoxIndex, c.index) << c.name;
    }
}

}  // namespace
}  // namespace zd
