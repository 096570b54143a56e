#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace zd {

// The main window's message handler: creation, layout, closing, painting, control colouring, menu commands
// and keys.
LRESULT mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Opens the map file as File > Open does once a file is chosen: a file that does not look like a map is opened
// only when the mapper says so, and one that cannot be read is reported; either way the current map and its
// name stay. Once a map is open, one message lists what of it could not be read, if anything.
void openMapFile(const std::string& path);

// Gives the current document its view 0 on the main window's drawing context and puts the camera at its start.
void resetDocumentView();

}  // namespace zd
