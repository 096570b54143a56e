#include <gtest/gtest.h>
#include <unistd.h>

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

#include "document/map_reader.h"
#include "document/map_writer.h"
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
    bool standard;  // texture fields carried faithfully, so nothing is lost even by the first write
};

// Test names and failure messages show the map by its file name.
void PrintTo(const RealMap& map, std::ostream* out) { *out << map.name; }

const RealMap kMaps[] = {
    {"E1M1-edited-ents.map", 370, 1257, 7523, true},
    {"retrojam1_ericw.map", 351, 891, 5075, true},
    {"q1_cube.map", 2, 1, 6, false},
    {"e3m4.map", 1301, 3441, 22180, false},
};

class RealMaps : public ::testing::TestWithParam<RealMap> {};

TEST_P(RealMaps, ReadsWithTheListedCountsAndNoBrokenBrush) {
    const RealMap& map = GetParam();
    ZD_REQUIRE_MAP(map.name);
    MapDocument document;
    const FileResult result = readMapFile(zd::test::mapPath(map.name), document);
    ASSERT_TRUE(result.ok) << result.error;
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
    if (map.standard) {
        // Standard faces come back with every field: texture fields as read, reals as six significant digits.
        size_t plane = 0;
        for (int32_t e = 0; e < first.entityCount; ++e)
            for (int32_t b = 0; b < first.entities[e].brushCount; ++b)
                for (int32_t p = 0; p < first.entities[e].brushes[b].planeCount; ++p, ++plane) {
                    const Plane& a = first.entities[e].brushes[b].planes[p];
                    const Plane& z = second.entities[e].brushes[b].planes[p];
                    bool same = a.texture == z.texture && a.xOffset == z.xOffset && a.yOffset == z.yOffset &&
                                a.rotation == z.rotation && sixDigits(a.xScale) == z.xScale &&
                                sixDigits(a.yScale) == z.yScale;
                    for (int i = 0; i < 3; ++i)
                        same = same && sixDigits(a.points[i].x) == z.points[i].x &&
                               sixDigits(a.points[i].y) == z.points[i].y && sixDigits(a.points[i].z) == z.points[i].z;
                    ASSERT_TRUE(same) << "plane " << plane << " of entity " << e << " differs after the round trip";
                }
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, RealMaps, ::testing::ValuesIn(kMaps), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(RealMapValues, LongValuesSurviveTheRoundTripWhole) {
    ZD_REQUIRE_MAP("e3m4.map");
    MapDocument document;
    ASSERT_TRUE(readMapFile(zd::test::mapPath("e3m4.map"), document).ok);
    const std::string written = formatMapText(document);
    const MapDocument back = parseMapText(written.c_str(), static_cast<int32_t>(written.size() + 1));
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

TEST(RealMapValues, ValveFacesKeepPointsAndTextureAndDefaultTheRest) {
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
    EXPECT_EQ(face.rotation, 0);  // the file's 180 lies past the bracketed axes
    EXPECT_EQ(face.xScale, 1.0);
    EXPECT_EQ(document.entities[1].origin, (Vec3{56, -208, 136}));
}

}  // namespace
}  // namespace zd
