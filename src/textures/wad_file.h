#pragma once

// The texture WAD files a map names: the Quake form "WAD2", whose mip textures (lump type 0x44) index the
// game's 256-colour palette, and the "WAD3" form, whose textures (lump type 0x43) carry a palette of their own.
// A file is checked whole when it is read, so a texture listed from it always has its pixels inside the bytes
// kept; a damaged file gives one error that names it, never a read outside the buffer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/file_result.h"

namespace zd {

inline constexpr uint8_t kWadQuakeMipTexture = 0x44;
inline constexpr uint8_t kWadOwnPaletteTexture = 0x43;
// Larger files are refused before anything is read: the largest texture WADs in use are tens of megabytes.
inline constexpr uint64_t kWadMaxFileBytes = 256ull * 1024 * 1024;
// A side longer than this is taken for damage; real textures are at most a few hundred pixels.
inline constexpr uint32_t kWadMaxTextureSide = 4096;

// 256 colours, red, green and blue each.
using Palette = std::array<uint8_t, 768>;

struct WadTexture {
    std::string name;    // as the directory has it, without its terminating zero
    int32_t width = 0;
    int32_t height = 0;
    uint8_t type = 0;    // kWadQuakeMipTexture or kWadOwnPaletteTexture
    uint32_t pixelsOffset = 0;   // of the full-size mip level, in the file
    uint32_t paletteOffset = 0;  // of a WAD3 texture's own palette, in the file; 0 for WAD2
};

struct WadFile {
    std::string path;
    int32_t version = 0;  // 2 or 3
    // In directory order; lumps that are not textures (palettes, pictures) are left out.
    std::vector<WadTexture> textures;
    std::vector<uint8_t> bytes;
};

// Reads and checks the whole file; on failure `wad` is left empty and the error names the file.
FileResult readWadFile(const std::string& path, WadFile& wad);
// The same over bytes already in memory (`path` only names them in messages).
FileResult parseWad(const std::string& path, std::vector<uint8_t> bytes, WadFile& wad);

// The full-size pixels of texture `index` as RGB rows, top row first. A WAD2 texture needs the game palette;
// without one (null) nothing is written and false is returned.
bool texturePixels(const WadFile& wad, int32_t index, const Palette* gamePalette, std::vector<uint8_t>& rgb);

// The game palette (gfx/palette.lmp of the game data): exactly 768 bytes.
FileResult readPaletteFile(const std::string& path, Palette& palette);

}  // namespace zd
