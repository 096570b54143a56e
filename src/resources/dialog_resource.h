#pragma once

// The program's dialog templates as data, in dialog units. Each platform builds its dialogs from them; the
// dialog procedures only know the control identifiers.

#include <cstdint>
#include <string>
#include <vector>

namespace zd {

// Control identifiers.
inline constexpr int32_t IDC_KEY = 1016;
inline constexpr int32_t IDC_VALUE = 1017;
inline constexpr int32_t IDC_TEXTURE = 1025;
inline constexpr int32_t IDC_TEXTURE_LIST = 1028;
inline constexpr int32_t IDC_TEXT = 1029;
inline constexpr int32_t IDC_TEXTURE_PICTURE = 1030;
inline constexpr int32_t IDC_TEXTURE_SIZE = 1031;
inline constexpr int32_t IDC_TEXTURE_MESSAGE = 1032;
inline constexpr int32_t IDC_STATIC = -1;

inline constexpr const char* kKeyEditDialog = "KEYEDIT";
inline constexpr const char* kTextureDialog = "TEXEDIT";
inline constexpr const char* kGenericEditDialog = "GENERICEDIT";

// Dialog styles.
inline constexpr uint32_t DS_MODALFRAME = 0x0080;
// Control styles.
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr uint32_t SS_CENTER = 0x0001;
inline constexpr uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr uint32_t LBS_NOTIFY = 0x0001;
inline constexpr uint32_t LBS_SORT = 0x0002;
inline constexpr uint32_t LBS_NOINTEGRALHEIGHT = 0x0100;

// A picture is a static area that shows an RGB image (STM_SETIMAGE).
enum class ControlKind : int32_t { Edit, Static, Button, ListBox, Picture };

struct DialogControl {
    int32_t id = IDC_STATIC;
    ControlKind kind = ControlKind::Static;
    std::string text;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t style = 0;
};

struct DialogTemplate {
    std::string name;
    std::string caption;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t style = 0;
    std::string fontName;
    int32_t fontPoints = 0;
    // In tab order, which is also the order the controls are made in.
    std::vector<DialogControl> controls;
};

// The template of that resource name, or null when the program has none.
const DialogTemplate* findDialogTemplate(const std::string& name);

// The control of the template that Return presses: the first button with BS_DEFPUSHBUTTON; 0 when none.
int32_t defaultButtonOf(const DialogTemplate& dialog);

}  // namespace zd
