/*
 * Tests the reading of WAD2 and WAD3 texture files, from real files on disk and from bytes built
 * in memory. A file's bytes go through readWadFile or parseWad into a WadFile, which keeps the raw
 * bytes beside a list of textures whose offsets point into them. texturePixels then turns one
 * texture's palette indices into RGB triples, taking the colours from the lump or from a game
 * palette the caller passes. Failures come back as a FileResult whose text the tests match in
 * part, so rewording an error in the reader can break them.
 */
#include "textures/wad_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "test_wads.h"

namespace zd {
namespace {

using test::makeMipTexture;
using test::makeWad;
using test::plainTexture;
using test::putU32;
using test::TestLump;

// What one real file must yield: names holds its textures in the order the reader lists them, as
// the test compares them by position.
struct RealWad {
    const char* file;
    int32_t version;
    std::vector<std::string> names;
};

TEST(WadFile, RealFilesListTheirTexturesAndSizes) {
    const std::vector<RealWad> cases = {
        {"fence.wad", 2, {"{trigger"}},
        {"origin.wad", 2, {"origin"}},
        {"hintskip.wad", 2, {"skip", "hint", "hintskip", "*waterskip"}},
        {"hlwad.wad", 3, {"hltest", "!liquidtest"}},
        {"hl_currents.wad", 3, {"!cur_0", "!cur_90", "!cur_180", "!cur_270", "!cur_up", "!cur_dwn"}},
    };
    for (const RealWad& c : cases) {
        SCOPED_TRACE(c.file);
        ZD_REQUIRE_WAD(c.file);
        WadFile wad;
        const FileResult result = readWadFile(test::wadPath(c.file), wad);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(wad.version, c.version);
        // This must stop the test on a mismatch, since the loop below indexes wad.textures by the
        // positions of c.names.
        ASSERT_EQ(wad.textures.size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(wad.textures[i].name, c.names[i]);
            EXPECT_EQ(wad.textures[i].width, 64);
            EXPECT_EQ(wad.textures[i].height, 64);
            EXPECT_EQ(wad.textures[i].type, c.version == 3 ? kWadOwnPaletteTexture : kWadQuakeMipTexture);
        }
    }
}

TEST(WadFile, RealWad3TextureUsesItsOwnPaletteAndWad2NeedsTheGamePalette) {
    ZD_REQUIRE_WAD("hlwad.wad");
    ZD_REQUIRE_WAD("origin.wad");
    WadFile wad3;
    ASSERT_TRUE(readWadFile(test::wadPath("hlwad.wad"), wad3).ok);
    std::vector<uint8_t> rgb;
    // The null game palette is enough here, because the colours come from the lump itself. Each
    // pixel becomes three bytes, so 64 x 64 pixels give 12288.
    ASSERT_TRUE(texturePixels(wad3, 0, nullptr, rgb));
    ASSERT_EQ(rgb.size(), 64u * 64u * 3u);
    // The first pixel's colour is the one its index names in the lump's own palette.
    const WadTexture& texture = wad3.textures[0];
    // pixelsOffset and paletteOffset both count from the start of the whole file, not of the lump,
    // so they index wad3.bytes directly.
    const uint8_t index = wad3.bytes[texture.pixelsOffset];
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[static_cast<std::size_t>(c)], wad3.bytes[texture.paletteOffset + index * 3u + c]);
    // A real texture is not one flat colour.
    bool varies = false;
    // Compares each byte with the same channel of the first pixel: byte 7 is a green value and is
    // held against rgb[1].
    for (std::size_t i = 3; i < rgb.size(); ++i) varies = varies || rgb[i] != rgb[i % 3];
    EXPECT_TRUE(varies);

    WadFile wad2;
    ASSERT_TRUE(readWadFile(test::wadPath("origin.wad"), wad2).ok);
    // A fresh vector, as rgb still holds the WAD3 pixels and could not show that a refused call
    // leaves its output empty.
    std::vector<uint8_t> none;
    EXPECT_FALSE(texturePixels(wad2, 0, nullptr, none));
    EXPECT_TRUE(none.empty());
    Palette grey{};
    // Index i maps to the colour (i, i, i), so each output byte equals the pixel's index and can
    // be checked against the raw file byte.
    for (int i = 0; i < 256; ++i) grey[i * 3] = grey[i * 3 + 1] = grey[i * 3 + 2] = static_cast<uint8_t>(i);
    ASSERT_TRUE(texturePixels(wad2, 0, &grey, rgb));
    const uint8_t first = wad2.bytes[wad2.textures[0].pixelsOffset];
    EXPECT_EQ(rgb[0], first);
    EXPECT_EQ(rgb[2], first);
}

TEST(WadFile, HandMadeTexturesMapEachIndexThroughThePalette) {
    // 2 x 2 pixels of indices 0, 1, 2, 255; a WAD2 texture with the game palette, a WAD3 one with its own.
    const std::vector<uint8_t> pixels = {0, 1, 2, 255};
    // A palette is 256 RGB triples, so the entry for channel c of index i is at i * 3 + c: 7 is 2
    // * 3 + 1, the green of index 2. The two palettes set different channels, so a mix-up between
    // them shows in the result.
    Palette game{};
    game[3] = 10;      // index 1 red
    game[7] = 20;      // index 2 green
    game[765] = 30;    // index 255 red
    std::vector<uint8_t> own(768, 0);
    own[5] = 40;       // index 1 blue
    own[767] = 50;     // index 255 blue
    // A lump of type 0x44 in a WAD3 file still needs the game palette: the lump's type decides
    // where the colours come from, not the file's version.
    const auto bytes = makeWad("WAD3", {{"quake", 0x44, makeMipTexture("quake", 2, 2, pixels)},
                                        {"own", 0x43, makeMipTexture("own", 2, 2, pixels, &own)}});
    WadFile wad;
    const FileResult result = parseWad("made.wad", bytes, wad);
    ASSERT_TRUE(result.ok) << result.error;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(texturePixels(wad, 0, &game, rgb));
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 0, 0, 10, 0, 0, 0, 20, 0, 30, 0, 0}));
    // The game palette is not used for a texture that has its own.
    ASSERT_TRUE(texturePixels(wad, 1, &game, rgb));
    // rgb still held the first texture's colours, so the exact match also shows that a call
    // replaces the output and does not append to it.
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 0, 0, 0, 0, 40, 0, 0, 0, 0, 0, 50}));
    // With two textures, 2 is the first index past the end.
    EXPECT_FALSE(texturePixels(wad, 2, &game, rgb));
    EXPECT_FALSE(texturePixels(wad, -1, &game, rgb));
}

TEST(WadFile, LumpsThatAreNotTexturesAreLeftOut) {
    // The texture comes last in the directory yet must be textures[0]: positions in the list count
    // textures, not lumps.
    const auto bytes = makeWad("WAD2", {{"palette", 0x40, std::vector<uint8_t>(768, 7)},
                                        {"conchars", 0x42, std::vector<uint8_t>(8, 1)},
                                        plainTexture("brick", 16, 8)});
    WadFile wad;
    ASSERT_TRUE(parseWad("made.wad", bytes, wad).ok);
    ASSERT_EQ(wad.textures.size(), 1u);
    EXPECT_EQ(wad.textures[0].name, "brick");
    EXPECT_EQ(wad.textures[0].width, 16);
    EXPECT_EQ(wad.textures[0].height, 8);
}

// Each damaged file gives its own error, which names the file, and leaves nothing behind.
TEST(WadFile, DamagedFilesGiveTheirErrorAndNothingElse) {
    const auto good = makeWad("WAD2", {plainTexture("good", 16, 16)});
    // With a single lump, the directory is one 32-byte entry at the end of the file, and the lump
    // follows the 12-byte header. Within the entry the faults below change the offset at 0, the
    // size at 4, the type at 12, the compression at 13 and the name at 16; within the lump, the
    // width at 16, the height at 20 and the first pixels offset at 24.
    const std::size_t directory = good.size() - 32;
    const std::size_t lump = 12;
    struct Fault {
        const char* rule;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // Applies one change to a fresh copy of the good file, so faults do not add up.
    auto with = [&](auto change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    std::vector<uint8_t> ownPalette(768, 0);
    auto shortPalette = makeMipTexture("own", 16, 16, std::vector<uint8_t>(256, 0), &ownPalette);
    // The cut is made before makeWad records the lump's size, so the directory is consistent and
    // it is the palette that runs past the lump's end.
    shortPalette.resize(shortPalette.size() - 10);
    // Several values are picked to look harmless in 32-bit arithmetic: 0x80000000 entries of 32
    // bytes wrap to 0 bytes, 0xFFFFFFFF x 0xFFFFFFFF pixels wrap to 1, and a pixels offset of
    // 0xFFFFFFFF plus 256 wraps to 255. Bounds checks in the reader must therefore not add or
    // multiply in 32 bits.
    const std::vector<Fault> faults = {
        {"empty file", {}, "too short for a WAD header (0 bytes)"},
        {"header cut short", {'W', 'A', 'D', '2', 0, 0}, "too short for a WAD header (6 bytes)"},
        {"wrong magic", with([](auto& b) { b[3] = '4'; }), "not a WAD file"},
        {"directory beyond the end", with([&](auto& b) { putU32(b, 8, static_cast<uint32_t>(b.size())); }),
         "the directory (1 entries at offset"},
        {"entry count that overflows", with([](auto& b) { putU32(b, 4, 0x80000000u); }),
         "the directory (2147483648 entries"},
        {"negative directory offset", with([](auto& b) { putU32(b, 8, 0xFFFFFFF0u); }), "lies beyond the end"},
        {"lump beyond the end", with([&](auto& b) { putU32(b, directory + 4, 100000); }),
         "lump 0 (\"good\") (100000 bytes at 12) lies beyond the end of the file"},
        {"lump offset that wraps", with([&](auto& b) { putU32(b, directory, 0xFFFFFFFFu); }), "lies beyond the end"},
        {"name without a terminating zero",
         with([&](auto& b) { std::fill(b.begin() + static_cast<long>(directory + 16), b.end(), 'x'); }),
         "lump 0 has a name without a terminating zero"},
        {"texture without a name", with([&](auto& b) { b[directory + 16] = 0; }), "lump 0 is a texture without a name"},
        {"compressed texture", with([&](auto& b) { b[directory + 13] = 1; }), "is compressed"},
        {"lump shorter than a texture header", with([&](auto& b) { putU32(b, directory + 4, 39); }),
         "is 39 bytes, too short for a texture header"},
        {"zero width", with([&](auto& b) { putU32(b, lump + 16, 0); }), "has the size 0 x 16"},
        {"side beyond the limit", with([&](auto& b) { putU32(b, lump + 20, 4097); }), "has the size 16 x 4097"},
        {"area that overflows 32 bits",
         with([&](auto& b) { putU32(b, lump + 16, 0xFFFFFFFFu); putU32(b, lump + 20, 0xFFFFFFFFu); }),
         "has the size 4294967295 x 4294967295"},
        {"pixels beyond the lump", with([&](auto& b) { putU32(b, lump + 24, 300); }), "has its pixels (256 bytes at 300)"},
        {"pixels offset into the header", with([&](auto& b) { putU32(b, lump + 24, 0); }), "has its pixels (256 bytes at 0)"},
        {"pixels offset that wraps", with([&](auto& b) { putU32(b, lump + 24, 0xFFFFFFFFu); }), "has its pixels"},
        {"own palette cut short", makeWad("WAD3", {{"own", 0x43, shortPalette}}), "has its palette"},
        {"own palette beyond the lump", with([&](auto& b) { b[directory + 12] = 0x43; }), "has its palette"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.rule);
        WadFile wad;
        wad.textures.push_back({});  // whatever was there before goes
        const FileResult result = parseWad("bad.wad", fault.bytes, wad);
        EXPECT_FALSE(result.ok);
        // rfind with position 0 matches at the very start alone, so this demands the file name as
        // a prefix.
        EXPECT_EQ(result.error.rfind("bad.wad: ", 0), 0u) << result.error;
        EXPECT_NE(result.error.find(fault.error), std::string::npos) << result.error;
        EXPECT_TRUE(wad.textures.empty());
        EXPECT_TRUE(wad.bytes.empty());
    }
    // The unchanged file must parse, or the faults above could be failing for a reason other than
    // their own change.
    WadFile wad;
    EXPECT_TRUE(parseWad("good.wad", good, wad).ok);
}

TEST(WadFile, FilesThatCannotBeReadNameThemselves) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zd_wad_file_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // A file of 2 GB, sparse so that it costs no disk, is refused before any of it is read.
    const std::string huge = (folder / "huge.wad").string();
    { std::ofstream out(huge, std::ios::binary); }
    // 2147483648 bytes is one more than a signed 32-bit integer can hold. resize_file needs an
    // existing file, which the stream above has created and closed.
    std::filesystem::resize_file(huge, 2ull * 1024 * 1024 * 1024);
    WadFile wad;
    FileResult result = readWadFile(huge, wad);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(huge + ": the file is 2147483648 bytes, more than"), std::string::npos) << result.error;
    EXPECT_TRUE(wad.bytes.empty());

    result = readWadFile((folder / "missing.wad").string(), wad);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("missing.wad: No such file or directory"), std::string::npos) << result.error;
    // A folder exists and so gets past the missing-file case, but must still be refused.
    result = readWadFile(folder.string(), wad);
    EXPECT_NE(result.error.find("not a regular file"), std::string::npos) << result.error;

    Palette palette{};
    const std::string shortPalette = (folder / "palette.lmp").string();
    // One byte short of the 768 a palette needs.
    test::writeBytes(shortPalette, std::vector<uint8_t>(767, 1));
    result = readPaletteFile(shortPalette, palette);
    EXPECT_NE(result.error.find("a palette is 768 bytes; this file has 767"), std::string::npos) << result.error;
    std::vector<uint8_t> colours(768);
    // The bytes wrap modulo 256 and differ from their neighbours, so a shifted read would show:
    // byte 1 is 7, and byte 767 is 5369 mod 256 = 249.
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>(i * 7);
    // Overwrites the same path, which from here on holds a full palette despite the variable's
    // name.
    test::writeBytes(shortPalette, colours);
    ASSERT_TRUE(readPaletteFile(shortPalette, palette).ok);
    EXPECT_EQ(palette[767], colours[767]);
    EXPECT_EQ(palette[1], 7);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zd
