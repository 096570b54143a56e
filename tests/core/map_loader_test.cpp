#include "loading/map_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "document/map_reader.h"
#include "document/map_writer.h"
#include "document_dump.h"
#include "geometry/brush_rebuild.h"
#include "geometry/entity_refresh.h"
#include "test_maps.h"

namespace zd {
namespace {

// A brush entity without an origin key (it stands at its brush's minimum corner once loaded) and a point
// entity with one.
const std::string kMap =
    "{\n\"classname\" \"func_door\"\n{\n"
    "( 32 48 16 ) ( 32 49 16 ) ( 32 48 17 ) A 0 0 0 1 1\n"
    "( 96 48 16 ) ( 96 48 17 ) ( 96 49 16 ) A 0 0 0 1 1\n"
    "( 32 48 16 ) ( 32 48 17 ) ( 33 48 16 ) A 0 0 0 1 1\n"
    "( 32 112 16 ) ( 33 112 16 ) ( 32 112 17 ) A 0 0 0 1 1\n"
    "( 32 48 16 ) ( 33 48 16 ) ( 32 49 16 ) A 0 0 0 1 1\n"
    "( 32 48 80 ) ( 32 49 80 ) ( 33 48 80 ) A 0 0 0 1 1\n"
    "}\n}\n"
    "{\n\"classname\" \"light\"\n\"origin\" \"8 -16 24.5\"\n}\n";

MapDocument scan(const std::string& text) { return scanMapText(text.c_str(), static_cast<int32_t>(text.size() + 1)); }
MapDocument load(const std::string& text) { return loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1)); }

TEST(MapLoader, TheScanGivesTheRecordsAloneAndTheLoaderDerivesTheRest) {
    const MapDocument scanned = scan(kMap);
    const MapDocument loaded = load(kMap);
    ASSERT_EQ(scanned.entityCount, 2);
    ASSERT_EQ(loaded.entityCount, 2);
    EXPECT_EQ(formatMapText(scanned), formatMapText(loaded));

    const Brush& raw = scanned.entities[0].brushes.at(0);
    ASSERT_EQ(raw.planeCount, 6);
    EXPECT_TRUE(raw.vertices.empty());
    EXPECT_TRUE(raw.edges.empty());
    EXPECT_EQ(raw.vertexCount, 0);
    EXPECT_EQ(raw.mins, defaultBrush.mins);
    for (const Plane& plane : raw.planes) {
        EXPECT_EQ(plane.polygonCount, 0);
        EXPECT_EQ(plane.normal, defaultPlane.normal);
    }
    for (const Entity& entity : scanned.entities) EXPECT_EQ(entity.origin, defaultEntity.origin);

    const Brush& built = loaded.entities[0].brushes.at(0);
    EXPECT_EQ(built.vertexCount, 24);
    EXPECT_EQ(built.edgeCount, 12);
    EXPECT_EQ(built.mins, (Vec3{32, 48, 16}));
    for (const Plane& plane : built.planes) EXPECT_EQ(plane.polygonCount, 4);
    // The entity is refreshed after its brush is rebuilt, so it stands at the rebuilt corner.
    EXPECT_EQ(loaded.entities[0].origin, (Vec3{32, 48, 16}));
    EXPECT_EQ(loaded.entities[1].origin, (Vec3{8, -16, 24.5}));
}

std::string reportDump(const ReadReport& report) {
    std::string out = "count " + std::to_string(report.count);
    for (const ReadProblem& problem : report.problems)
        out += "\n" + std::to_string(problem.kind) + " " + std::to_string(problem.line) + " " +
               std::to_string(problem.offset) + " " + problem.text;
    return out;
}

// The text and its report as one read on one thread gives them, entity by entity: the scan, then each
// entity's brushes rebuilt and the entity refreshed.
struct Read {
    std::string records;
    std::string report;
};

Read oneThreadRead(const std::string& text, int32_t length) {
    ReadReport report;
    MapDocument document = scanMapText(text.c_str(), length, &report);
    for (int32_t e = 0; e < document.entityCount; ++e) {
        for (int32_t b = 0; b < document.entities[e].brushCount; ++b) rebuildBrush(document, e, b);
        refreshEntity(document, e);
    }
    return {test::recordsDump(document), reportDump(report)};
}

Read readOn(const std::string& text, int32_t length, int32_t threads, int32_t grain) {
    ReadReport report;
    const MapDocument document = loadMapTextOn(text.c_str(), length, &report, threads, grain);
    return {test::recordsDump(document), reportDump(report)};
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Every shared map read on several threads, its brushes handed out one by one, in threes and in the pieces
// loadMapText takes: field by field the document and report of the one-thread read.
TEST(MapLoader, AReadOnSeveralThreadsIsTheOneThreadRead) {
    for (const char* name : {"q1_cube.map", "q2_detail_leak_test.map", "q2_liquids.map", "E1M1-edited-ents.map",
                             "retrojam1_ericw.map", "e3m4.map"}) {
        SCOPED_TRACE(name);
        if (!std::filesystem::exists(test::mapPath(name))) {
            std::cout << "real map " << test::mapPath(name) << " is not there (../shared/maps is missing): skipped\n";
            continue;
        }
        const std::string text = fileText(test::mapPath(name));
        const auto length = static_cast<int32_t>(text.size() + 1);
        const Read one = oneThreadRead(text, length);
        for (const int32_t grain : {1, 3, 64}) {
            const Read many = readOn(text, length, 8, grain);
            EXPECT_EQ(test::dumpDifference(many.records, one.records), "") << "grain " << grain;
            EXPECT_EQ(many.report, one.report) << "grain " << grain;
        }
        EXPECT_EQ(test::recordsDump(load(text)), one.records);
    }
}

// A map cut short at points spread over the whole text and at every kind of place (inside a number, a
// texture name, a pair, a brush's braces), and with braces, quotes and other games' blocks put in: read on
// several threads in small pieces, each gives the one-thread read's document and report, problems and all.
TEST(MapLoader, ACutOrBrokenMapReadOnSeveralThreadsIsTheOneThreadRead) {
    ZD_REQUIRE_MAP("q2_liquids.map");
    const std::string text = fileText(test::mapPath("q2_liquids.map"));
    std::vector<std::string> texts;
    for (std::size_t cut = 0; cut < text.size(); cut += 37) texts.push_back(text.substr(0, cut));
    std::vector<std::pair<std::size_t, std::string>> insertions = {
        {0, "// Game: Quake\n"}, {0, "}"}, {0, "{\n\"a\" \"b\"\n}\n{"}, {0, "{ patchDef2 {\n( 1 2 ) }\n}\n"}};
    for (std::size_t at = text.size() / 7; at < text.size(); at += text.size() / 7) {
        insertions.push_back({at, "{"});
        insertions.push_back({at, "}"});
        insertions.push_back({at, "\""});
        insertions.push_back({at, "\n{ brushDef {\n( 0 0 0 ) }\n}\n"});
        insertions.push_back({at, "\n( 1 2 3 ) ( 4 5\n"});
    }
    for (const auto& [at, piece] : insertions) texts.push_back(text.substr(0, at) + piece + text.substr(at));
    int32_t withProblems = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& cutText = texts[i];
        const auto length = static_cast<int32_t>(cutText.size() + 1);
        const Read one = oneThreadRead(cutText, length);
        const Read many = readOn(cutText, length, 5, 2);
        ASSERT_EQ(test::dumpDifference(many.records, one.records), "") << "text " << i;
        ASSERT_EQ(many.report, one.report) << "text " << i;
        if (one.report != "count 0") ++withProblems;
    }
    EXPECT_GT(withProblems, static_cast<int32_t>(texts.size()) / 2);
}

}  // namespace
}  // namespace zd
