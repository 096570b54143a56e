#include "config/configuration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "geometry/entity_refresh.h"

namespace zd {
namespace {

namespace fs = std::filesystem;

// Each test runs in a folder of its own, made the current folder, since "zd.cfg" and include paths are
// relative to it.
class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = fs::temp_directory_path() / ("zd_config_test_" + name + "_" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
        fs::current_path(folder_);
        resetConfiguration();
    }

    void TearDown() override {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        resetConfiguration();
    }

    void write(const std::string& name, const std::string& text) {
        fs::create_directories((folder_ / name).parent_path());
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    static std::vector<std::string> classNames() {
        std::vector<std::string> names;
        for (const EntityBox& box : configuration.entityBoxes) names.push_back(box.className);
        return names;
    }

    fs::path previous_;
    fs::path folder_;
};

TEST_F(ConfigFile, MissingFilesLeaveTheStateAsItWas) {
    readConfigFile("zd.cfg");
    EXPECT_EQ(configuration.entityBoxCount, 0);
    EXPECT_TRUE(configuration.entityBoxes.empty());
    EXPECT_EQ(configuration.textureBaseDir, "c:\\quake\\id1\\");
    EXPECT_EQ(configuration.colorEntityModels, 0);

    configuration.colorEntityModels = 3;
    readConfigFile("zd.cfg");
    EXPECT_EQ(configuration.colorEntityModels, 3);
}

TEST_F(ConfigFile, TokenRules) {
    write("other.cfg", "colorentmodels 1\nentbox other 0 0 0 0 1 1 1\n");
    write("sub/deeper.cfg", "include other.cfg\n");
    const std::string longComment(300, 'c');
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> boxes;
        int32_t color;
    };
    const Case cases[] = {
        {"empty file", "", {}, 0},
        {"only white space", "\n\n \t\r\n", {}, 0},
        {"stray words are skipped", "hello colorentmodels 3 world\n", {}, 3},
        {"colorentmodels that is not a number keeps the value", "colorentmodels x\n", {}, 0},
        {"negative colorentmodels", "colorentmodels -7\n", {}, -7},
        {"rem include is a comment", "rem include other.cfg\n", {}, 0},
        {"comment include is a comment", "comment include other.cfg\n", {}, 0},
        {"a comment ends at the line end", "rem colorentmodels 5\ncolorentmodels 2\n", {}, 2},
        {"a comment keyword at a line end takes nothing", "rem\ncolorentmodels 2\n", {}, 2},
        {"a long comment is skipped whole", "rem " + longComment + " colorentmodels 5\nentbox a 0 1 1 1 2 2 2\n",
         {"a"}, 0},
        {"capitals are not keywords", "ENTBOX light 0 -8 -8 -8 8 8 8\nInclude other.cfg\nRem x\n", {}, 0},
        {"the arguments of a capitalised keyword are read as keywords", "ENTBOX colorentmodels 4\n", {}, 4},
        {"a capitalised comment keyword comments nothing", "Rem colorentmodels 5\n", {}, 5},
        {"an over-long token is not a keyword", "include" + std::string(40, 'x') + " other.cfg\n", {}, 0},
        {"include applies the other file at once", "include other.cfg\n", {"other"}, 1},
        {"a later setting wins over the include", "include other.cfg\ncolorentmodels 0\n", {"other"}, 0},
        {"the include wins over an earlier setting", "colorentmodels 3\ninclude other.cfg\n", {"other"}, 1},
        {"include paths are relative to the current folder", "include sub/deeper.cfg\n", {"other"}, 1},
        {"a missing include is skipped", "include nowhere.cfg\ncolorentmodels 2\n", {}, 2},
        {"including a folder reads nothing", "include .\ncolorentmodels 2\n", {}, 2},
        {"a file included twice in a row is read twice", "include other.cfg\ninclude other.cfg\n",
         {"other", "other"}, 1},
        {"an entbox short of a number takes the start of the next include", "entbox a 0 1 2 3 4 5\ninclude other.cfg\n",
         {"a"}, 0},
        {"a keyword that is the last token is not applied", "entbox", {}, 0},
        {"a keyword before a final line end is applied", "entbox\n", {""}, 0},
        {"a last argument is applied", "colorentmodels 5", {}, 5},
        {"a last include path is applied", "include other.cfg", {"other"}, 1},
        {"include as the last token does nothing", "include", {}, 0},
    };
    for (const Case& c : cases) {
        resetConfiguration();
        write("zd.cfg", c.text);
        readConfigFile("zd.cfg");
        EXPECT_EQ(classNames(), c.boxes) << c.name;
        EXPECT_EQ(configuration.entityBoxCount, static_cast<int32_t>(c.boxes.size())) << c.name;
        EXPECT_EQ(configuration.colorEntityModels, c.color) << c.name;
    }
}

TEST_F(ConfigFile, TextureBaseDirEndsWithOneBackslash) {
    const std::string longPath = "d:\\" + std::string(100, 'p');
    struct Case {
        const char* name;
        std::string text;
        std::string dir;
    };
    const Case cases[] = {
        {"backslash added", "texwadbasedir d:\\quake\\id1\n", "d:\\quake\\id1\\"},
        {"backslash kept", "texwadbasedir d:\\quake\\id1\\\n", "d:\\quake\\id1\\"},
        {"over-long path kept whole", "texwadbasedir " + longPath + "\n", longPath + "\\"},
        {"last argument of the file", "texwadbasedir e:\\q", "e:\\q\\"},
        {"no argument keeps the start value", "texwadbasedir\n", "c:\\quake\\id1\\"},
    };
    for (const Case& c : cases) {
        resetConfiguration();
        write("zd.cfg", c.text);
        readConfigFile("zd.cfg");
        EXPECT_EQ(configuration.textureBaseDir, c.dir) << c.name;
    }
}

TEST_F(ConfigFile, EntboxAppendsTheTwelveEdgesOfTheBox) {
    write("zd.cfg", "entbox light 0 -8 -8 -8 8 8 8\nentbox order 3 1 2 3 4 5 6");
    readConfigFile("zd.cfg");
    ASSERT_EQ(configuration.entityBoxCount, 2);
    const EntityBox& light = configuration.entityBoxes[0];
    EXPECT_EQ(light.className, "light");
    EXPECT_EQ(light.spawnflags, 0);
    ASSERT_EQ(light.edgeCount, 12);
    ASSERT_EQ(light.edges.size(), 12u);
    for (const Edge& edge : light.edges) {
        for (const double value : {edge.start.x, edge.start.y, edge.start.z, edge.end.x, edge.end.y, edge.end.z})
            EXPECT_TRUE(value == -8 || value == 8) << value;
        const Vec3 d = edge.end - edge.start;
        EXPECT_EQ(dot(d, d), 256) << "every edge is one side of the 16-unit cube";
    }

    // Distinct numbers show the order of the edges and of their ends; the last number ends the file.
    const EntityBox& order = configuration.entityBoxes[1];
    EXPECT_EQ(order.className, "order");
    EXPECT_EQ(order.spawnflags, 3);
    const Vec3 a{1, 2, 3}, b{1, 5, 3}, c{4, 5, 3}, d{4, 2, 3};
    const Vec3 e{1, 2, 6}, f{1, 5, 6}, g{4, 5, 6}, h{4, 2, 6};
    const Edge expected[12] = {{a, b}, {b, c}, {c, d}, {d, a}, {e, f}, {f, g},
                               {g, h}, {h, e}, {a, e}, {b, f}, {c, g}, {d, h}};
    ASSERT_EQ(order.edges.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(order.edges[i].start, expected[i].start) << "edge " << i;
        EXPECT_EQ(order.edges[i].end, expected[i].end) << "edge " << i;
    }
}

TEST_F(ConfigFile, EntboxThatStopsConvertingKeepsZerosAndReadingGoesOn) {
    const std::string longName(100, 'n');
    struct Case {
        const char* name;
        std::string text;
        std::string className;
        int32_t spawnflags;
        Vec3 firstCorner;   // (x1, y1, z1)
        Vec3 secondCorner;  // (x2, y2, z2)
        int32_t color;
    };
    const Case cases[] = {
        {"a keyword in place of a number", "entbox a 1 2 colorentmodels 3\n", "a", 1, {2, 0, 0}, {0, 0, 0}, 3},
        {"spawnflags that are not a number", "entbox light nope 1 2 3 4 5 6\n", "light", 0, {0, 0, 0}, {0, 0, 0}, 0},
        {"a word among the numbers", "entbox light 0 -8 -8 x 8 8 8\n", "light", 0, {-8, -8, 0}, {0, 0, 0}, 0},
        {"a lone sign ends the numbers", "entbox light 0 1 - 5 6 7 8 9\n", "light", 0, {1, 0, 0}, {0, 0, 0}, 0},
        {"nothing after the keyword", "entbox \n", "", 0, {0, 0, 0}, {0, 0, 0}, 0},
        {"an over-long class name is kept whole", "entbox " + longName + " 2 0 0 0 1 1 1\n", longName, 2, {0, 0, 0},
         {1, 1, 1}, 0},
        {"numbers may be split over lines", "entbox\nlight\n1\n-1\n-2\n-3\n4.5\n5e0\n0x6\n", "light", 1, {-1, -2, -3},
         {4.5, 5, 6}, 0},
    };
    for (const Case& c : cases) {
        resetConfiguration();
        write("zd.cfg", c.text);
        readConfigFile("zd.cfg");
        ASSERT_EQ(configuration.entityBoxCount, 1) << c.name;
        const EntityBox& box = configuration.entityBoxes[0];
        EXPECT_EQ(box.className, c.className) << c.name;
        EXPECT_EQ(box.spawnflags, c.spawnflags) << c.name;
        ASSERT_EQ(box.edgeCount, 12) << c.name;
        EXPECT_EQ(box.edges[0].start, c.firstCorner) << c.name;
        EXPECT_EQ(box.edges[10].end, c.secondCorner) << c.name;
        EXPECT_EQ(configuration.colorEntityModels, c.color) << c.name;
    }
}

TEST_F(ConfigFile, TwoRecordsForOneClassAndTheEntityTakesTheFirst) {
    write("zd.cfg", "entbox light 0 -8 -8 -8 8 8 8\nentbox light 0 -16 -16 -16 16 16 16\n");
    readConfigFile("zd.cfg");
    EXPECT_EQ(classNames(), (std::vector<std::string>{"light", "light"}));
    MapDocument document = newDocument();
    const int32_t index = appendElement(document.entities, document.entityCount, defaultEntity);
    appendElement(document.entities[1].keyValues, document.entities[1].keyValueCount, KeyValue{"classname", "light"});
    refreshEntity(document, index);
    EXPECT_EQ(document.entities[1].entityBoxIndex, 0);
}

TEST_F(ConfigFile, IncludeChainsStopAtARepeatedFile) {
    write("zd.cfg", "entbox zd 0 0 0 0 1 1 1\ninclude b.cfg\nentbox zd_end 0 0 0 0 1 1 1\n");
    write("b.cfg", "entbox b 0 0 0 0 1 1 1\ninclude b.cfg\ninclude c.cfg\nentbox b_end 0 0 0 0 1 1 1\n");
    write("c.cfg", "entbox c 0 0 0 0 1 1 1\ninclude ./b.cfg\ninclude sub/../zd.cfg\nentbox c_end 0 0 0 0 1 1 1\n");
    readConfigFile("zd.cfg");
    EXPECT_EQ(classNames(), (std::vector<std::string>{"zd", "b", "c", "c_end", "b_end", "zd_end"}));
}

TEST_F(ConfigFile, IncludesNestSixteenDeep) {
    write("zd.cfg", "include f1.cfg\n");
    std::vector<std::string> expected;
    for (int i = 1; i <= 17; ++i) {
        const std::string name = "f" + std::to_string(i);
        write(name + ".cfg", "entbox " + name + " 0 0 0 0 1 1 1\ninclude f" + std::to_string(i + 1) + ".cfg\n");
        if (i <= 16) expected.push_back(name);
    }
    readConfigFile("zd.cfg");
    EXPECT_EQ(classNames(), expected);
}

TEST_F(ConfigFile, OverLongIncludePathIsUsedWhole) {
    const std::string name = std::string(120, 'q') + ".cfg";
    write(name, "colorentmodels 9\n");
    write("zd.cfg", "include " + name + "\n");
    readConfigFile("zd.cfg");
    EXPECT_EQ(configuration.colorEntityModels, 9);
}

TEST_F(ConfigFile, OnlyRegularFilesOfAtMost16MBAreIncludedAndEachSkipIsSaidOnce) {
    ASSERT_EQ(::mkfifo("pipe.cfg", 0600), 0);
    write("large.cfg", "entbox large 0 0 0 0 1 1 1\n");
    fs::resize_file(folder_ / "large.cfg", 16 * 1024 * 1024 + 1);
    write("other.cfg", "entbox other 0 0 0 0 1 1 1\n");
    // A FIFO would block the start for good and /dev/zero would be read until memory runs out.
    write("zd.cfg",
          "include pipe.cfg\ninclude /dev/zero\ninclude large.cfg\ninclude pipe.cfg\ninclude other.cfg\n"
          "colorentmodels 2\n");
    ::testing::internal::CaptureStderr();
    readConfigFile("zd.cfg");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(classNames(), std::vector<std::string>{"other"});
    EXPECT_EQ(configuration.colorEntityModels, 2);
    EXPECT_EQ(said,
              "zd.cfg: skipped \"pipe.cfg\": not a regular file\n"
              "zd.cfg: skipped \"/dev/zero\": not a regular file\n"
              "zd.cfg: skipped \"large.cfg\": longer than 16 MB\n");

    // A file of exactly 16 MB is still read.
    resetConfiguration();
    write("large.cfg", "entbox large 0 0 0 0 1 1 1\n");
    fs::resize_file(folder_ / "large.cfg", 16 * 1024 * 1024);
    write("zd.cfg", "include large.cfg\ncolorentmodels 2\n");
    readConfigFile("zd.cfg");
    EXPECT_EQ(classNames(), std::vector<std::string>{"large"});
}

TEST_F(ConfigFile, ASkipIsReportedWithTheNameOfTheFileThatIncludesIt) {
    ASSERT_EQ(::mkfifo("pipe.cfg", 0600), 0);
    write("sub/inner.cfg", "include pipe.cfg\nentbox inner 0 0 0 0 1 1 1\n");
    write("middle.cfg", "include sub/inner.cfg\ninclude /dev/null\nentbox middle 0 0 0 0 1 1 1\n");
    write("zd.cfg", "include middle.cfg\ncolorentmodels 4\n");
    ::testing::internal::CaptureStderr();
    readConfigFile("zd.cfg");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "sub/inner.cfg: skipped \"pipe.cfg\": not a regular file\n"
              "middle.cfg: skipped \"/dev/null\": not a regular file\n");
    EXPECT_EQ(classNames(), (std::vector<std::string>{"inner", "middle"}));
    EXPECT_EQ(configuration.colorEntityModels, 4);

    // The first file itself is held by no other: its skip names only the file.
    resetConfiguration();
    ::testing::internal::CaptureStderr();
    readConfigFile("pipe.cfg");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "skipped \"pipe.cfg\": not a regular file\n");
}

}  // namespace
}  // namespace zd
