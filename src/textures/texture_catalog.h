#pragma once

// The textures a mapper can pick: every name in the WAD files the map's world entity lists, each once, sorted
// without regard to case. The catalogue keeps the files it read with their size and modification time, so a
// refresh reads again only a file that changed, and a name lookup reads nothing.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/settings.h"
#include "document/document.h"
#include "textures/wad_file.h"

namespace zd {

// Setting keys in the mapper's settings file.
inline constexpr const char* kTexturePathSetting = "texture_path";  // folders separated by ':'
inline constexpr const char* kGameFolderSetting = "game_folder";    // holds gfx/palette.lmp

// Where to look for the WAD files and the palette.
struct TextureSearch {
    std::string wadValue;                  // the world entity's "_wad", or else its "wad"
    std::string mapFolder;                 // the map file's folder; empty for a map never saved
    std::vector<std::string> texturePath;  // the mapper's folders, in order
    std::string gameFolder;
    std::string settingsFile;              // named in messages about the two settings
    bool operator==(const TextureSearch&) const = default;
};

// "_wad" when the world entity has it, else "wad" (the compiler reads them in that order); empty when neither.
std::string wadValueOf(const MapDocument& document);
// The entries of a "wad" value: split at ';', blanks around each dropped, empty entries left out.
std::vector<std::string> splitWadList(const std::string& value);
// The search for this map: its "wad" value, its folder, and the two settings.
TextureSearch textureSearchOf(const MapDocument& document, const std::string& mapPath, const Settings& settings,
                              const std::string& settingsFile);

// The paths tried for one entry, in order: an absolute path as it is; a relative one in the map's folder and
// then in each texture path folder. A path written with backslashes (as maps made on Windows have them) is
// tried with '/' for '\', and then, since its drive and folders are those of another machine, by its last
// component alone in the map's folder and each texture path folder.
std::vector<std::string> wadCandidates(const std::string& entry, const std::string& mapFolder,
                                       const std::vector<std::string>& texturePath);

struct FileStamp {
    std::string path;
    int64_t size = -1;          // -1: not there
    int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const std::string& path);

// One entry of the "wad" list.
struct WadSource {
    std::string entry;   // as the map has it
    std::string error;   // why it gives no textures; empty when it was read
    FileStamp stamp;     // of the file found, or of nothing
    WadFile wad;
};

struct CatalogTexture {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    int32_t source = 0;   // index into the catalogue's sources
    int32_t texture = 0;  // index into that source's textures
};

struct TextureCatalog {
    TextureSearch search;
    std::vector<WadSource> sources;
    std::vector<CatalogTexture> textures;              // sorted by lower-case name, each name once
    std::unordered_map<std::string, int32_t> byName;   // lower-case name -> index into textures
    bool havePalette = false;
    Palette palette{};
    std::string paletteError;                          // why there is no palette; empty when there is one
    FileStamp paletteStamp;
    int32_t wadReads = 0;                              // WAD files read over the catalogue's life
};

// Brings the catalogue up to the search and the files on disk: a WAD file whose path, size and modification
// time are what they were is kept as it is, without being read again, even when the list around it changed.
void refreshCatalog(TextureCatalog& catalog, const TextureSearch& search);

// The texture of that name, compared without regard to case; -1 when no WAD has it.
int32_t findCatalogTexture(const TextureCatalog& catalog, const std::string& name);
// The first texture whose name begins with `prefix`, compared without regard to case; -1 when none does or
// the prefix is empty.
int32_t firstTextureWithPrefix(const TextureCatalog& catalog, const std::string& prefix);

// Why the catalogue lacks something: each WAD that could not be read, with the reason, in list order.
std::vector<std::string> catalogProblems(const TextureCatalog& catalog);

// An RGB picture, rows top first.
struct RgbPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
};

// The picture of texture `index`; on failure it is empty and `why` says what is missing.
bool catalogPicture(const TextureCatalog& catalog, int32_t index, RgbPicture& picture, std::string& why);
// The picture at its own size when both sides fit in `maxSide`, else scaled down (nearest pixel) so the longer
// side is `maxSide`, keeping its proportions.
RgbPicture fitPicture(const RgbPicture& picture, int32_t maxSide);

// The one catalogue the editor keeps for its dialog and its information bar.
TextureCatalog& keptTextureCatalog();
// Reads the settings file and refreshes the kept catalogue for this map: done when the texture dialog opens.
TextureCatalog& refreshKeptCatalog(const MapDocument& document, const std::string& mapPath);
// The kept catalogue, refreshed only when the map's "wad" value or folder differs from the last refresh, so
// that a repaint reads no file at all in the usual case.
const TextureCatalog& keptCatalogFor(const MapDocument& document, const std::string& mapPath);

}  // namespace zd
