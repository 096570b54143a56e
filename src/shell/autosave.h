#pragma once

// Copies of a map with unsaved changes, kept apart from the mapper's own file: every minute while there are
// changes that are in no file, once more before a command replaces or closes the map, and when the editor
// ends. They go to $XDG_STATE_HOME/zandrel/autosave (~/.local/state/zandrel/autosave when unset) as NAME.N.map;
// an editor keeps the last ten it wrote of each name and removes no other copy.

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/platform.h"

namespace zd {

inline constexpr uintptr_t kAutosaveTimerId = 1;
inline constexpr UINT kAutosaveInterval = 60 * 1000;
// While a copy is made, a slice of its text is formatted at each tick of this timer, so that the window's
// messages wait at most one slice; the text of a large map is then written on a thread of its own. Its id is
// apart from the main window's other timers (the build's, the open requests').
inline constexpr uintptr_t kAutosaveSliceTimerId = 4;
inline constexpr UINT kAutosaveSliceInterval = 1;
inline constexpr int32_t kAutosaveCopiesKept = 10;

// The folder the copies go to; empty when neither XDG_STATE_HOME nor HOME is set.
std::string autosaveFolder();

// The NAME of the copies: the map's file name without its ".map", a '-' and eight hexadecimal digits of a hash
// of the map's full path (so that two maps of one name in two folders keep apart), or `untitledName` for a
// map without a name.
std::string autosaveName(const std::string& mapPath, const std::string& untitledName);
// Those eight digits for the path, made absolute and without "." or ".." parts first.
std::string autosavePathHash(const std::string& mapPath);

// The NAME of the copies of a map that has never been saved: "untitled-", the local date and time the map was
// started ("20261225-164500") and the process id, so that maps of two editors started in the same second do not
// share their copies; a sequence above 1 is added for the second and later untitled map one process starts in
// the same second.
std::string untitledMapName(const std::tm& started, int64_t processId, int32_t sequence);
// That name for an untitled map starting now in this process; never the same twice in one process.
std::string newUntitledMapName();

// Marks the current document as being in its own file (just read, started new or saved).
void noteMapFiled();

// Whether the document has changes that are in no file. This is the one place that decides: the undo history's
// mark of where the document was when it was last filed, so nothing of the map is formatted or compared.
bool mapHasUnfiledChanges();

// Whether the document differs from what its own file holds (or, for a new map, from the empty map). A copy in
// the autosave folder does not count: that is where changes the mapper has not saved yet are kept.
bool mapHasUnsavedChanges();

// How a copy that cannot be written to the usual folder is reported: in a message in the window, or, when
// the editor is ending and nobody may be there to answer, on standard error alone.
enum class AutosaveReport { Window, StandardErrorOnly };

// Writes a copy when the document has unfiled changes, before it returns (a copy being made a slice at a time is
// finished first). When the usual folder fails, the copy goes to a second place: $XDG_RUNTIME_DIR/zandrel/autosave,
// else the temporary folder's zandrel-UID/autosave. The failure is reported once, naming where the copy went, until
// a copy to the usual folder succeeds again; a copy that no place took leaves the document marked as unfiled, so
// the next call tries again. Never touches the map's own file.
void autosaveMap(AutosaveReport report = AutosaveReport::Window);

// The autosave timers: every minute a copy is started when the document has unfiled changes, and each slice tick
// carries the copy being made on, as the document was when it started, while the mapper goes on editing.
void autosaveTimer(uintptr_t timerId);

}  // namespace zd
