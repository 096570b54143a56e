#include "shell/main_window.h"

#include <filesystem>
#include <utility>

#include "config/configuration.h"
#include "document/map_sniff.h"
#include "document/map_writer.h"
#include "document/record_ops.h"
#include "platform/heap_reserve.h"
#include "resources/menu_resource.h"
#include "shell/autosave.h"
#include "shell/build_commands.h"
#include "shell/editing_keys.h"
#include "shell/map_file_guard.h"
#include "shell/mouse.h"
#include "shell/open_progress.h"
#include "shell/view_keys.h"
#include "shell/view_mouse.h"
#include "shell/window_title.h"
#include "state/editor_state.h"
#include "state/editor_windows.h"
#include "state/undo_commands.h"
#include "view/pens.h"
#include "view/scene_render.h"

namespace zd {

namespace {

constexpr const char* kMessageCaption = "Zandrel";
constexpr const char* kAboutText = "Zandrel Beta 0.85\nAn interactive level editor for Quake maps.";

InstanceListener* openRequestListener = nullptr;

// The folder the editor started in, where the file dialogs open while the map has no file.
std::string startFolder;

// The folder the file dialogs show first: the current map's, else the one the editor started in.
std::string fileDialogFolder() {
    if (!editor.currentFileName.empty()) {
        const std::filesystem::path folder = std::filesystem::absolute(editor.currentFileName).parent_path();
        std::error_code error;
        if (std::filesystem::is_directory(folder, error)) return folder.string();
    }
    return startFolder;
}

void onCreate(HWND window) {
    std::error_code error;
    startFolder = std::filesystem::current_path(error).string();
    readConfigFile(kConfigFileName);
    editor.viewDrawContext = newDrawContext();
    createPens();
    editor.document = newDocument();
    resetHistory(editor.history, editor.document);
    loadUndoMemoryLimit();
    resetDocumentView();
    noteMapFiled();
    editor.untitledName = newUntitledMapName();
    editor.infoBarBrush = CreateSolidBrush(kInfoBarBackgroundColor);
    // mainWindow is set only once CreateWindow returns, so the record takes the handler's window.
    editor.fileDialogRecord.hwndOwner = window;
    SetTimer(window, kAutosaveTimerId, kAutosaveInterval);
    SetWindowText(window, windowTitleText(editor.currentFileName, false));
    if (openRequestListener != nullptr) SetTimer(window, kOpenRequestTimerId, kOpenRequestInterval);
    setMapChangeListener(refreshWindowTitle);
}

void onSize(LPARAM lParam) {
    const uint32_t width = LOWORD(static_cast<uintptr_t>(lParam));
    const uint32_t height = HIWORD(static_cast<uintptr_t>(lParam));
    // A size message that arrives while the main window is being created finds no info bar yet.
    if (editor.infoBarWindow != 0)
        MoveWindow(editor.infoBarWindow, 0, 0, static_cast<int32_t>(width), kInfoBarHeight, TRUE);
    editor.viewCenterX = static_cast<int32_t>(width / 2);
    editor.viewCenterY = static_cast<int32_t>(height / 2) + (editor.infoBarVisible != 0 ? kInfoBarCenterShift : 0);
    setDrawOrigin(editor.viewDrawContext, editor.viewCenterX, editor.viewCenterY);
    InvalidateRect(editor.mainWindow, nullptr, TRUE);
}

// The way out, once nothing stops it: unsaved changes are kept as a copy, then everything is released.
void endEditor() {
    // The copy first: stopping a compile step that ignores SIGTERM takes two seconds. Nobody may be there to
    // answer a message now.
    autosaveMap(AutosaveReport::StandardErrorOnly);
    stopBuildOnClose();
    KillTimer(editor.mainWindow, kAutosaveTimerId);
    freeDrawContext(editor.viewDrawContext);
    editor.viewDrawContext = nullptr;
    destroyDocument(editor.document);
    resetHistory(editor.history, editor.document);
    deletePens();
    DestroyWindow(editor.mainWindow);
    DeleteObject(editor.infoBarBrush);
    PostQuitMessage(0);
}

// The way out when the process must end while a dialog, a message box or a file dialog is open: the code that
// opened it must never run on, so nothing is released; the last copy is written, the running compile
// stopped, and the process ends as a signal ends it.
[[noreturn]] void endEditorInsideModalLoop() {
    autosaveMap(AutosaveReport::StandardErrorOnly);
    stopBuildOnClose();
    ExitProcess(0);
}

void onPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(editor.mainWindow, paint);
    beginDrawing(*editor.viewDrawContext, dc);
    drawScene(editor.document, 0);
    drawPointPathOnView();
    // No pen of the table may stay selected once the paint is over.
    SelectObject(dc, GetStockObject(NULL_PEN));
    EndPaint(editor.mainWindow, paint);
}

void showFileError(const FileResult& result) {
    MessageBox(editor.mainWindow, result.error, kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
}

// Each save returns whether the map is now in its file: false when the write failed (and was reported) or no
// name was chosen.
bool saveTo(const std::string& path) {
    const FileResult result = writeMapFile(editor.document, path);
    if (!result.ok) {
        showFileError(result);
        return false;
    }
    noteMapFiled();
    noteMapFileWritten(path);
    refreshWindowTitle();
    return true;
}

bool commandSaveAs() {
    OPENFILENAME& record = editor.fileDialogRecord;
    record.file = editor.currentFileName;
    record.lpstrInitialDir = fileDialogFolder();
    if (GetSaveFileName(record) == FALSE) return false;
    editor.currentFileName = record.file;
    return saveTo(editor.currentFileName);
}

bool commandSave() {
    if (editor.currentFileName.empty()) return commandSaveAs();
    // No leaves the other program's file alone, and the map unsaved.
    if (!mayReplaceMapFile()) return false;
    return saveTo(editor.currentFileName);
}

// The map as the save question names it: its file name, without the folder, as the mapper knows it.
std::string mapTitle() { return mapDisplayName(editor.currentFileName); }

// Asked before a command replaces or closes the map. Changes its own file does not hold are first copied to
// the autosave folder, so that no answer can lose them, and then the mapper chooses: Yes saves, No goes on,
// Cancel keeps the map. False when the command is to stop: Cancel, or a save that failed or was cancelled.
bool offerToSaveChanges() {
    if (!mapHasUnsavedChanges()) return true;
    autosaveMap();
    const int32_t answer = MessageBox(editor.mainWindow, "Save changes to " + mapTitle() + "?", kMessageCaption,
                                      MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) return commandSave();
    // Only No goes on unsaved; Cancel, or any answer the box should not give, keeps the map as it is.
    return answer == IDNO;
}

// Files a second start of the editor handed over; they wait in the socket while a drag, a placement or a dialog runs.
void takeOpenRequests() {
    // Every modal loop lets the timer in: a file opened from there would replace the document under the dialog
    // (a pair being edited, a read in progress), so the files wait until it is closed.
    if (openRequestListener == nullptr || editor.dragActive != 0 || middleDragRunning() || mapReadRunning() ||
        ModalLoopRunning())
        return;
    for (const std::string& path : openRequestListener->takeRequests()) {
        // The mapper asked for this window: it comes to the front before anything is asked.
        ShowWindow(editor.mainWindow, SW_SHOW);
        if (!offerToSaveChanges()) continue;
        openMapFile(path);
    }
}

void onClose() {
    if (offerToSaveChanges()) endEditor();
}

void commandNew() {
    if (!offerToSaveChanges()) return;
    editor.currentFileName.clear();
    editor.mapFileStamp = DiskStamp{};
    destroyDocument(editor.document);
    editor.document = newDocument();
    resetHistory(editor.history, editor.document);
    resetDocumentView();
    noteMapFiled();
    editor.untitledName = newUntitledMapName();
    repaintView();
    UpdateWindow(editor.mainWindow);
    refreshInfoBar();
    refreshWindowTitle();
}

void commandOpen() {
    // Asked before the dialog, so that Cancel shows none.
    if (!offerToSaveChanges()) return;
    OPENFILENAME& record = editor.fileDialogRecord;
    record.file = editor.currentFileName;
    record.lpstrInitialDir = fileDialogFolder();
    if (GetOpenFileName(record) == FALSE) return;
    openMapFile(record.file);
}

// Ctrl+S, as File > Save; S alone stays free. A save while a drag or a placement runs would write the map
// halfway through it, so it beeps instead.
bool isSaveKey(WPARAM key) {
    return key == 'S' && (static_cast<uint16_t>(GetKeyState(VK_CONTROL)) & 0xFFFE) != 0;
}

LRESULT saveKeyDown() {
    if (editor.dragActive != 0)
        MessageBeep(0);
    else
        commandSave();
    return 0;
}

void onCommand(WPARAM wParam) {
    switch (static_cast<int32_t>(LOWORD(wParam))) {
        case IDM_NEW: commandNew(); break;
        case IDM_OPEN: commandOpen(); break;
        case IDM_SAVE: commandSave(); break;
        case IDM_SAVEAS: commandSaveAs(); break;
        case IDM_UNDO: commandUndo(); break;
        case IDM_REDO: commandRedo(); break;
        case IDM_CUT: cutCommand(); break;
        case IDM_COPY: copyCommand(); break;
        case IDM_PASTE: pasteCommand(); break;
        case IDM_SELECT_ALL: selectAllCommand(); break;
        case IDM_SELECT_NONE: escapeCommand(); break;
        case IDM_SIZED_BRUSH: sizedBrushCommand(); break;
        case IDM_EXIT: SendMessage(editor.mainWindow, WM_CLOSE, 0, 0); break;
        case IDM_ABOUT: MessageBox(editor.mainWindow, kAboutText, "About", MB_OK | MB_ICONINFORMATION); break;
        default: buildCommand(static_cast<int32_t>(LOWORD(wParam))); break;
    }
}

}  // namespace

void setOpenRequestListener(InstanceListener* listener) { openRequestListener = listener; }

void openMapFile(const std::string& path) {
    if (lookOfMapFile(path) == MapLook::NotAMap &&
        MessageBox(editor.mainWindow, path + " does not look like a Quake map. Open it anyway?", kMessageCaption,
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The chosen file is read before anything is destroyed: a file that cannot be read leaves the current
    // document and its file name as they were, so a later Save cannot write the old map over the other file.
    // Taken before the read: a write that comes between the two makes the next Save ask, never lose it.
    const DiskStamp stamp = diskStampOf(path);
    MapDocument opened;
    ReadReport report;
    const FileResult result = readMapFileWithProgress(editor.mainWindow, path, opened, report);
    // A Cancel in the progress dialog keeps everything of the open map.
    if (result.cancelled) return;
    if (!result.ok) {
        showFileError(result);
        return;
    }
    editor.currentFileName = path;
    editor.mapFileStamp = stamp;
    destroyDocument(editor.document);
    editor.document = std::move(opened);
    resetHistory(editor.history, editor.document);
    editor.viewPerspectiveBase = kStartPerspectiveBase;
    resetDocumentView();
    noteMapFiled();
    repaintView();
    UpdateWindow(editor.mainWindow);
    refreshInfoBar();
    refreshWindowTitle();
    // The old document and the read's scratch tables are gone; their pages need not stay with the process.
    returnFreeHeapPages();
    // Said once the map is on the screen, in one message however much could not be read.
    if (report.count > 0)
        MessageBox(editor.mainWindow, describeReadReport(report, path), kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
}

void resetDocumentView() {
    // A leak path belongs to the map it was compiled from.
    clearPointPath();
    appendView(editor.document);
    setViewDrawContext(editor.document, 0, editor.viewDrawContext);
    editor.cameraX = 0;
    editor.cameraY = 0;
    editor.cameraZ = kStartCameraZ;
    setViewEye(editor.document, 0, 0, 0, kStartCameraZ);
    setViewPerspectiveBase(editor.document, 0, editor.viewPerspectiveBase);
    editor.document.views[0].scale = editor.viewScale;
}

namespace {

LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            onCreate(window);
            return DefWindowProc(window, message, wParam, lParam);
        case WM_SIZE:
            onSize(lParam);
            return DefWindowProc(window, message, wParam, lParam);
        case WM_CLOSE:
            onClose();
            return 1;
        case WM_PAINT:
            onPaint();
            return 1;
        case WM_CTLCOLOR:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return editor.infoBarBrush;
        case WM_COMMAND:
            onCommand(wParam);
            return 0;
        case WM_KEYDOWN:
            if (isUndoKey(wParam)) return undoKeyDown();
            if (isSaveKey(wParam)) return saveKeyDown();
            if (buildKeyDown(wParam)) return 0;
            return mainWindowKeyDown(window, wParam, lParam);
        case WM_TIMER:
            static_assert(kAutosaveSliceTimerId != kOpenRequestTimerId && kAutosaveSliceTimerId != kBuildTimerId);
            if (wParam == kAutosaveTimerId || wParam == kAutosaveSliceTimerId) autosaveTimer(wParam);
            if (wParam == kBuildTimerId) pollBuild();
            if (wParam == kOpenRequestTimerId) takeOpenRequests();
            return 0;
        case WM_ENDSESSION:
            // The process is asked to end, and nobody may be there to answer: it asks nothing and leaves the
            // way the close box does, keeping a last copy.
            if ((lParam & ENDSESSION_CRITICAL) != 0) endEditorInsideModalLoop();
            endEditor();
            return 0;
        case WM_MOUSEMOVE:
            return mainWindowMouseMove(window, wParam, lParam);
        case WM_LBUTTONDOWN:
            return mainWindowLeftButtonDown(window, wParam, lParam);
        case WM_LBUTTONUP:
            return mainWindowLeftButtonUp(window, wParam, lParam);
        case WM_RBUTTONDOWN:
            return mainWindowRightButtonDown(window, wParam, lParam);
        case WM_MBUTTONDOWN:
            return mainWindowMiddleButtonDown(window, wParam, lParam);
        case WM_MBUTTONUP:
            return mainWindowMiddleButtonUp(window, wParam, lParam);
        case WM_MOUSEWHEEL:
            return mainWindowMouseWheel(window, wParam, lParam);
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

LRESULT mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return handleAsCommand(handleMessage, window, message, wParam, lParam);
}

}  // namespace zd
