#pragma once

// Build > Run: the compiled map copied where the game looks for maps, and the game started without waiting
// for it.

#include <string>
#include <vector>

namespace zd {

// Copies `bspPath` into `mapsFolder` (replacing a copy there); false with the reason otherwise.
bool copyIntoMapsFolder(const std::string& bspPath, const std::string& mapsFolder, std::string& error);

// Starts the program with these arguments in `workingFolder` and returns without waiting. The game runs as a
// grandchild whose parent ends at once and is reaped here, so no zombie is left whenever the game ends.
// False with the reason when the program cannot be found or started.
bool startDetached(const std::vector<std::string>& arguments, const std::string& workingFolder,
                   const std::string& toolsFolder, const std::string& searchPath, std::string& error);

}  // namespace zd
