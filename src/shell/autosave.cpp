#include "shell/autosave.h"

#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <thread>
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

// Writes the copy's text to the file it is given, through the safe writer.
using CopyWriter = std::function<FileResult(const std::string& path)>;

struct CopyResult {
    bool ok = false;
    std::string folder;   // the folder the copy went to, when ok
    uint64_t number = 0;  // its N, when ok
    std::string error;    // why not, otherwise
};

// Writes the copy as the next NAME.N.map in the place. It touches no editor state, so the writing thread may run
// it; keepNewestCopies then runs on the window's thread.
CopyResult writeCopy(const CopyPlace& place, const std::string& name, const CopyWriter& write) {
    CopyResult copy;
    if (!makeFolder(place, copy.error)) return copy;
    const std::string folder = place.folder();
    // Numbered past every copy already there, whoever wrote it, so that no copy is ever written over.
    const std::vector<uint64_t> numbers = copyNumbers(folder, name);
    const uint64_t next = numbers.empty() ? 1 : numbers.back() + 1;
    const FileResult result = write(copyPath(folder, name, next));
    if (!result.ok) {
        copy.error = result.error;
        return copy;
    }
    copy.ok = true;
    copy.folder = folder;
    copy.number = next;
    return copy;
}

// Keeps only this editor's ten newest copies of the NAME in the folder a copy was just written to.
void keepNewestCopies(const CopyResult& copy, const std::string& name) {
    // Copies this editor did not write are never removed: they may be all that is left of the work of an
    // editor that was killed.
    std::vector<uint64_t>& own = editor.autosaveCopiesWritten[copy.folder + "/" + name];
    own.push_back(copy.number);
    const size_t keep = static_cast<size_t>(kAutosaveCopiesKept);
    while (own.size() > keep) {
        std::error_code ec;
        std::filesystem::remove(copyPath(copy.folder, name, own.front()), ec);
        own.erase(own.begin());
    }
}

// Where a copy is to go, taken on the window's thread when the copy starts: the state folder the usual place is
// below (empty when neither XDG_STATE_HOME nor HOME is set), the second places, the NAME, and the map's title
// for the failure's message.
struct CopyTarget {
    std::string base;
    std::vector<CopyPlace> second;
    std::string name;
    std::string title;
};

// Where a copy went: the first place that took it, the usual folder first, and the message naming the places
// that failed and where the copy went instead.
struct Placement {
    CopyResult copy;
    bool usual = false;
    std::string failure;
};

// Tries the places in turn; touches no editor state, so the writing thread may run it.
Placement placeCopy(const CopyTarget& target, const CopyWriter& write) {
    Placement placed;
    std::string failure = "neither XDG_STATE_HOME nor HOME is set";
    if (!target.base.empty()) {
        placed.copy = writeCopy(CopyPlace{target.base, {"zandrel", "autosave"}, false}, target.name, write);
        if (placed.copy.ok) {
            placed.usual = true;
            return placed;
        }
        failure = placed.copy.error;
    }
    std::string text = "The autosave copy of " + target.title + " could not be written: " + failure + ".";
    for (const CopyPlace& place : target.second) {
        placed.copy = writeCopy(place, target.name, write);
        if (placed.copy.ok) {
            placed.failure = text + "\nIt was written to " + copyPath(placed.copy.folder, target.name, placed.copy.number) +
                             " instead.";
            return placed;
        }
        text += "\nNor in " + place.folder() + ": " + placed.copy.error + ".";
    }
    placed.failure = text + "\nYour changes are in no copy: save the map to keep them.";
    return placed;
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

namespace {

// A window message waits at most about this long behind one slice of a copy's text.
constexpr auto kSliceBudget = std::chrono::milliseconds(4);
// A text up to this size is written at once; a larger one on a thread, so that flushing it to the disk never
// holds up the window.
constexpr std::size_t kLargestTextWrittenAtOnce = std::size_t{1} << 20;

// The copy being made: its text formatted a slice at a time, then written. Only the window's thread touches
// it, but for the text and the placement, which the writing thread owns until it says it is done.
struct AutosaveCopy {
    bool running = false;
    MapTextJob text;
    CopyTarget target;
    std::thread writer;
    std::atomic<bool> written{false};
    Placement placed;
};

AutosaveCopy copy;

CopyTarget copyTarget() {
    // A map is given its untitled name when it starts; one that somehow has none gets it here, never an empty NAME.
    if (editor.untitledName.empty()) editor.untitledName = newUntitledMapName();
    CopyTarget target;
    target.base = stateHome();
    target.second = secondPlaces();
    target.name = autosaveName(editor.currentFileName, editor.untitledName);
    target.title = editor.currentFileName.empty() ? std::string("untitled")
                                                  : std::filesystem::path(editor.currentFileName).filename().string();
    return target;
}

void stopCopy() {
    copy.running = false;
    copy.text = MapTextJob{};
    editor.history.marks[static_cast<std::size_t>(kAutosavingMark)] = HistoryMark{};
    KillTimer(editor.mainWindow, kAutosaveSliceTimerId);
}

// Once the copy is placed: the document is filed as it was when the copy started (unless it was replaced
// meanwhile) when some place took it, only the newest copies stay, and a failure of the usual folder is said.
// The copy is stopped first, as a message box runs the timers again.
void finishCopy(const Placement& placed, AutosaveReport report) {
    const HistoryMark copied = editor.history.marks[static_cast<std::size_t>(kAutosavingMark)];
    const std::string name = copy.target.name;
    stopCopy();
    if (placed.copy.ok) {
        keepNewestCopies(placed.copy, name);
        if (copied.state != 0) editor.history.marks[static_cast<std::size_t>(kFiledMark)] = copied;
    }
    if (placed.usual) {
        editor.autosaveFailureReported = false;
        editor.autosaveNoCopyReported = false;
        return;
    }
    // A copy no place took leaves the document unfiled, so the next minute tries again.
    reportFailure(placed.failure, !placed.copy.ok, report);
}

// Carries the copy on: a slice of its text, or (once the text is complete) its write. With `wait`, to the end.
void continueCopy(bool wait, AutosaveReport report) {
    if (!copy.running) return;
    if (copy.writer.joinable()) {
        if (!wait && !copy.written.load(std::memory_order_acquire)) return;
        copy.writer.join();
        const Placement placed = copy.placed;
        finishCopy(placed, report);
        return;
    }
    const auto budget = wait ? std::chrono::steady_clock::duration::max() / 2 : std::chrono::steady_clock::duration(kSliceBudget);
    // A document destroyed or replaced meanwhile takes its copy with it.
    if (!continueMapText(editor.document, copy.text, budget)) {
        stopCopy();
        return;
    }
    if (!copy.text.done) return;
    if (wait || copy.text.size <= kLargestTextWrittenAtOnce) {
        const Placement placed =
            placeCopy(copy.target, [](const std::string& path) { return writeMapText(copy.text.parts, path); });
        finishCopy(placed, report);
        return;
    }
    copy.written.store(false, std::memory_order_relaxed);
    copy.writer = std::thread([] {
        // The copy waits whenever the window has work: on a machine with one free core, it never takes the
        // core from the window's thread.
        sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        copy.placed = placeCopy(copy.target, [](const std::string& path) { return writeMapText(copy.text.parts, path); });
        // Given back here too, once every place that was tried is done with it: handing a large text's memory
        // back takes longer than a frame.
        std::vector<std::string>().swap(copy.text.parts);
        copy.written.store(true, std::memory_order_release);
    });
}

void startCopy(AutosaveReport report) {
    if (copy.running || !mapHasUnfiledChanges()) return;
    copy.running = true;
    copy.target = copyTarget();
    setMark(editor.history, editor.document, kAutosavingMark);
    startMapText(editor.document, copy.text);
    SetTimer(editor.mainWindow, kAutosaveSliceTimerId, kAutosaveSliceInterval);
    continueCopy(false, report);
}

}  // namespace

void autosaveMap(AutosaveReport report) {
    continueCopy(true, report);
    if (!mapHasUnfiledChanges()) return;
    startCopy(report);
    continueCopy(true, report);
}

void autosaveTimer(uintptr_t timerId) {
    if (timerId == kAutosaveTimerId) startCopy(AutosaveReport::Window);
    if (timerId == kAutosaveSliceTimerId) continueCopy(false, AutosaveReport::Window);
}

}  // namespace zd
