/*
 * Holds three dialog layouts as static data and finds one by its resource name. A name that is not
 * in the table here is passed on to findBuildDialogTemplate, and that function's answer goes back
 * to the caller unchanged. Pointers into this table lead to static storage, so they stay valid
 * until the program ends and the caller must not free them. The style bits set in the table are
 * read again by defaultButtonOf, which works out from them which button Return presses.
 */
#include "resources/dialog_resource.h"

#include <array>

#include "resources/build_dialog_resource.h"
#include "resources/window_styles.h"

namespace zd {
namespace {

constexpr uint32_t kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr uint32_t kEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// BS_PUSHBUTTON is 0, so this style and kButtonStyle differ in the lowest bit alone, the one
// defaultButtonOf looks for.
constexpr uint32_t kDefaultButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr uint32_t kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr const char* kFontName = "MS Sans Serif";
constexpr int32_t kFontPoints = 8;

// Built on the first call and kept from then on, since the strings and vectors inside cannot be
// compile-time constants. The array size has to follow the number of entries: one too many does
// not compile, while one too few leaves a template with an empty name at the end, which a lookup
// of the empty name would then find.
const std::array<DialogTemplate, 3>& templates() {
    static const std::array<DialogTemplate, 3> all = {
        DialogTemplate{kKeyEditDialog,
                       "Edit Key/Value Pair",
                       60,
                       60,
                       181,
                       58,
                       kDialogStyle,
                       kFontName,
                       kFontPoints,
                       {
                           {IDC_KEY, ControlKind::Edit, "", 5, 10, 75, 15, kEditStyle},
                           {IDC_STATIC, ControlKind::Static, "=", 85, 10, 10, 10, WS_CHILD | WS_VISIBLE | SS_CENTER},
                           {IDC_VALUE, ControlKind::Edit, "", 100, 10, 75, 15, kEditStyle},
                           {IDOK, ControlKind::Button, "OK", 20, 35, 50, 14, kDefaultButtonStyle},
                           {IDCANCEL, ControlKind::Button, "Cancel", 110, 35, 50, 14, kButtonStyle},
                       }},
        DialogTemplate{kTextureDialog,
                       "Select Texture",
                       60,
                       60,
                       227,
                       183,
                       kDialogStyle,
                       kFontName,
                       kFontPoints,
                       {
                           {IDC_TEXTURE, ControlKind::Edit, "", 5, 10, 105, 15, kEditStyle},
                           // The dialog fills the list in the catalogue's own order, so it is not sorted again.
                           {IDC_TEXTURE_LIST, ControlKind::ListBox, "", 5, 30, 105, 110,
                            WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER |
                                WS_TABSTOP},
                           // Room for a picture of 128 pixels a side at the usual dialog fonts.
                           {IDC_TEXTURE_PICTURE, ControlKind::Picture, "", 117, 10, 104, 100, WS_CHILD | WS_VISIBLE},
                           {IDC_TEXTURE_SIZE, ControlKind::Static, "", 117, 114, 104, 10, WS_CHILD | WS_VISIBLE},
                           {IDC_TEXTURE_MESSAGE, ControlKind::Static, "", 5, 144, 216, 18, WS_CHILD | WS_VISIBLE},
                           {IDOK, ControlKind::Button, "OK", 5, 165, 50, 14, kDefaultButtonStyle},
                           {IDCANCEL, ControlKind::Button, "Cancel", 60, 165, 50, 14, kButtonStyle},
                       }},
        DialogTemplate{kGenericEditDialog,
                       "<set on dialog initialization>",
                       60,
                       60,
                       137,
                       58,
                       kDialogStyle,
                       kFontName,
                       kFontPoints,
                       {
                           {IDC_TEXT, ControlKind::Edit, "", 5, 10, 125, 15, kEditStyle},
                           {IDOK, ControlKind::Button, "OK", 10, 35, 50, 14, kDefaultButtonStyle},
                           {IDCANCEL, ControlKind::Button, "Cancel", 75, 35, 50, 14, kButtonStyle},
                       }},
    };
    return all;
}

}  // namespace

const DialogTemplate* findDialogTemplate(const std::string& name) {
    for (const DialogTemplate& dialog : templates())
        if (dialog.name == name) return &dialog;
    // Reached when no name above matched exactly, case included; a template in this table
    // therefore hides one of the same name in the other set.
    return findBuildDialogTemplate(name);
}

int32_t defaultButtonOf(const DialogTemplate& dialog) {
    // The kind has to be tested along with the bit, because the low style bits mean different
    // things for each kind: SS_CENTER and LBS_NOTIFY are also 0x0001. In KEYEDIT the "=" static
    // has that bit set but is passed over, and the OK button gives IDOK, 1. No control in this
    // table has the identifier 0, which leaves it free to mean none.
    for (const DialogControl& control : dialog.controls)
        if (control.kind == ControlKind::Button && (control.style & BS_DEFPUSHBUTTON) != 0) return control.id;
    return 0;
}

}  // namespace zd
