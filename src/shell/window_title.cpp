/*
 * Builds the main window's title from the map's path and its unsaved state, and sets it once that
 * window exists.
 */
#include "shell/window_title.h"

#include <filesystem>

#include "shell/autosave.h"
#include "state/editor_state.h"

namespace zd {

std::string mapDisplayName(const std::string& mapPath) {
    if (mapPath.empty()) return "untitled";
    const std::string name = std::filesystem::path(mapPath).filename().string();
    // A path ending in a slash has no file name, so the whole path is shown.
    return name.empty() ? mapPath : name;
}

std::string windowTitleText(const std::string& mapPath, bool unsaved) {
    return mapDisplayName(mapPath) + (unsaved ? "*" : "") + " - " + kMainWindowTitle;
}

void refreshWindowTitle() {
    if (editor.mainWindow == 0) return;
    SetWindowText(editor.mainWindow, windowTitleText(editor.currentFileName, mapHasUnsavedChanges()));
}

}  // namespace zd
