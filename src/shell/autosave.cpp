#include "shell/autosave.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <vector>

#include "document/map_writer.h"
#include "state/editor_state.h"

namespace zd {

namespace {

constexpr const char* kUntitledPrefix = "untitled-";

// A folder copies may go to: `base` (made when missing) and, below it, `parts`, made readable by the user only.
// A place in a folder other users share must be the user's own folder, not something another user put there.
struct CopyPlace {
    std::string base;
    std::vector<std::string> parts;
    bool shared = false;

    std::string folder() const {
        std::string path = base;
        for (const std::string& part : parts) path += "/" + part;
        return path;
    }
};

bool makeFolder(const CopyPlace& place, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(place.base, ec);
    if (ec) {
        error = "cannot make the folder \"" + place.base + "\": " + ec.message();
        return false;
    }
    std::string path = place.base;
    for (const std::string& part : place.parts) {
        path += "/" + part;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make the folder \"" + path + "\": " + std::strerror(errno);
            return false;
        }
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            error = "cannot make the folder \"" + path + "\": " + std::strerror(ENOTDIR);
            return false;
        }
        if (place.shared && (info.st_uid != ::getuid() || (info.st_mode & 0077) != 0)) {
            error = "the folder \"" + path + "\" is not the user's own";
            return false;
        }
    }
    return true;
}

std::string stateHome() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] != '\0') return state;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state";
    return {};
}

// The numbers N of the copies NAME.N.map in the folder.
std::vector<uint64_t> copyNumbers(const std::string& folder, const std::string& name) {
    std::vector<uint64_t> numbers;
    std::error_code ec;
    const std::string prefix = name + ".";
    const std::string suffix = ".map";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() <= prefix.size() + suffix.size() || file.compare(0, prefix.size(), prefix) != 0 ||
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const char* first = file.data() + prefix.size();
        const char* last = file.data() + file.size() - suffix.size();
        uint64_t number = 0;
        const auto [end, error] = std::from_chars(first, last, number);
        if (error == std::errc() && end == last) numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::string copyPath(const std::string& folder, const std::string& name, uint64_t number) {
    return folder + "/" + name + "." + std::to_string(number) + ".map";
}

std::string userTag() { return std::to_string(static_cast<unsigned long>(::getuid())); }

// Where a copy goes when the usual folder fails: the user's runtime folder, else the system's temporary one.
std::vector<CopyPlace> secondPlaces() {
    std::vector<CopyPlace> places;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0') places.push_back({runtime, {"zandrel", "autosave"}, false});
    std::error_code ec;
    std::string temp = std::filesystem::temp_directory_path(ec).string();
    if (ec || temp.empty()) temp = "/tmp";
    places.push_back({temp, {"zandrel-" + userTag(), "autosave"}, true});
    return places;
}

struct CopyResult {
    bool ok = false;
    std::string path;   // the copy written, when ok
    std::string error;  // why not, otherwise
};

// Writes the document as the next copy NAME.N.map in the place, and then keeps only this editor's ten newest
// copies of the NAME there.
CopyResult writeCopy(const CopyPlace& place, const std::string& name) {
    CopyResult copy;
    if (!makeFolder(place, copy.error)) return copy;
    const std::string folder = place.folder();
    // Numbered past every copy already there, whoever wrote it, so that no copy is ever written over.
    const std::vector<uint64_t> numbers = copyNumbers(folder, name);
    const uint64_t next = numbers.empty() ? 1 : numbers.back() + 1;
    const FileResult result = writeMapFile(editor.document, copyPath(folder, name, next));
    if (!result.ok) {
        copy.error = result.error;
        return copy;
    }
    copy.ok = true;
    copy.path = copyPath(folder, name, next);

    // Copies this editor did not write are never removed: they may be all that is left of the work of an
    // editor that was killed.
    std::vector<uint64_t>& own = editor.autosaveCopiesWritten[folder + "/" + name];
    own.push_back(next);
    const size_t keep = static_cast<size_t>(kAutosaveCopiesKept);
    while (own.size() > keep) {
        std::error_code ec;
        std::filesystem::remove(copyPath(folder, name, own.front()), ec);
        own.erase(own.begin());
    }
    return copy;
}

// Said once for each spell of failures of the usual folder, in the window unless the editor is ending; said
// once more should the second place fail too later in the spell, as the mapper then has no copy at all.
void reportFailure(const std::string& text, bool inNoCopy, AutosaveReport report) {
    if (editor.autosaveFailureReported && (!inNoCopy || editor.autosaveNoCopyReported)) return;
    // Set first: a timer may run another copy while the message is on the screen.
    editor.autosaveFailureReported = true;
    if (inNoCopy) editor.autosaveNoCopyReported = true;
    std::cerr << "zandrel: autosave failed: " << text << std::endl;
    if (report == AutosaveReport::Window)
        MessageBox(editor.mainWindow, text, "Zandrel", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

std::string autosaveFolder() {
    const std::string base = stateHome();
    return base.empty() ? std::string() : base + "/zandrel/autosave";
}

std::string autosavePathHash(const std::string& mapPath) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(mapPath, ec);
    if (ec) full = mapPath;
    const std::string text = full.lexically_normal().string();
    // FNV-1a: the same path gives the same name in every run and every build of the editor.
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash >> 32));
    return digits;
}

std::string autosaveName(const std::string& mapPath, const std::string& untitledName) {
    std::string name = std::filesystem::path(mapPath).filename().string();
    if (name.size() > 4) {
        std::string extension = name.substr(name.size() - 4);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".map") name.resize(name.size() - 4);
    }
    if (name.empty()) return untitledName;
    return name + "-" + autosavePathHash(mapPath);
}

std::string untitledMapName(const std::tm& started, int64_t processId, int32_t sequence) {
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &started) == 0) stamp[0] = '\0';
    std::string name = kUntitledPrefix + std::string(stamp) + "-" + std::to_string(processId);
    if (sequence > 1) name += "-" + std::to_string(sequence);
    return name;
}

std::string newUntitledMapName() {
    // Kept for the whole process, past any reset of the editor state, so that no two untitled maps of this
    // process share a name.
    static std::string lastName;
    static int32_t sequence = 1;
    const std::time_t now = std::time(nullptr);
    std::tm started{};
    localtime_r(&now, &started);
    const std::string name = untitledMapName(started, static_cast<int64_t>(::getpid()), 1);
    sequence = name == lastName ? sequence + 1 : 1;
    lastName = name;
    return sequence == 1 ? name : untitledMapName(started, static_cast<int64_t>(::getpid()), sequence);
}

void noteMapFiled() {
    setMark(editor.history, editor.document, kFiledMark);
    setMark(editor.history, editor.document, kSavedMark);
}

bool mapHasUnfiledChanges() { return !atMark(editor.history, editor.document, kFiledMark); }

bool mapHasUnsavedChanges() { return !atMark(editor.history, editor.document, kSavedMark); }

void autosaveMap(AutosaveReport report) {
    if (!mapHasUnfiledChanges()) return;

    // A map is given its untitled name when it starts; one that somehow has none gets it here, never an empty NAME.
    if (editor.untitledName.empty()) editor.untitledName = newUntitledMapName();
    const std::string name = autosaveName(editor.currentFileName, editor.untitledName);

    std::string failure;
    const std::string base = stateHome();
    if (base.empty()) {
        failure = "neither XDG_STATE_HOME nor HOME is set";
    } else {
        const CopyResult usual = writeCopy(CopyPlace{base, {"zandrel", "autosave"}, false}, name);
        if (usual.ok) {
            setMark(editor.history, editor.document, kFiledMark);
            editor.autosaveFailureReported = false;
            editor.autosaveNoCopyReported = false;
            return;
        }
        failure = usual.error;
    }

    const std::string title = editor.currentFileName.empty()
                                  ? std::string("untitled")
                                  : std::filesystem::path(editor.currentFileName).filename().string();
    std::string text = "The autosave copy of " + title + " could not be written: " + failure + ".";
    for (const CopyPlace& place : secondPlaces()) {
        const CopyResult second = writeCopy(place, name);
        if (second.ok) {
            setMark(editor.history, editor.document, kFiledMark);
            reportFailure(text + "\nIt was written to " + second.path + " instead.", false, report);
            return;
        }
        text += "\nNor in " + place.folder() + ": " + second.error + ".";
    }
    // Left unfiled, so the next minute tries again.
    reportFailure(text + "\nYour changes are in no copy: save the map to keep them.", true, report);
}

}  // namespace zd
