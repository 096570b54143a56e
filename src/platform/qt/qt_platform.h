#pragma once

// The platform on Qt. Each window is a QWidget with a persistent QImage surface: painting and GetDC drawing go
// into the surface, which the widget's paintEvent shows, so a redraw without background erase draws over the
// old picture just as the editor expects. A top-level window sits in a QMainWindow that carries its menu bar.
// Qt's input events become the window messages and are delivered at once, as sent messages.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/platform.h"

class QDialog;
class QFont;
class QRect;
class QMainWindow;
class QSocketNotifier;
class QTimer;
class QMenuBar;
class QPlainTextEdit;
class QWidget;

namespace zd {

class QtWindowWidget;
class QtFrameWindow;

class QtPlatform : public Platform {
public:
    QtPlatform();
    ~QtPlatform() override;

    BOOL RegisterClass(const WNDCLASS& windowClass) override;
    HWND CreateWindow(const std::string& className, const std::string& title, uint32_t style, int32_t x, int32_t y,
                      int32_t width, int32_t height, HWND parent, HMENU menu, HINSTANCE instance) override;
    BOOL DestroyWindow(HWND window) override;
    BOOL ShowWindow(HWND window, int32_t command) override;
    BOOL MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, BOOL repaint) override;
    BOOL GetClientRect(HWND window, RECT& rect) override;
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
    int32_t DialogBox(HINSTANCE instance, const std::string& templateName, HWND owner, DLGPROC procedure) override;
    BOOL EndDialog(HWND dialog, int32_t result) override;
    HWND GetDlgItem(HWND dialog, int32_t id) override;
    BOOL SetDlgItemText(HWND dialog, int32_t id, const std::string& text) override;
    int32_t GetDlgItemText(HWND dialog, int32_t id, std::string& text) override;
    LRESULT SendDlgItemMessage(HWND dialog, int32_t id, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL SetWindowText(HWND window, const std::string& text) override;
    int32_t ProgressDialog(HWND owner, const std::string& caption, const std::string& text,
                           WorkProgress& progress) override;
    HWND CreateLogWindow(const std::string& title) override;
    BOOL AppendLogLine(HWND log, const std::string& line) override;
    BOOL ClearLog(HWND log) override;
    // The log window's text widget, for tests; null when there is no such log.
    QPlainTextEdit* logWidget(HWND log) const;

    // The font dialogs are laid out in: a sans font of the template's size (its own name kept as data), and
    // one dialog unit in pixels as the dialog's base units make it (x = a quarter of the average character
    // width, y = an eighth of the character height).
    static QFont dialogFont(const std::string& fontName, int32_t points);
    static QRect dialogUnitsToPixels(const QFont& font, int32_t x, int32_t y, int32_t width, int32_t height);
    // While a dialog runs: its widget, for tests; null otherwise.
    QDialog* dialogWidget(HWND dialog) const;
    HWND openDialog() const;

    // For tests and the window widgets.
    QtWindowWidget* widget(HWND window) const;
    // The top-level frame of a window without a parent (null for children).
    QMainWindow* frame(HWND window) const;
    const QImage* surface(HWND window) const;
    HWND handleOf(const QWidget* widget) const;

    // Called by the widgets as Qt input arrives.
    void noteModifiers(Qt::KeyboardModifiers modifiers);
    void noteKey(uint32_t virtualKey, bool down);
    // WM_PAINT when the window has something to repaint.
    void deliverPaint(HWND window);
    // WM_SIZE when the client size differs from the one last announced (0 x 0 while minimised).
    void announceSize(HWND window);

private:
    // Held while a dialog, message box or file dialog runs its own event loop.
    class ModalLoop {
    public:
        explicit ModalLoop(QtPlatform& platform);
        ~ModalLoop();
        ModalLoop(const ModalLoop&) = delete;
        ModalLoop& operator=(const ModalLoop&) = delete;

    private:
        QtPlatform& platform_;
    };
    // WM_ENDSESSION with ENDSESSION_CRITICAL to every top-level window, from inside a modal loop.
    void sendEndSession();
    int32_t modalDepth_ = 0;

    struct WindowRecord;
    WindowRecord* find(HWND window) const;
    bool fileDialog(OPENFILENAME& record, bool save);
    QWidget* dialogParent(HWND owner) const;

    struct DialogRecord;
    DialogRecord* findDialog(HWND dialog) const;
    QWidget* control(HWND dialog, int32_t id) const;
    QWidget* controlByHandle(HWND control) const;
    std::map<HWND, std::unique_ptr<DialogRecord>> dialogs_;

    // Log windows (qt_log_window.cpp): top-level text widgets apart from the window records, owned here.
    bool showLogWindow(HWND log, int32_t command);
    bool destroyLogWindow(HWND log);
    void destroyLogWindows();
    std::map<HWND, QPlainTextEdit*> logs_;
    HWND openDialog_ = 0;

    std::map<std::string, WNDCLASS> classes_;
    std::map<HWND, std::unique_ptr<WindowRecord>> windows_;
    std::map<HBRUSH, ColorRef> brushes_;
    std::map<HICON, std::string> iconNames_;
    std::map<HDC, std::unique_ptr<DrawingDevice>> openDevices_;
    std::deque<MSG> posted_;
    std::map<std::pair<HWND, uintptr_t>, std::unique_ptr<QTimer>> timers_;
    std::unique_ptr<QSocketNotifier> terminationNotifier_;
    std::set<uint32_t> keysDown_;
    Qt::KeyboardModifiers modifiers_;
    bool quitPosted_ = false;
    int32_t quitCode_ = 0;
    HWND capture_ = 0;
    HWND nextHandle_ = 1;
    HBRUSH nextBrush_ = 1000;
};

}  // namespace zd
