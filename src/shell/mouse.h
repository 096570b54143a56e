#pragma once

// The main window's mouse: clicks pick and select, a left press may become a drag of the selection, and while a
// drag is armed or moving every move places the selection relative to where the drag started.

#include <cstdint>

#include "platform/platform.h"

namespace zd {

LRESULT mainWindowMouseMove(HWND window, WPARAM wParam, LPARAM lParam);
LRESULT mainWindowLeftButtonDown(HWND window, WPARAM wParam, LPARAM lParam);
LRESULT mainWindowLeftButtonUp(HWND window, WPARAM wParam, LPARAM lParam);
LRESULT mainWindowRightButtonDown(HWND window, WPARAM wParam, LPARAM lParam);

// Captures the mouse and arms a drag from the client point (x, y); every selected item records where it is.
void startDrag(int32_t x, int32_t y);

// Ctrl+Shift click: moves every selected brush (named by a brush, face or point item) into the entity, each
// once, then selects that entity alone. Brushes already in it stay where they are.
void regroupSelection(int32_t targetEntityIndex);

}  // namespace zd
