#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace zd {

// The program entry: starts the editor and runs its message loop; returns the exit code (1 at once when a
// previous instance is running, else the code of the quit message). The command line is the path of a map to
// open at start, as File > Open would; empty starts with a new map.
int32_t WinMain(HINSTANCE instance, HINSTANCE previousInstance, const std::string& commandLine, int32_t showCommand);

// The two halves of WinMain, for tests that drive the windows between them. startEditor returns false when a
// previous instance is running and nothing was created.
bool startEditor(HINSTANCE instance, HINSTANCE previousInstance, int32_t showCommand,
                 const std::string& fileToOpen = {});
int32_t runMessageLoop();

void registerWindowClasses(HINSTANCE instance);

}  // namespace zd
