/*
 * Collects the textures a map can use from the WAD files named by its entity 0, and makes pictures
 * of them. refreshCatalog looks up each WAD entry in its candidate places, reads the file or takes
 * it over from the last refresh, brings the palette up to date, and merges the textures into one
 * list sorted by lower-case name. The lookups by name, prefix and index work on that result, so an
 * index holds only until the next refresh. One catalog is kept for the whole process and refreshed
 * on request or when the map's WAD value or folder differs.
 */
#include "textures/texture_catalog.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "document/record_ops.h"

namespace zd {
namespace {

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // The check avoids a double slash when the folder is "/" or already ends in one.
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool isRegularFile(const std::string& path) {
    // stat follows links, so a link to a file counts as a file, while a folder does not.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> splitFolders(const std::string& value) {
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start <= value.size()) {
        // With no further colon the piece runs to the end of the text, and the next start lies
        // past it, which ends the loop. "a::b" gives the pieces "a", "" and "b", of which the
        // empty one is dropped.
        const std::size_t end = std::min(value.find(':', start), value.size());
        if (std::string folder = trimmed(value.substr(start, end - start)); !folder.empty()) folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

// The first occurrence keeps its place, because the order of the list is the order of the search.
void addUnique(std::vector<std::string>& list, const std::string& path) {
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

// Fills `source` for its entry: the first candidate that is a file is read, unless it is the file already kept.
void refreshSource(TextureCatalog& catalog, WadSource& source, std::vector<WadSource>& previous) {
    const std::vector<std::string> candidates =
        wadCandidates(source.entry, catalog.search.mapFolder, catalog.search.texturePath);
    std::string found;
    for (const std::string& path : candidates)
        if (isRegularFile(path)) {
            found = path;
            break;
        }
    if (found.empty()) {
        // The message names each place tried. The source keeps an empty WAD, so it adds no
        // textures but stays in the list for catalogProblems.
        source.error = source.entry + ": not found (tried";
        for (std::size_t i = 0; i < candidates.size(); ++i) source.error += (i == 0 ? " " : ", ") + candidates[i];
        source.error += ")";
        return;
    }
    source.stamp = stampOf(found);
    // A source of the last refresh is taken over when path, size and time all agree. One that had
    // an error is passed over, so a failed read is tried again on the next refresh.
    for (WadSource& old : previous)
        if (old.error.empty() && old.stamp == source.stamp && !old.wad.bytes.empty()) {
            source.wad = std::move(old.wad);
            // Two entries may lead to the same file. Clearing the stamp keeps the second from
            // matching a source whose WAD has just been moved out; it reads the file itself.
            old.stamp = {};
            return;
        }
    ++catalog.wadReads;
    if (FileResult read = readWadFile(found, source.wad); !read.ok) source.error = read.error;
}

void refreshPalette(TextureCatalog& catalog) {
    if (catalog.search.gameFolder.empty()) {
        catalog.havePalette = false;
        // The message set next is an error too, so with the old stamp left in place a return to
        // the same game folder would look unchanged and keep this message instead of reading the
        // palette.
        catalog.paletteStamp = {};
        catalog.paletteError = "no " + std::string(kGameFolderSetting) + " is set in " +
                               (catalog.search.settingsFile.empty() ? std::string("the settings file")
                                                                    : catalog.search.settingsFile) +
                               ", so the Quake palette (gfx/palette.lmp) is not known";
        return;
    }
    const FileStamp stamp = stampOf(joined(catalog.search.gameFolder, "gfx/palette.lmp"));
    // An unchanged file is not read again, even when its last read failed. With neither a palette
    // nor an error no attempt has been made yet, so the stamp alone does not decide.
    if (stamp == catalog.paletteStamp && (catalog.havePalette || !catalog.paletteError.empty())) return;
    catalog.paletteStamp = stamp;
    const FileResult read = readPaletteFile(stamp.path, catalog.palette);
    catalog.havePalette = read.ok;
    catalog.paletteError = read.ok ? std::string() : read.error;
}

// The folder a map's relative WAD paths start from: "." for a bare file name, nothing for an untitled map.
std::string mapFolderOf(const std::string& mapPath) {
    if (mapPath.empty()) return {};
    std::string folder = std::filesystem::path(mapPath).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

}  // namespace

std::string wadValueOf(const MapDocument& document) {
    if (document.entityCount <= 0) return {};
    // "_wad" wins over "wad" as soon as the key is there, even with an empty value.
    if (const std::string* value = findKeyValue(document, 0, "_wad")) return *value;
    if (const std::string* value = findKeyValue(document, 0, "wad")) return *value;
    return {};
}

std::vector<std::string> splitWadList(const std::string& value) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find(';', start), value.size());
        if (std::string entry = trimmed(value.substr(start, end - start)); !entry.empty()) entries.push_back(entry);
        start = end + 1;
    }
    return entries;
}

TextureSearch textureSearchOf(const MapDocument& document, const std::string& mapPath, const Settings& settings,
                              const std::string& settingsFile) {
    TextureSearch search;
    search.wadValue = wadValueOf(document);
    search.mapFolder = mapFolderOf(mapPath);
    search.texturePath = splitFolders(settingValue(settings, kTexturePathSetting));
    search.gameFolder = trimmed(settingValue(settings, kGameFolderSetting));
    search.settingsFile = settingsFile;
    return search;
}

// Lists the paths to try, best first. With the map in "/maps" and "/wads" as texture path,
// "gfx\id.wad" gives "/maps/gfx/id.wad", "/wads/gfx/id.wad", "/maps/id.wad" and "/wads/id.wad";
// "C:\quake\id.wad" gives only the last two. An absolute path with forward slashes is its own
// single candidate.
std::vector<std::string> wadCandidates(const std::string& entry, const std::string& mapFolder,
                                       const std::vector<std::string>& texturePath) {
    std::vector<std::string> candidates;
    if (entry.empty()) return candidates;
    const bool windowsStyle = entry.find('\\') != std::string::npos;
    std::string path = entry;
    if (windowsStyle) std::replace(path.begin(), path.end(), '\\', '/');
    auto inFolders = [&](const std::string& relative) {
        if (!mapFolder.empty()) addUnique(candidates, joined(mapFolder, relative));
        for (const std::string& folder : texturePath) addUnique(candidates, joined(folder, relative));
    };
    if (path.front() == '/')
        addUnique(candidates, path);
    else if (!(windowsStyle && path.size() > 1 && path[1] == ':'))  // a drive letter names no folder here
        inFolders(path);
    if (windowsStyle) {
        const std::string last = path.substr(path.find_last_of('/') + 1);
        // An entry that ends in a backslash leaves no last part, and a bare folder is no
        // candidate.
        if (!last.empty()) inFolders(last);
    }
    return candidates;
}

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    stamp.path = path;
    struct stat info {};
    // For a path that cannot be examined only the path is filled in, so two such stamps of the
    // same path are equal.
    if (::stat(path.c_str(), &info) != 0) return stamp;
    stamp.size = static_cast<int64_t>(info.st_size);
    // Seconds and nanoseconds are joined into one number, so 2 s and 5 ns become 2000000005 and
    // two writes within one second can still differ.
    stamp.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

void refreshCatalog(TextureCatalog& catalog, const TextureSearch& search) {
    // Must come first: refreshSource and refreshPalette read the folders from the catalog's own
    // copy.
    catalog.search = search;
    // The old sources are set aside so that their WADs can be taken over; those no entry claims
    // are freed on return.
    std::vector<WadSource> previous = std::move(catalog.sources);
    catalog.sources.clear();
    for (const std::string& entry : splitWadList(search.wadValue)) {
        WadSource source;
        source.entry = entry;
        refreshSource(catalog, source, previous);
        catalog.sources.push_back(std::move(source));
    }
    refreshPalette(catalog);

    catalog.textures.clear();
    catalog.byName.clear();
    // keys[i] is the lower-case name of textures[i] until the sort.
    std::vector<std::string> keys;
    for (std::size_t s = 0; s < catalog.sources.size(); ++s) {
        const WadFile& wad = catalog.sources[s].wad;
        for (std::size_t t = 0; t < wad.textures.size(); ++t) {
            // The first WAD that has a name gives its texture, as the compiler takes it.
            std::string key = lowerCase(wad.textures[t].name);
            // The 0 only reserves the name; its real index is known after the sort. With "Brick"
            // in the first WAD and "brick" in the second, the second is skipped.
            if (!catalog.byName.emplace(key, 0).second) continue;
            catalog.textures.push_back({wad.textures[t].name, wad.textures[t].width, wad.textures[t].height,
                                        static_cast<int32_t>(s), static_cast<int32_t>(t)});
            keys.push_back(std::move(key));
        }
    }
    // Positions are sorted instead of the textures, so that keys and textures stay aligned. "wall"
    // and "Brick" in that order give {1, 0}, and then "brick" maps to 0 and "wall" to 1. The keys
    // are unique, so no tie can make the order vary.
    std::vector<int32_t> order(catalog.textures.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    std::vector<CatalogTexture> sorted;
    sorted.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t from = static_cast<std::size_t>(order[i]);
        catalog.byName[keys[from]] = static_cast<int32_t>(i);
        sorted.push_back(std::move(catalog.textures[from]));
    }
    catalog.textures = std::move(sorted);
}

int32_t findCatalogTexture(const TextureCatalog& catalog, const std::string& name) {
    const auto found = catalog.byName.find(lowerCase(name));
    return found == catalog.byName.end() ? -1 : found->second;
}

int32_t firstTextureWithPrefix(const TextureCatalog& catalog, const std::string& prefix) {
    if (prefix.empty()) return -1;
    const std::string key = lowerCase(prefix);
    // In a sorted list, names with the prefix follow one another from the first name not below it.
    // Among "brick1", "door" and "wall", "do" finds "door" at 1, while "e" lands on "wall", which
    // fails the prefix test and gives -1.
    const auto first = std::lower_bound(catalog.textures.begin(), catalog.textures.end(), key,
                                        [](const CatalogTexture& t, const std::string& k) { return lowerCase(t.name) < k; });
    if (first == catalog.textures.end() || lowerCase(first->name).rfind(key, 0) != 0) return -1;
    return static_cast<int32_t>(first - catalog.textures.begin());
}

// Reports the WAD sources only; a palette problem reaches the user through catalogPicture.
std::vector<std::string> catalogProblems(const TextureCatalog& catalog) {
    std::vector<std::string> problems;
    for (const WadSource& source : catalog.sources)
        if (!source.error.empty()) problems.push_back(source.error);
    return problems;
}

bool catalogPicture(const TextureCatalog& catalog, int32_t index, RgbPicture& picture, std::string& why) {
    picture = {};
    why.clear();
    // An index outside the list returns false with `why` empty, which tells it apart from a
    // texture whose picture could not be made.
    if (index < 0 || static_cast<std::size_t>(index) >= catalog.textures.size()) return false;
    const CatalogTexture& texture = catalog.textures[static_cast<std::size_t>(index)];
    const WadFile& wad = catalog.sources[static_cast<std::size_t>(texture.source)].wad;
    if (!texturePixels(wad, texture.texture, catalog.havePalette ? &catalog.palette : nullptr, picture.rgb)) {
        why = "No picture of " + texture.name + ": " + catalog.paletteError + ".";
        return false;
    }
    picture.width = texture.width;
    picture.height = texture.height;
    return true;
}

// Shrinks a picture so its longer side is maxSide, and returns a smaller one unchanged. At a
// maxSide of 100, 256 by 64 becomes 100 by 25; for 512 by 2 the height works out as 0 and is
// raised to 1 so the picture does not vanish. maxSide must be above 0.
RgbPicture fitPicture(const RgbPicture& picture, int32_t maxSide) {
    if (picture.width <= maxSide && picture.height <= maxSide) return picture;
    RgbPicture fitted;
    const int32_t longer = std::max(picture.width, picture.height);
    fitted.width = std::max<int32_t>(1, static_cast<int32_t>(static_cast<int64_t>(picture.width) * maxSide / longer));
    fitted.height = std::max<int32_t>(1, static_cast<int32_t>(static_cast<int64_t>(picture.height) * maxSide / longer));
    fitted.rgb.resize(static_cast<std::size_t>(fitted.width) * static_cast<std::size_t>(fitted.height) * 3);
    for (int32_t y = 0; y < fitted.height; ++y) {
        // Each target pixel copies one source pixel, without blending. Rounding down keeps the row
        // inside the picture: for 64 rows shrunk to 25, the last row, 24, reads row 61.
        const int64_t sy = static_cast<int64_t>(y) * picture.height / fitted.height;
        for (int32_t x = 0; x < fitted.width; ++x) {
            const int64_t sx = static_cast<int64_t>(x) * picture.width / fitted.width;
            const std::size_t from = static_cast<std::size_t>((sy * picture.width + sx) * 3);
            const std::size_t to = (static_cast<std::size_t>(y) * static_cast<std::size_t>(fitted.width) +
                                    static_cast<std::size_t>(x)) * 3;
            std::copy_n(picture.rgb.begin() + static_cast<long>(from), 3, fitted.rgb.begin() + static_cast<long>(to));
        }
    }
    return fitted;
}

TextureCatalog& keptTextureCatalog() {
    // Built at the first call and kept until the program ends, so references stay valid, but a
    // refresh changes what they show.
    static TextureCatalog catalog;
    return catalog;
}

TextureCatalog& refreshKeptCatalog(const MapDocument& document, const std::string& mapPath) {
    Settings settings;
    const std::string file = settingsPath();
    // A settings file that cannot be read leaves both settings unset; the palette line then says so.
    if (!file.empty()) readSettings(file, settings);
    TextureCatalog& catalog = keptTextureCatalog();
    refreshCatalog(catalog, textureSearchOf(document, mapPath, settings, file));
    return catalog;
}

const TextureCatalog& keptCatalogFor(const MapDocument& document, const std::string& mapPath) {
    TextureCatalog& catalog = keptTextureCatalog();
    const std::string folder = mapFolderOf(mapPath);
    // Only the WAD value and the map's folder are compared. A changed settings file or a WAD
    // rewritten on disk is noticed by refreshKeptCatalog, not here, which spares callers the disk
    // access when nothing differs.
    if (wadValueOf(document) != catalog.search.wadValue || folder != catalog.search.mapFolder)
        return refreshKeptCatalog(document, mapPath);
    return catalog;
}

}  // namespace zd
