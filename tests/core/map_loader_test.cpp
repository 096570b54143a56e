#include "loading/map_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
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

// A read's progress as another thread sees it, looked at as fast as that thread can while the read runs: the
// values of done it met, each differing from the one before, and the looks where done stood past the whole.
struct Samples {
    std::vector<int64_t> done;
    int32_t pastTheWhole = 0;
};

template <typename Read>
Samples sampledWhile(WorkProgress& progress, Read read) {
    Samples samples;
    std::atomic<bool> over{false};
    const auto look = [&] {
        // The whole first: it is set before anything is counted, so done read after it never passes it.
        const int64_t whole = progress.whole.load();
        const int64_t done = progress.done.load();
        if (done > whole) ++samples.pastTheWhole;
        if (samples.done.empty() || samples.done.back() != done) samples.done.push_back(done);
    };
    std::thread watcher([&] {
        while (!over.load()) look();
    });
    read();
    over.store(true);
    watcher.join();
    look();
    return samples;
}

// On texts with and without brushes, whole, cut and real, on one thread and several, the bytes counted never
// fall, never pass the whole, and end at the whole (the text with its terminating zero), and the document
// read is the one read without a progress record.
TEST(MapLoader, ProgressRisesToTheWholeTextAndNeverFalls) {
    struct Case {
        std::string what;
        std::string text;
    };
    std::vector<Case> cases = {
        {"the empty text", ""},
        {"entities without brushes", "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n}\n"},
        {"two entities, one brush", kMap},
        {"text after the last brush", kMap + "\n// a comment the scan skips\n{\n\"classname\" \"info_null\"\n}\n"},
        {"a brush cut short", kMap.substr(0, kMap.find("( 32 112"))},
    };
    if (std::filesystem::exists(test::mapPath("e3m4.map"))) cases.push_back({"e3m4.map", fileText(test::mapPath("e3m4.map"))});
    for (const Case& c : cases) {
        const auto length = static_cast<int32_t>(c.text.size() + 1);
        const std::string plain = test::recordsDump(loadMapTextOn(c.text.c_str(), length, nullptr, 1));
        for (const auto& [threads, grain] : {std::pair{1, 1}, std::pair{8, 1}, std::pair{8, 64}}) {
            SCOPED_TRACE(c.what + ", " + std::to_string(threads) + " threads, pieces of " + std::to_string(grain));
            WorkProgress progress;
            MapDocument document;
            const Samples samples = sampledWhile(progress, [&] {
                document = loadMapTextOn(c.text.c_str(), length, nullptr, threads, grain, &progress);
            });
            EXPECT_TRUE(std::is_sorted(samples.done.begin(), samples.done.end()));
            EXPECT_EQ(samples.pastTheWhole, 0);
            EXPECT_EQ(progress.whole.load(), length);
            EXPECT_EQ(samples.done.back(), length);
            EXPECT_FALSE(progress.cancel.load());
            EXPECT_EQ(test::dumpDifference(test::recordsDump(document), plain), "");
        }
    }
}

std::string writeTemporaryMap(const std::string& name, const std::string& text) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A cancel stops the read at its next check: set before the read, no brush is read at all; set while it runs,
// it stops partway. Either way the document and the report it was to fill are as they were, and readMapFile
// says the read was cancelled, with no error to show.
TEST(MapLoader, ACancelledReadStopsAndLeavesItsTargetUntouched) {
    const std::string path = writeTemporaryMap("zd_cancelled_read.map", kMap);
    // The target holds another map and the report of a broken read, so that any write to them shows.
    const std::string held = "{\n\"classname\" \"worldspawn\"\n\"message\" \"the map that was open\"\n}\n{\n";
    const auto heldLength = static_cast<int32_t>(held.size() + 1);
    ReadReport heldReport;
    const MapDocument heldDocument = loadMapText(held.c_str(), heldLength, &heldReport);
    ASSERT_GT(heldReport.count, 0);
    const std::string heldDump = test::recordsDump(heldDocument);

    {
        SCOPED_TRACE("readMapFile, cancelled before it starts");
        WorkProgress progress;
        progress.cancel.store(true);
        MapDocument document = loadMapText(held.c_str(), heldLength);
        ReadReport report = heldReport;
        const FileResult result = readMapFile(path, document, &report, &progress);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(test::recordsDump(document), heldDump);
        EXPECT_EQ(reportDump(report), reportDump(heldReport));
        EXPECT_EQ(progress.done.load(), 0);
    }
    {
        SCOPED_TRACE("loadMapTextOn, cancelled before it starts");
        WorkProgress progress;
        progress.cancel.store(true);
        ReadReport report = heldReport;
        const auto length = static_cast<int32_t>(kMap.size() + 1);
        const MapDocument document = loadMapTextOn(kMap.c_str(), length, &report, 4, 1, &progress);
        EXPECT_EQ(document.entityCount, 0);
        EXPECT_TRUE(document.entities.empty());
        EXPECT_EQ(reportDump(report), reportDump(heldReport));
        EXPECT_EQ(progress.done.load(), 0);
    }
    {
        SCOPED_TRACE("readMapFile, not cancelled");
        WorkProgress progress;
        MapDocument document = loadMapText(held.c_str(), heldLength);
        ReadReport report = heldReport;
        const FileResult result = readMapFile(path, document, &report, &progress);
        EXPECT_TRUE(result.ok);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(test::recordsDump(document), test::recordsDump(load(kMap)));
        EXPECT_EQ(reportDump(report), "count 0");
        EXPECT_EQ(progress.done.load(), static_cast<int64_t>(kMap.size() + 1));
    }
    std::filesystem::remove(path);
}

// A cancel that comes once the outline is counted stops the brushes partway, and readMapFile hands nothing over.
TEST(MapLoader, ACancelWhileTheBrushesAreReadStopsThereAndLeavesTheTargetUntouched) {
    ZD_REQUIRE_MAP("e3m4.map");
    const std::string text = fileText(test::mapPath("e3m4.map"));
    const std::string path = writeTemporaryMap("zd_cancelled_e3m4.map", text);
    const std::string held = "{\n\"classname\" \"worldspawn\"\n\"message\" \"the map that was open\"\n}\n";
    const auto heldLength = static_cast<int32_t>(held.size() + 1);
    const std::string heldDump = test::recordsDump(loadMapText(held.c_str(), heldLength));
    const int64_t whole = static_cast<int64_t>(text.size()) + 1;
    // The watcher cancels once the first brushes are counted. The read may, rarely, be over before the watcher
    // gets there, so it is tried a few times; one stop partway is what the test asks.
    int32_t stoppedPartway = 0;
    for (int32_t attempt = 0; attempt < 20 && stoppedPartway == 0; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        WorkProgress progress;
        MapDocument document = loadMapText(held.c_str(), heldLength);
        ReadReport report;
        report.count = 99;
        std::atomic<bool> over{false};
        int64_t doneAtCancel = -1;
        std::thread watcher([&] {
            while (!over.load()) {
                const int64_t done = progress.done.load();
                if (done > 0) {
                    doneAtCancel = done;
                    progress.cancel.store(true);
                    return;
                }
            }
        });
        const FileResult result = readMapFile(path, document, &report, &progress);
        over.store(true);
        watcher.join();
        if (!progress.cancel.load()) {
            // Over before the watcher looked: a whole read.
            EXPECT_TRUE(result.ok);
            continue;
        }
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(test::recordsDump(document), heldDump);
        EXPECT_EQ(report.count, 99);
        EXPECT_GT(doneAtCancel, 0);
        if (progress.done.load() < whole) ++stoppedPartway;
    }
    EXPECT_EQ(stoppedPartway, 1) << "no read stopped before its end once cancelled";
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace zd
