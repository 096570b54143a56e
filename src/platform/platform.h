#pragma once

// The small window layer the shell is written against. It keeps the names of the Windows calls, messages and
// constants the editor was designed with, so the handlers read like their design; two implementations exist:
// the Qt one that runs the editor, and a scripted one that tests drive message by message.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/work_progress.h"
#include "resources/window_styles.h"
#include "view/drawing_device.h"

namespace zd {

using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using BOOL = int32_t;

// Handles are small numbers handed out by the platform; 0 is "none".
using HWND = int32_t;
using HINSTANCE = int32_t;
using HMENU = int32_t;
using HICON = int32_t;
using HCURSOR = int32_t;
using HBRUSH = int32_t;
using HGDIOBJ = int32_t;
// A device context is the drawing surface of one window.
using HDC = DrawingDevice*;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A dialog procedure returns 1 for a message it handles, 0 otherwise.
using DLGPROC = BOOL (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
// Sent to each top-level window when the process is asked to end (a termination signal). Outside a modal
// loop it is posted; inside one (a dialog, a message box, a file dialog) it is sent at once with lParam
// ENDSESSION_CRITICAL, and then the handler must end the process itself (ExitProcess) rather than return
// into the code that opened the dialog.
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr LPARAM ENDSESSION_CRITICAL = 0x40000000;
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT EM_SETSEL = 0x00B1;
// A picture control's image: lParam points to an RGBIMAGE, whose pixels the control copies; 0 clears it.
constexpr UINT STM_SETIMAGE = 0x0172;
// List boxes. LB_ADDSTRING's lParam points to the item's text (a NUL-terminated string); items stay in the
// order they are added. LB_SETCURSEL selects an item (-1: none) without notifying; it and LB_GETCURSEL
// answer LB_ERR when nothing is selected.
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr LRESULT LB_ERR = -1;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
// The wheel: the high word of wParam is the signed rotation, WHEEL_DELTA per notch, positive away from the
// user; the low word the key-state flags; lParam the pointer in screen coordinates.
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr int32_t WHEEL_DELTA = 120;

// Notifications a dialog control sends as WM_COMMAND, MAKEWPARAM(its identifier, the code), lParam its
// handle: the user chose another list item, or double-clicked one, or changed an edit's text (typing, not
// SetDlgItemText).
constexpr uint32_t LBN_SELCHANGE = 1;
constexpr uint32_t LBN_DBLCLK = 2;
constexpr uint32_t EN_CHANGE = 0x0300;
constexpr WPARAM IMAGE_BITMAP = 0;

// The image STM_SETIMAGE hands a picture control: RGB rows top first, width * height * 3 bytes, drawn at
// its own size in the control's top left corner.
struct RGBIMAGE {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* rgb = nullptr;
};

// wParam of WM_SIZE.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Key-state flags in the wParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOWNORMAL = 1;
constexpr int32_t SW_SHOWMINIMIZED = 2;
constexpr int32_t SW_SHOWMAXIMIZED = 3;
constexpr int32_t SW_SHOWNOACTIVATE = 4;
constexpr int32_t SW_SHOW = 5;
constexpr int32_t SW_MINIMIZE = 6;
constexpr int32_t SW_SHOWNA = 8;
constexpr int32_t SW_RESTORE = 9;

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

constexpr uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
constexpr uint32_t OFN_PATHMUSTEXIST = 0x00000800;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x00001000;

constexpr int32_t TRANSPARENT = 1;
constexpr int32_t OPAQUE = 2;

// Stock objects for GetStockObject; their handles are the same small numbers.
constexpr int32_t WHITE_PEN = 6;
constexpr int32_t BLACK_PEN = 7;
constexpr int32_t NULL_PEN = 8;
constexpr int32_t NULL_BRUSH = 5;
constexpr int32_t HOLLOW_BRUSH = NULL_BRUSH;

constexpr HICON IDI_APPLICATION = 32512;
constexpr HCURSOR IDC_ARROW = 32512;

constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12;
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21;
constexpr uint32_t VK_NEXT = 0x22;
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_SNAPSHOT = 0x2C;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
constexpr uint32_t VK_NUMPAD0 = 0x60;
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_F1 = 0x70;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_SCROLL = 0x91;
// The punctuation keys of a US layout.
constexpr uint32_t VK_OEM_1 = 0xBA;       // ; :
constexpr uint32_t VK_OEM_PLUS = 0xBB;    // = +
constexpr uint32_t VK_OEM_COMMA = 0xBC;   // , <
constexpr uint32_t VK_OEM_MINUS = 0xBD;   // - _
constexpr uint32_t VK_OEM_PERIOD = 0xBE;  // . >
constexpr uint32_t VK_OEM_2 = 0xBF;       // / ?
constexpr uint32_t VK_OEM_3 = 0xC0;       // ` ~
constexpr uint32_t VK_OEM_4 = 0xDB;       // [ {
constexpr uint32_t VK_OEM_5 = 0xDC;       // \ |
constexpr uint32_t VK_OEM_6 = 0xDD;       // ] }
constexpr uint32_t VK_OEM_7 = 0xDE;       // ' "

constexpr LPARAM MAKELPARAM(int32_t low, int32_t high) {
    return static_cast<LPARAM>((static_cast<uint32_t>(low) & 0xFFFF) | ((static_cast<uint32_t>(high) & 0xFFFF) << 16));
}
constexpr WPARAM MAKEWPARAM(uint32_t low, uint32_t high) { return (low & 0xFFFF) | ((high & 0xFFFF) << 16); }
constexpr uint32_t LOWORD(uintptr_t value) { return static_cast<uint32_t>(value) & 0xFFFF; }
constexpr uint32_t HIWORD(uintptr_t value) { return (static_cast<uint32_t>(value) >> 16) & 0xFFFF; }
// Mouse coordinates travel as signed 16-bit values.
constexpr int32_t GET_X_LPARAM(LPARAM value) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(value))); }
constexpr int32_t GET_Y_LPARAM(LPARAM value) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(value))); }

constexpr int32_t GET_WHEEL_DELTA_WPARAM(WPARAM value) { return static_cast<int16_t>(HIWORD(value)); }
constexpr uint32_t GET_KEYSTATE_WPARAM(WPARAM value) { return LOWORD(value); }

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
};

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int32_t cbClsExtra = 0;
    int32_t cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HICON hIcon = 0;
    HCURSOR hCursor = 0;
    HBRUSH hbrBackground = 0;
    std::string lpszMenuName;  // empty: no menu
    std::string lpszClassName;
};

// One filter of a file dialog: the text shown and its pattern.
struct FileFilter {
    std::string description;
    std::string pattern;
};

// The common file-dialog record. `file` is the file buffer: it holds the initial name when a dialog opens and
// the chosen path when the dialog returns non-zero; a cancelled dialog leaves it alone.
struct OPENFILENAME {
    uint32_t lStructSize = 72;
    HWND hwndOwner = 0;
    std::vector<FileFilter> filters;
    int32_t nFilterIndex = 0;
    std::string file;
    uint32_t Flags = 0;
    std::string lpstrDefExt;
    // The folder the dialog shows first; empty leaves it to the platform.
    std::string lpstrInitialDir;
};

class Platform {
public:
    virtual ~Platform() = default;

    virtual BOOL RegisterClass(const WNDCLASS& windowClass) = 0;
    // Sends WM_CREATE (lParam 0) and then WM_SIZE with the client size before it returns; 0 when the class is
    // unknown.
    virtual HWND CreateWindow(const std::string& className, const std::string& title, uint32_t style, int32_t x,
                              int32_t y, int32_t width, int32_t height, HWND parent, HMENU menu,
                              HINSTANCE instance) = 0;
    // Destroys the window and its children; each gets WM_DESTROY, the parent first.
    virtual BOOL DestroyWindow(HWND window) = 0;
    virtual BOOL ShowWindow(HWND window, int32_t command) = 0;
    // Sends WM_SIZE when the client size changes; `repaint` invalidates the window with erase.
    virtual BOOL MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, BOOL repaint) = 0;
    virtual BOOL GetClientRect(HWND window, RECT& rect) = 0;
    // Screen coordinates to the window's client coordinates, in place.
    virtual BOOL ScreenToClient(HWND window, POINT& point) = 0;

    // Waits for the next posted message; returns 0 once the quit message is taken (msg.wParam carries the
    // exit code).
    virtual BOOL GetMessage(MSG& msg, HWND window, UINT first, UINT last) = 0;
    virtual BOOL TranslateMessage(const MSG& msg) = 0;
    virtual LRESULT DispatchMessage(const MSG& msg) = 0;
    virtual LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void PostQuitMessage(int32_t exitCode) = 0;
    // Posts WM_TIMER (wParam the id) to the window every `elapse` milliseconds until the timer is killed or the
    // window destroyed; setting an id again restarts it. While a modal loop runs (a dialog, a message box, a
    // file dialog) the message is sent at once instead, as every such loop delivers it. Returns the id, or 0
    // when the window is unknown.
    virtual uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapse) = 0;
    // True while a modal loop runs (a dialog, a message box, a file dialog, a progress dialog): a timer's
    // message is then handled inside it, where work that replaces the document must wait.
    virtual bool ModalLoopRunning() const = 0;
    virtual BOOL KillTimer(HWND window, uintptr_t id) = 0;
    // Ends the process at once with the exit code, from wherever it is called; nothing is released.
    [[noreturn]] virtual void ExitProcess(int32_t exitCode) = 0;
    // What a window does with a message its procedure passes on; the same on every platform.
    LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // `rect` null means the whole client area, which is all the editor ever asks for.
    virtual BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) = 0;
    // Sends WM_PAINT at once when the window has something to repaint.
    virtual void UpdateWindow(HWND window) = 0;
    // The window's surface; fills it with the class background first when the invalidation asked for erase.
    virtual HDC BeginPaint(HWND window, PAINTSTRUCT& paint) = 0;
    virtual BOOL EndPaint(HWND window, const PAINTSTRUCT& paint) = 0;
    virtual HDC GetDC(HWND window) = 0;
    virtual int32_t ReleaseDC(HWND window, HDC dc) = 0;

    virtual HBRUSH CreateSolidBrush(ColorRef color) = 0;
    virtual BOOL DeleteObject(HGDIOBJ object) = 0;
    virtual int32_t SetBkMode(HDC dc, int32_t mode) = 0;
    virtual ColorRef SetBkColor(HDC dc, ColorRef color) = 0;
    virtual HICON LoadIcon(HINSTANCE instance, const std::string& name) = 0;
    virtual HCURSOR LoadCursor(HINSTANCE instance, HCURSOR id) = 0;

    virtual HWND SetCapture(HWND window) = 0;
    virtual BOOL ReleaseCapture() = 0;
    virtual HWND GetFocus() = 0;
    virtual HWND SetFocus(HWND window) = 0;
    // Bit 15 set while the key is down at the time of the message being handled.
    virtual int16_t GetKeyState(int32_t virtualKey) = 0;

    virtual int32_t MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
    virtual BOOL MessageBeep(UINT type) = 0;
    virtual BOOL GetOpenFileName(OPENFILENAME& record) = 0;
    virtual BOOL GetSaveFileName(OPENFILENAME& record) = 0;

    // The desktop's clipboard as text, shared with other programs: SetClipboardText replaces what it holds;
    // GetClipboardText gives FALSE (and leaves `text` empty) when it holds no text.
    virtual BOOL SetClipboardText(HWND owner, const std::string& text) = 0;
    virtual BOOL GetClipboardText(HWND owner, std::string& text) = 0;

    // Dialogs. DialogBox builds the named template owned by `owner`, sends WM_INITDIALOG (when the procedure
    // returns non-zero the focus goes to the first tab stop), and runs a modal loop until the procedure calls
    // EndDialog, whose result it returns; -1 when there is no such template. Buttons send WM_COMMAND with
    // their identifier; Escape and the close box send IDCANCEL.
    virtual int32_t DialogBox(HINSTANCE instance, const std::string& templateName, HWND owner, DLGPROC procedure) = 0;
    virtual BOOL EndDialog(HWND dialog, int32_t result) = 0;
    // The handle of a control, for SetFocus; 0 when the dialog has no such control.
    virtual HWND GetDlgItem(HWND dialog, int32_t id) = 0;
    virtual BOOL SetDlgItemText(HWND dialog, int32_t id, const std::string& text) = 0;
    // The control's whole text, of any length; returns its length in bytes.
    virtual int32_t GetDlgItemText(HWND dialog, int32_t id, std::string& text) = 0;
    // Understood: EM_SETSEL (wParam the start, lParam the end, -1 for the end of the text) on an edit, the LB_
    // messages above on a list box, and STM_SETIMAGE on a picture.
    virtual LRESULT SendDlgItemMessage(HWND dialog, int32_t id, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The title of a window or dialog, or the text of a control.
    virtual BOOL SetWindowText(HWND window, const std::string& text) = 0;

    // A modal dialog for work another thread does: the caption, one line of text, a bar that follows
    // progress.done out of progress.whole from a timer, and a Cancel button. Cancel (Escape, the close box)
    // sets progress.cancel and leaves the dialog up, its button disabled, until the work stops; the dialog
    // closes once progress.ended is set (at once when it already is). Timers and a termination signal reach
    // the windows as in every modal loop. Returns IDOK when the work ended without a Cancel, IDCANCEL after one.
    virtual int32_t ProgressDialog(HWND owner, const std::string& caption, const std::string& text,
                                   WorkProgress& progress) = 0;

    // A top-level window of text lines that nothing is drawn into, for the build's log: made hidden, shown
    // with ShowWindow (SW_SHOWNA leaves the keyboard focus where it is) and ended with DestroyWindow. Its
    // close box only hides it.
    virtual HWND CreateLogWindow(const std::string& title) = 0;
    // Adds one line at the end, scrolled into view.
    virtual BOOL AppendLogLine(HWND log, const std::string& line) = 0;
    virtual BOOL ClearLog(HWND log) = 0;
};

// The platform the shell's calls go to; installed once by the program entry or by a test.
void installPlatform(Platform* platform);
Platform& currentPlatform();

// Free functions with the Windows names, so handlers read as they were designed.
inline BOOL RegisterClass(const WNDCLASS& c) { return currentPlatform().RegisterClass(c); }
inline HWND CreateWindow(const std::string& className, const std::string& title, uint32_t style, int32_t x,
                         int32_t y, int32_t width, int32_t height, HWND parent, HMENU menu, HINSTANCE instance) {
    return currentPlatform().CreateWindow(className, title, style, x, y, width, height, parent, menu, instance);
}
inline BOOL DestroyWindow(HWND w) { return currentPlatform().DestroyWindow(w); }
inline BOOL ShowWindow(HWND w, int32_t command) { return currentPlatform().ShowWindow(w, command); }
inline BOOL MoveWindow(HWND w, int32_t x, int32_t y, int32_t width, int32_t height, BOOL repaint) {
    return currentPlatform().MoveWindow(w, x, y, width, height, repaint);
}
inline BOOL GetClientRect(HWND w, RECT& r) { return currentPlatform().GetClientRect(w, r); }
inline BOOL ScreenToClient(HWND w, POINT& p) { return currentPlatform().ScreenToClient(w, p); }
inline BOOL GetMessage(MSG& m, HWND w, UINT first, UINT last) { return currentPlatform().GetMessage(m, w, first, last); }
inline BOOL TranslateMessage(const MSG& m) { return currentPlatform().TranslateMessage(m); }
inline LRESULT DispatchMessage(const MSG& m) { return currentPlatform().DispatchMessage(m); }
inline LRESULT SendMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    return currentPlatform().SendMessage(w, message, wParam, lParam);
}
inline BOOL PostMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    return currentPlatform().PostMessage(w, message, wParam, lParam);
}
inline void PostQuitMessage(int32_t exitCode) { currentPlatform().PostQuitMessage(exitCode); }
inline uintptr_t SetTimer(HWND w, uintptr_t id, UINT elapse) { return currentPlatform().SetTimer(w, id, elapse); }
inline BOOL KillTimer(HWND w, uintptr_t id) { return currentPlatform().KillTimer(w, id); }
inline bool ModalLoopRunning() { return currentPlatform().ModalLoopRunning(); }
[[noreturn]] inline void ExitProcess(int32_t exitCode) {
    currentPlatform().ExitProcess(exitCode);
    // A virtual call does not carry the promise to the compiler; a platform that broke it ends here.
    std::abort();
}
inline LRESULT DefWindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    return currentPlatform().DefWindowProc(w, message, wParam, lParam);
}
inline BOOL InvalidateRect(HWND w, const RECT* r, BOOL erase) { return currentPlatform().InvalidateRect(w, r, erase); }
inline void UpdateWindow(HWND w) { currentPlatform().UpdateWindow(w); }
inline HDC BeginPaint(HWND w, PAINTSTRUCT& p) { return currentPlatform().BeginPaint(w, p); }
inline BOOL EndPaint(HWND w, const PAINTSTRUCT& p) { return currentPlatform().EndPaint(w, p); }
inline HDC GetDC(HWND w) { return currentPlatform().GetDC(w); }
inline int32_t ReleaseDC(HWND w, HDC dc) { return currentPlatform().ReleaseDC(w, dc); }
inline HBRUSH CreateSolidBrush(ColorRef color) { return currentPlatform().CreateSolidBrush(color); }
inline BOOL DeleteObject(HGDIOBJ object) { return currentPlatform().DeleteObject(object); }
inline int32_t SetBkMode(HDC dc, int32_t mode) { return currentPlatform().SetBkMode(dc, mode); }
inline ColorRef SetBkColor(HDC dc, ColorRef color) { return currentPlatform().SetBkColor(dc, color); }
inline HICON LoadIcon(HINSTANCE instance, const std::string& name) { return currentPlatform().LoadIcon(instance, name); }
inline HCURSOR LoadCursor(HINSTANCE instance, HCURSOR id) { return currentPlatform().LoadCursor(instance, id); }
inline HWND SetCapture(HWND w) { return currentPlatform().SetCapture(w); }
inline BOOL ReleaseCapture() { return currentPlatform().ReleaseCapture(); }
inline HWND GetFocus() { return currentPlatform().GetFocus(); }
inline HWND SetFocus(HWND w) { return currentPlatform().SetFocus(w); }
inline int16_t GetKeyState(int32_t virtualKey) { return currentPlatform().GetKeyState(virtualKey); }
inline int32_t MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    return currentPlatform().MessageBox(owner, text, caption, type);
}
inline BOOL MessageBeep(UINT type) { return currentPlatform().MessageBeep(type); }
inline BOOL GetOpenFileName(OPENFILENAME& r) { return currentPlatform().GetOpenFileName(r); }
inline BOOL GetSaveFileName(OPENFILENAME& r) { return currentPlatform().GetSaveFileName(r); }
inline BOOL SetClipboardText(HWND owner, const std::string& text) {
    return currentPlatform().SetClipboardText(owner, text);
}
inline BOOL GetClipboardText(HWND owner, std::string& text) { return currentPlatform().GetClipboardText(owner, text); }
inline int32_t DialogBox(HINSTANCE instance, const std::string& templateName, HWND owner, DLGPROC procedure) {
    return currentPlatform().DialogBox(instance, templateName, owner, procedure);
}
inline BOOL EndDialog(HWND dialog, int32_t result) { return currentPlatform().EndDialog(dialog, result); }
inline HWND GetDlgItem(HWND dialog, int32_t id) { return currentPlatform().GetDlgItem(dialog, id); }
inline BOOL SetDlgItemText(HWND dialog, int32_t id, const std::string& text) {
    return currentPlatform().SetDlgItemText(dialog, id, text);
}
inline int32_t GetDlgItemText(HWND dialog, int32_t id, std::string& text) {
    return currentPlatform().GetDlgItemText(dialog, id, text);
}
inline LRESULT SendDlgItemMessage(HWND dialog, int32_t id, UINT message, WPARAM wParam, LPARAM lParam) {
    return currentPlatform().SendDlgItemMessage(dialog, id, message, wParam, lParam);
}
inline BOOL SetWindowText(HWND window, const std::string& text) { return currentPlatform().SetWindowText(window, text); }
inline int32_t ProgressDialog(HWND owner, const std::string& caption, const std::string& text,
                              WorkProgress& progress) {
    return currentPlatform().ProgressDialog(owner, caption, text, progress);
}
inline HWND CreateLogWindow(const std::string& title) { return currentPlatform().CreateLogWindow(title); }
inline BOOL AppendLogLine(HWND log, const std::string& line) { return currentPlatform().AppendLogLine(log, line); }
inline BOOL ClearLog(HWND log) { return currentPlatform().ClearLog(log); }

// Stock pens and brushes are selected straight into the device.
inline HGDIOBJ GetStockObject(int32_t object) { return object; }
void SelectObject(HDC dc, HGDIOBJ object);

}  // namespace zd
