#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "document/map_writer.h"
#include "document/record_ops.h"
#include "loading/map_loader.h"
#include "test_maps.h"

namespace zd {
namespace {

namespace fs = std::filesystem;

// The value as six significant digits give it back, by the C library in its default "C" locale.
double sixDigits(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return std::strtod(text, nullptr);
}

struct Counts {
    int32_t entities = 0;
    int32_t pairs = 0;
    int32_t brushes = 0;
    int32_t planes = 0;
    int32_t broken = 0;
};

// Totals over the whole document, each taken from the tables themselves and checked against their counts.
Counts countsOf(const MapDocument& document) {
    Counts counts;
    counts.entities = static_cast<int32_t>(document.entities.size());
    EXPECT_EQ(document.entityCount, counts.entities);
    for (const Entity& entity : document.entities) {
        EXPECT_EQ(entity.keyValueCount, static_cast<int32_t>(entity.keyValues.size()));
        EXPECT_EQ(entity.brushCount, static_cast<int32_t>(entity.brushes.size()));
        counts.pairs += entity.keyValueCount;
        counts.brushes += entity.brushCount;
        for (const Brush& brush : entity.brushes) {
            EXPECT_EQ(brush.planeCount, static_cast<int32_t>(brush.planes.size()));
            counts.planes += brush.planeCount;
            counts.broken += brush.broken;
        }
    }
    return counts;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Every pair of the file as its raw text shows it: a quote starting a line, key, quote, anything, value.
std::vector<KeyValue> pairsInText(const std::string& text) {
    std::vector<KeyValue> pairs;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != '"') continue;
        const size_t keyEnd = line.find('"', 1);
        const size_t valueStart = line.find('"', keyEnd + 1);
        const size_t valueEnd = line.find('"', valueStart + 1);
        pairs.push_back({line.substr(1, keyEnd - 1), line.substr(valueStart + 1, valueEnd - valueStart - 1)});
    }
    return pairs;
}

// The figures of the maps folder's README.
struct RealMap {
    const char* name;
    int32_t entities;
    int32_t brushes;
    int32_t planes;
    bool valve;                      // "mapversion" "220", every face in the Valve form
    int32_t fractionalClassicFaces;  // classic faces with an offset or rotation written with a fraction
    int32_t facesSixDigitsWouldMove;  // classic faces with a point or scale that six significant digits change
    int32_t tailedFaces = 0;          // faces whose line goes on after the scales (Quake 2's contents, flags, value)
};

// Test names and failure messages show the map by its file name.
void PrintTo(const RealMap& map, std::ostream* out) { *out << map.name; }

const RealMap kMaps[] = {
    {"E1M1-edited-ents.map", 370, 1257, 7523, false, 0, 0},
    {"retrojam1_ericw.map", 351, 891, 5075, false, 64, 293},
    {"q1_cube.map", 2, 1, 6, true, 0, 0},
    {"e3m4.map", 1301, 3441, 22180, true, 0, 0},
    {"q2_liquids.map", 2, 28, 168, true, 0, 0, 138},
    {"q2_detail_leak_test.map", 3, 37, 222, false, 0, 0, 6},
};

class RealMaps : public ::testing::TestWithParam<RealMap> {};

TEST_P(RealMaps, ReadsWithTheListedCountsAndNoBrokenBrush) {
    const RealMap& map = GetParam();
    ZD_REQUIRE_MAP(map.name);
    MapDocument document;
    ReadReport report;
    const FileResult result = readMapFile(zd::test::mapPath(map.name), document, &report);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(describeReadReport(report, map.name), "") << "a real map is read without a problem";
    const Counts counts = countsOf(document);
    EXPECT_EQ(counts.entities, map.entities);
    EXPECT_EQ(counts.brushes, map.brushes);
    EXPECT_EQ(counts.planes, map.planes);
    EXPECT_EQ(counts.broken, 0);
    // Every pair of the file, long values included, is there whole and in order.
    const std::vector<KeyValue> expectedPairs = pairsInText(readFile(zd::test::mapPath(map.name)));
    std::vector<KeyValue> pairs;
    for (const Entity& entity : document.entities)
        pairs.insert(pairs.end(), entity.keyValues.begin(), entity.keyValues.end());
    ASSERT_EQ(pairs.size(), expectedPairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].key, expectedPairs[i].key) << "pair " << i;
        EXPECT_EQ(pairs[i].value, expectedPairs[i].value) << "pair " << i;
    }
}

// Writing a read map and reading it back gives the same records, and writing those again the same bytes.
TEST_P(RealMaps, RoundTripThroughAFileIsStable) {
    const RealMap& map = GetParam();
    ZD_REQUIRE_MAP(map.name);
    MapDocument first;
    ASSERT_TRUE(readMapFile(zd::test::mapPath(map.name), first).ok);

    std::string folder = (fs::temp_directory_path() / "zd_real_XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr) << std::strerror(errno);
    const std::string path = folder + "/" + map.name;
    const FileResult written = writeMapFile(first, path);
    ASSERT_TRUE(written.ok) << written.error;
    const std::string firstText = readFile(path);
    EXPECT_EQ(firstText, formatMapText(first));

    MapDocument second;
    const FileResult read = readMapFile(path, second);
    ASSERT_TRUE(read.ok) << read.error;
    const FileResult rewritten = writeMapFile(second, path);
    ASSERT_TRUE(rewritten.ok) << rewritten.error;
    const std::string secondText = readFile(path);
    fs::remove_all(folder);

    const Counts before = countsOf(first);
    const Counts after = countsOf(second);
    EXPECT_EQ(after.entities, before.entities);
    EXPECT_EQ(after.pairs, before.pairs);
    EXPECT_EQ(after.brushes, before.brushes);
    EXPECT_EQ(after.planes, before.planes);
    EXPECT_EQ(after.broken, 0);
    EXPECT_TRUE(secondText == firstText) << "the second write differs from the first";
    EXPECT_EQ(isValveMap(second), map.valve);

    // Every number of every face comes back as the same double, points and scales of classic faces included.
    const auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
    const auto sameVec = [&](Vec3 a, Vec3 b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); };
    size_t plane = 0;
    int32_t valveFaces = 0;
    int32_t fractionalFaces = 0;
    for (int32_t e = 0; e < first.entityCount; ++e)
        for (int32_t b = 0; b < first.entities[e].brushCount; ++b)
            for (int32_t p = 0; p < first.entities[e].brushes[b].planeCount; ++p, ++plane) {
                const Plane& a = first.entities[e].brushes[b].planes[p];
                const Plane& z = second.entities[e].brushes[b].planes[p];
                const bool valve = a.form == FormValve;
                valveFaces += valve;
                fractionalFaces += !valve && !(a.xOffset.isWhole() && a.yOffset.isWhole() && a.rotation.isWhole());
                bool kept = a.texture == z.texture && a.form == z.form && same(a.xOffset.real(), z.xOffset.real()) &&
                            same(a.yOffset.real(), z.yOffset.real()) && same(a.rotation.real(), z.rotation.real()) &&
                            sameVec(uAxisOf(a), uAxisOf(z)) && sameVec(vAxisOf(a), vAxisOf(z));
                kept = kept && same(a.xScale, z.xScale) && same(a.yScale, z.yScale);
                for (int i = 0; i < 3; ++i) kept = kept && sameVec(a.points[i], z.points[i]);
                ASSERT_TRUE(kept) << "plane " << plane << " of entity " << e << " differs after the round trip";
            }
    EXPECT_EQ(valveFaces, map.valve ? map.planes : 0);
    EXPECT_EQ(fractionalFaces, map.fractionalClassicFaces);
}

// The items of a plane line: parentheses and brackets on their own, everything else split at white space.
std::vector<std::string> itemsOf(const std::string& line) {
    std::vector<std::string> items;
    std::string item;
    for (char c : line) {
        const bool mark = c == '(' || c == ')' || c == '[' || c == ']';
        if (mark || std::isspace(static_cast<unsigned char>(c))) {
            if (!item.empty()) items.push_back(item);
            item.clear();
            if (mark) items.emplace_back(1, c);
        } else {
            item += c;
        }
    }
    if (!item.empty()) items.push_back(item);
    return items;
}

// The plane lines of a map text in order: the lines whose first item is "(".
std::vector<std::string> planeLinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '(') lines.push_back(line);
    }
    return lines;
}

// Compares the saved text with the file itself, independently of the reader: every item of every plane line
// comes back as the same text or the same double (a classic face's whole offsets and rotation as the same
// value).
TEST_P(RealMaps, SavedPlaneLinesHoldTheFilesNumbers) {
    const RealMap& map = GetParam();
    ZD_REQUIRE_MAP(map.name);
    MapDocument document;
    ASSERT_TRUE(readMapFile(zd::test::mapPath(map.name), document).ok);
    const std::vector<std::string> original = planeLinesOf(readFile(zd::test::mapPath(map.name)));
    const std::vector<std::string> saved = planeLinesOf(formatMapText(document));
    ASSERT_EQ(original.size(), static_cast<size_t>(map.planes));
    ASSERT_EQ(saved.size(), original.size());
    const auto number = [](const std::string& item, double& value) {
        char* end = nullptr;
        value = std::strtod(item.c_str(), &end);
        return !item.empty() && *end == '\0';
    };
    // In a classic line the name is item 15 and the offsets and rotation follow it.
    const auto classicTextureNumber = [&](size_t i) { return !map.valve && i >= 16 && i <= 18; };
    for (size_t line = 0; line < original.size(); ++line) {
        const std::vector<std::string> from = itemsOf(original[line]);
        const std::vector<std::string> to = itemsOf(saved[line]);
        ASSERT_EQ(to.size(), from.size()) << original[line] << "\n" << saved[line];
        for (size_t i = 0; i < from.size(); ++i) {
            double a = 0;
            double b = 0;
            const bool numbers = number(from[i], a) && number(to[i], b);
            // A classic "-0" offset is the whole number 0 and is written "0".
            const bool same = !numbers                  ? from[i] == to[i]
                              : classicTextureNumber(i) ? a == b
                                                        : std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
            ASSERT_TRUE(same) << "item " << i << " of\n" << original[line] << "\nwas saved as\n" << saved[line];
        }
    }
}

// The text of a plane line after its last number, found by counting items rather than by reading numbers:
// 21 items make a classic line, 31 a Valve one. Empty when the line ends there.
std::string restAfterNumbers(const std::string& line, bool valve) {
    const size_t numbers = valve ? 31 : 21;
    size_t count = 0;
    size_t at = 0;
    while (count < numbers) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) return "";
        at = line.find_first_of(" \t", at);
        ++count;
        if (at == std::string::npos) return "";
    }
    const size_t last = line.find_last_not_of(" \t\r");
    return last == std::string::npos || last < at ? "" : line.substr(at, last + 1 - at);
}

// What follows the scales on a face line is kept as text: read as the file has it, saved as read, and read
// back the same.
TEST_P(RealMaps, TheRestOfEveryFaceLineComesBackAsText) {
    const RealMap& map = GetParam();
    ZD_REQUIRE_MAP(map.name);
    MapDocument document;
    ASSERT_TRUE(readMapFile(zd::test::mapPath(map.name), document).ok);
    const std::vector<std::string> original = planeLinesOf(readFile(zd::test::mapPath(map.name)));
    const std::string written = formatMapText(document);
    const std::vector<std::string> saved = planeLinesOf(written);
    const MapDocument back = loadMapText(written.c_str(), static_cast<int32_t>(written.size() + 1));
    ASSERT_EQ(original.size(), static_cast<size_t>(map.planes));
    ASSERT_EQ(saved.size(), original.size());
    size_t line = 0;
    int32_t tailed = 0;
    for (int32_t e = 0; e < document.entityCount; ++e)
        for (int32_t b = 0; b < document.entities[e].brushCount; ++b)
            for (int32_t p = 0; p < document.entities[e].brushes[b].planeCount; ++p, ++line) {
                const Plane& plane = document.entities[e].brushes[b].planes[p];
                const std::string rest = restAfterNumbers(original[line], plane.form == FormValve);
                ASSERT_EQ(plane.tail, rest) << original[line];
                EXPECT_EQ(restAfterNumbers(saved[line], plane.form == FormValve), rest) << saved[line];
                EXPECT_EQ(back.entities[e].brushes[b].planes[p].tail, rest) << saved[line];
                tailed += !rest.empty();
            }
    EXPECT_EQ(tailed, map.tailedFaces);
}

// The plane line as the C library formats the classic layout: what the editor has always written for a face
// whose offsets and rotation are whole, and still writes where six digits give back every point and scale,
// and then the rest of the line as read.
std::string classicLine(const Plane& plane) {
    char line[512];
    const Vec3* q = plane.points.data();
    std::snprintf(line, sizeof line, "  ( %lg %lg %lg ) ( %lg %lg %lg ) ( %lg %lg %lg ) %s %ld %ld %ld %lg %lg",
                  q[0].x, q[0].y, q[0].z, q[1].x, q[1].y, q[1].z, q[2].x, q[2].y, q[2].z, plane.texture.str().c_str(),
                  static_cast<long>(plane.xOffset), static_cast<long>(plane.yOffset),
                  static_cast<long>(plane.rotation), plane.xScale, plane.yScale);
    return line + plane.tail + "\n";
}

class ClassicRealMaps : public RealMaps {};

TEST_P(ClassicRealMaps, FacesWithWholeNumbersAreWrittenAsEver) {
    const RealMap& map = GetParam();
    ZD_REQUIRE_MAP(map.name);
    MapDocument document;
    ASSERT_TRUE(readMapFile(zd::test::mapPath(map.name), document).ok);
    // The plane lines of the written text, in document order.
    std::istringstream written(formatMapText(document));
    std::vector<std::string> planeLines;
    for (std::string line; std::getline(written, line);)
        if (line.rfind("  (", 0) == 0) planeLines.push_back(line + "\n");
    ASSERT_EQ(planeLines.size(), static_cast<size_t>(map.planes));
    const auto keptBySixDigits = [](const Plane& plane) {
        bool kept = sixDigits(plane.xScale) == plane.xScale && sixDigits(plane.yScale) == plane.yScale;
        for (const Vec3& p : plane.points)
            kept = kept && sixDigits(p.x) == p.x && sixDigits(p.y) == p.y && sixDigits(p.z) == p.z;
        return kept;
    };
    size_t index = 0;
    int32_t wholeFaces = 0;
    int32_t movedFaces = 0;
    for (const Entity& entity : document.entities)
        for (const Brush& brush : entity.brushes)
            for (const Plane& plane : brush.planes) {
                const std::string& line = planeLines[index++];
                const bool kept = keptBySixDigits(plane);
                movedFaces += !kept;
                if (!(plane.xOffset.isWhole() && plane.yOffset.isWhole() && plane.rotation.isWhole())) continue;
                ++wholeFaces;
                // Where the old line would have moved the face, it is written with more digits instead.
                if (kept)
                    ASSERT_EQ(line, classicLine(plane)) << "plane " << index - 1;
                else
                    ASSERT_NE(line, classicLine(plane)) << "plane " << index - 1;
            }
    EXPECT_EQ(wholeFaces, map.planes - map.fractionalClassicFaces);
    EXPECT_EQ(movedFaces, map.facesSixDigitsWouldMove);
}

std::string testNameOf(const ::testing::TestParamInfo<RealMap>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Maps, RealMaps, ::testing::ValuesIn(kMaps), testNameOf);
INSTANTIATE_TEST_SUITE_P(Maps, ClassicRealMaps, ::testing::Values(kMaps[0], kMaps[1], kMaps[5]), testNameOf);

// The comment lines in front of the first '{' of a file, found line by line in its raw text.
std::string headerOfText(const std::string& text) {
    std::string header;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
        if (line.find('{') != std::string::npos) break;
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, 2, "//") == 0) header += line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return header;
}

// Every map in the folder, those of other games included, saved unedited and read again: the header lines,
// every pair and every number of every face come back exactly, and a second save writes the same bytes.
TEST(RealMapFolder, EveryMapComesBackExactlyFromAnUneditedSave) {
    if (!fs::is_directory(zd::test::mapsDir()))
        GTEST_SKIP() << "real maps folder " << zd::test::mapsDir() << " is not there: skipped";
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(zd::test::mapsDir()))
        if (entry.path().extension() == ".map") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    const auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
    const auto sameVec = [&](Vec3 a, Vec3 b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); };
    int32_t headed = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        MapDocument original;
        ASSERT_TRUE(readMapFile(file.string(), original).ok);
        const std::string fileText = readFile(file.string());
        EXPECT_EQ(original.headerLines, headerOfText(fileText));
        headed += !original.headerLines.empty();
        const std::string saved = formatMapText(original);
        EXPECT_EQ(saved.compare(0, original.headerLines.size(), original.headerLines), 0);
        const MapDocument back = loadMapText(saved.c_str(), static_cast<int32_t>(saved.size() + 1));
        EXPECT_EQ(back.headerLines, original.headerLines);
        EXPECT_TRUE(formatMapText(back) == saved) << "the second save differs from the first";
        ASSERT_EQ(back.entityCount, original.entityCount);
        for (int32_t e = 0; e < original.entityCount; ++e) {
            const Entity& a = original.entities[e];
            const Entity& z = back.entities[e];
            ASSERT_EQ(z.keyValueCount, a.keyValueCount) << "entity " << e;
            for (int32_t k = 0; k < a.keyValueCount; ++k) {
                EXPECT_EQ(z.keyValues[k].key, a.keyValues[k].key) << "entity " << e << ", pair " << k;
                EXPECT_EQ(z.keyValues[k].value, a.keyValues[k].value) << "entity " << e << ", pair " << k;
            }
            ASSERT_EQ(z.brushCount, a.brushCount) << "entity " << e;
            for (int32_t b = 0; b < a.brushCount; ++b) {
                ASSERT_EQ(z.brushes[b].planeCount, a.brushes[b].planeCount) << "entity " << e << ", brush " << b;
                for (int32_t p = 0; p < a.brushes[b].planeCount; ++p) {
                    const Plane& x = a.brushes[b].planes[p];
                    const Plane& y = z.brushes[b].planes[p];
                    bool kept = x.texture == y.texture && x.form == y.form &&
                                same(x.xOffset.real(), y.xOffset.real()) && same(x.yOffset.real(), y.yOffset.real()) &&
                                same(x.rotation.real(), y.rotation.real()) && same(x.xScale, y.xScale) &&
                                same(x.yScale, y.yScale) && sameVec(uAxisOf(x), uAxisOf(y)) &&
                                sameVec(vAxisOf(x), vAxisOf(y));
                    for (int i = 0; i < 3; ++i) kept = kept && sameVec(x.points[i], y.points[i]);
                    ASSERT_TRUE(kept) << "entity " << e << ", brush " << b << ", plane " << p;
                }
            }
        }
    }
    // The maps from other editors begin with header lines; at least those must have been seen.
    for (const char* name : {"e3m4.map", "q1_cube.map"}) {
        if (!fs::exists(zd::test::mapPath(name))) continue;
        MapDocument document;
        ASSERT_TRUE(readMapFile(zd::test::mapPath(name), document).ok);
        EXPECT_EQ(document.headerLines.rfind("// Game: Quake\n// Format: Valve\n", 0), 0u) << name;
    }
    EXPECT_GT(headed, 0);
}

TEST(RealMapValues, LongValuesSurviveTheRoundTripWhole) {
    ZD_REQUIRE_MAP("e3m4.map");
    MapDocument document;
    ASSERT_TRUE(readMapFile(zd::test::mapPath("e3m4.map"), document).ok);
    const std::string written = formatMapText(document);
    const MapDocument back = loadMapText(written.c_str(), static_cast<int32_t>(written.size() + 1));
    size_t longValues = 0;
    ASSERT_EQ(back.entityCount, document.entityCount);
    for (int32_t e = 0; e < document.entityCount; ++e) {
        ASSERT_EQ(back.entities[e].keyValueCount, document.entities[e].keyValueCount);
        for (int32_t k = 0; k < document.entities[e].keyValueCount; ++k) {
            const std::string& value = document.entities[e].keyValues[k].value;
            if (value.size() <= 63) continue;
            ++longValues;
            EXPECT_EQ(back.entities[e].keyValues[k].value, value);
        }
    }
    EXPECT_GT(longValues, 0u) << "e3m4.map was expected to hold values longer than 63 characters";
}

TEST(RealMapValues, ValveFacesKeepTheirAxesOffsetsRotationAndScales) {
    ZD_REQUIRE_MAP("q1_cube.map");
    MapDocument document;
    ASSERT_TRUE(readMapFile(zd::test::mapPath("q1_cube.map"), document).ok);
    ASSERT_EQ(document.entityCount, 2);
    ASSERT_EQ(document.entities[0].brushCount, 1);
    const Plane& face = document.entities[0].brushes[0].planes[1];  // ( 64 -240 96 ) ( 63 -240 96 ) ( 64 -240 97 )
    EXPECT_EQ(face.points[0], (Vec3{64, -240, 96}));
    EXPECT_EQ(face.points[1], (Vec3{63, -240, 96}));
    EXPECT_EQ(face.points[2], (Vec3{64, -240, 97}));
    EXPECT_EQ(face.texture, "orangestuff8");
    EXPECT_EQ(face.form, FormValve);
    EXPECT_EQ(uAxisOf(face), (Vec3{-1, 0, 0}));  // [ -1 0 0 16 ] [ 0 0 -1 0 ] 180 1 1
    EXPECT_EQ(face.xOffset.real(), 16.0);
    EXPECT_EQ(vAxisOf(face), (Vec3{0, 0, -1}));
    EXPECT_EQ(face.yOffset.real(), 0.0);
    EXPECT_EQ(face.rotation.real(), 180.0);
    EXPECT_EQ(face.xScale, 1.0);
    EXPECT_EQ(face.yScale, 1.0);
    EXPECT_EQ(document.entities[1].origin, (Vec3{56, -208, 136}));
}

}  // namespace
}  // namespace zd
