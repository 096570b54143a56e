#pragma once

// Keys become the virtual-key codes of a US keyboard layout by physical key, whatever the layout in use or
// Shift does to the character: Shift+= is still the = key.

#include <QKeyEvent>
#include <cstdint>

namespace zd {

// The code of the key at an X11 keycode (the evdev scan code plus 8), as X11 and Wayland report it; 0 when the
// key has none. Keys of the numeric pad that depend on Num Lock take their navigation meaning here.
uint32_t virtualKeyFromX11Keycode(uint32_t keycode);

// The code from Qt's key and modifiers, for platforms without usable scan codes; 0 when there is none.
uint32_t virtualKeyFromQtKey(int key, Qt::KeyboardModifiers modifiers);

// The event's code: by its scan code when the platform's scan codes are X11 keycodes, else by its Qt key.
uint32_t virtualKeyForEvent(const QKeyEvent& event, bool x11Keycodes);

// True on platforms whose native scan codes are X11 keycodes.
bool platformHasX11Keycodes();

}  // namespace zd
