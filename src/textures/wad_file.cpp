/*
 * Turns the bytes of a texture WAD into a checked list of textures, and later expands one
 * texture's colour indices to RGB. readWadFile loads the bytes and hands them to parseWad, which
 * walks the directory and has checkTexture verify each texture lump. The records and the bytes
 * reach the caller's WadFile together, and only once the whole directory has passed. The offsets
 * in a record are positions in those bytes, and texturePixels follows them without checking again,
 * so the two must stay an unchanged pair.
 */
#include "textures/wad_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace zd {
namespace {

constexpr uint64_t kHeaderBytes = 12;
constexpr uint64_t kDirectoryEntryBytes = 32;
constexpr uint64_t kNameBytes = 16;
constexpr uint64_t kMipHeaderBytes = 40;  // name, width, height, four mip offsets

// Puts the lowest byte first whatever the host's byte order: 40 1 0 0 gives 296. Nothing is
// checked here, so the caller must already know that at + 3 lies inside the buffer.
uint32_t readU32(const std::vector<uint8_t>& bytes, uint64_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

FileResult failure(const std::string& path, const std::string& why) { return {false, path + ": " + why}; }

std::string lumpLabel(uint64_t index, const std::string& name) {
    std::string label = "lump " + std::to_string(index);
    if (!name.empty()) label += " (\"" + name + "\")";
    return label;
}

// Checks one texture lump, whose bounds in the file are already known to hold, and fills its record.
FileResult checkTexture(const std::string& path, const std::vector<uint8_t>& bytes, uint64_t index, uint64_t start,
                        uint64_t size, WadTexture& texture) {
    const std::string label = lumpLabel(index, texture.name);
    // The reads below go as far as the offset at byte 36, so all 40 bytes must belong to the lump.
    if (size < kMipHeaderBytes)
        return failure(path, label + " is " + std::to_string(size) + " bytes, too short for a texture header");
    const uint32_t width = readU32(bytes, start + 16);
    const uint32_t height = readU32(bytes, start + 20);
    // The upper limit also keeps the area at 16,777,216 pixels or fewer, and lets both sides fit
    // the record's signed fields.
    if (width == 0 || height == 0 || width > kWadMaxTextureSide || height > kWadMaxTextureSide)
        return failure(path, label + " has the size " + std::to_string(width) + " x " + std::to_string(height) +
                                 " (each side must be 1 to " + std::to_string(kWadMaxTextureSide) + ")");
    const uint64_t pixels = readU32(bytes, start + 24);
    const uint64_t area = static_cast<uint64_t>(width) * height;
    // The offset counts from the lump's start, so one below 40 would point into the header. The
    // sum is made in 64 bits and cannot wrap: a 64 x 64 texture at offset 40 needs a lump of at
    // least 4136 bytes.
    if (pixels < kMipHeaderBytes || pixels + area > size)
        return failure(path, label + " has its pixels (" + std::to_string(area) + " bytes at " +
                                 std::to_string(pixels) + ") beyond its " + std::to_string(size) + " bytes");
    texture.width = static_cast<int32_t>(width);
    texture.height = static_cast<int32_t>(height);
    // Stored from the start of the file, so that drawing needs no lump position. The sum fits 32
    // bits for anything readWadFile accepts, which ends at 256 MB.
    texture.pixelsOffset = static_cast<uint32_t>(start + pixels);
    if (texture.type == kWadOwnPaletteTexture) {
        // The palette follows the smallest mip level: a 16-bit colour count, then 256 colours.
        const uint64_t lastMip = readU32(bytes, start + 36);
        // The smallest level has an eighth of each side: for 64 x 32 it is 8 x 4, so the colour
        // count stands 32 bytes after lastMip.
        const uint64_t palette = lastMip + static_cast<uint64_t>(width / 8) * (height / 8);
        if (palette + 2 + 768 > size)
            return failure(path, label + " has its palette (at " + std::to_string(palette) + ") beyond its " +
                                     std::to_string(size) + " bytes");
        // Steps over the two-byte count, whose value is not used: the check above demands all 768
        // colour bytes, so every possible pixel value finds its colour.
        texture.paletteOffset = static_cast<uint32_t>(start + palette + 2);
    }
    return {};
}

FileResult readWholeFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes) {
    // The size is taken before the file is opened, so the limit is applied before any memory is
    // set aside for it.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return failure(path, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return failure(path, "not a regular file");
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size > limit)
        return failure(path, "the file is " + std::to_string(size) + " bytes, more than the " +
                                 std::to_string(limit) + " a texture file may have");
    std::ifstream in(path, std::ios::binary);
    if (!in) return failure(path, std::strerror(errno));
    bytes.resize(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken ends up here instead of passing with zeros at
    // its end.
    if (static_cast<uint64_t>(in.gcount()) != size) return failure(path, "the file could not be read whole");
    return {};
}

}  // namespace

FileResult parseWad(const std::string& path, std::vector<uint8_t> bytes, WadFile& wad) {
    // Cleared first, so that a failure further down cannot leave the textures of an earlier file
    // in place.
    wad = WadFile{};
    const uint64_t fileSize = bytes.size();
    if (fileSize < kHeaderBytes) return failure(path, "too short for a WAD header (" + std::to_string(fileSize) + " bytes)");
    int32_t version = 0;
    if (std::memcmp(bytes.data(), "WAD2", 4) == 0) version = 2;
    if (std::memcmp(bytes.data(), "WAD3", 4) == 0) version = 3;
    if (version == 0) return failure(path, "not a WAD file (it does not start with \"WAD2\" or \"WAD3\")");
    // Held in 64 bits so the directory's end cannot wrap: even 4,294,967,295 entries of 32 bytes
    // stay below 2^37.
    const uint64_t count = readU32(bytes, 4);
    const uint64_t directory = readU32(bytes, 8);
    // Both fields are read unsigned, so a negative count or offset shows as a huge one and fails here.
    if (directory + count * kDirectoryEntryBytes > fileSize)
        return failure(path, "the directory (" + std::to_string(count) + " entries at offset " +
                                 std::to_string(directory) + ") lies beyond the end of the file (" +
                                 std::to_string(fileSize) + " bytes)");
    // Gathered apart from `wad`, so an error at a late entry does not leave the earlier ones
    // behind.
    std::vector<WadTexture> textures;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t entry = directory + i * kDirectoryEntryBytes;
        const uint64_t start = readU32(bytes, entry);
        const uint64_t size = readU32(bytes, entry + 4);
        const uint8_t type = bytes[entry + 12];
        const uint8_t compression = bytes[entry + 13];
        const char* nameField = reinterpret_cast<const char*>(&bytes[entry + 16]);
        // The search stops at the field's 16 bytes, so a name has at most 15 characters; whatever
        // follows its first zero is ignored.
        const void* end = std::memchr(nameField, 0, kNameBytes);
        if (end == nullptr) return failure(path, lumpLabel(i, {}) + " has a name without a terminating zero");
        WadTexture texture;
        texture.name.assign(nameField, static_cast<const char*>(end));
        texture.type = type;
        // Tested before the type is looked at, so a lump of another kind that runs past the end
        // also fails the file. The name and compression rules further down apply to textures
        // alone.
        if (start + size > fileSize)
            return failure(path, lumpLabel(i, texture.name) + " (" + std::to_string(size) + " bytes at " +
                                     std::to_string(start) + ") lies beyond the end of the file (" +
                                     std::to_string(fileSize) + " bytes)");
        if (type != kWadQuakeMipTexture && type != kWadOwnPaletteTexture) continue;
        if (texture.name.empty()) return failure(path, lumpLabel(i, {}) + " is a texture without a name");
        if (compression != 0) return failure(path, lumpLabel(i, texture.name) + " is compressed, which no game reads");
        if (FileResult checked = checkTexture(path, bytes, i, start, size, texture); !checked.ok) return checked;
        textures.push_back(std::move(texture));
    }
    wad.path = path;
    wad.version = version;
    wad.textures = std::move(textures);
    // Moved rather than copied: readWadFile moved its buffer in as well, so the pixels exist once
    // in memory.
    wad.bytes = std::move(bytes);
    return {};
}

FileResult readWadFile(const std::string& path, WadFile& wad) {
    // Needed besides the clearing in parseWad, which is not reached when the file cannot be read.
    wad = WadFile{};
    std::vector<uint8_t> bytes;
    if (FileResult read = readWholeFile(path, kWadMaxFileBytes, bytes); !read.ok) return read;
    return parseWad(path, std::move(bytes), wad);
}

bool texturePixels(const WadFile& wad, int32_t index, const Palette* gamePalette, std::vector<uint8_t>& rgb) {
    if (index < 0 || static_cast<std::size_t>(index) >= wad.textures.size()) return false;
    const WadTexture& texture = wad.textures[static_cast<std::size_t>(index)];
    const uint8_t* palette = nullptr;
    if (texture.type == kWadOwnPaletteTexture)
        palette = &wad.bytes[texture.paletteOffset];
    else if (gamePalette != nullptr)
        palette = gamePalette->data();
    // Null here means a texture without its own palette and no game palette given; `rgb` has not
    // been touched yet.
    if (palette == nullptr) return false;
    const std::size_t area = static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height);
    rgb.resize(area * 3);
    const uint8_t* source = &wad.bytes[texture.pixelsOffset];
    for (std::size_t i = 0; i < area; ++i) {
        // Three bytes per colour: pixel value 2 takes palette bytes 6 to 8, and 255 takes the last
        // three, 765 to 767.
        const uint8_t* colour = palette + static_cast<std::size_t>(source[i]) * 3;
        rgb[i * 3] = colour[0];
        rgb[i * 3 + 1] = colour[1];
        rgb[i * 3 + 2] = colour[2];
    }
    return true;
}

FileResult readPaletteFile(const std::string& path, Palette& palette) {
    std::vector<uint8_t> bytes;
    // A little more than a palette is read, so a wrong file is named as such rather than taken in part.
    if (FileResult read = readWholeFile(path, 1 << 20, bytes); !read.ok) return read;
    if (bytes.size() != palette.size())
        return failure(path, "a palette is 768 bytes; this file has " + std::to_string(bytes.size()));
    // Copied only after the size matched exactly, so on failure the caller's palette keeps its old
    // colours.
    std::memcpy(palette.data(), bytes.data(), palette.size());
    return {};
}

}  // namespace zd
