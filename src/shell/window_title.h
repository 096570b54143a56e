#pragma once

// The main window's title: the map's file name, a "*" while the map has changes its file does not hold, and
// the editor's name, as in "e1m1.map* - Zandrel Beta 0.85".

#include <string>

namespace zd {

// The map as the mapper knows it: its file name without the folder, or "untitled" for a map without one.
std::string mapDisplayName(const std::string& mapPath);

std::string windowTitleText(const std::string& mapPath, bool unsaved);

// Sets the main window's title from the current map; it compares the whole map with its file's text, so it is
// called where the title may change (a command that changed the map, an undo, a save, an open, a new map),
// never on every key.
void refreshWindowTitle();

}  // namespace zd
