#pragma once

// The real texture WAD files beside the project, and a small writer of WAD files for tests that need a file
// of their own (a fault, a texture of known pixels, a palette).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zd::test {

inline std::string wadsDir() { return ZD_WADS_DIR; }
inline std::string wadPath(const std::string& name) { return wadsDir() + "/" + name; }

// One lump of a hand-made WAD: a texture made by makeMipTexture, or any bytes.
struct TestLump {
    std::string name;  // written into the 16-byte field, cut at 16 (so 16 characters leave no zero)
    uint8_t type = 0x44;
    std::vector<uint8_t> data;
    uint8_t compression = 0;
};

inline void putU32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

inline void appendU32(std::vector<uint8_t>& bytes, uint32_t value) {
    bytes.resize(bytes.size() + 4);
    putU32(bytes, bytes.size() - 4, value);
}

// A mip texture lump: its full-size pixels as given, three smaller levels of zeros, and for the WAD3 form
// (withPalette) the colour count and the palette after them.
inline std::vector<uint8_t> makeMipTexture(const std::string& name, uint32_t width, uint32_t height,
                                           const std::vector<uint8_t>& pixels,
                                           const std::vector<uint8_t>* palette = nullptr) {
    std::vector<uint8_t> data(40, 0);
    for (std::size_t i = 0; i < name.size() && i < 15; ++i) data[i] = static_cast<uint8_t>(name[i]);
    putU32(data, 16, width);
    putU32(data, 20, height);
    uint32_t offset = 40;
    for (int level = 0; level < 4; ++level) {
        putU32(data, 24 + 4 * static_cast<std::size_t>(level), offset);
        const uint32_t area = (width >> level) * (height >> level);
        if (level == 0)
            data.insert(data.end(), pixels.begin(), pixels.end());
        else
            data.resize(data.size() + area, 0);
        offset += level == 0 ? static_cast<uint32_t>(pixels.size()) : area;
    }
    if (palette != nullptr) {
        data.push_back(0);
        data.push_back(1);  // 256 colours, little-endian
        data.insert(data.end(), palette->begin(), palette->end());
        data.resize(data.size() + 2, 0);
    }
    return data;
}

// The lumps one after another from offset 12, then the directory.
inline std::vector<uint8_t> makeWad(const std::string& magic, const std::vector<TestLump>& lumps) {
    std::vector<uint8_t> bytes(12, 0);
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(magic[i]);
    std::vector<uint32_t> offsets;
    for (const TestLump& lump : lumps) {
        offsets.push_back(static_cast<uint32_t>(bytes.size()));
        bytes.insert(bytes.end(), lump.data.begin(), lump.data.end());
    }
    putU32(bytes, 4, static_cast<uint32_t>(lumps.size()));
    putU32(bytes, 8, static_cast<uint32_t>(bytes.size()));
    for (std::size_t i = 0; i < lumps.size(); ++i) {
        appendU32(bytes, offsets[i]);
        appendU32(bytes, static_cast<uint32_t>(lumps[i].data.size()));
        appendU32(bytes, static_cast<uint32_t>(lumps[i].data.size()));
        bytes.push_back(lumps[i].type);
        bytes.push_back(lumps[i].compression);
        bytes.push_back(0);
        bytes.push_back(0);
        std::vector<uint8_t> name(16, 0);
        for (std::size_t c = 0; c < lumps[i].name.size() && c < 16; ++c) name[c] = static_cast<uint8_t>(lumps[i].name[c]);
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    return bytes;
}

// A texture of one colour index throughout.
inline TestLump plainTexture(const std::string& name, uint32_t width, uint32_t height, uint8_t index = 0) {
    return {name, 0x44, makeMipTexture(name, width, height, std::vector<uint8_t>(width * height, index))};
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zd::test

// Skips the current test with a clear message when the named real WAD file is missing.
#define ZD_REQUIRE_WAD(name)                                                                              \
    do {                                                                                                  \
        if (!std::filesystem::exists(zd::test::wadPath(name)))                                            \
            GTEST_SKIP() << "real WAD file " << zd::test::wadPath(name) << " is not there (../shared/wads " \
                         << "is missing): skipped";                                                       \
    } while (0)
