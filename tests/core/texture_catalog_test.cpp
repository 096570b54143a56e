/*
 * Checks the path from a map's wad value to a list of textures: splitting the value, working out
 * which file each entry means, reading the files, merging their names, reporting problems and
 * drawing a picture. The fixture tests write small wads into a temporary folder, describe the
 * folders in a TextureSearch, call refreshCatalog and then question the catalog. Some refresh one
 * catalog several times, because what it remembers between refreshes is the thing under test. The
 * plain tests work on values in memory and need no files.
 */
#include "textures/texture_catalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "document/record_ops.h"
#include "test_wads.h"

namespace zd {
namespace {

using test::plainTexture;

std::vector<std::string> namesOf(const TextureCatalog& catalog) {
    std::vector<std::string> names;
    for (const CatalogTexture& texture : catalog.textures) names.push_back(texture.name);
    return names;
}

class TextureCatalogTest : public ::testing::Test {
protected:
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders. The folder is removed before it is made, so leftovers of a run that never reached
    // TearDown cannot be found as wads.
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("zd_catalog_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::string at(const std::string& relative) const { return (root / relative).string(); }
    // SetUp makes only the root, so this counts on writeBytes to make folders such as maps.
    // Writing to a path already used replaces the file, which is how the tests change a wad.
    void wad(const std::string& relative, const std::vector<test::TestLump>& lumps) const {
        test::writeBytes(at(relative), test::makeWad("WAD2", lumps));
    }
    // Folders are given by their place under root, tex1 before tex2, and that order matters to the
    // expected results. The game folder and settings file stay at their defaults; the palette test
    // fills them in itself.
    TextureSearch search(const std::string& value) const {
        TextureSearch s;
        s.wadValue = value;
        s.mapFolder = at("maps");
        s.texturePath = {at("tex1"), at("tex2")};
        return s;
    }
    std::filesystem::path root;
};

TEST(TextureCatalogLists, WadValueSplitsAtSemicolonsAndUnderscoreWadComesFirst) {
    // In the third value the spaces around names go, and so do the blank piece in the middle and
    // the empty one after the last semicolon. Backslashes pass through untouched, since turning
    // them is left to wadCandidates.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"gfx.wad", {"gfx.wad"}},
        {" a.wad ; ;b.wad;", {"a.wad", "b.wad"}},
        {"/q/id1/gfx.wad;..\\wads\\x.wad", {"/q/id1/gfx.wad", "..\\wads\\x.wad"}},
    };
    for (const auto& [value, entries] : cases) EXPECT_EQ(splitWadList(value), entries) << value;

    MapDocument document = newDocument();
    EXPECT_EQ(wadValueOf(document), "");
    // Entity 0 gets the pairs in this order on purpose: _wad is added after wad, so a lookup that
    // stopped at the first pair with either key would still answer plain.wad.
    const auto set = [&](const char* key, const char* value) {
        const int32_t pair = addKeyValue(document, 0);
        document.entities[0].keyValues[pair].key = key;
        document.entities[0].keyValues[pair].value = value;
    };
    set("wad", "plain.wad");
    EXPECT_EQ(wadValueOf(document), "plain.wad");
    set("_wad", "under.wad");
    EXPECT_EQ(wadValueOf(document), "under.wad");
}

TEST(TextureCatalogLists, CandidatesInTheOrderTheyAreTried) {
    // One folder ends in a slash and one does not; the expected paths have a single slash either
    // way.
    const std::vector<std::string> path = {"/tex1", "/tex2/"};
    struct Case {
        std::string entry;
        std::vector<std::string> tried;
    };
    // A path starting with a slash is tried alone, and one with forward slashes only under each
    // folder. Backslashes mark a path from another system: it is tried with its slashes turned,
    // then by its bare file name in each folder, so ..\wads\x.wad gives three paths with the ..
    // left in and three ending in /x.wad. A drive letter leaves only the bare name.
    const std::vector<Case> cases = {
        {"/abs/gfx.wad", {"/abs/gfx.wad"}},
        {"gfx.wad", {"/maps/gfx.wad", "/tex1/gfx.wad", "/tex2/gfx.wad"}},
        {"wads/gfx.wad", {"/maps/wads/gfx.wad", "/tex1/wads/gfx.wad", "/tex2/wads/gfx.wad"}},
        {"..\\wads\\x.wad",
         {"/maps/../wads/x.wad", "/tex1/../wads/x.wad", "/tex2/../wads/x.wad", "/maps/x.wad", "/tex1/x.wad",
          "/tex2/x.wad"}},
        {"C:\\quake\\id1\\gfx.wad", {"/maps/gfx.wad", "/tex1/gfx.wad", "/tex2/gfx.wad"}},
        {"\\quake\\gfx.wad", {"/quake/gfx.wad", "/maps/gfx.wad", "/tex1/gfx.wad", "/tex2/gfx.wad"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wadCandidates(c.entry, "/maps", path), c.tried) << c.entry;
    // A map never saved has no folder of its own.
    EXPECT_EQ(wadCandidates("gfx.wad", "", {"/tex1"}), std::vector<std::string>{"/tex1/gfx.wad"});
}

TEST_F(TextureCatalogTest, TheMapFolderComesBeforeTheTexturePathAndAbsolutePathsAreTakenAsGiven) {
    wad("maps/near.wad", {plainTexture("near_map", 16, 16)});
    // The same file name as in maps, with another texture inside: near_tex1 showing up in the list
    // would mean the texture path was searched first or both files were read.
    wad("tex1/near.wad", {plainTexture("near_tex1", 16, 16)});
    wad("tex2/far.wad", {plainTexture("far_tex2", 32, 16)});
    wad("tex1/sub/deep.wad", {plainTexture("deep", 8, 8)});
    wad("elsewhere/abs.wad", {plainTexture("abs", 16, 16)});
    wad("tex2/win.wad", {plainTexture("windows", 16, 16)});
    TextureCatalog catalog;
    // The last entry names a drive path that does not exist here; it is found as tex2/win.wad
    // through its bare file name.
    refreshCatalog(catalog, search("near.wad;far.wad;sub/deep.wad;" + at("elsewhere/abs.wad") +
                                   ";C:\\quake\\id1\\win.wad"));
    EXPECT_EQ(namesOf(catalog), (std::vector<std::string>{"abs", "deep", "far_tex2", "near_map", "windows"}));
    EXPECT_TRUE(catalogProblems(catalog).empty());
    const int32_t far = findCatalogTexture(catalog, "FAR_TEX2");
    // An assert, not an expect: a result of -1 cast to size_t would index far past the end of the
    // textures.
    ASSERT_GE(far, 0);
    EXPECT_EQ(catalog.textures[static_cast<std::size_t>(far)].width, 32);
    // Sources keep the order of the wad value, unlike the sorted textures, so index 1 is the
    // second entry, far.wad, with the path it was found at.
    EXPECT_EQ(catalog.sources[1].stamp.path, at("tex2/far.wad"));
}

TEST_F(TextureCatalogTest, EachNameOnceFromTheFirstWadThatHasItSortedWithoutCase) {
    // Brick and brick differ only in case, so a name can repeat within one wad as well as between
    // two. The sizes 16, 8 and 64 tell which of the three was kept.
    wad("maps/first.wad", {plainTexture("Brick", 16, 16), plainTexture("zed", 16, 16), plainTexture("brick", 8, 8)});
    wad("maps/second.wad", {plainTexture("BRICK", 64, 64), plainTexture("alpha", 16, 16), plainTexture("*water", 16, 16)});
    TextureCatalog catalog;
    refreshCatalog(catalog, search("first.wad;second.wad;first.wad"));
    // Comparing bytes would put Brick before alpha, since capitals come first in ASCII.
    EXPECT_EQ(namesOf(catalog), (std::vector<std::string>{"*water", "alpha", "Brick", "zed"}));
    const int32_t brick = findCatalogTexture(catalog, "bRiCk");
    ASSERT_GE(brick, 0);
    EXPECT_EQ(catalog.textures[static_cast<std::size_t>(brick)].width, 16);
    EXPECT_EQ(catalog.textures[static_cast<std::size_t>(brick)].source, 0);
    EXPECT_EQ(findCatalogTexture(catalog, "missing"), -1);

    struct Prefix {
        const char* typed;
        const char* first;  // null: none
    };
    // The typed text c sorts between Brick and zed, so the search must check that the name it
    // lands on really starts with it, and zz sorts past the last name. Empty text matches nothing
    // rather than everything.
    for (const Prefix& p : std::vector<Prefix>{{"b", "Brick"}, {"BR", "Brick"}, {"*", "*water"}, {"a", "alpha"},
                                              {"z", "zed"}, {"zz", nullptr}, {"c", nullptr}, {"", nullptr}}) {
        const int32_t index = firstTextureWithPrefix(catalog, p.typed);
        if (p.first == nullptr)
            EXPECT_EQ(index, -1) << p.typed;
        else
            EXPECT_EQ(index, findCatalogTexture(catalog, p.first)) << p.typed;
    }
}

TEST_F(TextureCatalogTest, AWadThatCannotBeReadIsNamedAndTheRestStillList) {
    wad("maps/good.wad", {plainTexture("good", 16, 16)});
    // The file opens with the WAD2 mark but ends after twelve bytes, so it is found and then fails
    // at its directory, a different problem from a missing file.
    test::writeBytes(at("maps/broken.wad"), {'W', 'A', 'D', '2', 1, 0, 0, 0, 0xFF, 0xFF, 0, 0});
    TextureCatalog catalog;
    refreshCatalog(catalog, search("missing.wad;broken.wad;good.wad"));
    EXPECT_EQ(namesOf(catalog), std::vector<std::string>{"good"});
    const std::vector<std::string> problems = catalogProblems(catalog);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "missing.wad: not found (tried " + at("maps/missing.wad") + ", " + at("tex1/missing.wad") +
                               ", " + at("tex2/missing.wad") + ")");
    // rfind with position 0 can match only at the start, so this pins the path and the beginning
    // of the reason and leaves the rest of the wording free.
    EXPECT_EQ(problems[1].rfind(at("maps/broken.wad") + ": the directory", 0), 0u) << problems[1];
}

TEST_F(TextureCatalogTest, AFileIsReadAgainOnlyWhenItChanges) {
    wad("maps/a.wad", {plainTexture("one", 16, 16)});
    wad("maps/b.wad", {plainTexture("two", 16, 16)});
    TextureCatalog catalog;
    refreshCatalog(catalog, search("a.wad;b.wad"));
    // wadReads is a running total over all refreshes, so a count that stays the same means no file
    // was read.
    EXPECT_EQ(catalog.wadReads, 2);
    refreshCatalog(catalog, search("a.wad;b.wad"));
    EXPECT_EQ(catalog.wadReads, 2);
    // Another list around the same files reads none of them again.
    refreshCatalog(catalog, search("b.wad;a.wad"));
    EXPECT_EQ(catalog.wadReads, 2);
    EXPECT_EQ(namesOf(catalog), (std::vector<std::string>{"one", "two"}));
    // A file rewritten with another size is read again, and only that one.
    wad("maps/a.wad", {plainTexture("one", 16, 16), plainTexture("three", 8, 8)});
    refreshCatalog(catalog, search("b.wad;a.wad"));
    EXPECT_EQ(catalog.wadReads, 3);
    EXPECT_EQ(namesOf(catalog), (std::vector<std::string>{"one", "three", "two"}));
    // The same size with a new modification time is a change too.
    wad("maps/b.wad", {plainTexture("owt", 16, 16)});
    // The names two and owt are equally long, so the size stays the same. The time is pushed on by
    // five seconds because a quick rewrite could otherwise leave the same modification time on a
    // coarse clock.
    std::filesystem::last_write_time(at("maps/b.wad"),
                                     std::filesystem::last_write_time(at("maps/b.wad")) + std::chrono::seconds(5));
    refreshCatalog(catalog, search("b.wad;a.wad"));
    EXPECT_EQ(catalog.wadReads, 4);
    EXPECT_EQ(namesOf(catalog), (std::vector<std::string>{"one", "owt", "three"}));
    // A file that goes away is named.
    std::filesystem::remove(at("maps/a.wad"));
    refreshCatalog(catalog, search("b.wad;a.wad"));
    EXPECT_EQ(namesOf(catalog), std::vector<std::string>{"owt"});
    EXPECT_EQ(catalogProblems(catalog).size(), 1u);
}

TEST_F(TextureCatalogTest, AQuakeTextureIsDrawnWithTheGameFolderPaletteOrSaysWhyNot) {
    wad("maps/q.wad", {plainTexture("lava", 2, 1, 3)});
    TextureCatalog catalog;
    TextureSearch s = search("q.wad");
    s.settingsFile = "/home/m/.config/zandrel/settings";
    refreshCatalog(catalog, s);
    RgbPicture picture;
    std::string why;
    EXPECT_FALSE(catalogPicture(catalog, 0, picture, why));
    EXPECT_EQ(why, "No picture of lava: no game_folder is set in /home/m/.config/zandrel/settings, so the Quake "
                   "palette (gfx/palette.lmp) is not known.");
    // With a game folder set but no palette in it, the reason changes to name the file that was
    // tried.
    s.gameFolder = at("id1");
    refreshCatalog(catalog, s);
    EXPECT_FALSE(catalogPicture(catalog, 0, picture, why));
    EXPECT_NE(why.find(at("id1/gfx/palette.lmp") + ": No such file"), std::string::npos) << why;
    // 256 colours of three bytes each. Colour 3 starts at byte 9, so bytes 9 to 11 make it 200, 0,
    // 100, and the two pixels of lava, filled with 3, both come out so.
    std::vector<uint8_t> palette(768, 0);
    palette[9] = 200;
    palette[11] = 100;
    test::writeBytes(at("id1/gfx/palette.lmp"), palette);
    refreshCatalog(catalog, s);
    ASSERT_TRUE(catalogPicture(catalog, 0, picture, why)) << why;
    EXPECT_EQ(picture.width, 2);
    EXPECT_EQ(picture.height, 1);
    EXPECT_EQ(picture.rgb, (std::vector<uint8_t>{200, 0, 100, 200, 0, 100}));
}

TEST(TextureCatalogPictures, LargerPicturesAreScaledDownToFitKeepingTheirShape) {
    // Red holds the column and green the row, so each scaled pixel tells which source pixel it
    // came from.
    RgbPicture wide{256, 64, {}};
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            wide.rgb.push_back(static_cast<uint8_t>(x));
            wide.rgb.push_back(static_cast<uint8_t>(y));
            wide.rgb.push_back(7);
        }
    const RgbPicture fitted = fitPicture(wide, 128);
    EXPECT_EQ(fitted.width, 128);
    EXPECT_EQ(fitted.height, 32);
    ASSERT_EQ(fitted.rgb.size(), 128u * 32u * 3u);
    // Every second column and row of the source.
    const std::size_t last = (31u * 128u + 127u) * 3u;
    EXPECT_EQ(fitted.rgb[last], 254);
    EXPECT_EQ(fitted.rgb[last + 1], 62);
    EXPECT_EQ(fitted.rgb[3], 2);

    // Scaled by 128/300 the width of 1 would fall below one pixel; it is held at 1 so the picture
    // does not vanish.
    const RgbPicture tall = fitPicture(RgbPicture{1, 300, std::vector<uint8_t>(900, 1)}, 128);
    EXPECT_EQ(tall.width, 1);
    EXPECT_EQ(tall.height, 128);
    // Its height is exactly the limit, so it comes back unchanged, and a picture that fits is not
    // enlarged.
    const RgbPicture small{64, 128, std::vector<uint8_t>(64 * 128 * 3, 5)};
    EXPECT_EQ(fitPicture(small, 128).rgb, small.rgb);
    EXPECT_EQ(fitPicture(small, 128).width, 64);
}

}  // namespace
}  // namespace zd
