#pragma once

// Two editors, or an editor and another program, on one map file: Save must not silently replace what the
// other one wrote there since this editor read or last saved the file.

#include <string>

namespace zd {

// Whether the map may be written over its own file (editor.currentFileName): true when the file is as this
// editor last read or saved it, when it is gone, or when the mapper answers Yes to "FILE was changed by
// another program since it was opened. Overwrite it?".
bool mayReplaceMapFile();

// Keeps the look of the file just written (or read) at `path` as the one this editor knows.
void noteMapFileWritten(const std::string& path);

}  // namespace zd
