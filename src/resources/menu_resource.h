#pragma once

// The program's menus as data; the platform builds its menu bar from them and sends WM_COMMAND with the item
// identifiers.

#include <cstdint>
#include <string>
#include <vector>

namespace zd {

inline constexpr int32_t IDM_NEW = 101;
inline constexpr int32_t IDM_OPEN = 102;
inline constexpr int32_t IDM_SAVE = 103;
inline constexpr int32_t IDM_SAVEAS = 104;
inline constexpr int32_t IDM_EXIT = 2;
inline constexpr int32_t IDM_ABOUT = 106;
inline constexpr int32_t IDM_UNDO = 107;
inline constexpr int32_t IDM_REDO = 108;
inline constexpr int32_t IDM_SELECT_ALL = 109;
inline constexpr int32_t IDM_SELECT_NONE = 110;
inline constexpr int32_t IDM_SIZED_BRUSH = 111;
inline constexpr int32_t IDM_CUT = 112;
inline constexpr int32_t IDM_COPY = 113;
inline constexpr int32_t IDM_PASTE = 114;
inline constexpr int32_t IDM_COMPILE = 120;
inline constexpr int32_t IDM_RUN = 121;
inline constexpr int32_t IDM_CANCEL_BUILD = 122;
inline constexpr int32_t IDM_LOAD_POINT_FILE = 123;
inline constexpr int32_t IDM_CLEAR_POINT_FILE = 124;
inline constexpr int32_t IDM_BUILD_SETTINGS = 125;

struct MenuItem {
    std::string text;  // '&' marks the mnemonic, a tab starts the key shown beside it; empty for a separator
    int32_t id = 0;
    bool separator = false;
};

struct MenuPopup {
    std::string text;
    std::vector<MenuItem> items;
};

struct MenuResource {
    std::string name;
    std::vector<MenuPopup> popups;
};

// The menu of that resource name, or null when the program has none.
const MenuResource* findMenuResource(const std::string& name);

}  // namespace zd
