#include "loading/map_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

// The scan of records alone with its outline read in stretches from `starts`: each brush body read into its
// slot and the report put together, as scanMapText does after its one-pass outline.
Read scanFromStarts(const std::string& text, int32_t length, const std::vector<int32_t>& starts, int32_t threads) {
    MapOutline outline = outlineMapTextAt(text.c_str(), length, starts, threads);
    std::vector<std::vector<ScanProblem>> brushProblems(outline.brushes.size());
    for (std::size_t b = 0; b < outline.brushes.size(); ++b) {
        const BrushSpan& span = outline.brushes[b];
        scanBrushBody(text.c_str(), length, span,
                      outline.document.entities.at(static_cast<std::size_t>(span.entity)).brushes.at(static_cast<std::size_t>(span.brush)),
                      &brushProblems[b]);
    }
    ReadReport report;
    reportScan(text.c_str(), outline, brushProblems, report);
    return {test::recordsDump(outline.document), reportDump(report)};
}

Read scanInOnePass(const std::string& text, int32_t length) {
    ReadReport report;
    const MapDocument document = scanMapText(text.c_str(), length, &report);
    return {test::recordsDump(document), reportDump(report)};
}

// Small texts with everything a stretch can start inside of: a pair whose value looks like a brush, another
// game's block whose lines look like brushes, a quoted brace and a comment inside that block, pairs after an
// entity's brushes, a brush entity carried over several stretches, an entity and a brush never closed, a
// stray brace between entities, CRLF lines and indented braces.
const std::vector<std::pair<const char*, std::string>> kStretchTexts = {
    {"a value that looks like a brush",
     "{\n\"classname\" \"worldspawn\"\n\"message\" \"x\n{\n( 1 2 3 ) }\n\"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) A 0 0 0 1 1\n"
     "( 0 0 9 ) ( 0 1 9 ) ( 1 0 9 ) A 0 0 0 1 1\n}\n}\n"},
    {"another game's block with brush-like lines, a quoted brace and a comment",
     "{\n\"classname\" \"worldspawn\"\n{\nbrushDef\n{\n( 0 0 1 64 ) ( ( 1 0 0 ) ) \"}\" 0 0\n// {\n"
     "( 0 1 0 8 ) ( ( 1 0 0 ) ) x 0 0\n}\n}\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) B 0 0 0 1 1\n}\n}\n"},
    {"pairs after the brushes, several brush entities and a stray brace",
     "// Game: Quake\n{\n\"classname\" \"worldspawn\"\n {\n  ( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) A 0 0 0 1 1\n }\n"
     "\"after\" \"brush\"\n {\n  ( 4 0 0 ) ( 5 0 0 ) ( 4 1 0 ) A 0 0 0 1 1\n }\n\"last\" \"pair\"\n}\n}\n"
     "{\n\"classname\" \"func_door\"\n{\n( 8 0 0 ) ( 9 0 0 ) ( 8 1 0 ) A 0 0 0 1 1\n}\n{\n( 8 8 0 ) ( 9 8 0 ) "
     "( 8 9 0 ) A 0 0 0 1 1\n}\n}\n{\n\"classname\" \"light\"\n\"origin\" \"1 2 3\"\n}\n"},
    {"CRLF lines, a cut face line and a brace inside a brush",
     "{\r\n\"classname\" \"worldspawn\"\r\n{\r\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) A 0 0\r\n{\r\n( 2 0 0 ) ( 3 0 0 ) "
     "( 2 1 0 ) A 0 0 0 1 1\r\n}\r\n}\r\n{\r\n\"classname\" \"info_null\"\r\n}\r\n"},
    {"a brush and an entity never closed",
     "{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) A 0 0 0 1 1\n}\n{\n( 4 0 0 ) ( 5 0 0 ) ( 4 1 0 ) A 0 0 0 1 1\n"},
    {"a block never closed", "{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) A 0 0 0 1 1\n}\n{ patchDef2 {\n( 1 2 )\n"},
    {"a quote never closed", "{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) A 0 0 0 1 1\n}\n\"key\" \"val\n{\n( 1 2 3 )\n}\n"},
};

// A stretch may start anywhere (inside a quote, a number, another game's block, a comment, between entities):
// a start the read does not reach between an entity's items is read again, so every start alone, every byte
// a start at once, and starts every few bytes give the one-pass scan's records and report, on one thread and
// several.
TEST(MapLoader, AnOutlineReadInStretchesFromAnyStartsIsTheOnePassOutline) {
    for (const auto& [name, text] : kStretchTexts) {
        SCOPED_TRACE(name);
        const auto length = static_cast<int32_t>(text.size() + 1);
        const Read one = scanInOnePass(text, length);
        std::vector<int32_t> everyByte;
        for (int32_t start = 0; start < length; ++start) {
            everyByte.push_back(start);
            const Read alone = scanFromStarts(text, length, {start}, 2);
            ASSERT_EQ(test::dumpDifference(alone.records, one.records), "") << "start " << start;
            ASSERT_EQ(alone.report, one.report) << "start " << start;
        }
        for (const int32_t threads : {1, 4}) {
            const Read all = scanFromStarts(text, length, everyByte, threads);
            EXPECT_EQ(test::dumpDifference(all.records, one.records), "") << threads << " threads";
            EXPECT_EQ(all.report, one.report) << threads << " threads";
        }
        for (const int32_t step : {2, 3, 5, 7, 11}) {
            std::vector<int32_t> starts;
            for (int32_t start = step; start < length; start += step) starts.push_back(start);
            // Out of order, repeated and out of the text: taken as the same set of starts.
            starts.push_back(-4);
            starts.push_back(length + 9);
            starts.push_back(starts.front());
            std::reverse(starts.begin(), starts.end());
            const Read stepped = scanFromStarts(text, length, starts, 3);
            EXPECT_EQ(test::dumpDifference(stepped.records, one.records), "") << "every " << step;
            EXPECT_EQ(stepped.report, one.report) << "every " << step;
        }
    }
}

// On the shared maps and the cut and broken texts, the starts the loader takes and starts spread at an odd
// step (so falling inside numbers, names, pairs and between braces) give the one-pass outline too.
TEST(MapLoader, AnOutlineReadInStretchesOfARealOrBrokenMapIsTheOnePassOutline) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const char* name : {"q1_cube.map", "q2_detail_leak_test.map", "q2_liquids.map", "E1M1-edited-ents.map",
                             "retrojam1_ericw.map", "e3m4.map"}) {
        if (!std::filesystem::exists(test::mapPath(name))) {
            std::cout << "real map " << test::mapPath(name) << " is not there (../shared/maps is missing): skipped\n";
            continue;
        }
        texts.emplace_back(name, fileText(test::mapPath(name)));
    }
    if (std::filesystem::exists(test::mapPath("q2_liquids.map"))) {
        const std::string liquids = fileText(test::mapPath("q2_liquids.map"));
        for (std::size_t cut = 0; cut < liquids.size(); cut += 997)
            texts.emplace_back("q2_liquids.map cut at " + std::to_string(cut), liquids.substr(0, cut));
        for (std::size_t at = 101; at < liquids.size(); at += liquids.size() / 5)
            for (const char* piece : {"{", "}", "\"", "\n{ brushDef {\n( 0 0 0 ) }\n}\n", "\n{\n( 1 2 3 ) ( 4 5\n"})
                texts.emplace_back("q2_liquids.map with " + std::string(piece) + " at " + std::to_string(at),
                                   liquids.substr(0, at) + piece + liquids.substr(at));
    }
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        const auto length = static_cast<int32_t>(text.size() + 1);
        const Read one = scanInOnePass(text, length);
        const int32_t step = std::max<int32_t>(13, length / 61);
        std::vector<int32_t> spread;
        for (int32_t start = step; start < length; start += step) spread.push_back(start);
        for (const std::vector<int32_t>& starts : {outlineSplits(text.c_str(), length, 32), spread}) {
            const Read stretched = scanFromStarts(text, length, starts, 4);
            ASSERT_EQ(test::dumpDifference(stretched.records, one.records), "") << starts.size() << " starts";
            ASSERT_EQ(stretched.report, one.report) << starts.size() << " starts";
        }
    }
}

// The loader's starts open a line and a brush's body, in the order of the text, and a text with no brush
// gives none.
TEST(MapLoader, TheLoadersStartsOpenABrush) {
    ZD_REQUIRE_MAP("e3m4.map");
    const std::string text = fileText(test::mapPath("e3m4.map"));
    const auto length = static_cast<int32_t>(text.size() + 1);
    const std::vector<int32_t> starts = outlineSplits(text.c_str(), length, 32);
    EXPECT_EQ(starts.size(), 31u);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const auto at = static_cast<std::size_t>(starts[i]);
        if (i > 0) {
            EXPECT_LT(starts[i - 1], starts[i]);
        }
        EXPECT_EQ(text[at], '{');
        EXPECT_EQ(text.find_last_not_of(" \t", at - 1), text.rfind('\n', at - 1)) << "start " << at;
        EXPECT_EQ(text[text.find_first_not_of(" \t\r\n", at + 1)], '(') << "start " << at;
    }
    const std::string pointEntities = "{\n\"classname\" \"light\"\n}\n{\n\"classname\" \"light\"\n}\n";
    EXPECT_TRUE(outlineSplits(pointEntities.c_str(), static_cast<int32_t>(pointEntities.size() + 1), 8).empty());
    EXPECT_TRUE(outlineSplits(text.c_str(), length, 1).empty());
}

// A text whose file is large enough to be read in pieces on several threads, of a length no piece divides,
// ending in an entity cut short so that its report is not empty.
std::string largeMapText() {
    std::string text;
    while (text.size() < (std::size_t{17} << 20)) text += kMap;
    return text + "{\n\"classname\" \"info_null\"\n\"cut";
}

// A file large enough to be read in pieces on several threads (and of a length no piece divides) gives the
// document and report of its text read in one pass.
TEST(MapLoader, ALargeFileReadInPiecesIsItsText) {
    const std::string text = largeMapText();
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("zd-large-read-" + std::to_string(::getpid()) + ".map");
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    MapDocument document;
    ReadReport report;
    const FileResult result = readMapFile(path.string(), document, &report);
    std::filesystem::remove(path);
    ASSERT_TRUE(result.ok) << result.error;
    const Read one = oneThreadRead(text, static_cast<int32_t>(text.size() + 1));
    EXPECT_EQ(test::dumpDifference(test::recordsDump(document), one.records), "");
    EXPECT_EQ(reportDump(report), one.report);
    EXPECT_NE(one.report, "count 0");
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
        // Done first: the whole is set before anything is counted and never changes after, so a whole read
        // after a done above 0 is already set. Read the other way round, a whole read just before it is set
        // (still 0) would seem passed by a done counted right after.
        const int64_t done = progress.done.load();
        const int64_t whole = progress.whole.load();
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

// A file read in pieces counts its progress and looks at its cancel as one read in one pass does: without a
// cancel the bytes counted end at the whole and the document is the one-pass read's; with one set before the
// read, it says it was cancelled and leaves the document and report it was to fill as they were.
TEST(MapLoader, ALargeFileReadInPiecesCountsItsProgressAndStopsAtACancel) {
    const std::string text = largeMapText();
    const std::string path = writeTemporaryMap("zd-large-progress-" + std::to_string(::getpid()) + ".map", text);
    const int64_t whole = static_cast<int64_t>(text.size()) + 1;
    const std::string held = "{\n\"classname\" \"worldspawn\"\n\"message\" \"the map that was open\"\n}\n";
    const auto heldLength = static_cast<int32_t>(held.size() + 1);
    const std::string heldDump = test::recordsDump(loadMapText(held.c_str(), heldLength));
    const Read one = oneThreadRead(text, static_cast<int32_t>(whole));
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled before the read" : "not cancelled");
        WorkProgress progress;
        progress.cancel.store(cancel);
        MapDocument document = loadMapText(held.c_str(), heldLength);
        ReadReport report;
        report.count = 99;
        const FileResult result = readMapFile(path, document, &report, &progress);
        EXPECT_EQ(result.cancelled, cancel);
        EXPECT_EQ(result.ok, !cancel) << result.error;
        if (cancel) {
            EXPECT_EQ(test::recordsDump(document), heldDump);
            EXPECT_EQ(report.count, 99);
        } else {
            EXPECT_EQ(progress.whole.load(), whole);
            EXPECT_EQ(progress.done.load(), whole);
            EXPECT_EQ(test::dumpDifference(test::recordsDump(document), one.records), "");
            EXPECT_EQ(reportDump(report), one.report);
        }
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
