/*
 * Lets the user edit the build settings and saves them to the settings file. buildSettingsDialog
 * reads the file, copies the values into the shared fields object and opens the dialog; the dialog
 * procedure fills the controls from that object and, on OK, copies the controls back into it. The
 * result is then stored in the same Settings object that was read and written out. Cancel leaves
 * both the object and the file unchanged.
 */
#include "dialogs/build_settings_dialog.h"

#include <vector>

#include "compile/build_settings.h"
#include "config/settings.h"
#include "resources/build_dialog_resource.h"

namespace zd {

namespace {

static_assert(kBuildDialogStepFields == kEditableCompileSteps, "one dialog field per editable step");

// What the dialog starts from and, on OK, what it hands back.
struct BuildDialogFields {
    std::vector<std::string> steps;
    std::string toolsFolder;
    std::string gameCommand;
    std::string gameMapsFolder;
};
// Shared by the dialog procedure and its caller, so one such dialog can be open at a time.
BuildDialogFields fields;

std::string itemText(HWND dialog, int32_t id) {
    std::string text;
    GetDlgItemText(dialog, id, text);
    return text;
}

}  // namespace

BOOL buildSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            // The step controls have consecutive ids from IDC_COMPILE_STEP, and steps must hold an
            // entry for each of them, as the index is not checked.
            for (int32_t i = 0; i < kBuildDialogStepFields; ++i)
                SetDlgItemText(dialog, IDC_COMPILE_STEP + i, fields.steps[static_cast<size_t>(i)]);
            SetDlgItemText(dialog, IDC_TOOLS_FOLDER, fields.toolsFolder);
            SetDlgItemText(dialog, IDC_GAME_COMMAND, fields.gameCommand);
            SetDlgItemText(dialog, IDC_GAME_MAPS_FOLDER, fields.gameMapsFolder);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                for (int32_t i = 0; i < kBuildDialogStepFields; ++i)
                    fields.steps[static_cast<size_t>(i)] = itemText(dialog, IDC_COMPILE_STEP + i);
                fields.toolsFolder = itemText(dialog, IDC_TOOLS_FOLDER);
                fields.gameCommand = itemText(dialog, IDC_GAME_COMMAND);
                fields.gameMapsFolder = itemText(dialog, IDC_GAME_MAPS_FOLDER);
                EndDialog(dialog, 1);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

int32_t buildSettingsDialog(HINSTANCE instance, HWND owner, const std::string& path) {
    Settings settings;
    FileResult result = readSettings(path, settings);
    if (!result.ok) {
        MessageBox(owner, result.error, "Build Settings", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    const BuildSettings build = buildSettingsOf(settings);
    // Filled before DialogBox, because WM_INITDIALOG reads it while that call runs.
    fields = {editableSteps(build), build.toolsFolder, build.gameCommand, build.gameMapsFolder};
    // The procedure ends with 1 for OK and 0 for Cancel; a negative result, a dialog that could
    // not be shown, is treated like Cancel.
    if (DialogBox(instance, kBuildSettingsDialog, owner, buildSettingsDialogProc) <= 0) return 0;
    storeBuildSettings(settings, fields.steps, fields.toolsFolder, fields.gameCommand, fields.gameMapsFolder);
    result = writeSettings(settings, path);
    if (!result.ok) {
        MessageBox(owner, result.error, "Build Settings", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

}  // namespace zd
