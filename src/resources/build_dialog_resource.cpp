/*
 * Builds the build settings dialog's template in code and hands it out by name. A running y places
 * the controls from top to bottom, so the order of the calls sets the layout, and the height is
 * known only at the end.
 */
#include "resources/build_dialog_resource.h"

#include "resources/window_styles.h"

namespace zd {

namespace {

constexpr uint32_t kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr uint32_t kEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr uint32_t kLabelStyle = WS_CHILD | WS_VISIBLE;
constexpr int32_t kLabelWidth = 70;
constexpr int32_t kFieldX = 80;
constexpr int32_t kFieldWidth = 220;
constexpr int32_t kRow = 18;

DialogTemplate buildSettingsTemplate() {
    DialogTemplate dialog{kBuildSettingsDialog, "Build Settings", 60, 60, 307, 0, kDialogStyle, "MS Sans Serif", 8, {}};
    int32_t y = 8;
    auto row = [&](const std::string& label, int32_t id) {
        dialog.controls.push_back({IDC_STATIC, ControlKind::Static, label, 5, y + 2, kLabelWidth, 10, kLabelStyle});
        dialog.controls.push_back({id, ControlKind::Edit, "", kFieldX, y, kFieldWidth, 14, kEditStyle});
        y += kRow;
    };
    // Steps 1 to 4 get ids 1101 to 1104 at y 8, 26, 44 and 62; more than nine steps would run into
    // IDC_TOOLS_FOLDER, 1110.
    for (int32_t i = 0; i < kBuildDialogStepFields; ++i) row("Step " + std::to_string(i + 1) + ":", IDC_COMPILE_STEP + i);
    row("Tools folder:", IDC_TOOLS_FOLDER);
    row("Game command:", IDC_GAME_COMMAND);
    row("Game maps folder:", IDC_GAME_MAPS_FOLDER);
    dialog.controls.push_back({IDC_STATIC, ControlKind::Static,
                               "Placeholders: {map} {bsp} {pts} {name} {folder}", 5, y, 295, 10, kLabelStyle});
    y += 16;
    dialog.controls.push_back({IDOK, ControlKind::Button, "OK", 190, y, 50, 14,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON});
    dialog.controls.push_back({IDCANCEL, ControlKind::Button, "Cancel", 250, y, 50, 14,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON});
    // Seven rows bring y from 8 to 134 and the placeholder line to 150, where the buttons sit, so
    // the height is 170.
    dialog.height = y + 20;
    return dialog;
}

}  // namespace

const DialogTemplate* findBuildDialogTemplate(const std::string& name) {
    // Built on the first call and kept, so the returned pointer stays valid and the caller must
    // not free it.
    static const DialogTemplate settings = buildSettingsTemplate();
    return name == settings.name ? &settings : nullptr;
}

}  // namespace zd
