#pragma once

// A platform without a screen, for tests: every message is delivered synchronously, repaint requests,
// captures, shows and moves are recorded, and message boxes and file dialogs are answered from queues the test
// fills. Each window draws into a device the test attaches (a recording device, typically), or into nothing.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zd {

// A device that draws nothing, for windows whose drawing a test does not look at.
class NullDevice : public DrawingDevice {
public:
    void selectColorPen(ColorRef) override {}
    void selectStockPen(StockPen) override {}
    void selectHollowBrush() override {}
    void moveTo(int32_t, int32_t) override {}
    void lineTo(int32_t, int32_t) override {}
    void ellipse(int32_t, int32_t, int32_t, int32_t) override {}
    void polyline(const DevicePoint*, int32_t) override {}
    void setTextColor(ColorRef) override {}
    void setTransparentBackground() override {}
    void textOut(int32_t, int32_t, const std::string&) override {}
};

class ScriptedPlatform : public Platform {
public:
    struct Window {
        HWND handle = 0;
        std::string className;
        std::string title;
        uint32_t style = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        HWND parent = 0;
        bool visible = false;
        bool minimized = false;
        bool maximized = false;
        bool invalid = false;
        bool eraseWanted = false;
        bool destroyed = false;
        WNDPROC procedure = nullptr;
        std::string menuName;
        DrawingDevice* surface = nullptr;  // null: the platform's null device
    };
    struct Invalidation {
        HWND window = 0;
        BOOL erase = FALSE;
    };
    struct Show {
        HWND window = 0;
        int32_t command = 0;
    };
    struct Move {
        HWND window = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        BOOL repaint = FALSE;
    };
    struct Paint {
        HWND window = 0;
        BOOL erase = FALSE;
    };
    struct ShownMessageBox {
        HWND owner = 0;
        std::string text;
        std::string caption;
        UINT type = 0;
    };

    // --- What the test sets up.
    int32_t screenWidth = 1024;
    int32_t screenHeight = 768;
    // Answers of message boxes in order; an empty queue answers IDOK.
    std::deque<int32_t> messageBoxAnswers;
    // Called as each message box shows, before it is answered, so a test can see the editor at that moment.
    std::function<void(const ShownMessageBox&)> onMessageBox;
    // Answers of the file dialogs in order: a path chooses it, nullopt cancels; an empty queue cancels.
    std::deque<std::optional<std::string>> openFileAnswers;
    std::deque<std::optional<std::string>> saveFileAnswers;
    // Called as each file dialog shows, before it is answered.
    std::function<void(const OPENFILENAME&)> onFileDialog;

    // --- Dialogs, answered from a queue.
    // One answer: the texts typed into controls (each replaces the control's whole text, without EN_CHANGE),
    // then a button.
    struct DialogAnswer {
        std::map<int32_t, std::string> typed;
        int32_t button = IDOK;
    };
    // When set, run once by the next dialog right after WM_INITDIALOG and before any answer is taken: it may
    // type, click and read the controls with the calls below, and may end the dialog (a double click).
    std::function<void(ScriptedPlatform& platform, HWND dialog)> dialogScript;
    // A dialog as it was shown: its state right after WM_INITDIALOG, and at its end.
    struct ShownDialog {
        std::string templateName;
        HWND owner = 0;
        std::string caption;                    // after WM_INITDIALOG
        std::map<int32_t, std::string> texts;   // after WM_INITDIALOG
        int32_t focusId = 0;                    // the control holding the focus after WM_INITDIALOG; 0 none
        int32_t selectionStart = 0;             // of the focused control after WM_INITDIALOG
        int32_t selectionEnd = 0;               // -1: to the end of the text
        std::map<int32_t, std::string> finalTexts;
        int32_t answersTaken = 0;
        int32_t result = 0;
    };
    // Answers in order; a dialog that finds the queue empty gets Cancel.
    std::deque<DialogAnswer> dialogAnswers;
    std::vector<ShownDialog> dialogsShown;
    // While a dialog runs: its handle, else 0.
    HWND openDialog = 0;

    // What a user does in an open dialog, with the notifications it sends. Typing replaces the edit's text
    // and sends EN_CHANGE; a click selects the list item and sends LBN_SELCHANGE; a double click is a click
    // followed by LBN_DBLCLK. Each returns false (and sends nothing) when there is no such control or item.
    bool typeInto(HWND dialog, int32_t id, const std::string& text);
    bool clickListItem(HWND dialog, int32_t id, int32_t index);
    bool doubleClickListItem(HWND dialog, int32_t id, int32_t index);
    // The state of a control of an open dialog.
    struct ShownImage {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> rgb;
    };
    std::string controlText(HWND dialog, int32_t id);
    std::vector<std::string> listItems(HWND dialog, int32_t id);
    int32_t listSelection(HWND dialog, int32_t id);   // -1: none
    std::optional<ShownImage> controlImage(HWND dialog, int32_t id);  // nullopt: no image set

    int32_t DialogBox(HINSTANCE instance, const std::string& templateName, HWND owner, DLGPROC procedure) override;
    BOOL EndDialog(HWND dialog, int32_t result) override;
    HWND GetDlgItem(HWND dialog, int32_t id) override;
    BOOL SetDlgItemText(HWND dialog, int32_t id, const std::string& text) override;
    int32_t GetDlgItemText(HWND dialog, int32_t id, std::string& text) override;
    LRESULT SendDlgItemMessage(HWND dialog, int32_t id, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL SetWindowText(HWND window, const std::string& text) override;

    // --- Progress dialogs. Each stays until the work it follows has ended, looking at the record between turns
    // of its loop as the Qt dialog's timer does; the work runs on a thread of its own, so the loop waits.
    struct ShownProgress {
        HWND owner = 0;
        std::string caption;
        std::string text;
        std::vector<int64_t> doneSeen;  // each value of done the loop met that differed from the one before
        int64_t whole = 0;              // once the work ended
        bool cancelPressed = false;
        int32_t result = 0;
    };
    // When set, run once by the next progress dialog as it shows, before its loop waits for the work: it may
    // fire timers, look at the editor, let the work go on and press Cancel.
    std::function<void(ScriptedPlatform& platform, WorkProgress& progress)> progressScript;
    std::vector<ShownProgress> progressDialogsShown;
    // Cancel in the progress dialog that is open, as a click on its button; false when none is.
    bool pressProgressCancel();
    int32_t ProgressDialog(HWND owner, const std::string& caption, const std::string& text,
                           WorkProgress& progress) override;

    // Log windows are windows of the class kLogWindowClass with no procedure; their lines are kept here.
    static constexpr const char* kLogWindowClass = "#log";
    std::map<HWND, std::vector<std::string>> logLines;
    HWND CreateLogWindow(const std::string& title) override;
    BOOL AppendLogLine(HWND log, const std::string& line) override;
    BOOL ClearLog(HWND log) override;

    void attachSurface(HWND window, DrawingDevice* device);
    // Holds the key down (or lets it go) for GetKeyState.
    void setKeyDown(int32_t virtualKey, bool down);
    // WM_KEYDOWN with Ctrl and Shift held as asked, as the keyboard would deliver it.
    LRESULT pressKey(HWND window, uint32_t virtualKey, bool control = false, bool shift = false);
    // A mouse message at the client point (x, y) with the key-state flags (MK_CONTROL, MK_SHIFT, ...).
    LRESULT sendMouse(HWND window, UINT message, int32_t x, int32_t y, WPARAM flags = 0);
    // WM_MOUSEWHEEL turned by `delta` (WHEEL_DELTA a notch) with the pointer at the client point (x, y), which
    // the message carries in screen coordinates.
    LRESULT sendWheel(HWND window, int32_t x, int32_t y, int32_t delta, WPARAM flags = 0);
    // The desktop's clipboard: its text, and whether it holds text at all.
    std::string clipboardText;
    bool clipboardHoldsText = false;
    // Delivers WM_PAINT to every visible window that has something to repaint, as an idle message loop does.
    void deliverPaints();
    // Sends WM_TIMER for the timer as if its interval had passed; false (and nothing sent) when it is not set.
    // A test may call it from a hook of a dialog or box (onMessageBox, dialogScript, onFileDialog), where the
    // dialog's own loop would deliver it.
    bool fireTimer(HWND window, uintptr_t id);

    // What ExitProcess throws, so that a test sees the process end where it would, with nothing after it run.
    struct ProcessExit {
        int32_t exitCode = 0;
    };
    std::optional<int32_t> exitCode;  // set by ExitProcess

    // --- What the test reads back.
    std::vector<Invalidation> invalidations;
    std::vector<HWND> updateCalls;
    std::vector<Show> shows;
    std::vector<Move> moves;
    std::vector<Paint> paints;
    std::vector<MSG> delivered;  // every message that reached a window procedure, in order
    std::vector<ShownMessageBox> messageBoxesShown;
    std::vector<OPENFILENAME> openFileRequests;
    std::vector<OPENFILENAME> saveFileRequests;
    std::map<HBRUSH, ColorRef> brushes;
    std::set<HGDIOBJ> deletedObjects;
    std::vector<std::string> registeredClasses;
    int32_t beeps = 0;
    int32_t dcsHeld = 0;  // GetDC not yet matched by ReleaseDC
    int32_t getDCCalls = 0;
    bool paintOpen = false;  // between BeginPaint and EndPaint
    std::optional<int32_t> quitCode;
    // The timers that are set: (window, id) -> interval in milliseconds.
    std::map<std::pair<HWND, uintptr_t>, UINT> timers;
    bool ranDry = false;  // GetMessage found no more scripted messages before the quit message

    const Window* window(HWND handle) const;
    HWND findWindow(const std::string& className) const;

    // Platform.
    BOOL RegisterClass(const WNDCLASS& windowClass) override;
    HWND CreateWindow(const std::string& className, const std::string& title, uint32_t style, int32_t x, int32_t y,
                      int32_t width, int32_t height, HWND parent, HMENU menu, HINSTANCE instance) override;
    BOOL DestroyWindow(HWND window) override;
    BOOL ShowWindow(HWND window, int32_t command) override;
    BOOL MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, BOOL repaint) override;
    BOOL GetClientRect(HWND window, RECT& rect) override;
    // A window's client area starts at its x, y within its parent (a top-level window's within the screen).
    BOOL ScreenToClient(HWND window, POINT& point) override;
    BOOL GetMessage(MSG& msg, HWND window, UINT first, UINT last) override;
    BOOL TranslateMessage(const MSG& msg) override;
    LRESULT DispatchMessage(const MSG& msg) override;
    LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostQuitMessage(int32_t exitCode) override;
    uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapse) override;
    bool ModalLoopRunning() const override { return modalDepth_ > 0; }
    BOOL KillTimer(HWND window, uintptr_t id) override;
    [[noreturn]] void ExitProcess(int32_t exitCode) override;
    BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) override;
    void UpdateWindow(HWND window) override;
    HDC BeginPaint(HWND window, PAINTSTRUCT& paint) override;
    BOOL EndPaint(HWND window, const PAINTSTRUCT& paint) override;
    HDC GetDC(HWND window) override;
    int32_t ReleaseDC(HWND window, HDC dc) override;
    HBRUSH CreateSolidBrush(ColorRef color) override;
    BOOL DeleteObject(HGDIOBJ object) override;
    int32_t SetBkMode(HDC dc, int32_t mode) override;
    ColorRef SetBkColor(HDC dc, ColorRef color) override;
    HICON LoadIcon(HINSTANCE instance, const std::string& name) override;
    HCURSOR LoadCursor(HINSTANCE instance, HCURSOR id) override;
    HWND SetCapture(HWND window) override;
    BOOL ReleaseCapture() override;
    HWND GetFocus() override;
    HWND SetFocus(HWND window) override;
    int16_t GetKeyState(int32_t virtualKey) override;
    int32_t MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
    BOOL MessageBeep(UINT type) override;
    BOOL GetOpenFileName(OPENFILENAME& record) override;
    BOOL GetSaveFileName(OPENFILENAME& record) override;
    BOOL SetClipboardText(HWND owner, const std::string& text) override;
    BOOL GetClipboardText(HWND owner, std::string& text) override;

    // The last background mode and colour set on a device, for control colouring.
    std::map<HDC, int32_t> backgroundModes;
    std::map<HDC, ColorRef> backgroundColors;
    HWND capture = 0;
    std::vector<HWND> captureCalls;  // every SetCapture, in order
    int32_t releaseCaptureCalls = 0;

private:
    struct DialogControlState {
        int32_t id = 0;
        HWND handle = 0;
        std::string text;
        int32_t selectionStart = 0;
        int32_t selectionEnd = 0;
        int32_t kind = 0;  // a ControlKind
        std::vector<std::string> items;
        int32_t selectedItem = -1;
        std::optional<ShownImage> image;
    };
    struct DialogState {
        HWND handle = 0;
        DLGPROC procedure = nullptr;
        std::string caption;
        std::vector<DialogControlState> controls;
        bool ended = false;
        int32_t result = 0;
    };
    DialogControlState* findControl(HWND dialog, int32_t id);
    DialogControlState* findControlByHandle(HWND control);
    void notify(HWND dialog, const DialogControlState& control, uint32_t code);
    std::map<HWND, DialogState> dialogs_;
    // The progress dialog that is open: its record and its entry in progressDialogsShown.
    WorkProgress* openProgress_ = nullptr;
    std::size_t openProgressShown_ = 0;

    Window* find(HWND handle);
    void sendSize(Window& window, WPARAM kind);
    // One turn of a modal loop: a termination signal that arrived is sent to every top-level window at once.
    void runModalTurn();
    // The dialogs, boxes and file dialogs being shown, one inside the other.
    int32_t modalDepth_ = 0;
    struct ModalScope {
        explicit ModalScope(ScriptedPlatform& platform) : platform_(platform) { ++platform_.modalDepth_; }
        ~ModalScope() { --platform_.modalDepth_; }
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;
        ScriptedPlatform& platform_;
    };

    std::map<std::string, WNDCLASS> classes_;
    std::map<HWND, Window> windows_;
    std::set<int32_t> keysDown_;
    std::deque<MSG> posted_;
    HWND focus_ = 0;
    HWND nextHandle_ = 1;
    HBRUSH nextBrush_ = 1000;
    NullDevice nullDevice_;
};

}  // namespace zd
