/*
 * Groups what the main window's messages do into undo steps, and runs undo and redo.
 * handleAsCommand opens a step before the window's handler and closes it afterwards; while a drag
 * is running the closing waits for a later command message that ends without one. Recorded steps,
 * undo and redo all report to the same listener.
 */
#include "state/undo_commands.h"

#include "config/settings.h"
#include "editing/undo_history.h"
#include "resources/menu_resource.h"
#include "state/editor_state.h"
#include "state/editor_windows.h"

namespace zd {

namespace {

void (*mapChangeListener)() = nullptr;

void noteMapChanged() {
    if (mapChangeListener != nullptr) mapChangeListener();
}

bool keyHeld(int32_t virtualKey) { return (static_cast<uint16_t>(GetKeyState(virtualKey)) & 0xFFFE) != 0; }

// Undo and redo are left out because the change they make to the document would otherwise be taken
// for a new step.
bool startsCommand(UINT message, WPARAM wParam) {
    switch (message) {
        case WM_KEYDOWN: return !isUndoKey(wParam);
        case WM_COMMAND: {
            const auto id = static_cast<int32_t>(LOWORD(wParam));
            return id != IDM_UNDO && id != IDM_REDO;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN: return true;
        default: return false;
    }
}

void showUndoneState(bool moved) {
    if (!moved) {
        MessageBeep(0);
        return;
    }
    noteMapChanged();
    // Anything may have moved or gone, the selection included: the whole view is drawn anew.
    repaintView();
    UpdateWindow(editor.mainWindow);
    refreshInfoBar();
}

}  // namespace

void loadUndoMemoryLimit() {
    Settings settings;
    const std::string path = settingsPath();
    if (!path.empty()) readSettings(path, settings);
    // The limit is set even when no file was read; it then comes from the defaults of Settings.
    setHistoryMemoryLimit(editor.history, undoMemoryBytes(settings));
}

bool isUndoKey(WPARAM key) { return key == VK_BACK && keyHeld(VK_MENU); }

LRESULT undoKeyDown() {
    if (keyHeld(VK_SHIFT))
        commandRedo();
    else
        commandUndo();
    return 0;
}

// During a drag the && stops before undoStep, so the history is not touched while a step is still
// open, and the false result gives the beep.
void commandUndo() { showUndoneState(editor.dragActive == 0 && undoStep(editor.history, editor.document)); }

void commandRedo() { showUndoneState(editor.dragActive == 0 && redoStep(editor.history, editor.document)); }

LRESULT handleAsCommand(WNDPROC handler, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!startsCommand(message, wParam)) return handler(window, message, wParam, lParam);
    beginCommand(editor.history, editor.document);
    const LRESULT result = handler(window, message, wParam, lParam);
    // The drag state is read after the handler, which may have started or ended the drag.
    // endCommand returns true when it recorded a step, so a command that changed nothing notifies
    // nobody.
    if (editor.dragActive == 0 && endCommand(editor.history, editor.document)) noteMapChanged();
    return result;
}

void setMapChangeListener(void (*listener)()) { mapChangeListener = listener; }

}  // namespace zd
