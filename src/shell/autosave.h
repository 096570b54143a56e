#pragma once

// Copies of a map with unsaved changes, kept apart from the mapper's own file: every minute while there are
// changes that are in no file, and once more when the editor ends. They go to
// $XDG_STATE_HOME/zandrel/autosave (~/.local/state/zandrel/autosave when unset) as NAME.N.map, the last ten
// for each name.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace zd {

inline constexpr uintptr_t kAutosaveTimerId = 1;
inline constexpr UINT kAutosaveInterval = 60 * 1000;
inline constexpr int32_t kAutosaveCopiesKept = 10;

// The folder the copies go to; empty when neither XDG_STATE_HOME nor HOME is set.
std::string autosaveFolder();

// The NAME of the copies: the map's file name without its ".map", or "untitled" for a map without a name.
std::string autosaveName(const std::string& mapPath);

// Marks the current document as being in a file (just read, saved or copied).
void noteMapFiled();

// Whether the document has changes that are in no file. This is the one place that decides; it compares the
// formatted document with its text when it was last filed, and hands that formatted text back.
bool mapHasUnfiledChanges(std::string& formatted);

// Writes a copy when the document has unfiled changes. A failure is reported once on standard error (until a
// copy succeeds again) and leaves the document marked as unfiled, so the next call tries again. Never asks
// anything and never touches the map's own file.
void autosaveMap();

}  // namespace zd
