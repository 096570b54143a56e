#pragma once

#include <cstdint>
#include <string>

#include "platform/instance_socket.h"
#include "platform/platform.h"

namespace zd {

// The main window's message handler: creation, layout, closing, painting, control colouring, menu commands
// and keys.
LRESULT mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Opens the map file as File > Open does once a file is chosen: a file that does not look like a map is opened
// only when the mapper says so, and one that cannot be read is reported; either way the current map and its
// name stay. A read that takes a while shows a progress dialog, whose Cancel keeps the current map too. Once a
// map is open, one message lists what of it could not be read, if anything.
void openMapFile(const std::string& path);

// Where a second start of the editor hands files to this one: set before the main window is made, it is
// polled every kOpenRequestInterval milliseconds; a file that comes while a dialog is open waits until it is
// closed. Each file it gives is opened as File > Open opens it, after the question about unsaved changes; none
// is taken while a drag or a placement runs. Null: no second start can reach this editor.
inline constexpr uintptr_t kOpenRequestTimerId = 3;
inline constexpr UINT kOpenRequestInterval = 250;
void setOpenRequestListener(InstanceListener* listener);

// Gives the current document its view 0 on the main window's drawing context and puts the camera at its start.
void resetDocumentView();

}  // namespace zd
