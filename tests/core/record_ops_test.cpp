/*
 * Checks the small operations on the tables of a MapDocument: key/value pairs, brushes, planes,
 * views and the selection. Helpers build a document with one entity through appendElement, a test
 * runs one operation, and then reads the tables directly. The tables come with a separate count
 * field, so the tests compare both the contents and the count, since code that trusts one would go
 * wrong if the other lagged. Several tests loop over a table of named cases and build a fresh
 * document for each, so no case sees the effect of an earlier one.
 */
#include "document/record_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zd {
namespace {

// The pairs are appended raw in the given order, so duplicate and empty keys reach the table; the
// look-up test depends on that.
MapDocument documentWithPairs(const std::vector<KeyValue>& pairs) {
    MapDocument document;
    // The entity has to exist before the loop, which indexes entities[0].
    appendElement(document.entities, document.entityCount, defaultEntity);
    for (const KeyValue& pair : pairs)
        appendElement(document.entities[0].keyValues, document.entities[0].keyValueCount, pair);
    return document;
}

// Walks the table itself and ignores keyValueCount, so callers compare the count separately to
// catch the two drifting apart.
std::vector<std::string> keysOf(const Entity& entity) {
    std::vector<std::string> keys;
    for (const KeyValue& pair : entity.keyValues) keys.push_back(pair.key);
    return keys;
}

// A brush whose planes carry the given textures and dominant axes, as a rebuild would have left them.
Brush brushWith(const std::vector<std::pair<std::string, int32_t>>& faces) {
    // Works on copies of the defaults and sets only texture and axis. A test that needs vertices,
    // polygons or drag anchors adds them itself.
    Brush brush = defaultBrush;
    for (const auto& [texture, axis] : faces) {
        Plane plane = defaultPlane;
        plane.texture = texture;
        plane.dominantAxis = axis;
        appendElement(brush.planes, brush.planeCount, plane);
    }
    return brush;
}

MapDocument documentWithBrushes(const std::vector<Brush>& brushes) {
    MapDocument document;
    appendElement(document.entities, document.entityCount, defaultEntity);
    for (const Brush& brush : brushes)
        appendElement(document.entities[0].brushes, document.entities[0].brushCount, brush);
    return document;
}

// Removal fills the gap with the last pair instead of shifting the rest. Removing index 0 from A B
// C puts C in slot 0 and leaves B in slot 1, giving C B. Order is therefore not kept, and an index
// held to the last pair goes stale.
TEST(KeyValues, RemovalTestsItsIndexAndMovesTheLastPairIntoTheGap) {
    struct Case {
        const char* name;
        int32_t index;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"index -1 changes nothing", -1, {"A", "B", "C"}},
        {"index equal to the count changes nothing", 3, {"A", "B", "C"}},
        {"removing the first pair moves the last into its slot", 0, {"C", "B"}},
        {"removing the middle pair", 1, {"A", "C"}},
        {"removing the last pair", 2, {"A", "B"}},
    };
    for (const Case& c : cases) {
        MapDocument document = documentWithPairs({{"A", "1"}, {"B", "2"}, {"C", "3"}});
        removeKeyValue(document, 0, c.index);
        EXPECT_EQ(keysOf(document.entities[0]), c.expected) << c.name;
        EXPECT_EQ(document.entities[0].keyValueCount, static_cast<int32_t>(c.expected.size())) << c.name;
    }
}

// The return value is the index of the new pair: with one pair present it is 1, and the count
// becomes 2.
TEST(KeyValues, AddAppendsAnEmptyPair) {
    MapDocument document = documentWithPairs({{"classname", "light"}});
    EXPECT_EQ(addKeyValue(document, 0), 1);
    // Asserted rather than expected, because the next lines read element 1.
    ASSERT_EQ(document.entities[0].keyValueCount, 2);
    EXPECT_EQ(document.entities[0].keyValues[1].key, "");
    EXPECT_EQ(document.entities[0].keyValues[1].value, "");
    EXPECT_EQ(document.entities[0].keyValues[0].value, "light");
}

TEST(KeyValues, LookUpTakesTheFirstExactMatch) {
    MapDocument document =
        documentWithPairs({{"origin", "0 0 0"}, {"classname", "light"}, {"classname", "info_null"}, {"", "blank"}});
    struct Case {
        const char* key;
        // Expected position of the match, or -1 when no key matches; the pointer form must then
        // give null.
        int32_t index;
    };
    const Case cases[] = {
        {"classname", 1},                            // the first of two
        {"Classname", -1},                           // case-sensitive
        {"class", -1},                               // never a prefix
        {"classname ", -1},                          // no trimming
        {"origin", 0},      {"", 3}, {"light", -1},  // values are not keys
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findKeyIndex(document, 0, c.key), c.index) << '"' << c.key << '"';
        const std::string* value = findKeyValue(document, 0, c.key);
        if (c.index < 0) {
            EXPECT_EQ(value, nullptr) << c.key;
        } else {
            // Compares addresses, not text: the pointer must lead to the value inside the pair
            // findKeyIndex named, so a copy with equal text would fail.
            EXPECT_EQ(value, &document.entities[0].keyValues[c.index].value) << c.key;
        }
    }
}

// The word "light" is the value of pair 0 and the key of pair 1, so a search that also looked at
// values would change the wrong pair.
TEST(KeyValues, FoundValueCanBeChangedInPlace) {
    MapDocument document = documentWithPairs({{"classname", "light"}, {"light", "300"}});
    std::string* value = findKeyValue(document, 0, "light");
    ASSERT_NE(value, nullptr);
    *value = "150";
    EXPECT_EQ(document.entities[0].keyValues[1].value, "150");
    // Reading through a const reference selects the const overload, which must see the value just
    // written.
    const MapDocument& constant = document;
    EXPECT_EQ(*findKeyValue(constant, 0, "light"), "150");
}

// The brushes carry 1, 2 and 3 planes so that a move which lost planes or left a wrong planeCount
// shows up. After removing brush 0, slot 0 must hold brush c with its 3 planes.
TEST(Brushes, RemovalTestsItsIndexAndMovesTheLastBrushIntoTheGap) {
    struct Case {
        const char* name;
        int32_t index;
        std::vector<std::string> expected;  // first texture of each remaining brush
    };
    const Case cases[] = {
        {"index -1 changes nothing", -1, {"a", "b", "c"}},
        {"index equal to the count changes nothing", 3, {"a", "b", "c"}},
        {"first brush", 0, {"c", "b"}},
        {"last brush", 2, {"a", "b"}},
    };
    for (const Case& c : cases) {
        MapDocument document = documentWithBrushes(
            {brushWith({{"a", 0}}), brushWith({{"b", 0}, {"b", 1}}), brushWith({{"c", 0}, {"c", 1}, {"c", 2}})});
        removeBrush(document, 0, c.index);
        const Entity& entity = document.entities[0];
        // Both sizes are asserted first, since the loop indexes the brushes by the expected
        // length.
        ASSERT_EQ(entity.brushCount, static_cast<int32_t>(c.expected.size())) << c.name;
        ASSERT_EQ(entity.brushes.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(entity.brushes[i].planes[0].texture, c.expected[i]) << c.name;
            EXPECT_EQ(entity.brushes[i].planeCount, static_cast<int32_t>(entity.brushes[i].planes.size())) << c.name;
        }
    }
}

// Each case runs with 0 to 3 drag anchors. The anchor table may be shorter than the plane table,
// and removal has to keep each remaining anchor with its own plane even when the last plane
// changes slot.
TEST(Planes, RemovalTestsItsIndexAndLeavesTheDerivedDataAlone) {
    struct Case {
        const char* name;
        int32_t index;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"index -1 changes nothing", -1, {"a", "b", "c"}},
        {"index equal to the count changes nothing", 3, {"a", "b", "c"}},
        {"first plane", 0, {"c", "b"}},
        {"middle plane", 1, {"a", "c"}},
        {"last plane", 2, {"a", "b"}},
    };
    // The drag anchors go with their faces, whether the brush's anchor table covers every face, a few or none.
    const auto anchorOf = [](const std::string& texture) {
        // Gives a, b and c the x values 1, 2 and 3, never 0, so a real anchor cannot be confused
        // with the Vec3{} expected for a plane without one.
        return Vec3{static_cast<double>(texture[0] - 'a' + 1), 0, 0};
    };
    for (const Case& c : cases)
        for (int32_t anchored = 0; anchored <= 3; ++anchored) {
            SCOPED_TRACE(std::string(c.name) + ", anchors for " + std::to_string(anchored) + " planes");
            MapDocument document = documentWithBrushes({brushWith({{"a", 0}, {"b", 1}, {"c", 2}})});
            // This reference is used again after removePlane, which holds only while the brush
            // table itself is not reallocated.
            Brush& brush = document.entities[0].brushes[0];
            brush.vertices.assign(4, Vec3{1, 2, 3});
            brush.vertexCount = 4;
            brush.planes[0].polygonStart = 1;
            brush.planes[0].polygonCount = 3;
            for (int32_t p = 0; p < anchored; ++p)
                brush.dragAnchors.push_back(anchorOf(brush.planes[static_cast<std::size_t>(p)].texture.str()));
            removePlane(document, 0, 0, c.index);
            std::vector<std::string> textures;
            for (const Plane& plane : brush.planes) textures.push_back(plane.texture.str());
            EXPECT_EQ(textures, c.expected);
            EXPECT_EQ(brush.planeCount, static_cast<int32_t>(c.expected.size()));
            EXPECT_EQ(brush.vertexCount, 4);  // no rebuild here
            // An anchor table longer than the plane table would hand its leftover entry to the
            // next plane appended.
            EXPECT_LE(brush.dragAnchors.size(), brush.planes.size());
            for (int32_t p = 0; p < brush.planeCount; ++p) {
                const std::string texture = brush.planes[static_cast<std::size_t>(p)].texture.str();
                // Judged by the texture letter, because slots change. With one anchor and plane 0
                // removed, c lands in slot 0; 2 < 1 is false, so it must report no anchor instead
                // of inheriting the one a had there.
                const bool hadOne = texture[0] - 'a' < anchored;
                EXPECT_EQ(dragAnchorOf(brush, p), hadOne ? anchorOf(texture) : Vec3{}) << "plane " << texture;
            }
        }
}

// Three outcomes are told apart: "(no planes)" when the filter lets nothing through, the shared
// name when the remaining planes agree, and an empty string when they differ. For the mixed brush,
// sides see WALL and WALL, while floors see FLOOR and CEIL.
TEST(Textures, SummaryOverTheFilteredPlanes) {
    // Planes as a rebuild leaves them: dominant axis 0 = x, 1 = y, 2 = z, -1 = none.
    const Brush mixed = brushWith({{"WALL", 0}, {"FLOOR", 2}, {"WALL", 1}, {"CEIL", 2}, {"ODD", -1}});
    const Brush walls = brushWith({{"WALL", 0}, {"WALL", 1}, {"WALL", 0}});
    struct Case {
        const char* name;
        Brush brush;
        int32_t filter;
        std::string expected;
    };
    const Case cases[] = {
        {"a brush with no planes", brushWith({}), FilterAll, "(no planes)"},
        {"floors of a brush without z-facing planes", walls, FilterFloors, "(no planes)"},
        {"all of A A A", brushWith({{"A", 0}, {"A", 1}, {"A", 2}}), FilterAll, "A"},
        {"all of A A B", brushWith({{"A", 0}, {"A", 1}, {"B", 2}}), FilterAll, ""},
        {"sides take the x and y planes only", mixed, FilterSides, "WALL"},
        {"floors differ", mixed, FilterFloors, ""},
        {"x only", mixed, FilterX, "WALL"},
        {"y only", mixed, FilterY, "WALL"},
        {"any other value takes every plane", walls, 7, "WALL"},
        {"a plane without a dominant axis counts for all", brushWith({{"A", -1}, {"A", 2}}), FilterAll, "A"},
    };
    for (const Case& c : cases) {
        const MapDocument document = documentWithBrushes({c.brush});
        // Filled beforehand so that a summary which appends, or returns without writing, fails
        // even where the expected result is empty.
        std::string output = "left over from before";
        textureSummary(document, 0, 0, c.filter, output);
        EXPECT_EQ(output, c.expected) << c.name;
    }
}

// The world is found by its classname, not by being entity 0, and its first mapversion pair
// decides, even if a later one says 220.
TEST(Document, AValveMapIsOneWhoseWorldHoldsMapversion220) {
    struct Case {
        const char* name;
        // One inner list of pairs per entity, in document order; an empty outer list leaves the
        // document without entities.
        std::vector<std::vector<KeyValue>> entities;
        bool valve;
    };
    const Case cases[] = {
        {"no entities", {}, false},
        {"a world without mapversion", {{{"classname", "worldspawn"}}}, false},
        {"mapversion 220 in the world", {{{"mapversion", "220"}, {"classname", "worldspawn"}}}, true},
        {"another version", {{{"classname", "worldspawn"}, {"mapversion", "100"}}}, false},
        {"the value must be exactly 220", {{{"classname", "worldspawn"}, {"mapversion", "220 "}}}, false},
        {"the first mapversion pair counts",
         {{{"classname", "worldspawn"}, {"mapversion", "1"}, {"mapversion", "220"}}},
         false},
        {"in another entity it does not count",
         {{{"classname", "worldspawn"}}, {{"classname", "info_null"}, {"mapversion", "220"}}}, false},
        {"the world need not be the first entity",
         {{{"classname", "light"}}, {{"classname", "worldspawn"}, {"mapversion", "220"}}}, true},
    };
    for (const Case& c : cases) {
        MapDocument document;
        for (const std::vector<KeyValue>& pairs : c.entities) {
            // appendElement returns the index of the new entity, which the inner loop uses to fill
            // that entity's pairs.
            const int32_t e = appendElement(document.entities, document.entityCount, defaultEntity);
            for (const KeyValue& pair : pairs)
                appendElement(document.entities[e].keyValues, document.entities[e].keyValueCount, pair);
        }
        EXPECT_EQ(isValveMap(document), c.valve) << c.name;
    }
}

TEST(Views, AppendAndSetters) {
    MapDocument document;
    EXPECT_EQ(appendView(document), 0);
    EXPECT_EQ(appendView(document), 1);
    ASSERT_EQ(document.viewCount, 2);
    EXPECT_EQ(document.views[1].gridSnap, defaultView.gridSnap);
    EXPECT_EQ(document.views[1].projection, defaultView.projection);
    EXPECT_EQ(document.views[1].drawContext, nullptr);

    DrawContext* const context = reinterpret_cast<DrawContext*>(&document);  // any address; never used
    // With two views, 2 and -1 lie just outside the valid range 0 to 1, and both calls must leave
    // the two views unchanged.
    setViewDrawContext(document, 2, context);                                // equal to the count
    setViewDrawContext(document, -1, context);
    EXPECT_EQ(document.views[0].drawContext, nullptr);
    EXPECT_EQ(document.views[1].drawContext, nullptr);
    setViewDrawContext(document, 1, context);
    EXPECT_EQ(document.views[1].drawContext, context);
    EXPECT_EQ(document.views[0].drawContext, nullptr);

    // The last coordinate is the largest 32-bit integer. A double holds it exactly, whereas a
    // float would round it to 2147483648.
    setViewEye(document, 0, -16, 32, 2147483647);
    EXPECT_EQ(document.views[0].eye, (Vec3{-16.0, 32.0, 2147483647.0}));
    setViewPerspectiveBase(document, 1, 2.5);
    EXPECT_EQ(document.views[1].perspectiveBase, 2.5);
    EXPECT_EQ(document.views[0].perspectiveBase, defaultView.perspectiveBase);
}

TEST(Selection, AppendGivesZeroedItemsAndClearReleasesTheTable) {
    MapDocument document;
    EXPECT_EQ(appendSelectionItem(document), 0);
    // Marks the first item so that an append which copied its predecessor, rather than starting
    // from zero, would be noticed.
    document.selection[0].kind = KindBrush;
    document.selection[0].brushIndex = 4;
    EXPECT_EQ(appendSelectionItem(document), 1);
    // Taken after both appends, as growing the table may move its items.
    const SelectionItem& item = document.selection[1];
    EXPECT_EQ(item.kind, KindNone);
    EXPECT_EQ(item.entityIndex, 0);
    EXPECT_EQ(item.brushIndex, 0);
    EXPECT_EQ(item.planeIndex, 0);
    EXPECT_EQ(item.pointIndex, 0);
    EXPECT_EQ(item.dragReference, Vec3{});

    clearSelection(document);
    EXPECT_EQ(document.selectionCount, 0);
    EXPECT_TRUE(document.selection.empty());
    // Emptying a std::vector with clear() keeps its storage, so zero capacity shows the memory was
    // given up. The append below then shows the table can be used again, counting from 0.
    EXPECT_EQ(document.selection.capacity(), 0u);
    EXPECT_EQ(appendSelectionItem(document), 0);
}

// Puts something in the nested tables as well as the top-level ones before destroying. Nested
// tables belong to the entities, so they go when the entity table is released; counts and
// capacities must both end at zero.
TEST(Document, DestroyReleasesEveryTable) {
    MapDocument document = documentWithBrushes({brushWith({{"a", 0}, {"b", 1}}), brushWith({{"c", 2}})});
    document.entities[0].brushes[0].vertices.assign(4, Vec3{});
    document.entities[0].brushes[0].vertexCount = 4;
    document.entities[0].brushes[0].planes[0].polygonCount = 4;
    addKeyValue(document, 0);
    appendElement(document.entities, document.entityCount, defaultEntity);
    addKeyValue(document, 1);
    appendView(document);
    appendSelectionItem(document);
    document.headerLines = "// Game: Quake\n";

    destroyDocument(document);
    EXPECT_EQ(document.headerLines, "");
    EXPECT_EQ(document.entityCount, 0);
    EXPECT_EQ(document.entities.capacity(), 0u);
    EXPECT_EQ(document.viewCount, 0);
    EXPECT_EQ(document.views.capacity(), 0u);
    EXPECT_EQ(document.selectionCount, 0);
    EXPECT_EQ(document.selection.capacity(), 0u);
}

}  // namespace
}  // namespace zd
