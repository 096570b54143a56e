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

// The repaint requests, each on the whole client area.
void repaintView();     // with background erase
void redrawView();      // over the old picture
void refreshInfoBar();  // with background erase

// Draws the selection in `mode` straight onto the main window, outside any paint: the device context is
// taken for this drawing only and given back with no table pen selected in it.
void drawSelectionOnView(int32_t mode);

}  // namespace zd
