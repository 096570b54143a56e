/*
 * Turns a 16 by 16 drawing made of characters into opaque 0xAARRGGBB pixels and hands the finished
 * icon out by name.
 */
#include "resources/icon_resource.h"

#include <array>

namespace zd {

namespace {

// "ZDICON": a grey wireframe box with a red corner on black, as the view draws a map.
constexpr std::array<const char*, 16> kEditorIconRows = {
    "................",
    "....wwwwwwwwww..",
    "...w.........ww.",
    "..w.........w.w.",
    ".wwwwwwwwwww..w.",
    ".w.........w..w.",
    ".w.........w..w.",
    ".w.........w..w.",
    ".w.........w..w.",
    ".w.........w..w.",
    ".w...r.....w.w..",
    ".w..rrr....ww...",
    ".w...r.....w....",
    ".wwwwwwwwwww....",
    "................",
    "................",
};

// Each row must hold at least 16 characters: the array type fixes the number of rows but not their
// length, and a shorter string would be read past its end.
IconResource makeIcon(const std::string& name, const std::array<const char*, 16>& rows) {
    IconResource icon{name, 16, 16, {}};
    icon.pixels.reserve(16 * 16);
    for (const char* row : rows) {
        for (int x = 0; x < 16; ++x) {
            switch (row[x]) {
                case 'w': icon.pixels.push_back(0xFFC0C0C0); break;
                case 'r': icon.pixels.push_back(0xFFFF0000); break;
                // Any character other than 'w' and 'r' becomes opaque black, so the dots are
                // painted and not transparent.
                default: icon.pixels.push_back(0xFF000000); break;
            }
        }
    }
    return icon;
}

}  // namespace

// The icon is converted on the first call, whatever name is asked for, and later calls return the
// same object.
const IconResource* findIconResource(const std::string& name) {
    static const IconResource editorIcon = makeIcon("ZDICON", kEditorIconRows);
    return name == editorIcon.name ? &editorIcon : nullptr;
}

}  // namespace zd
