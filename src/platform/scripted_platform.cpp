/*
 * Plays the window system in memory: windows, dialogs and timers are plain records, and the calls
 * made on them are kept in lists that can be read afterwards. Input comes from helpers, scripts
 * and queues of prepared answers, so no user is needed, and an empty queue falls back to a fixed
 * result. Messages for windows go through SendMessage, which logs them and runs the procedure at
 * once, while dialog procedures are called directly. Windows, dialogs and controls draw their
 * handles from one counter, so a handle names one thing only. The blocking calls each take a modal
 * turn, which passes a termination request on to the top-level windows.
 */
#include "platform/scripted_platform.h"

#include <chrono>
#include <thread>

#include "platform/termination_signal.h"
#include "resources/dialog_resource.h"

namespace zd {

namespace {
// The one handle shared by all named icons; it differs from 0, the answer for an empty name.
constexpr HICON kIconHandle = 1;
}

// Unlike find(), this also returns windows already destroyed, so their last state can still be
// read.
const ScriptedPlatform::Window* ScriptedPlatform::window(HWND handle) const {
    const auto found = windows_.find(handle);
    return found == windows_.end() ? nullptr : &found->second;
}

// A destroyed window counts as absent here although its record remains, which makes later calls on
// its handle fail or do nothing.
ScriptedPlatform::Window* ScriptedPlatform::find(HWND handle) {
    const auto found = windows_.find(handle);
    if (found == windows_.end() || found->second.destroyed) return nullptr;
    return &found->second;
}

// With several live windows of the class, the first in the table's order is returned; 0 means
// there is none.
HWND ScriptedPlatform::findWindow(const std::string& className) const {
    for (const auto& [handle, w] : windows_)
        if (w.className == className && !w.destroyed) return handle;
    return 0;
}

// BeginPaint and GetDC hand out this device from now on; with a null one they go back to the null
// device.
void ScriptedPlatform::attachSurface(HWND handle, DrawingDevice* device) {
    if (Window* w = find(handle)) w->surface = device;
}

void ScriptedPlatform::setKeyDown(int32_t virtualKey, bool down) {
    if (down)
        keysDown_.insert(virtualKey);
    else
        keysDown_.erase(virtualKey);
}

// The modifiers are set before the message because the procedure may ask GetKeyState while it
// handles the key. Both are up afterwards, even if setKeyDown had put one down before. No WM_KEYUP
// follows.
LRESULT ScriptedPlatform::pressKey(HWND handle, uint32_t virtualKey, bool control, bool shift) {
    setKeyDown(VK_CONTROL, control);
    setKeyDown(VK_SHIFT, shift);
    const LRESULT result = SendMessage(handle, WM_KEYDOWN, virtualKey, 1);
    setKeyDown(VK_CONTROL, false);
    setKeyDown(VK_SHIFT, false);
    return result;
}

LRESULT ScriptedPlatform::sendMouse(HWND handle, UINT message, int32_t x, int32_t y, WPARAM flags) {
    return SendMessage(handle, message, flags, MAKELPARAM(x, y));
}

// Takes client coordinates like sendMouse, but the wheel message carries screen coordinates, so
// the position has to be converted first.
LRESULT ScriptedPlatform::sendWheel(HWND handle, int32_t x, int32_t y, int32_t delta, WPARAM flags) {
    POINT origin;
    ScreenToClient(handle, origin);
    // The cast to 16 bits keeps a negative turn inside the high word: -120 becomes 65416, and the
    // flags in the low word stay untouched.
    const WPARAM wParam = MAKEWPARAM(static_cast<uint32_t>(flags), static_cast<uint32_t>(static_cast<uint16_t>(delta)));
    // ScreenToClient subtracts the window offsets, so subtracting its result adds them back. For a
    // child at (10, 20) in a frame at (100, 50), an origin of (-110, -70) turns client (5, 5) into
    // screen (115, 75).
    return SendMessage(handle, WM_MOUSEWHEEL, wParam, MAKELPARAM(x - origin.x, y - origin.y));
}

// Takes off the offset of the window and of each live ancestor; borders and title bars count for
// nothing. Screen (115, 75) becomes (5, 5) for a child at (10, 20) in a frame at (100, 50). An
// unknown handle leaves the point as it was and gives FALSE.
BOOL ScriptedPlatform::ScreenToClient(HWND handle, POINT& point) {
    for (const Window* w = find(handle); w != nullptr; w = w->parent != 0 ? find(w->parent) : nullptr) {
        point.x -= w->x;
        point.y -= w->y;
    }
    return find(handle) != nullptr ? TRUE : FALSE;
}

BOOL ScriptedPlatform::SetClipboardText(HWND, const std::string& text) {
    clipboardText = text;
    clipboardHoldsText = true;
    return TRUE;
}

BOOL ScriptedPlatform::GetClipboardText(HWND, std::string& text) {
    text = clipboardHoldsText ? clipboardText : std::string();
    // The flag, not the text, decides the result, so an empty string that was put on the clipboard
    // still counts as text.
    return clipboardHoldsText ? TRUE : FALSE;
}

void ScriptedPlatform::deliverPaints() {
    // The handles are collected before any message goes out, because a paint procedure may create
    // windows and so change the table during the walk. Each window gets one WM_PAINT per call at
    // most, even if it is invalidated again meanwhile.
    std::vector<HWND> pending;
    for (const auto& [handle, w] : windows_)
        if (!w.destroyed && w.visible && w.invalid) pending.push_back(handle);
    for (HWND handle : pending) SendMessage(handle, WM_PAINT, 0, 0);
}

// An empty name or one already taken is refused, and the first registration stays in force.
BOOL ScriptedPlatform::RegisterClass(const WNDCLASS& windowClass) {
    if (windowClass.lpszClassName.empty() || classes_.count(windowClass.lpszClassName) != 0) return FALSE;
    classes_[windowClass.lpszClassName] = windowClass;
    registeredClasses.push_back(windowClass.lpszClassName);
    return TRUE;
}

// Returns 0 for an unregistered class, and also when the window was destroyed while it handled its
// first messages. The result of WM_CREATE is not looked at.
HWND ScriptedPlatform::CreateWindow(const std::string& className, const std::string& title, uint32_t style,
                                    int32_t x, int32_t y, int32_t width, int32_t height, HWND parent, HMENU,
                                    HINSTANCE) {
    const auto found = classes_.find(className);
    if (found == classes_.end()) return 0;
    const HWND handle = nextHandle_++;
    Window w;
    w.handle = handle;
    w.className = className;
    w.title = title;
    w.style = style;
    w.x = x;
    w.y = y;
    w.width = width;
    w.height = height;
    w.parent = parent;
    w.visible = (style & WS_VISIBLE) != 0;
    w.procedure = found->second.lpfnWndProc;
    w.menuName = found->second.lpszMenuName;
    // The record must be in the table before WM_CREATE: SendMessage looks the handle up there, and
    // the procedure may already make calls on its own window.
    windows_[handle] = w;
    SendMessage(handle, WM_CREATE, 0, 0);
    // Looked up afresh, since the procedure may have destroyed the window during WM_CREATE.
    if (Window* created = find(handle)) sendSize(*created, SIZE_RESTORED);
    return find(handle) != nullptr ? handle : 0;
}

void ScriptedPlatform::sendSize(Window& w, WPARAM kind) {
    // A minimized window reports 0 by 0, while its record keeps the real size for the message sent
    // on restoring.
    const int32_t width = w.minimized ? 0 : w.width;
    const int32_t height = w.minimized ? 0 : w.height;
    SendMessage(w.handle, WM_SIZE, kind, MAKELPARAM(width, height));
}

// The window hears WM_DESTROY before its children do, and they are still alive at that moment. The
// record is only marked at the end, so during all this the procedure can still use the handle.
BOOL ScriptedPlatform::DestroyWindow(HWND handle) {
    Window* w = find(handle);
    if (w == nullptr) return FALSE;
    SendMessage(handle, WM_DESTROY, 0, 0);
    // Copied out first, because destroying a child runs its procedure, which may change the table.
    std::vector<HWND> children;
    for (const auto& [childHandle, child] : windows_)
        if (child.parent == handle && !child.destroyed) children.push_back(childHandle);
    for (HWND child : children) DestroyWindow(child);
    // The handlers that just ran may have destroyed this window themselves, so it is looked up
    // again.
    if (Window* again = find(handle)) again->destroyed = true;
    // Timers are keyed by window and id; all those of this window go, whatever their id.
    std::erase_if(timers, [handle](const auto& timer) { return timer.first.first == handle; });
    if (capture == handle) capture = 0;
    if (focus_ == handle) focus_ = 0;
    return TRUE;
}

// The call is recorded even for an unknown handle. The result says whether the window was visible
// before, not whether the call worked.
BOOL ScriptedPlatform::ShowWindow(HWND handle, int32_t command) {
    shows.push_back({handle, command});
    Window* w = find(handle);
    if (w == nullptr) return FALSE;
    const bool wasVisible = w->visible;
    w->visible = command != SW_HIDE;
    // Only the step from hidden to visible asks for a repaint with the background; showing a
    // visible window again does not.
    if (w->visible && !wasVisible) {
        w->invalid = true;
        w->eraseWanted = true;
    }
    // Only a top-level window is maximized, and it takes the whole screen from (0, 0). A child
    // given this command just becomes visible.
    if (command == SW_SHOWMAXIMIZED && w->parent == 0) {
        w->maximized = true;
        w->minimized = false;
        w->x = 0;
        w->y = 0;
        w->width = screenWidth;
        w->height = screenHeight;
        sendSize(*w, SIZE_MAXIMIZED);
    } else if (command == SW_SHOWMINIMIZED || command == SW_MINIMIZE) {
        w->minimized = true;
        sendSize(*w, SIZE_MINIMIZED);
    } else if (command == SW_RESTORE || command == SW_SHOWNORMAL) {
        // A window in its normal state gets no WM_SIZE from these commands, since nothing about
        // its size changed.
        if (w->minimized || w->maximized) {
            w->minimized = false;
            w->maximized = false;
            sendSize(*w, SIZE_RESTORED);
        }
    }
    // Focus goes to a top-level window that is shown, but not by the commands that show without
    // activating or that minimize.
    if (w->visible && w->parent == 0 && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
        command != SW_SHOWMINIMIZED && command != SW_MINIMIZE)
        focus_ = handle;
    return wasVisible ? TRUE : FALSE;
}

// WM_SIZE goes out even when only the position changed, and before the repaint request, so the
// procedure knows the new size by the time it paints.
BOOL ScriptedPlatform::MoveWindow(HWND handle, int32_t x, int32_t y, int32_t width, int32_t height,
                                  BOOL repaint) {
    moves.push_back({handle, x, y, width, height, repaint});
    Window* w = find(handle);
    if (w == nullptr) return FALSE;
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    sendSize(*w, SIZE_RESTORED);
    if (repaint != FALSE) InvalidateRect(handle, nullptr, TRUE);
    return TRUE;
}

// The whole window is client area here: no border, title or menu bar is taken off.
BOOL ScriptedPlatform::GetClientRect(HWND handle, RECT& rect) {
    const Window* w = find(handle);
    if (w == nullptr) return FALSE;
    rect = RECT{0, 0, w->minimized ? 0 : w->width, w->minimized ? 0 : w->height};
    return TRUE;
}

// Posted messages come first, then the quit, then paints, so work already posted is still handled
// after PostQuitMessage. The window and range filters are ignored.
BOOL ScriptedPlatform::GetMessage(MSG& msg, HWND, UINT, UINT) {
    // A termination signal reaches every top-level window as a posted message, as on the Qt platform.
    if (takeTerminationRequest())
        for (const auto& [handle, w] : windows_)
            if (!w.destroyed && w.parent == 0) posted_.push_back(MSG{handle, WM_ENDSESSION, TRUE, 0});
    if (!posted_.empty()) {
        msg = posted_.front();
        posted_.pop_front();
        return TRUE;
    }
    // The code is not cleared, so once the posted messages are used up, each further call ends the
    // loop again.
    if (quitCode) {
        msg = MSG{0, WM_QUIT, static_cast<WPARAM>(*quitCode), 0};
        return FALSE;
    }
    // The window stays invalid until BeginPaint clears it, so a procedure that does not begin the
    // paint is offered the same WM_PAINT again.
    for (const auto& [handle, w] : windows_) {
        if (!w.destroyed && w.visible && w.invalid) {
            msg = MSG{handle, WM_PAINT, 0, 0};
            return TRUE;
        }
    }
    // Nothing is left that could wake the loop, so it is ended with code -1 instead of waiting
    // forever. The flag tells this end from a real quit.
    ranDry = true;
    msg = MSG{0, WM_QUIT, static_cast<WPARAM>(-1), 0};
    return FALSE;
}

BOOL ScriptedPlatform::TranslateMessage(const MSG&) { return FALSE; }

LRESULT ScriptedPlatform::DispatchMessage(const MSG& msg) {
    return SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

LRESULT ScriptedPlatform::SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = find(handle);
    if (w == nullptr || w->procedure == nullptr) return 0;
    // Logged before the procedure runs, so messages it sends in turn stand after this one.
    // Messages to destroyed or unknown windows are not logged.
    delivered.push_back(MSG{handle, message, wParam, lParam});
    return w->procedure(handle, message, wParam, lParam);
}

// The handle is not checked here; if its window is gone by the time of dispatch, SendMessage drops
// the message.
BOOL ScriptedPlatform::PostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    posted_.push_back(MSG{handle, message, wParam, lParam});
    return TRUE;
}

void ScriptedPlatform::PostQuitMessage(int32_t exitCode) { quitCode = exitCode; }

// No clock runs: the interval is only recorded, and fireTimer makes the timer go off. Setting the
// same window and id again replaces the interval.
uintptr_t ScriptedPlatform::SetTimer(HWND handle, uintptr_t id, UINT elapse) {
    if (find(handle) == nullptr) return 0;
    timers[{handle, id}] = elapse;
    return id;
}

BOOL ScriptedPlatform::KillTimer(HWND handle, uintptr_t id) { return timers.erase({handle, id}) != 0 ? TRUE : FALSE; }

void ScriptedPlatform::ExitProcess(int32_t code) {
    exitCode = code;
    // The exception keeps the call from returning to its caller and unwinds the open calls, so
    // their scope guards still run.
    throw ProcessExit{code};
}

// Called inside the blocking calls, where GetMessage is not reached. The message is therefore sent
// directly instead of being posted, and the handles are copied first because a procedure may
// change the table.
void ScriptedPlatform::runModalTurn() {
    if (!takeTerminationRequest()) return;
    std::vector<HWND> topLevel;
    for (const auto& [handle, w] : windows_)
        if (!w.destroyed && w.parent == 0 && w.procedure != nullptr) topLevel.push_back(handle);
    for (HWND handle : topLevel) SendMessage(handle, WM_ENDSESSION, TRUE, ENDSESSION_CRITICAL);
}

// The timer stays set and can fire again until KillTimer or the end of its window.
bool ScriptedPlatform::fireTimer(HWND handle, uintptr_t id) {
    if (timers.count({handle, id}) == 0 || find(handle) == nullptr) return false;
    SendMessage(handle, WM_TIMER, id, 0);
    return true;
}

// The rectangle is ignored and the whole window becomes invalid.
BOOL ScriptedPlatform::InvalidateRect(HWND handle, const RECT*, BOOL erase) {
    invalidations.push_back({handle, erase});
    Window* w = find(handle);
    if (w == nullptr) return FALSE;
    w->invalid = true;
    // A wish to erase sticks: a later call without it does not take it back before the next
    // BeginPaint.
    if (erase != FALSE) w->eraseWanted = true;
    return TRUE;
}

// Sends the paint at once, past the queue, but only to a visible window that has something to
// repaint. The call is recorded in any case.
void ScriptedPlatform::UpdateWindow(HWND handle) {
    updateCalls.push_back(handle);
    const Window* w = find(handle);
    if (w != nullptr && w->visible && w->invalid) SendMessage(handle, WM_PAINT, 0, 0);
}

HDC ScriptedPlatform::BeginPaint(HWND handle, PAINTSTRUCT& paint) {
    Window* w = find(handle);
    if (w == nullptr) return nullptr;
    // Read before the flags are cleared below. They are cleared here and not in EndPaint, so an
    // invalidation made during painting survives and brings another paint.
    paint.fErase = w->eraseWanted ? TRUE : FALSE;
    paint.rcPaint = RECT{0, 0, w->width, w->height};
    paint.hdc = w->surface != nullptr ? w->surface : &nullDevice_;
    paints.push_back({handle, paint.fErase});
    w->invalid = false;
    w->eraseWanted = false;
    paintOpen = true;
    return paint.hdc;
}

BOOL ScriptedPlatform::EndPaint(HWND, const PAINTSTRUCT&) {
    paintOpen = false;
    return TRUE;
}

HDC ScriptedPlatform::GetDC(HWND handle) {
    Window* w = find(handle);
    if (w == nullptr) return nullptr;
    ++getDCCalls;
    // ReleaseDC counts this down again, so a value above 0 means a context is still held.
    ++dcsHeld;
    return w->surface != nullptr ? w->surface : &nullDevice_;
}

int32_t ScriptedPlatform::ReleaseDC(HWND, HDC dc) {
    if (dc == nullptr) return 0;
    --dcsHeld;
    return 1;
}

HBRUSH ScriptedPlatform::CreateSolidBrush(ColorRef color) {
    const HBRUSH brush = nextBrush_++;
    brushes[brush] = color;
    return brush;
}

BOOL ScriptedPlatform::DeleteObject(HGDIOBJ object) {
    deletedObjects.insert(object);
    // The brush keeps its entry, so its colour can still be read after deletion; the result only
    // says whether this platform created it.
    return brushes.count(object) != 0 ? TRUE : FALSE;
}

int32_t ScriptedPlatform::SetBkMode(HDC dc, int32_t mode) {
    // A context not seen before counts as opaque, and in SetBkColor as white.
    const int32_t previous = backgroundModes.count(dc) != 0 ? backgroundModes[dc] : OPAQUE;
    backgroundModes[dc] = mode;
    if (dc != nullptr && mode == TRANSPARENT) dc->setTransparentBackground();
    return previous;
}

ColorRef ScriptedPlatform::SetBkColor(HDC dc, ColorRef color) {
    const ColorRef previous = backgroundColors.count(dc) != 0 ? backgroundColors[dc] : 0xFFFFFF;
    backgroundColors[dc] = color;
    return previous;
}

HICON ScriptedPlatform::LoadIcon(HINSTANCE, const std::string& name) { return name.empty() ? 0 : kIconHandle; }

HCURSOR ScriptedPlatform::LoadCursor(HINSTANCE, HCURSOR id) { return id; }

HWND ScriptedPlatform::SetCapture(HWND handle) {
    captureCalls.push_back(handle);
    const HWND previous = capture;
    capture = handle;
    return previous;
}

BOOL ScriptedPlatform::ReleaseCapture() {
    ++releaseCaptureCalls;
    capture = 0;
    return TRUE;
}

HWND ScriptedPlatform::GetFocus() { return focus_; }

HWND ScriptedPlatform::SetFocus(HWND handle) {
    const HWND previous = focus_;
    // A dialog control can take the focus as well as a window; an unknown handle leaves the focus
    // where it was.
    if (find(handle) != nullptr || findControlByHandle(handle) != nullptr) focus_ = handle;
    return previous;
}

int16_t ScriptedPlatform::GetKeyState(int32_t virtualKey) {
    // The high bit means down, which makes the 16-bit result negative, so a test for a value below
    // 0 works.
    return keysDown_.count(virtualKey) != 0 ? static_cast<int16_t>(0x8000) : int16_t{0};
}

int32_t ScriptedPlatform::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    const ModalScope modal(*this);
    messageBoxesShown.push_back({owner, text, caption, type});
    // The hook runs before the queue is read, so it can still add the answer for this very box.
    // Without an answer the box returns IDOK.
    if (onMessageBox) onMessageBox(messageBoxesShown.back());
    runModalTurn();
    if (messageBoxAnswers.empty()) return IDOK;
    const int32_t answer = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    return answer;
}

BOOL ScriptedPlatform::MessageBeep(UINT) {
    ++beeps;
    return TRUE;
}

namespace {
// An empty queue and an empty answer both mean the dialog was cancelled: FALSE, with the record
// untouched. Only an answer with a path fills in the file.
BOOL answerFileDialog(std::deque<std::optional<std::string>>& answers, OPENFILENAME& record) {
    if (answers.empty()) return FALSE;
    const std::optional<std::string> answer = answers.front();
    answers.pop_front();
    if (!answer) return FALSE;
    record.file = *answer;
    return TRUE;
}
}  // namespace

BOOL ScriptedPlatform::GetOpenFileName(OPENFILENAME& record) {
    const ModalScope modal(*this);
    // Stored before the hook and the answer come into play, so the list shows what the caller
    // asked for.
    openFileRequests.push_back(record);
    if (onFileDialog) onFileDialog(record);
    runModalTurn();
    return answerFileDialog(openFileAnswers, record);
}

BOOL ScriptedPlatform::GetSaveFileName(OPENFILENAME& record) {
    const ModalScope modal(*this);
    saveFileRequests.push_back(record);
    if (onFileDialog) onFileDialog(record);
    runModalTurn();
    return answerFileDialog(saveFileAnswers, record);
}

// The pointer leads into the dialog's own record, which DialogBox erases when the dialog closes,
// so it must not be kept beyond that.
ScriptedPlatform::DialogControlState* ScriptedPlatform::findControl(HWND dialog, int32_t id) {
    const auto found = dialogs_.find(dialog);
    if (found == dialogs_.end()) return nullptr;
    for (DialogControlState& control : found->second.controls)
        if (control.id == id) return &control;
    return nullptr;
}

ScriptedPlatform::DialogControlState* ScriptedPlatform::findControlByHandle(HWND handle) {
    for (auto& [dialogHandle, dialog] : dialogs_)
        for (DialogControlState& control : dialog.controls)
            if (control.handle == handle) return &control;
    return nullptr;
}

// Runs a whole dialog in one call: it builds the controls, initializes them, runs the script, then
// feeds answers until EndDialog has been called. An unknown template or a null procedure gives -1.
int32_t ScriptedPlatform::DialogBox(HINSTANCE, const std::string& templateName, HWND owner, DLGPROC procedure) {
    const ModalScope modal(*this);
    const DialogTemplate* dialogTemplate = findDialogTemplate(templateName);
    if (dialogTemplate == nullptr || procedure == nullptr) return -1;
    const HWND handle = nextHandle_++;
    DialogState& dialog = dialogs_[handle];
    dialog.handle = handle;
    dialog.caption = dialogTemplate->caption;
    dialog.procedure = procedure;
    HWND firstTabStop = 0;
    for (const DialogControl& control : dialogTemplate->controls) {
        dialog.controls.push_back({control.id, nextHandle_++, control.text, 0, 0, static_cast<int32_t>(control.kind), {}, -1, {}});
        if (firstTabStop == 0 && (control.style & WS_TABSTOP) != 0) firstTabStop = dialog.controls.back().handle;
    }
    const HWND previousFocus = focus_;
    const HWND previousDialog = openDialog;
    openDialog = handle;

    ShownDialog shown;
    shown.templateName = templateName;
    shown.owner = owner;
    // TRUE from WM_INITDIALOG asks for the default focus, the first control with a tab stop. FALSE
    // leaves the focus where the procedure put it.
    if (procedure(handle, WM_INITDIALOG, 0, 0) != FALSE && firstTabStop != 0) focus_ = firstTabStop;
    // Taken after WM_INITDIALOG, so the record holds the texts and selection as filled in by the
    // procedure, not those of the template.
    shown.caption = dialogs_[handle].caption;
    for (const DialogControlState& control : dialogs_[handle].controls) {
        shown.texts[control.id] = control.text;
        if (control.handle == focus_) {
            shown.focusId = control.id;
            shown.selectionStart = control.selectionStart;
            shown.selectionEnd = control.selectionEnd;
        }
    }
    if (dialogScript) {
        // Moved out and cleared before it runs, so a dialog opened from within the script does not
        // run it again. One script serves one dialog.
        const auto script = std::move(dialogScript);
        dialogScript = nullptr;
        script(*this, handle);
    }
    runModalTurn();
    // The modal loop: each answer types its texts and presses its button, until the procedure ends the
    // dialog. An empty queue presses Cancel, and a procedure that will not end even then is closed with 0.
    while (!dialogs_[handle].ended) {
        if (dialogAnswers.empty()) {
            procedure(handle, WM_COMMAND, static_cast<WPARAM>(IDCANCEL), 0);
            if (!dialogs_[handle].ended) EndDialog(handle, 0);
            break;
        }
        const DialogAnswer answer = dialogAnswers.front();
        dialogAnswers.pop_front();
        ++shown.answersTaken;
        // The text goes in with the caret at its end and without EN_CHANGE; use typeInto where the
        // procedure must react to typing. Ids the dialog does not have are skipped.
        for (const auto& [id, text] : answer.typed) {
            if (DialogControlState* control = findControl(handle, id)) {
                control->text = text;
                control->selectionStart = control->selectionEnd = static_cast<int32_t>(text.size());
            }
        }
        procedure(handle, WM_COMMAND, static_cast<WPARAM>(answer.button), 0);
        runModalTurn();
    }
    for (const DialogControlState& control : dialogs_[handle].controls) shown.finalTexts[control.id] = control.text;
    shown.result = dialogs_[handle].result;
    // Recorded on closing, so a dialog opened from inside another one stands before it in the
    // list.
    dialogsShown.push_back(shown);
    dialogs_.erase(handle);
    openDialog = previousDialog;
    focus_ = previousFocus;
    return shown.result;
}

// Only marks the dialog; DialogBox notices once the procedure returns. Until then the controls can
// still be read, and a second call replaces the result.
BOOL ScriptedPlatform::EndDialog(HWND dialog, int32_t result) {
    const auto found = dialogs_.find(dialog);
    if (found == dialogs_.end()) return FALSE;
    found->second.ended = true;
    found->second.result = result;
    return TRUE;
}

HWND ScriptedPlatform::GetDlgItem(HWND dialog, int32_t id) {
    const DialogControlState* control = findControl(dialog, id);
    return control != nullptr ? control->handle : 0;
}

BOOL ScriptedPlatform::SetDlgItemText(HWND dialog, int32_t id, const std::string& text) {
    DialogControlState* control = findControl(dialog, id);
    if (control == nullptr) return FALSE;
    control->text = text;
    // Text set by the program puts the caret at the start and sends no EN_CHANGE, whereas typed
    // text puts it at the end.
    control->selectionStart = control->selectionEnd = 0;
    return TRUE;
}

int32_t ScriptedPlatform::GetDlgItemText(HWND dialog, int32_t id, std::string& text) {
    const DialogControlState* control = findControl(dialog, id);
    text = control != nullptr ? control->text : std::string();
    return static_cast<int32_t>(text.size());
}

LRESULT ScriptedPlatform::SendDlgItemMessage(HWND dialog, int32_t id, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogControlState* control = findControl(dialog, id);
    if (control == nullptr) return 0;
    const auto kind = static_cast<ControlKind>(control->kind);
    if (kind == ControlKind::Edit && message == EM_SETSEL) {
        control->selectionStart = static_cast<int32_t>(wParam);
        control->selectionEnd = static_cast<int32_t>(lParam);
        return 1;
    }
    if (kind == ControlKind::Picture && message == STM_SETIMAGE) {
        // The pixels are copied, so the caller may free its own afterwards. They are taken as
        // three bytes each with no padding between rows: 4 by 2 pixels make 24 bytes. A null or
        // empty image clears the picture.
        const auto* image = reinterpret_cast<const RGBIMAGE*>(lParam);
        control->image.reset();
        if (image != nullptr && image->width > 0 && image->height > 0 && image->rgb != nullptr) {
            const std::size_t bytes = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 3;
            control->image = ShownImage{image->width, image->height, std::vector<uint8_t>(image->rgb, image->rgb + bytes)};
        }
        return 0;
    }
    if (kind != ControlKind::ListBox) return 0;
    // Counted before anything is added, so LB_ADDSTRING returns the index of the new item: with
    // two items present, the third gets 2.
    const auto count = static_cast<int32_t>(control->items.size());
    switch (message) {
        case LB_ADDSTRING:
            control->items.emplace_back(reinterpret_cast<const char*>(lParam));
            return count;
        case LB_RESETCONTENT:
            control->items.clear();
            control->selectedItem = -1;
            return 0;
        case LB_SETCURSEL: {
            const auto index = static_cast<int32_t>(static_cast<intptr_t>(wParam));
            // An index outside the list clears the selection. With three items, 5 clears it and
            // reports LB_ERR, while -1 is the regular way to clear it.
            control->selectedItem = index >= 0 && index < count ? index : -1;
            return control->selectedItem >= 0 || index == -1 ? control->selectedItem : LB_ERR;
        }
        case LB_GETCURSEL:
            return control->selectedItem >= 0 ? control->selectedItem : LB_ERR;
        case LB_GETCOUNT:
            return count;
        default:
            return 0;
    }
}

void ScriptedPlatform::notify(HWND dialog, const DialogControlState& control, uint32_t code) {
    const auto found = dialogs_.find(dialog);
    if (found == dialogs_.end() || found->second.procedure == nullptr) return;
    // The control's id goes in the low word and the notification code in the high word, as a
    // dialog procedure expects of WM_COMMAND.
    found->second.procedure(dialog, WM_COMMAND, MAKEWPARAM(static_cast<uint32_t>(control.id), code),
                            static_cast<LPARAM>(control.handle));
}

bool ScriptedPlatform::typeInto(HWND dialog, int32_t id, const std::string& text) {
    DialogControlState* control = findControl(dialog, id);
    if (control == nullptr || static_cast<ControlKind>(control->kind) != ControlKind::Edit) return false;
    control->text = text;
    control->selectionStart = control->selectionEnd = static_cast<int32_t>(text.size());
    // Sent after the text is stored, so the procedure reads the new text when it reacts.
    notify(dialog, *control, EN_CHANGE);
    return true;
}

// The selection is stored before the notice goes out, and the notice comes even if the item was
// already selected. An index outside the list changes nothing.
bool ScriptedPlatform::clickListItem(HWND dialog, int32_t id, int32_t index) {
    DialogControlState* control = findControl(dialog, id);
    if (control == nullptr || index < 0 || index >= static_cast<int32_t>(control->items.size())) return false;
    control->selectedItem = index;
    notify(dialog, *control, LBN_SELCHANGE);
    return true;
}

bool ScriptedPlatform::doubleClickListItem(HWND dialog, int32_t id, int32_t index) {
    if (!clickListItem(dialog, id, index)) return false;
    // The procedure has just handled the selection change, so the control is looked up again
    // before the second notice.
    if (const DialogControlState* control = findControl(dialog, id)) notify(dialog, *control, LBN_DBLCLK);
    return true;
}

std::string ScriptedPlatform::controlText(HWND dialog, int32_t id) {
    const DialogControlState* control = findControl(dialog, id);
    return control != nullptr ? control->text : std::string();
}

std::vector<std::string> ScriptedPlatform::listItems(HWND dialog, int32_t id) {
    const DialogControlState* control = findControl(dialog, id);
    return control != nullptr ? control->items : std::vector<std::string>();
}

int32_t ScriptedPlatform::listSelection(HWND dialog, int32_t id) {
    const DialogControlState* control = findControl(dialog, id);
    return control != nullptr ? control->selectedItem : -1;
}

std::optional<ScriptedPlatform::ShownImage> ScriptedPlatform::controlImage(HWND dialog, int32_t id) {
    const DialogControlState* control = findControl(dialog, id);
    return control != nullptr ? control->image : std::nullopt;
}

// One call serves dialogs, controls and windows; their handles never coincide, so at most one of
// the three lookups matches. A control's selection is left alone here.
BOOL ScriptedPlatform::SetWindowText(HWND handle, const std::string& text) {
    if (const auto found = dialogs_.find(handle); found != dialogs_.end()) {
        found->second.caption = text;
        return TRUE;
    }
    if (DialogControlState* control = findControlByHandle(handle)) {
        control->text = text;
        return TRUE;
    }
    Window* w = find(handle);
    if (w == nullptr) return FALSE;
    w->title = text;
    return TRUE;
}

// Only asks the work to stop; ProgressDialog goes on until the work itself reports its end.
// Without an open progress dialog nothing happens.
bool ScriptedPlatform::pressProgressCancel() {
    if (openProgress_ == nullptr) return false;
    openProgress_->cancel.store(true);
    progressDialogsShown[openProgressShown_].cancelPressed = true;
    return true;
}

int32_t ScriptedPlatform::ProgressDialog(HWND owner, const std::string& caption, const std::string& text,
                                         WorkProgress& progress) {
    const ModalScope modal(*this);
    progressDialogsShown.push_back({owner, caption, text, {}, 0, false, 0});
    // An index rather than a reference, because a progress dialog opened inside this one appends
    // to the list and may move its entries.
    const std::size_t index = progressDialogsShown.size() - 1;
    // The dialog before this one comes back however this one ends, a signal's exit included.
    struct Restore {
        ScriptedPlatform& platform;
        WorkProgress* progress;
        std::size_t shown;
        ~Restore() {
            platform.openProgress_ = progress;
            platform.openProgressShown_ = shown;
        }
    } restore{*this, openProgress_, openProgressShown_};
    openProgress_ = &progress;
    openProgressShown_ = index;
    const auto look = [this, index, &progress] {
        std::vector<int64_t>& seen = progressDialogsShown[index].doneSeen;
        const int64_t done = progress.done.load();
        // Only changes are kept: looks that find 0, 0, 5, 5, 9 leave 0, 5, 9.
        if (seen.empty() || seen.back() != done) seen.push_back(done);
    };
    look();
    if (progressScript) {
        const auto script = std::move(progressScript);
        progressScript = nullptr;
        script(*this, progress);
    }
    runModalTurn();
    // A cancel does not leave this loop; only the end of the work does, so the work no longer
    // needs the record when the caller gets it back.
    while (!progress.ended.load()) {
        look();
        runModalTurn();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Catches progress made between the last look in the loop and the end of the work.
    look();
    ShownProgress& shown = progressDialogsShown[index];
    shown.whole = progress.whole.load();
    // What counts is that Cancel was pressed through pressProgressCancel, even if the work still
    // finished; a cancel flag set directly in the record gives IDOK.
    shown.result = shown.cancelPressed ? IDCANCEL : IDOK;
    return shown.result;
}

// Needs no registered class and sends neither WM_CREATE nor WM_SIZE.
HWND ScriptedPlatform::CreateLogWindow(const std::string& title) {
    const HWND handle = nextHandle_++;
    Window w;
    w.handle = handle;
    w.className = kLogWindowClass;
    w.title = title;
    w.style = WS_OVERLAPPEDWINDOW;
    windows_[handle] = w;
    // Creates the empty list at once, so a log that never gets a line still has its entry.
    logLines[handle];
    return handle;
}

BOOL ScriptedPlatform::AppendLogLine(HWND log, const std::string& line) {
    const Window* w = find(log);
    // Keeps lines from being added under the handle of an ordinary window or of a log already
    // destroyed.
    if (w == nullptr || w->className != kLogWindowClass) return FALSE;
    logLines[log].push_back(line);
    return TRUE;
}

BOOL ScriptedPlatform::ClearLog(HWND log) {
    const Window* w = find(log);
    if (w == nullptr || w->className != kLogWindowClass) return FALSE;
    // Empties the list but keeps its entry, so the log can go on taking lines.
    logLines[log].clear();
    return TRUE;
}

}  // namespace zd
