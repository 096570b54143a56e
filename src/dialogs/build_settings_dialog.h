#pragma once

// Build > Settings...: the compile steps, the tools folder and the game, edited in the mapper's settings file.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace zd {

BOOL buildSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the dialog with the values of the settings file at `path`; OK writes them back (every other line of
// the file kept). Returns 1 when written, 0 on Cancel; a file that cannot be read or written is reported in a
// message box and nothing is written.
int32_t buildSettingsDialog(HINSTANCE instance, HWND owner, const std::string& path);

}  // namespace zd
