/*
 * Carries out Win32-style window, message, painting, timer, focus and dialog calls with Qt
 * widgets. Handles are numbers that maps turn into records, and the records hold guarded pointers,
 * so a window whose widget has gone is simply not found. Sent messages call the window procedure
 * at once, while posted ones wait in a queue that GetMessage empties as it runs Qt's events.
 * Painting goes to an image kept with the window's widget, through a device that lives from
 * BeginPaint or GetDC to the matching end call. Dialogs and message boxes run nested loops, so a
 * depth count switches timers and termination requests from posting to sending.
 */
#include "platform/qt/qt_platform.h"

#include <QAbstractEventDispatcher>
#include <QAbstractFileIconProvider>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPixmap>
#include <QRect>
#include <QSignalBlocker>
#include <QApplication>
#include <QFileDialog>
#include <QLayout>
#include <QFileSystemModel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariant>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/qt/qimage_device.h"
#include "platform/qt/qt_window.h"
#include "platform/termination_signal.h"
#include "resources/dialog_resource.h"
#include "resources/icon_resource.h"
#include "resources/menu_resource.h"

namespace zd {

namespace {

// Icons and type names from the kind of entry alone. Qt's own provider asks the MIME database, which reads
// the start of each listed file: that hangs on /proc/kmsg and blocks on a FIFO.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override { return info.isDir() ? "Folder" : "File"; }
};

QColor toQColor(ColorRef color) {
    return QColor(static_cast<int>(redOf(color)), static_cast<int>(greenOf(color)), static_cast<int>(blueOf(color)));
}

// The length is passed along, so zero bytes inside the text survive. Bytes that are not valid
// UTF-8 turn into replacement characters and cannot be recovered by toText, which is why edits
// keep their original bytes separately.
QString fromText(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string toText(const QString& text) { return text.toUtf8().toStdString(); }

// The pixels are stored row by row as 32-bit ARGB values: in an icon 32 wide, the pixel at x 3, y
// 2 is number 2 * 32 + 3 = 67.
QImage iconImage(const IconResource& icon) {
    QImage image(icon.width, icon.height, QImage::Format_ARGB32);
    for (int32_t y = 0; y < icon.height; ++y)
        for (int32_t x = 0; x < icon.width; ++x)
            image.setPixel(x, y, icon.pixels[static_cast<std::size_t>(y * icon.width + x)]);
    return image;
}

}  // namespace

// The state of one window. The guarded pointers turn null when Qt deletes a widget, for example
// together with its parent, and find() then treats the handle as unknown although the record is
// still in the map.
struct QtPlatform::WindowRecord {
    HWND handle = 0;
    HWND parent = 0;
    WNDPROC procedure = nullptr;
    QPointer<QtWindowWidget> widget;
    QPointer<QtFrameWindow> frame;  // top-level windows only
    // Set by InvalidateRect and when a hidden window is shown, cleared by BeginPaint. No WM_PAINT
    // is sent by deliverPaint while it is false.
    bool invalid = false;
    // Once set it stays through later invalidations that ask for no erase, until BeginPaint acts
    // on it.
    bool eraseWanted = false;
    // True from BeginPaint to EndPaint, so a paint request that arrives in between does not start
    // a second paint inside the first.
    bool painting = false;
    // Set before WM_DESTROY goes out: a procedure that destroys the same window again gets FALSE
    // instead of recursing, and no further sizes are announced.
    bool destroying = false;
};

namespace {

// A dialog built from a template: Escape and the close box ask the procedure with IDCANCEL instead of
// closing by themselves, and only EndDialog ends it.
class TemplateDialog : public QDialog {
public:
    TemplateDialog(QWidget* parent, HWND handle, DLGPROC procedure)
        : QDialog(parent), handle_(handle), procedure_(procedure) {}

    // The base class's reject is not called, so the modal loop goes on until the procedure answers
    // with EndDialog, which closes the dialog through done().
    void reject() override { procedure_(handle_, WM_COMMAND, static_cast<WPARAM>(IDCANCEL), 0); }

protected:
    void closeEvent(QCloseEvent* event) override {
        // An accepted close event would hide the dialog before the procedure has had its say.
        event->ignore();
        reject();
    }

private:
    HWND handle_;
    DLGPROC procedure_;
};

}  // namespace

// The state of one dialog, kept in the map from just before WM_INITDIALOG until DialogBox is about
// to return.
struct QtPlatform::DialogRecord {
    HWND handle = 0;
    QPointer<QDialog> widget;
    std::map<int32_t, HWND> handles;                // control identifier -> handle
    std::map<HWND, QPointer<QWidget>> controls;     // handle -> control
    // Tells DialogBox that EndDialog was already called during WM_INITDIALOG, so that the modal
    // loop is not started at all.
    bool ended = false;
    int32_t result = 0;
};

QtPlatform::QtPlatform() {
    // A termination signal becomes WM_ENDSESSION: posted to the main message loop, or sent at once while a
    // modal loop runs, which would otherwise hold it for as long as the dialog stays open.
    if (terminationSignalFd() >= 0) {
        terminationNotifier_ = std::make_unique<QSocketNotifier>(terminationSignalFd(), QSocketNotifier::Read);
        QObject::connect(terminationNotifier_.get(), &QSocketNotifier::activated, [this] {
            if (!takeTerminationRequest()) return;
            if (modalDepth_ > 0) {
                sendEndSession();
                return;
            }
            // Posting only adds to the queue and runs no procedure, so the window map can be
            // walked directly here, unlike in sendEndSession.
            for (const auto& [handle, record] : windows_)
                if (record->parent == 0 && record->widget) PostMessage(handle, WM_ENDSESSION, TRUE, 0);
        });
    }
}

void QtPlatform::sendEndSession() {
    // The handles are gathered first because a procedure may destroy windows while it handles the
    // message, which would upset a walk over the map. SendMessage looks each handle up again and
    // skips one that has gone in the meantime.
    std::vector<HWND> topLevel;
    for (const auto& [handle, record] : windows_)
        if (record->parent == 0 && record->widget) topLevel.push_back(handle);
    for (HWND handle : topLevel) SendMessage(handle, WM_ENDSESSION, TRUE, ENDSESSION_CRITICAL);
}

// Held around each modal exec. It is a count and not a flag because a dialog's procedure can open
// a message box or another dialog; the direct delivery must last until the outermost loop has
// ended. The depth goes up before the waiting message is sent, so whatever the handlers do already
// counts as modal.
QtPlatform::ModalLoop::ModalLoop(QtPlatform& platform) : platform_(platform) {
    ++platform_.modalDepth_;
    // An end of the session posted just before this loop began would wait in the queue until it ends.
    if (std::erase_if(platform_.posted_, [](const MSG& msg) { return msg.message == WM_ENDSESSION; }) > 0)
        platform_.sendEndSession();
}

QtPlatform::ModalLoop::~ModalLoop() { --platform_.modalDepth_; }

void QtPlatform::ExitProcess(int32_t exitCode) {
    // _exit runs no destructors and no atexit handlers and leaves buffered output unwritten, so
    // the C streams are flushed by hand first.
    std::fflush(nullptr);
    ::_exit(exitCode);
}

// The order matters: timers and the termination notifier hold callbacks into this object, and open
// devices draw on the images of the window widgets, so all of them go before the widgets do.
QtPlatform::~QtPlatform() {
    destroyLogWindows();
    timers_.clear();
    terminationNotifier_.reset();
    openDevices_.clear();
    // Deleting a frame also deletes the client widget and the child windows inside it. Their
    // guarded pointers turn null, so a record met later in the walk finds nothing left to delete.
    for (auto& [handle, record] : windows_) {
        if (record->frame)
            delete record->frame.data();
        else if (record->widget && record->parent == 0)
            delete record->widget.data();
    }
}

// The common way from a handle to a window. A result that is not null has a live widget, so
// callers use it unchecked; frame must still be tested, as child windows have none. The pointer
// must not be kept across a SendMessage, because the procedure may destroy the window and free the
// record.
QtPlatform::WindowRecord* QtPlatform::find(HWND window) const {
    const auto found = windows_.find(window);
    if (found == windows_.end() || !found->second->widget) return nullptr;
    return found->second.get();
}

QtWindowWidget* QtPlatform::widget(HWND window) const {
    const WindowRecord* record = find(window);
    return record != nullptr ? record->widget.data() : nullptr;
}

QMainWindow* QtPlatform::frame(HWND window) const {
    const WindowRecord* record = find(window);
    return record != nullptr ? record->frame.data() : nullptr;
}

const QImage* QtPlatform::surface(HWND window) const {
    const QtWindowWidget* w = widget(window);
    return w != nullptr ? &w->surface() : nullptr;
}

// Matches the client widget itself only: a frame, a menu bar, a dialog control or a null target
// gives 0.
HWND QtPlatform::handleOf(const QWidget* target) const {
    for (const auto& [handle, record] : windows_)
        if (record->widget && record->widget.data() == target) return handle;
    return 0;
}

void QtPlatform::noteModifiers(Qt::KeyboardModifiers modifiers) { modifiers_ = modifiers; }

// Keys are held in a set, so repeated presses of a held key leave one entry and a single release
// clears it.
void QtPlatform::noteKey(uint32_t virtualKey, bool down) {
    if (down)
        keysDown_.insert(virtualKey);
    else
        keysDown_.erase(virtualKey);
}

// Sends WM_PAINT at once if the window needs it. A hidden window keeps its invalid flag and is
// passed over, and the flag is cleared by BeginPaint, not here, so a procedure that never begins a
// paint leaves the window invalid.
void QtPlatform::deliverPaint(HWND window) {
    WindowRecord* record = find(window);
    if (record == nullptr || !record->invalid || record->painting || !record->widget->isVisible()) return;
    SendMessage(window, WM_PAINT, 0, 0);
}

// Sends WM_SIZE when the client size differs from the last one announced, so it can be called
// after any change of geometry without repeating a message. A minimized frame counts as 0 by 0,
// whatever size its widget still has.
void QtPlatform::announceSize(HWND window) {
    WindowRecord* record = find(window);
    if (record == nullptr || record->destroying) return;
    QtWindowWidget* client = record->widget.data();
    const bool minimized = record->frame && record->frame->isMinimized();
    const QSize size = minimized ? QSize(0, 0) : client->size();
    if (size == client->announcedSize) return;
    // Remembered before the message is sent: a procedure that moves or shows the window while
    // handling WM_SIZE comes back here and must not be told the same size again.
    client->announcedSize = size;
    WPARAM kind = SIZE_RESTORED;
    if (minimized)
        kind = SIZE_MINIMIZED;
    else if (record->frame && record->frame->isMaximized())
        kind = SIZE_MAXIMIZED;
    // The width goes in the low word and the height in the high word, so a client of 800 by 600
    // arrives as 0x02580320.
    SendMessage(window, WM_SIZE, kind, MAKELPARAM(size.width(), size.height()));
}

// The first registration of a name stands; a second one, or an empty name, is refused.
BOOL QtPlatform::RegisterClass(const WNDCLASS& windowClass) {
    if (windowClass.lpszClassName.empty() || classes_.count(windowClass.lpszClassName) != 0) return FALSE;
    classes_[windowClass.lpszClassName] = windowClass;
    return TRUE;
}

// A window with a parent becomes a widget inside the parent's client widget. One without gets a
// frame with a menu bar, and its client widget fills the rest. The menu comes from the class, and
// the menu argument is ignored. The result is 0 for an unknown class or parent, and also when the
// procedure destroys the window during its first messages.
HWND QtPlatform::CreateWindow(const std::string& className, const std::string& title, uint32_t style, int32_t x,
                              int32_t y, int32_t width, int32_t height, HWND parent, HMENU, HINSTANCE) {
    const auto found = classes_.find(className);
    if (found == classes_.end()) return 0;
    const WNDCLASS& windowClass = found->second;
    WindowRecord* parentRecord = parent != 0 ? find(parent) : nullptr;
    if (parent != 0 && parentRecord == nullptr) return 0;

    auto record = std::make_unique<WindowRecord>();
    // One counter numbers windows, logs, dialogs and dialog controls alike, so calls such as
    // SetWindowText can try one kind after another without mistaking a handle.
    const HWND handle = nextHandle_++;
    record->handle = handle;
    record->parent = parent;
    record->procedure = windowClass.lpfnWndProc;
    const auto brush = brushes_.find(windowClass.hbrBackground);
    // The brush is turned into a colour here and not looked at again, so deleting it later does
    // not change this window. A brush that is unknown at this point gives white.
    const QColor background = brush != brushes_.end() ? toQColor(brush->second) : QColor(Qt::white);

    if (parentRecord != nullptr) {
        record->widget = new QtWindowWidget(*this, handle, background, parentRecord->widget.data());
        record->widget->setGeometry(x, y, width, height);
        record->widget->setVisible((style & WS_VISIBLE) != 0);
    } else {
        auto* frame = new QtFrameWindow(*this, handle);
        frame->setWindowTitle(fromText(title));
        if (const IconResource* icon = windowClass.hIcon != 0 ? findIconResource(iconNames_[windowClass.hIcon]) : nullptr)
            frame->setWindowIcon(QIcon(QPixmap::fromImage(iconImage(*icon))));
        // Keeps the menu bar inside the frame, where a desktop with a global menu would otherwise
        // take it out.
        frame->menuBar()->setNativeMenuBar(false);
        if (const MenuResource* menu = findMenuResource(windowClass.lpszMenuName)) {
            for (const MenuPopup& popup : menu->popups) {
                QMenu* qmenu = frame->menuBar()->addMenu(fromText(popup.text));
                for (const MenuItem& item : popup.items) {
                    if (item.separator) {
                        qmenu->addSeparator();
                        continue;
                    }
                    QAction* action = qmenu->addAction(fromText(item.text));
                    const int32_t id = item.id;
                    // The command is sent, not posted, so the procedure runs inside the menu's own
                    // signal. The handle and the identifier are copied into the callback, as the
                    // locals are gone by the time an item is chosen.
                    QObject::connect(action, &QAction::triggered,
                                     [this, handle, id] { SendMessage(handle, WM_COMMAND, static_cast<WPARAM>(id), 0); });
                }
            }
        }
        record->widget = new QtWindowWidget(*this, handle, background, frame);
        frame->setCentralWidget(record->widget);
        frame->move(x, y);
        frame->resize(width, height);
        // Lay the frame out now, so the size sent with the creation is the client area's real size.
        if (QLayout* layout = frame->layout()) layout->activate();
        record->frame = frame;
    }
    record->widget->fitSurface();
    // The record has to be in the map before WM_CREATE goes out, because SendMessage finds the
    // procedure through it and the procedure may already use its handle. The local pointer is
    // empty after the move, hence the lookups by handle below.
    windows_[handle] = std::move(record);

    SendMessage(handle, WM_CREATE, 0, 0);
    // Both WM_CREATE and the WM_SIZE below run the window's procedure, and either may destroy the
    // window, so the handle is looked up again after each.
    if (find(handle) == nullptr) return 0;
    announceSize(handle);
    return find(handle) != nullptr ? handle : 0;
}

// The window hears WM_DESTROY before its children do and while its widget and handle still work.
// Then the children go, then capture and timers, and the record comes last.
BOOL QtPlatform::DestroyWindow(HWND window) {
    if (destroyLogWindow(window)) return TRUE;
    WindowRecord* record = find(window);
    if (record == nullptr || record->destroying) return FALSE;
    record->destroying = true;
    SendMessage(window, WM_DESTROY, 0, 0);
    // Gathered only after WM_DESTROY, since the procedure may have destroyed some children itself,
    // and into a list, since each nested call erases an entry from the map being walked.
    std::vector<HWND> children;
    for (const auto& [handle, child] : windows_)
        if (child->parent == window && child->widget) children.push_back(handle);
    for (HWND child : children) DestroyWindow(child);
    if (capture_ == window) ReleaseCapture();
    // Timers are keyed by window and identifier, so this takes all of the window's timers. A
    // WM_TIMER already in the queue stays there and is dropped by SendMessage, which no longer
    // finds the window.
    std::erase_if(timers_, [window](const auto& timer) { return timer.first.first == window; });
    record->widget->hide();
    // Only a top-level window is scheduled for deletion. A child's widget is just hidden and is
    // deleted by Qt along with the widget it sits in.
    if (record->frame) {
        record->frame->hide();
        // The frame may be the one whose close box or menu is running this call.
        record->frame->deleteLater();
    } else if (record->parent == 0) {
        record->widget->deleteLater();
    }
    windows_.erase(window);
    return TRUE;
}

// The result tells whether the window was visible before the call, not whether the call worked; a
// log window gives TRUE in either case.
BOOL QtPlatform::ShowWindow(HWND window, int32_t command) {
    if (showLogWindow(window, command)) return TRUE;
    WindowRecord* record = find(window);
    if (record == nullptr) return FALSE;
    // A child is asked about itself relative to its parent: one created visible in a frame that is
    // still hidden already counts as visible, although nothing is on the screen yet.
    const bool wasVisible = record->frame ? record->frame->isVisible() : record->widget->isVisibleTo(record->widget->parentWidget());
    if (record->frame) {
        QMainWindow* frame = record->frame.data();
        switch (command) {
            case SW_HIDE: frame->hide(); break;
            case SW_SHOWMAXIMIZED: frame->showMaximized(); break;
            case SW_SHOWMINIMIZED:
            case SW_MINIMIZE: frame->showMinimized(); break;
            case SW_SHOWNORMAL:
            case SW_RESTORE: frame->showNormal(); break;
            default: frame->show(); break;
        }
        // Hiding, minimizing and the two commands that show without activation leave the keyboard
        // focus where it is. After the others the focus goes to the client widget, which receives
        // the keys, and not to the frame.
        const bool activates = command != SW_HIDE && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                               command != SW_SHOWMINIMIZED && command != SW_MINIMIZE;
        if (activates) {
            frame->activateWindow();
            record->widget->setFocus();
        }
    } else {
        record->widget->setVisible(command != SW_HIDE);
    }
    if (command != SW_HIDE && !wasVisible) {
        // Showing a window always tells it its size, even when showing did not change it, so its children
        // are laid out whatever the window manager does.
        record->widget->announcedSize = QSize();
        record->invalid = true;
        record->eraseWanted = true;
        record->widget->update();
    }
    // The default QSize is -1 by -1, which equals no real size and not even the 0 by 0 of a
    // minimized frame, so a window that has just been shown gets its WM_SIZE here.
    announceSize(window);
    return wasVisible ? TRUE : FALSE;
}

BOOL QtPlatform::MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, BOOL repaint) {
    WindowRecord* record = find(window);
    if (record == nullptr) return FALSE;
    if (record->frame)
        record->frame->setGeometry(x, y, width, height);
    else
        record->widget->setGeometry(x, y, width, height);
    record->widget->fitSurface();
    announceSize(window);
    if (repaint != FALSE) InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

// Reports 0 by 0 for a minimized frame, in agreement with the size announceSize sends.
BOOL QtPlatform::GetClientRect(HWND window, RECT& rect) {
    const WindowRecord* record = find(window);
    if (record == nullptr) return FALSE;
    const bool minimized = record->frame && record->frame->isMinimized();
    rect = RECT{0, 0, minimized ? 0 : record->widget->width(), minimized ? 0 : record->widget->height()};
    return TRUE;
}

BOOL QtPlatform::ScreenToClient(HWND window, POINT& point) {
    const WindowRecord* record = find(window);
    if (record == nullptr) return FALSE;
    // Measured from the client widget and not from the frame, so the menu bar lies above y = 0.
    const QPoint local = record->widget->mapFromGlobal(QPoint(point.x, point.y));
    point = POINT{local.x(), local.y()};
    return TRUE;
}

// Messages come out in the order they were posted, and the window and filter arguments are
// ignored. A quit request counts only once the queue is empty, so messages already waiting when
// PostQuitMessage is called are still handed out before the loop gets FALSE.
BOOL QtPlatform::GetMessage(MSG& msg, HWND, UINT, UINT) {
    // Input is delivered by Qt's event handlers as it arrives; this loop only waits for posted messages.
    while (posted_.empty() && !quitPosted_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!posted_.empty()) {
        msg = posted_.front();
        posted_.pop_front();
        return TRUE;
    }
    // Windows destroyed on the way out are deleted before the loop ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    msg = MSG{0, WM_QUIT, static_cast<WPARAM>(quitCode_), 0};
    return FALSE;
}

BOOL QtPlatform::TranslateMessage(const MSG&) { return FALSE; }

LRESULT QtPlatform::DispatchMessage(const MSG& msg) { return SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam); }

// Calls the procedure directly and returns its result. A handle without a live window gives 0, so
// a queued message whose window has since been destroyed is dropped. Log, dialog and control
// handles have no window record and end the same way.
LRESULT QtPlatform::SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowRecord* record = find(window);
    if (record == nullptr || record->procedure == nullptr) return 0;
    return record->procedure(window, message, wParam, lParam);
}

// The handle is not checked here but at dispatch, so the result is TRUE even for a window that
// does not exist.
BOOL QtPlatform::PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    posted_.push_back(MSG{window, message, wParam, lParam});
    // Wake the loop in GetMessage.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
    return TRUE;
}

// Only leaves a note for GetMessage. If it is called again before the loop ends, the later exit
// code counts.
void QtPlatform::PostQuitMessage(int32_t exitCode) {
    quitPosted_ = true;
    quitCode_ = exitCode;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

uintptr_t QtPlatform::SetTimer(HWND window, uintptr_t id, UINT elapse) {
    if (find(window) == nullptr) return 0;
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(static_cast<int>(elapse));
    // Posted to the main loop, as a timer message is; a modal loop delivers it at once, so that a dialog left
    // open stops no timer.
    QTimer* const raw = timer.get();
    QObject::connect(raw, &QTimer::timeout, [this, raw, window, id] {
        if (modalDepth_ == 0) {
            PostMessage(window, WM_TIMER, id, 0);
            return;
        }
        // Sent from an event of its own: the handler may kill this very timer, which must not be deleted
        // inside its own signal. A timer killed before then sends nothing.
        QMetaObject::invokeMethod(raw, [this, window, id] { SendMessage(window, WM_TIMER, id, 0); }, Qt::QueuedConnection);
    });
    timer->start();
    // Storing over an existing entry deletes the old timer, so setting the same identifier again
    // restarts it with the new interval. With the window in the key, two windows can both use
    // identifier 1.
    timers_[{window, id}] = std::move(timer);
    return id;
}

// A WM_TIMER that was already posted is not taken out of the queue and can still arrive after
// this.
BOOL QtPlatform::KillTimer(HWND window, uintptr_t id) { return timers_.erase({window, id}) != 0 ? TRUE : FALSE; }

// The rectangle is ignored: the whole window becomes invalid. Nothing is painted here, as update()
// only asks Qt for a paint event later; UpdateWindow is the way to paint at once.
BOOL QtPlatform::InvalidateRect(HWND window, const RECT*, BOOL erase) {
    WindowRecord* record = find(window);
    if (record == nullptr) return FALSE;
    record->invalid = true;
    if (erase != FALSE) record->eraseWanted = true;
    record->widget->update();
    return TRUE;
}

void QtPlatform::UpdateWindow(HWND window) { deliverPaint(window); }

// Hands out a plain pointer to a device that openDevices_ owns, so the HDC is good until EndPaint
// erases it. The paint rectangle covers the whole client area, since no smaller region is tracked.
HDC QtPlatform::BeginPaint(HWND window, PAINTSTRUCT& paint) {
    WindowRecord* record = find(window);
    if (record == nullptr) return nullptr;
    QtWindowWidget* client = record->widget.data();
    client->fitSurface();
    paint.fErase = record->eraseWanted ? TRUE : FALSE;
    if (record->eraseWanted) client->eraseSurface();
    paint.rcPaint = RECT{0, 0, client->width(), client->height()};
    // Cleared at the start and not in EndPaint, so that an InvalidateRect made while painting
    // leaves the window invalid for another round.
    record->invalid = false;
    record->eraseWanted = false;
    record->painting = true;
    // The device takes the address of the image's pixels when it is built, so the surface has to
    // be fitted and erased before this.
    auto device = std::make_unique<QImageDevice>(&client->surface());
    paint.hdc = device.get();
    openDevices_[paint.hdc] = std::move(device);
    return paint.hdc;
}

// The device goes first, which ends any painter it has open on the surface, and it goes even if
// the window was destroyed during the paint.
BOOL QtPlatform::EndPaint(HWND window, const PAINTSTRUCT& paint) {
    openDevices_.erase(paint.hdc);
    if (WindowRecord* record = find(window)) {
        record->painting = false;
        record->widget->update();
    }
    return TRUE;
}

// Draws outside a paint: the invalid and erase flags are left alone, so a WM_PAINT that is due
// still comes and may draw over this. Each call makes a new device with a fresh pen and text
// colour, to be given back with ReleaseDC.
HDC QtPlatform::GetDC(HWND window) {
    WindowRecord* record = find(window);
    if (record == nullptr) return nullptr;
    record->widget->fitSurface();
    auto device = std::make_unique<QImageDevice>(&record->widget->surface());
    HDC dc = device.get();
    openDevices_[dc] = std::move(device);
    return dc;
}

// Returns 0 for a device that is not open, which includes one released before.
int32_t QtPlatform::ReleaseDC(HWND window, HDC dc) {
    if (openDevices_.erase(dc) == 0) return 0;
    // What was drawn shows at the next screen update.
    if (QtWindowWidget* client = widget(window)) client->update();
    return 1;
}

HBRUSH QtPlatform::CreateSolidBrush(ColorRef color) {
    const HBRUSH brush = nextBrush_++;
    brushes_[brush] = color;
    return brush;
}

BOOL QtPlatform::DeleteObject(HGDIOBJ object) { return brushes_.erase(object) != 0 ? TRUE : FALSE; }

int32_t QtPlatform::SetBkMode(HDC dc, int32_t mode) {
    // Text is only ever drawn with a transparent background on these surfaces.
    if (dc != nullptr && mode == TRANSPARENT) dc->setTransparentBackground();
    return TRANSPARENT;
}

ColorRef QtPlatform::SetBkColor(HDC, ColorRef) {
    // With transparent text there is no background to colour; the previous colour is reported as white.
    return 0xFFFFFF;
}

// Icon handles count up from 1, which leaves 0 to mean no icon. Loading the same name twice gives
// two handles for it.
HICON QtPlatform::LoadIcon(HINSTANCE, const std::string& name) {
    if (findIconResource(name) == nullptr) return 0;
    const HICON icon = static_cast<HICON>(iconNames_.size()) + 1;
    iconNames_[icon] = name;
    return icon;
}

HCURSOR QtPlatform::LoadCursor(HINSTANCE, HCURSOR id) { return id; }

// A handle without a live window changes nothing: the earlier capture stays, and its handle is
// still returned.
HWND QtPlatform::SetCapture(HWND window) {
    const HWND previous = capture_;
    if (QtWindowWidget* client = widget(window)) {
        client->grabMouse();
        capture_ = window;
    }
    return previous;
}

BOOL QtPlatform::ReleaseCapture() {
    if (QtWindowWidget* client = widget(capture_)) client->releaseMouse();
    capture_ = 0;
    return TRUE;
}

// Dialog controls are searched first because they have handles but no window record. The result is
// 0 when the focus is on no widget or on one without a handle, such as a message box button.
HWND QtPlatform::GetFocus() {
    const QWidget* focused = QApplication::focusWidget();
    for (const auto& [dialogHandle, dialog] : dialogs_)
        for (const auto& [controlHandle, item] : dialog->controls)
            if (item.data() == focused && focused != nullptr) return controlHandle;
    return handleOf(focused);
}

HWND QtPlatform::SetFocus(HWND window) {
    // Read before the focus moves, as afterwards the old owner could not be found.
    const HWND previous = GetFocus();
    if (QWidget* item = controlByHandle(window))
        item->setFocus(Qt::OtherFocusReason);
    else if (QtWindowWidget* client = widget(window))
        client->setFocus(Qt::OtherFocusReason);
    return previous;
}

// Shift, Control and Alt come from the modifiers last noted, other keys from the set of held keys.
// A key that is down sets the top bit, so the result is negative; the low bit, which Win32 uses
// for toggled keys, is not set here.
int16_t QtPlatform::GetKeyState(int32_t virtualKey) {
    bool down = false;
    switch (virtualKey) {
        case VK_SHIFT: down = modifiers_.testFlag(Qt::ShiftModifier); break;
        case VK_CONTROL: down = modifiers_.testFlag(Qt::ControlModifier); break;
        case VK_MENU: down = modifiers_.testFlag(Qt::AltModifier); break;
        default: down = keysDown_.count(static_cast<uint32_t>(virtualKey)) != 0; break;
    }
    return down ? static_cast<int16_t>(0x8000) : int16_t{0};
}

// A child window as owner leads to the top-level widget around it. An unknown owner or 0 gives
// null, and the dialog then has no parent.
QWidget* QtPlatform::dialogParent(HWND owner) const {
    const WindowRecord* record = find(owner);
    if (record == nullptr) return nullptr;
    if (record->frame) return record->frame.data();
    return record->widget->window();
}

// The low four bits of type choose the buttons and the next four the icon: 0x23 splits into 0x20
// for the icon and 0x03 for the buttons. An unknown button choice shows OK alone, and an unknown
// icon shows none.
int32_t QtPlatform::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    QMessageBox box(dialogParent(owner));
    box.setWindowTitle(fromText(caption));
    box.setText(fromText(text));
    switch (type & 0xF0) {
        case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    switch (type & 0x0F) {
        case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case MB_YESNOCANCEL:
            // Return takes Yes, the first button, as it does on the system the editor was designed for;
            // Escape and the box's close button answer Cancel.
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    // A modal box takes the mouse, as it does on the system it was designed for.
    if (capture_ != 0) ReleaseCapture();
    // Has to exist before exec and lives until the return, so timers and an end of the session
    // reach the windows while the box is open.
    const ModalLoop loop(*this);
    const int answer = box.exec();
    switch (answer) {
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        case QMessageBox::Cancel: return IDCANCEL;
        default: return IDOK;
    }
}

BOOL QtPlatform::MessageBeep(UINT) {
    QApplication::beep();
    return TRUE;
}

// Serves both Open and Save As. Only record.file is written, and only when the user accepts, so
// after a cancel the record is as it was.
bool QtPlatform::fileDialog(OPENFILENAME& record, bool save) {
    QFileDialog dialog(dialogParent(record.hwndOwner));
    // The pattern handling below reaches into the file model of Qt's own dialog, which a native
    // dialog would not use.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The dialog lists entries by name and kind only and never reads a listed file.
    NameOnlyIconProvider icons;
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open offers existing files only; Save As takes a new name too.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt asks about overwriting unless told not to. The question is left on only when saving with
    // OFN_OVERWRITEPROMPT.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !save || (record.Flags & OFN_OVERWRITEPROMPT) == 0);
    QStringList filters;
    for (const FileFilter& filter : record.filters) {
        const QString description = fromText(filter.description);
        // Qt expects the patterns in parentheses: "Text files" with "*.txt" becomes "Text files
        // (*.txt)", while a description that already has a parenthesis is kept as it is.
        filters << (description.contains('(') ? description : description + " (" + fromText(filter.pattern) + ")");
    }
    dialog.setNameFilters(filters);
    // Qt takes the patterns from the text in parentheses, where "*.*" hides every name without a dot; the
    // record's own patterns decide instead, "*.*" meaning every file as it does for a mapper.
    const auto usePatterns = [&dialog, &record](const QString& chosen) {
        auto* files = dialog.findChild<QFileSystemModel*>();
        // The name filters were made from record.filters in the same order, so the position found
        // in one list serves for the other.
        const int index = static_cast<int>(dialog.nameFilters().indexOf(chosen));
        if (files == nullptr || index < 0 || index >= static_cast<int>(record.filters.size())) return;
        // A filter may hold several patterns separated by semicolons: "*.txt;*.*" gives "*.txt"
        // and "*".
        QStringList patterns = fromText(record.filters[static_cast<std::size_t>(index)].pattern).split(';');
        for (QString& pattern : patterns)
            if (pattern.trimmed() == "*.*") pattern = "*";
        files->setNameFilters(patterns);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, usePatterns);
    // The index counts from 0 here. One outside the list is ignored, and the dialog keeps its own
    // choice of filter.
    if (record.nFilterIndex >= 0 && record.nFilterIndex < filters.size())
        dialog.selectNameFilter(filters[record.nFilterIndex]);
    // The signal reports the user's choices only, so the patterns of the filter selected at the
    // start are applied by hand.
    usePatterns(dialog.selectedNameFilter());
    dialog.setDefaultSuffix(fromText(record.lpstrDefExt));
    if (!record.lpstrInitialDir.empty()) dialog.setDirectory(fromText(record.lpstrInitialDir));
    if (!record.file.empty()) dialog.selectFile(fromText(record.file));
    if (capture_ != 0) ReleaseCapture();
    const ModalLoop loop(*this);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    record.file = toText(dialog.selectedFiles().front());
    return true;
}

BOOL QtPlatform::SetClipboardText(HWND, const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return FALSE;
    clipboard->setText(fromText(text));
    return TRUE;
}

BOOL QtPlatform::GetClipboardText(HWND, std::string& text) {
    // Emptied first, so a FALSE result never leaves the caller with old text.
    text.clear();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr || !data->hasText()) return FALSE;
    text = toText(data->text());
    return TRUE;
}

BOOL QtPlatform::GetOpenFileName(OPENFILENAME& record) { return fileDialog(record, false) ? TRUE : FALSE; }

BOOL QtPlatform::GetSaveFileName(OPENFILENAME& record) { return fileDialog(record, true) ? TRUE : FALSE; }

QtPlatform::DialogRecord* QtPlatform::findDialog(HWND dialog) const {
    const auto found = dialogs_.find(dialog);
    return found == dialogs_.end() ? nullptr : found->second.get();
}

// Gives null for an unknown dialog, an unknown identifier or a deleted widget. Callers pass the
// result straight to qobject_cast, which accepts null, so a missing control needs no check of its
// own.
QWidget* QtPlatform::control(HWND dialog, int32_t id) const {
    const DialogRecord* record = findDialog(dialog);
    if (record == nullptr) return nullptr;
    const auto found = record->handles.find(id);
    return found == record->handles.end() ? nullptr : record->controls.at(found->second).data();
}

// A control's handle does not say which dialog it belongs to, and dialogs can be nested, so all
// the open ones are searched.
QWidget* QtPlatform::controlByHandle(HWND handle) const {
    for (const auto& [dialogHandle, dialog] : dialogs_)
        if (const auto found = dialog->controls.find(handle); found != dialog->controls.end())
            return found->second.data();
    return nullptr;
}

QDialog* QtPlatform::dialogWidget(HWND dialog) const {
    const DialogRecord* record = findDialog(dialog);
    return record != nullptr ? record->widget.data() : nullptr;
}

HWND QtPlatform::openDialog() const { return openDialog_; }

QFont QtPlatform::dialogFont(const std::string& fontName, int32_t points) {
    QFont font(fromText(fontName), points);
    // The template's font is not on a Linux desktop: any sans font of its size stands in.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Dialog units follow the font: a horizontal unit is a quarter of the average letter width, a
// vertical one an eighth of the font height. A layout written in them therefore grows with
// whatever font stands in for the template's.
QRect QtPlatform::dialogUnitsToPixels(const QFont& font, int32_t x, int32_t y, int32_t width, int32_t height) {
    const QFontMetrics metrics(font);
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The 52 letters divided by 26 give twice the average width, so adding 1 and halving rounds
    // it: a total of 364 gives 14 and then 7, and 390 gives 15 and then 8.
    const int baseX = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    const int baseY = metrics.height();
    const auto scale = [](int32_t units, int base, int divisor) {
        // The product is formed in 64 bits so it cannot overflow, and half the divisor is added to
        // round: 50 units at a base of 7 are (350 + 2) / 4 = 88 pixels.
        return static_cast<int>((static_cast<int64_t>(units) * base + divisor / 2) / divisor);
    };
    return QRect(scale(x, baseX, 4), scale(y, baseY, 8), scale(width, baseX, 4), scale(height, baseY, 8));
}

// Builds the dialog and its controls from the template, lets the procedure fill them in during
// WM_INITDIALOG, then blocks in a modal loop until EndDialog. The result is the value given to
// EndDialog, or -1 when the template or the procedure is missing.
int32_t QtPlatform::DialogBox(HINSTANCE, const std::string& templateName, HWND owner, DLGPROC procedure) {
    const DialogTemplate* dialogTemplate = findDialogTemplate(templateName);
    if (dialogTemplate == nullptr || procedure == nullptr) return -1;
    const HWND handle = nextHandle_++;
    auto record = std::make_unique<DialogRecord>();
    record->handle = handle;
    QWidget* parent = dialogParent(owner);
    auto* dialog = new TemplateDialog(parent, handle, procedure);
    record->widget = dialog;
    const QFont font = dialogFont(dialogTemplate->fontName, dialogTemplate->fontPoints);
    dialog->setFont(font);
    dialog->setWindowTitle(fromText(dialogTemplate->caption));
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    // With a parent, the template's position is counted from the parent's top left corner,
    // otherwise from the screen's.
    const QRect frame = dialogUnitsToPixels(font, dialogTemplate->x, dialogTemplate->y, dialogTemplate->width,
                                            dialogTemplate->height);
    dialog->setFixedSize(frame.size());
    if (parent != nullptr)
        dialog->move(parent->mapToGlobal(frame.topLeft()));
    else
        dialog->move(frame.topLeft());

    QWidget* firstTabStop = nullptr;
    for (const DialogControl& item : dialogTemplate->controls) {
        QWidget* widget = nullptr;
        const HWND controlHandle = nextHandle_++;
        // A control's notification, as WM_COMMAND with its code in the high word.
        const auto notify = [procedure, handle, controlHandle, id = item.id](uint32_t code) {
            // The identifier fills the low word and the code the high word: identifier 1002 with
            // code 0x300 makes 0x030003EA. Button clicks below send the identifier alone, with no
            // code and no control handle.
            procedure(handle, WM_COMMAND, MAKEWPARAM(static_cast<uint32_t>(id), code), static_cast<LPARAM>(controlHandle));
        };
        switch (item.kind) {
            case ControlKind::Edit: {
                auto* edit = new QLineEdit(dialog);
                edit->setFrame((item.style & WS_BORDER) != 0);
                // A line edit cuts what is set, typed or pasted to 32 767 characters unless told otherwise, and
                // a key or value read from a map may be longer.
                edit->setMaxLength(std::numeric_limits<int>::max());
                // Only the user's edits notify; setText from the procedure does not.
                QObject::connect(edit, &QLineEdit::textEdited, dialog, [notify] { notify(EN_CHANGE); });
                widget = edit;
                break;
            }
            case ControlKind::Static: {
                auto* label = new QLabel(fromText(item.text), dialog);
                if ((item.style & SS_CENTER) != 0) label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
                widget = label;
                break;
            }
            case ControlKind::Button: {
                auto* button = new QPushButton(fromText(item.text), dialog);
                button->setDefault((item.style & BS_DEFPUSHBUTTON) != 0);
                const int32_t id = item.id;
                QObject::connect(button, &QPushButton::clicked, dialog,
                                 [procedure, handle, id] { procedure(handle, WM_COMMAND, static_cast<WPARAM>(id), 0); });
                widget = button;
                break;
            }
            case ControlKind::ListBox: {
                auto* list = new QListWidget(dialog);
                list->setSortingEnabled((item.style & LBS_SORT) != 0);
                list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                // LB_SETCURSEL blocks these signals, so only the user's choice notifies.
                QObject::connect(list, &QListWidget::currentRowChanged, dialog, [notify] { notify(LBN_SELCHANGE); });
                QObject::connect(list, &QListWidget::itemDoubleClicked, dialog, [notify] { notify(LBN_DBLCLK); });
                widget = list;
                break;
            }
            case ControlKind::Picture: {
                auto* picture = new QLabel(dialog);
                picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                widget = picture;
                break;
            }
        }
        // A picture is a QLabel too, so the kind is tested as well to let only text wrap.
        if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && item.kind == ControlKind::Static)
            label->setWordWrap(true);
        widget->setGeometry(dialogUnitsToPixels(font, item.x, item.y, item.width, item.height));
        widget->setProperty("controlId", item.id);
        widget->setFocusPolicy((item.style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::NoFocus);
        if (firstTabStop == nullptr && (item.style & WS_TABSTOP) != 0) firstTabStop = widget;
        // Several controls may share IDC_STATIC, so it names none of them. Such a control can
        // still be reached by its handle.
        if (item.id != IDC_STATIC) record->handles[item.id] = controlHandle;
        record->controls[controlHandle] = widget;
    }
    // The controls were made in tab order.
    QWidget* previous = nullptr;
    for (const DialogControl& item : dialogTemplate->controls) {
        QWidget* widget = control(handle, item.id);
        if (widget == nullptr || (item.style & WS_TABSTOP) == 0) continue;
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }

    // Moving the owner into the map leaves the record at the same address, so this pointer holds
    // until the entry is erased below.
    DialogRecord* const open = record.get();
    dialogs_[handle] = std::move(record);
    // Put back at the end, so that closing a nested dialog makes the outer one the open dialog
    // again.
    const HWND previousDialog = openDialog_;
    openDialog_ = handle;
    // A modal dialog takes the mouse, as it does on the system it was designed for.
    if (capture_ != 0) ReleaseCapture();
    // The record must be in the map by now, because the procedure reaches its controls through the
    // dialog's handle. TRUE asks for the usual focus on the first tab stop; after FALSE the focus
    // is left as the procedure set it.
    if (procedure(handle, WM_INITDIALOG, 0, 0) != FALSE && firstTabStop != nullptr)
        firstTabStop->setFocus(Qt::OtherFocusReason);
    int32_t result = open->result;
    if (!open->ended) {
        const ModalLoop loop(*this);
        result = dialog->exec();
    }
    openDialog_ = previousDialog;
    dialogs_.erase(handle);
    delete dialog;
    return result;
}

// The result is recorded before the dialog is closed. During WM_INITDIALOG the dialog is not
// visible yet, so there is nothing to close and the ended flag alone tells DialogBox to return the
// result.
BOOL QtPlatform::EndDialog(HWND dialog, int32_t result) {
    DialogRecord* record = findDialog(dialog);
    if (record == nullptr) return FALSE;
    record->ended = true;
    record->result = result;
    if (record->widget && record->widget->isVisible()) record->widget->done(result);
    return TRUE;
}

HWND QtPlatform::GetDlgItem(HWND dialog, int32_t id) {
    const DialogRecord* record = findDialog(dialog);
    if (record == nullptr) return 0;
    const auto found = record->handles.find(id);
    return found == record->handles.end() ? 0 : found->second;
}

namespace {
// An edit keeps the bytes it was last given beside the text it showed for them: bytes that are not UTF-8 (a
// map's high-bit characters) show as replacement marks, and an edit handed back unchanged must still give the
// bytes it was given, so that opening a dialog and pressing OK changes nothing.
constexpr const char* kGivenBytes = "zdGivenBytes";
constexpr const char* kGivenText = "zdGivenText";

// Shared by SetDlgItemText and SetWindowText. A null widget, or one that holds no text of its own
// such as a list box, fails every cast and gives false.
bool setControlText(QWidget* widget, const std::string& bytes) {
    const QString text = fromText(bytes);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
        edit->setProperty(kGivenBytes, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        // Read back from the edit and not taken from the converted string, because editText
        // compares with what the edit reports.
        edit->setProperty(kGivenText, edit->text());
        return true;
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(text);
        return true;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
        return true;
    }
    return false;
}

// Given the four bytes "caf" and 0xE9, the edit shows a replacement mark at the end, and an
// unchanged edit returns those four bytes. After a change the shown text is converted instead, so
// a mark still in it comes out as its own three UTF-8 bytes. Typing back to exactly the given text
// counts as unchanged.
std::string editText(const QLineEdit& edit) {
    const QVariant given = edit.property(kGivenText);
    if (given.isValid() && given.toString() == edit.text()) return edit.property(kGivenBytes).toByteArray().toStdString();
    return toText(edit.text());
}
}  // namespace

BOOL QtPlatform::SetDlgItemText(HWND dialog, int32_t id, const std::string& text) {
    return setControlText(control(dialog, id), text) ? TRUE : FALSE;
}

int32_t QtPlatform::GetDlgItemText(HWND dialog, int32_t id, std::string& text) {
    text.clear();
    QWidget* widget = control(dialog, id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        text = editText(*edit);
    else if (auto* button = qobject_cast<QPushButton*>(widget))
        text = toText(button->text());
    else if (auto* label = qobject_cast<QLabel*>(widget))
        text = toText(label->text());
    // The length counts bytes, not characters. It is 0 for a missing control and for a list box as
    // well as for an empty text.
    return static_cast<int32_t>(text.size());
}

// The kind of control and the message are matched together: edits answer EM_SETSEL, labels
// STM_SETIMAGE and lists the LB_ messages. Any other pairing returns 0, the same value as some
// successful answers.
LRESULT QtPlatform::SendDlgItemMessage(HWND dialog, int32_t id, UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* widget = control(dialog, id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget); edit != nullptr && message == EM_SETSEL) {
        const int length = static_cast<int>(edit->text().size());
        // Both ends are held within the text, and a negative end means up to the last character: 0
        // and -1 on a five-character text select 0 to 5. An end before the start gives a negative
        // length, which Qt selects backwards.
        const int start = std::clamp(static_cast<int>(wParam), 0, length);
        const int end = lParam < 0 ? length : std::clamp(static_cast<int>(lParam), 0, length);
        edit->setSelection(start, end - start);
        return 1;
    }
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && message == STM_SETIMAGE) {
        // The buffer holds three bytes a pixel with no padding between rows, so a row of 5 pixels
        // is 15 bytes. A missing or empty image takes the present picture away.
        const auto* image = reinterpret_cast<const RGBIMAGE*>(lParam);
        if (image == nullptr || image->rgb == nullptr || image->width <= 0 || image->height <= 0) {
            label->clear();
            return 0;
        }
        // The pixels are copied: the caller's buffer need not outlive the call.
        const QImage view(image->rgb, image->width, image->height, image->width * 3, QImage::Format_RGB888);
        label->setPixmap(QPixmap::fromImage(view.copy()));
        return 0;
    }
    auto* list = qobject_cast<QListWidget*>(widget);
    if (list == nullptr) return 0;
    switch (message) {
        case LB_ADDSTRING:
            // lParam has to point to text that ends with a zero byte; null is not allowed.
            list->addItem(fromText(reinterpret_cast<const char*>(lParam)));
            return list->count() - 1;
        case LB_RESETCONTENT: {
            // Clearing also changes the current row, which would otherwise reach the procedure as
            // a choice by the user.
            const QSignalBlocker quiet(list);
            list->clear();
            return 0;
        }
        case LB_SETCURSEL: {
            const QSignalBlocker quiet(list);
            // An index of -1 arrives as a huge unsigned value and becomes -1 again through the
            // signed type. Like any index out of range it clears the selection and returns LB_ERR.
            const auto index = static_cast<int>(static_cast<intptr_t>(wParam));
            if (index < 0 || index >= list->count()) {
                list->setCurrentRow(-1);
                return LB_ERR;
            }
            list->setCurrentRow(index);
            list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
            return index;
        }
        case LB_GETCURSEL:
            return list->currentRow() >= 0 ? list->currentRow() : LB_ERR;
        case LB_GETCOUNT:
            return list->count();
        default:
            return 0;
    }
}

// Tries the handle as a dialog, then as a control, then as a window. A log window is none of
// these, so its title cannot be changed here and the result is FALSE.
BOOL QtPlatform::SetWindowText(HWND window, const std::string& text) {
    if (DialogRecord* record = findDialog(window)) {
        record->widget->setWindowTitle(fromText(text));
        return TRUE;
    }
    if (QWidget* item = controlByHandle(window)) return setControlText(item, text) ? TRUE : FALSE;
    WindowRecord* record = find(window);
    if (record == nullptr) return FALSE;
    if (record->frame)
        record->frame->setWindowTitle(fromText(text));
    else
        record->widget->setWindowTitle(fromText(text));
    return TRUE;
}

}  // namespace zd
