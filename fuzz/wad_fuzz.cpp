// A WAD file from the input: it is read in full or refused with an error naming it, and every texture it
// lists gives exactly width x height RGB pixels, with and without a game palette.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "textures/wad_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    zd::WadFile wad;
    const zd::FileResult result = zd::parseWad("fuzz.wad", std::vector<uint8_t>(data, data + size), wad);
    if (!result.ok) {
        if (result.error.rfind("fuzz.wad: ", 0) != 0 || !wad.textures.empty())
            zd::fuzz::fail("a refused file must name itself and list nothing", result.error, {});
        return 0;
    }
    zd::Palette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i);
    for (std::size_t i = 0; i < wad.textures.size(); ++i) {
        const zd::WadTexture& texture = wad.textures[i];
        std::vector<uint8_t> rgb;
        if (!zd::texturePixels(wad, static_cast<int32_t>(i), &palette, rgb)) zd::fuzz::fail("no pixels", texture.name, {});
        if (rgb.size() != static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height) * 3)
            zd::fuzz::fail("pixels of the wrong size", texture.name, std::to_string(rgb.size()));
        std::vector<uint8_t> own;
        if (zd::texturePixels(wad, static_cast<int32_t>(i), nullptr, own) != (texture.type == zd::kWadOwnPaletteTexture))
            zd::fuzz::fail("only a texture with its own palette draws without the game's", texture.name, {});
    }
    return 0;
}
