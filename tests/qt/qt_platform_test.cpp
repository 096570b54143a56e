// The Qt platform on the offscreen platform: window messages from Qt input, painting into the persistent
// surface, and the editor itself painting a map and answering its menu.

#include "platform/qt/qt_platform.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QWheelEvent>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <vector>

#include "config/configuration.h"
#include "platform/qt/qimage_device.h"
#include "platform/qt/qt_window.h"
#include "resources/dialog_resource.h"
#include "platform/termination_signal.h"
#include "shell/startup.h"
#include "state/editor_state.h"
#include "test_maps.h"
#include "view/pens.h"
#include "view/scene_render.h"

using namespace zd;

namespace {

// Clicks the box's button; a box without it is closed all the same, so that the test fails instead of waiting.
void click(QMessageBox* box, QMessageBox::StandardButton which) {
    if (QAbstractButton* button = box->button(which))
        button->click();
    else
        box->done(0);
}

// A window class whose procedure records what reaches it and paints a fixed figure.
std::vector<MSG> received;
int16_t controlStateAtKey = 0;
bool paintErased = false;

LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back(MSG{window, message, wParam, lParam});
    if (message == WM_KEYDOWN) controlStateAtKey = GetKeyState(VK_CONTROL);
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, paint);
        paintErased = paint.fErase != FALSE;
        dc->selectColorPen(0x0000FF);
        dc->moveTo(2, 5);
        dc->lineTo(12, 5);
        EndPaint(window, paint);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// A dialog procedure that only closes on Cancel.
BOOL quietDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && wParam == IDCANCEL) EndDialog(dialog, 0);
    return message == WM_COMMAND ? TRUE : FALSE;
}

std::vector<MSG> messagesOf(UINT message) {
    std::vector<MSG> found;
    for (const MSG& m : received)
        if (m.message == message) found.push_back(m);
    return found;
}

// The names a file dialog lists in its folder, selectable ones only, once its folder has been read.
QStringList listedNames(QFileDialog* dialog) {
    auto* view = dialog->findChild<QListView*>("listView");
    if (view == nullptr || view->model() == nullptr) return {};
    // The folder is listed in the background, row by row: the list counts once it stops changing.
    QStringList names;
    QStringList previous;
    for (int i = 0; i < 50 && (names.isEmpty() || names != previous); ++i) {
        QTest::qWait(20);
        previous = names;
        names.clear();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex item = view->model()->index(row, 0, root);
            if (item.flags().testFlag(Qt::ItemIsEnabled)) names << item.data().toString();
        }
        names.sort();
    }
    return names;
}

QAction* menuAction(QMainWindow* frame, const QString& text) {
    for (QAction* popup : frame->menuBar()->actions())
        for (QAction* item : popup->menu()->actions())
            if (item->text() == text) return item;
    return nullptr;
}

}  // namespace

class QtPlatformTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QtPlatform> platform;
    HWND window = 0;

    void createRecordingWindow() {
        WNDCLASS windowClass;
        windowClass.lpfnWndProc = recordingProc;
        windowClass.hbrBackground = platform->CreateSolidBrush(0x00FF00);
        windowClass.lpszClassName = "TESTWINDOW";
        windowClass.lpszMenuName = "ZDMENU";
        QVERIFY(platform->RegisterClass(windowClass));
        window = platform->CreateWindow("TESTWINDOW", "Test", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 1);
        QVERIFY(window != 0);
        platform->ShowWindow(window, SW_SHOW);
        QVERIFY(QTest::qWaitForWindowExposed(platform->frame(window)));
        QApplication::processEvents();
    }

private slots:
    void init() {
        received.clear();
        platform = std::make_unique<QtPlatform>();
        installPlatform(platform.get());
    }
    void cleanup() {
        platform.reset();
        installPlatform(nullptr);
    }

    void creationSendsCreateThenSize() {
        createRecordingWindow();
        QVERIFY(received.size() >= 2);
        QCOMPARE(received[0].message, WM_CREATE);
        const auto sizes = messagesOf(WM_SIZE);
        QVERIFY(!sizes.empty());
        RECT client;
        platform->GetClientRect(window, client);
        QCOMPARE(int(LOWORD(sizes.back().lParam)), client.right);
        QCOMPARE(int(HIWORD(sizes.back().lParam)), client.bottom);
        QCOMPARE(platform->surface(window)->size(), QSize(client.right, client.bottom));
    }

    void creationSizeIsTheLaidOutClientAndShowingSendsItAgain() {
        createRecordingWindow();
        const auto sizes = messagesOf(WM_SIZE);
        QVERIFY(sizes.size() >= 2);
        QCOMPARE(received[1].message, WM_SIZE);
        RECT client;
        platform->GetClientRect(window, client);
        // The frame keeps its 300 x 200 on the offscreen platform, so creation already knew the final size
        // and the show, which changed nothing, still announced it.
        QCOMPARE(int(LOWORD(sizes.front().lParam)), client.right);
        QCOMPARE(int(HIWORD(sizes.front().lParam)), client.bottom);
        QCOMPARE(sizes.back().lParam, sizes.front().lParam);
    }

    void redrawWithoutEraseKeepsTheOldPicture() {
        createRecordingWindow();
        // A stray mark on the surface, drawn outside any paint.
        HDC dc = platform->GetDC(window);
        dc->selectColorPen(0xFFFFFF);
        dc->moveTo(20, 30);
        dc->lineTo(25, 30);
        platform->ReleaseDC(window, dc);
        const QImage* surface = platform->surface(window);
        QCOMPARE(surface->pixelColor(20, 30), QColor(255, 255, 255));

        platform->InvalidateRect(window, nullptr, FALSE);
        received.clear();
        platform->UpdateWindow(window);
        QCOMPARE(messagesOf(WM_PAINT).size(), std::size_t{1});
        QVERIFY(!paintErased);
        QCOMPARE(surface->pixelColor(20, 30), QColor(255, 255, 255));
        QCOMPARE(surface->pixelColor(5, 5), QColor(255, 0, 0));

        // With erase, the class background comes first.
        platform->InvalidateRect(window, nullptr, TRUE);
        platform->UpdateWindow(window);
        QVERIFY(paintErased);
        QCOMPARE(surface->pixelColor(20, 30), QColor(0, 255, 0));
        QCOMPARE(surface->pixelColor(5, 5), QColor(255, 0, 0));

        // Nothing invalid: UpdateWindow sends nothing.
        received.clear();
        platform->UpdateWindow(window);
        QVERIFY(messagesOf(WM_PAINT).empty());
    }

    void keysArriveAsVirtualKeysWithTheirModifierState() {
        createRecordingWindow();
        QWidget* client = platform->widget(window);
        QTest::keyClick(client, Qt::Key_Plus, Qt::ShiftModifier);
        QTest::keyClick(client, Qt::Key_Left, Qt::ControlModifier);
        // The modifier keys arrive as keys of their own, before the key they modify.
        std::vector<WPARAM> downs;
        for (const MSG& m : messagesOf(WM_KEYDOWN)) downs.push_back(m.wParam);
        QCOMPARE(downs, (std::vector<WPARAM>{VK_SHIFT, 0xBB, VK_CONTROL, VK_LEFT}));
        QVERIFY(controlStateAtKey < 0);
        QTest::keyClick(client, Qt::Key_Left);
        QCOMPARE(controlStateAtKey, int16_t{0});
    }

    void keyRepeatArrivesAsRepeatedKeyDowns() {
        createRecordingWindow();
        QWidget* client = platform->widget(window);
        for (int i = 0; i < 3; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier, QString(), i > 0);
            QApplication::sendEvent(client, &press);
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageUp, Qt::NoModifier);
        QApplication::sendEvent(client, &release);
        const auto downs = messagesOf(WM_KEYDOWN);
        QCOMPARE(downs.size(), std::size_t{3});
        for (const MSG& m : downs) QCOMPARE(m.wParam, WPARAM{VK_PRIOR});
        QCOMPARE(messagesOf(WM_KEYUP).size(), std::size_t{1});
    }

    void mouseArrivesInClientPixelsWithKeyFlags() {
        createRecordingWindow();
        QWidget* client = platform->widget(window);
        QTest::mousePress(client, Qt::LeftButton, Qt::ShiftModifier, QPoint(17, 23));
        QTest::mouseRelease(client, Qt::LeftButton, Qt::ShiftModifier, QPoint(17, 23));
        QTest::mouseClick(client, Qt::RightButton, Qt::ControlModifier, QPoint(40, 5));
        const auto downs = messagesOf(WM_LBUTTONDOWN);
        QCOMPARE(downs.size(), std::size_t{1});
        QCOMPARE(GET_X_LPARAM(downs[0].lParam), 17);
        QCOMPARE(GET_Y_LPARAM(downs[0].lParam), 23);
        QCOMPARE(downs[0].wParam & (MK_LBUTTON | MK_SHIFT | MK_CONTROL), WPARAM{MK_LBUTTON | MK_SHIFT});
        QCOMPARE(messagesOf(WM_LBUTTONUP).size(), std::size_t{1});
        const auto rights = messagesOf(WM_RBUTTONDOWN);
        QCOMPARE(rights.size(), std::size_t{1});
        QCOMPARE(GET_X_LPARAM(rights[0].lParam), 40);
        QVERIFY((rights[0].wParam & MK_CONTROL) != 0);
    }

    // The middle button arrives as its own messages, and the wheel with its turn in the high word of wParam and
    // the pointer in screen coordinates, which ScreenToClient gives back as the client point.
    void middleButtonAndWheelArriveAsTheirMessages() {
        createRecordingWindow();
        QWidget* client = platform->widget(window);
        QTest::mousePress(client, Qt::MiddleButton, Qt::NoModifier, QPoint(31, 44));
        QTest::mouseRelease(client, Qt::MiddleButton, Qt::NoModifier, QPoint(31, 44));
        const auto downs = messagesOf(WM_MBUTTONDOWN);
        QCOMPARE(downs.size(), std::size_t{1});
        QCOMPARE(GET_X_LPARAM(downs[0].lParam), 31);
        QVERIFY((downs[0].wParam & MK_MBUTTON) != 0);
        QCOMPARE(messagesOf(WM_MBUTTONUP).size(), std::size_t{1});

        const QPointF at(50, 60);
        for (int turn : {120, -240}) {
            QWheelEvent wheel(at, client->mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::ShiftModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(client, &wheel);
        }
        const auto wheels = messagesOf(WM_MOUSEWHEEL);
        QCOMPARE(wheels.size(), std::size_t{2});
        QCOMPARE(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), 120);
        QCOMPARE(GET_WHEEL_DELTA_WPARAM(wheels[1].wParam), -240);
        QVERIFY((GET_KEYSTATE_WPARAM(wheels[0].wParam) & MK_SHIFT) != 0);
        POINT point{GET_X_LPARAM(wheels[0].lParam), GET_Y_LPARAM(wheels[0].lParam)};
        QCOMPARE(platform->ScreenToClient(window, point), TRUE);
        QCOMPARE(point.x, 50);
        QCOMPARE(point.y, 60);
    }

    // The clipboard is the desktop's: text set here is what Qt's clipboard holds, and Qt's text is read back.
    void clipboardTextGoesThroughTheDesktopsClipboard() {
        QCOMPARE(platform->SetClipboardText(0, "{\n\"classname\" \"light\"\n}\n"), TRUE);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("{\n\"classname\" \"light\"\n}\n"));
        QGuiApplication::clipboard()->setText(QString::fromUtf8("// caf\xc3\xa9\n"));
        std::string text;
        QCOMPARE(platform->GetClipboardText(0, text), TRUE);
        QCOMPARE(text, std::string("// caf\xc3\xa9\n"));
        QGuiApplication::clipboard()->clear();
        QCOMPARE(platform->GetClipboardText(0, text), FALSE);
        QVERIFY(text.empty());
    }

    // Moves arrive with no button held too (a placement follows the mouse), and points left or above the window,
    // where a captured mouse can be, arrive as negative coordinates.
    void movesArriveWithoutButtonsAndAsSignedPixels() {
        createRecordingWindow();
        QWidget* client = platform->widget(window);
        const QPoint points[] = {QPoint(30, 12), QPoint(-25, -40)};
        for (const QPoint& at : points) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at), client->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::NoButton, Qt::ControlModifier);
            QApplication::sendEvent(client, &move);
        }
        const auto moves = messagesOf(WM_MOUSEMOVE);
        QCOMPARE(moves.size(), std::size(points));
        for (std::size_t i = 0; i < moves.size(); ++i) {
            QCOMPARE(GET_X_LPARAM(moves[i].lParam), points[i].x());
            QCOMPARE(GET_Y_LPARAM(moves[i].lParam), points[i].y());
            QCOMPARE(moves[i].wParam & (MK_LBUTTON | MK_RBUTTON | MK_CONTROL), WPARAM{MK_CONTROL});
        }
        QVERIFY(platform->GetKeyState(VK_CONTROL) < 0);
    }

    // A click reaches the procedure with the focus where it was, so the procedure can tell a focusing click.
    void focusAndCaptureFollowOnlyTheCalls() {
        createRecordingWindow();
        WNDCLASS childClass;
        childClass.lpfnWndProc = recordingProc;
        childClass.lpszClassName = "TESTCHILD";
        QVERIFY(platform->RegisterClass(childClass));
        const HWND child = platform->CreateWindow("TESTCHILD", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window, 0, 1);
        QVERIFY(child != 0);
        QTRY_COMPARE(platform->GetFocus(), window);
        QTest::mouseClick(platform->widget(child), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(platform->GetFocus(), window);
        QCOMPARE(platform->SetFocus(child), window);
        QCOMPARE(platform->GetFocus(), child);
        platform->SetFocus(window);

        QCOMPARE(platform->SetCapture(window), HWND{0});
        QCOMPARE(QWidget::mouseGrabber(), static_cast<QWidget*>(platform->widget(window)));
        QCOMPARE(platform->SetCapture(window), window);
        platform->ReleaseCapture();
        QVERIFY(QWidget::mouseGrabber() == nullptr);
    }

    void menuItemsSendTheirCommands() {
        createRecordingWindow();
        QMainWindow* frame = platform->frame(window);
        QStringList popups;
        for (QAction* popup : frame->menuBar()->actions()) popups << popup->text();
        QCOMPARE(popups, QStringList({"&File", "&Edit", "&Build", "&Help"}));
        QStringList fileItems;
        for (QAction* item : frame->menuBar()->actions()[0]->menu()->actions())
            fileItems << (item->isSeparator() ? QString("-") : item->text());
        QCOMPARE(fileItems, QStringList({"&New", "&Open...", "&Save\tCtrl+S", "Save &As...", "-", "E&xit"}));
        QStringList buildItems;
        for (QAction* item : frame->menuBar()->actions()[2]->menu()->actions())
            buildItems << (item->isSeparator() ? QString("-") : item->text());
        QCOMPARE(buildItems, QStringList({"&Compile\tF7", "&Run", "Ca&ncel", "-", "Load &Point File...",
                                          "C&lear Point File", "-", "&Settings..."}));

        menuAction(frame, "Save &As...")->trigger();
        menuAction(frame, "&About...")->trigger();
        const auto commands = messagesOf(WM_COMMAND);
        QCOMPARE(commands.size(), std::size_t{2});
        QCOMPARE(commands[0].wParam, WPARAM{104});
        QCOMPARE(commands[1].wParam, WPARAM{106});
    }

    void closeBoxAsksTheProcedureAndTheDefaultDestroys() {
        createRecordingWindow();
        QPointer<QMainWindow> frame = platform->frame(window);
        frame->close();
        QCOMPARE(messagesOf(WM_CLOSE).size(), std::size_t{1});
        QCOMPARE(messagesOf(WM_DESTROY).size(), std::size_t{1});
        QVERIFY(platform->widget(window) == nullptr);
        QTRY_VERIFY(frame.isNull());
    }

    // A Yes / No / Cancel question shows those three buttons under its caption and answers with the button
    // pressed; Return takes Yes, and Escape, as the box's close button, answers Cancel.
    void yesNoCancelBoxAnswersWithTheButtonPressed() {
        createRecordingWindow();
        const struct {
            const char* what;
            std::function<void(QMessageBox*)> press;
            int32_t answer;
        } cases[] = {
            {"Yes", [](QMessageBox* box) { click(box, QMessageBox::Yes); }, IDYES},
            {"No", [](QMessageBox* box) { click(box, QMessageBox::No); }, IDNO},
            {"Cancel", [](QMessageBox* box) { click(box, QMessageBox::Cancel); }, IDCANCEL},
            {"Return", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, IDYES},
            {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, IDCANCEL},
        };
        for (const auto& c : cases) {
            bool seen = false;
            QString title;
            QString text;
            QMessageBox::StandardButtons buttons;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box == nullptr) return;
                seen = true;
                title = box->windowTitle();
                text = box->text();
                buttons = box->standardButtons();
                c.press(box);
            });
            const int32_t answer =
                platform->MessageBox(window, "Save changes to small.map?", "Zandrel", MB_YESNOCANCEL | MB_ICONQUESTION);
            QVERIFY2(seen, c.what);
            QCOMPARE(title, QString("Zandrel"));
            QCOMPARE(text, QString("Save changes to small.map?"));
            QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            QVERIFY2(answer == c.answer, c.what);
        }
    }

    // "*.*" is how a mapper asks for every file, names without a dot included, and "*.map" takes upper-case names
    // too; the filter texts stay as given.
    void allFilesFilterListsEveryFile() {
        QTemporaryDir folder;
        for (const char* name : {"a.map", "OLD.MAP", "notes.txt", "README"}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        OPENFILENAME record;
        record.filters = {{"MAP Files (*.map)", "*.map"}, {"All Files (*.*)", "*.*"}};
        record.file = folder.filePath("a.map").toStdString();
        QStringList shown, mapsOnly, everything;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            shown = dialog->nameFilters();
            mapsOnly = listedNames(dialog);
            // As a person does it: the second entry of the file-type box, chosen with the keyboard.
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            if (types != nullptr) QTest::keyClick(types, Qt::Key_Down);
            everything = listedNames(dialog);
            dialog->reject();
        });
        QVERIFY(!platform->GetOpenFileName(record));
        QCOMPARE(shown, QStringList({"MAP Files (*.map)", "All Files (*.*)"}));
        QCOMPARE(mapsOnly, QStringList({"OLD.MAP", "a.map"}));
        QCOMPARE(everything, QStringList({"OLD.MAP", "README", "a.map", "notes.txt"}));
    }

    // The dialog lists entries without reading them: a FIFO named *.map is listed and does not block it, and a
    // file's type comes from its kind, not from its contents (Qt's own provider reads the start of each file,
    // which hangs for good on /proc/kmsg).
    void fileDialogNeverReadsTheFilesItLists() {
        QTemporaryDir folder;
        QVERIFY(::mkfifo(folder.filePath("trap.map").toLocal8Bit().constData(), 0600) == 0);
        {
            // Without a known suffix, only its contents would make this a PNG image.
            QFile picture(folder.filePath("picture"));
            QVERIFY(picture.open(QIODevice::WriteOnly));
            picture.write("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        }
        OPENFILENAME record;
        record.filters = {{"All Files (*.*)", "*.*"}};
        record.file = folder.filePath("trap.map").toStdString();
        QStringList listed;
        QString pictureType;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            listed = listedNames(dialog);
            auto* files = dialog->findChild<QFileSystemModel*>();
            if (files != nullptr) {
                const QModelIndex index = files->index(folder.filePath("picture"));
                pictureType = files->data(files->index(index.row(), 2, index.parent())).toString();
            }
            dialog->reject();
        });
        QVERIFY(!platform->GetOpenFileName(record));
        QCOMPARE(listed, QStringList({"picture", "trap.map"}));
        QCOMPARE(pictureType, QString("File"));
    }

    void quitMessageEndsGetMessageWithItsCode() {
        createRecordingWindow();
        platform->PostMessage(window, WM_COMMAND, 101, 0);
        platform->PostQuitMessage(5);
        MSG msg;
        QVERIFY(platform->GetMessage(msg, 0, 0, 0));
        QCOMPARE(msg.message, WM_COMMAND);
        QVERIFY(!platform->GetMessage(msg, 0, 0, 0));
        QCOMPARE(msg.message, WM_QUIT);
        QCOMPARE(msg.wParam, WPARAM{5});
    }

    void timersPostTheirMessageUntilKilledOrTheWindowGoes() {
        createRecordingWindow();
        QCOMPARE(platform->SetTimer(window, 7, 10), uintptr_t{7});
        MSG msg;
        QVERIFY(platform->GetMessage(msg, 0, 0, 0));
        QCOMPARE(msg.message, WM_TIMER);
        QCOMPARE(msg.hwnd, window);
        QCOMPARE(msg.wParam, WPARAM{7});
        QVERIFY(platform->KillTimer(window, 7));
        QVERIFY(!platform->KillTimer(window, 7));
        // Whatever was posted before the kill is taken; nothing comes after it.
        QTest::qWait(20);
        platform->PostMessage(window, WM_COMMAND, 101, 0);
        do QVERIFY(platform->GetMessage(msg, 0, 0, 0));
        while (msg.message == WM_TIMER);
        QCOMPARE(msg.message, WM_COMMAND);
        QTest::qWait(50);
        platform->PostMessage(window, WM_COMMAND, 102, 0);
        QVERIFY(platform->GetMessage(msg, 0, 0, 0));
        QCOMPARE(msg.wParam, WPARAM{102});

        QCOMPARE(platform->SetTimer(window, 8, 10), uintptr_t{8});
        platform->DestroyWindow(window);
        QVERIFY(!platform->KillTimer(window, 8));
        QCOMPARE(platform->SetTimer(window, 9, 10), uintptr_t{0});
    }

    void aTerminationSignalReachesTopLevelWindowsAsEndSession() {
        catchTerminationSignals();
        // The platform watches the signal pipe from its construction on.
        platform = std::make_unique<QtPlatform>();
        installPlatform(platform.get());
        createRecordingWindow();
        std::raise(SIGTERM);
        MSG msg;
        QVERIFY(platform->GetMessage(msg, 0, 0, 0));
        QCOMPARE(msg.message, WM_ENDSESSION);
        QCOMPARE(msg.hwnd, window);
    }

    // A dialog, a message box or a file dialog left open runs its own loop: the timers and a termination signal
    // reach the window procedure from there at once, the signal marked as coming inside a modal loop.
    void timersAndASignalAreSentInsideEveryModalLoop() {
        catchTerminationSignals();
        platform = std::make_unique<QtPlatform>();
        installPlatform(platform.get());
        createRecordingWindow();
        const struct {
            const char* what;
            std::function<void()> open;
        } cases[] = {
            {"a message box", [this] { platform->MessageBox(window, "Open", "Zandrel", MB_OK); }},
            {"a dialog", [this] { platform->DialogBox(0, kGenericEditDialog, window, quietDialogProc); }},
            {"a file dialog",
             [this] {
                 OPENFILENAME record;
                 record.hwndOwner = window;
                 platform->GetOpenFileName(record);
             }},
            {"a progress dialog",
             [this] {
                 WorkProgress progress;
                 platform->ProgressDialog(window, "Zandrel", "Reading", progress);
             }},
        };
        for (const auto& c : cases) {
            received.clear();
            QCOMPARE(platform->SetTimer(window, 7, 10), uintptr_t{7});
            bool timerWhileOpen = false;
            bool endWhileOpen = false;
            // Runs inside the modal loop; it always closes the dialog, so that a failure cannot hang the test.
            QTimer::singleShot(0, [&] {
                const auto waitFor = [](UINT message) {
                    for (int i = 0; i < 200 && messagesOf(message).empty(); ++i) QTest::qWait(10);
                    return !messagesOf(message).empty();
                };
                timerWhileOpen = waitFor(WM_TIMER) && messagesOf(WM_TIMER).front().wParam == 7;
                std::raise(SIGTERM);
                if (waitFor(WM_ENDSESSION)) {
                    const MSG end = messagesOf(WM_ENDSESSION).front();
                    endWhileOpen = end.hwnd == window && (end.lParam & ENDSESSION_CRITICAL) != 0;
                }
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->done(0);
            });
            c.open();
            platform->KillTimer(window, 7);
            QVERIFY2(timerWhileOpen, c.what);
            QVERIFY2(endWhileOpen, c.what);
        }
        // Outside a modal loop the timer is posted again, for the main loop.
        received.clear();
        QCOMPARE(platform->SetTimer(window, 8, 10), uintptr_t{8});
        QTest::qWait(50);
        QVERIFY(messagesOf(WM_TIMER).empty());
        MSG msg;
        QVERIFY(platform->GetMessage(msg, 0, 0, 0));
        QCOMPARE(msg.message, WM_TIMER);
    }

    // The editor on Qt: open a map through the real file dialog, paint it, then leave through the menu.
    void editorPaintsAnOpenedMapIntoItsSurface() {
        const std::string map = zd::test::mapPath("q1_cube.map");
        if (!std::filesystem::exists(map)) QSKIP("the real maps folder is not there");
        QTemporaryDir folder;
        struct BackHome {
            std::filesystem::path previous = std::filesystem::current_path();
            ~BackHome() { std::filesystem::current_path(previous); }
        } backHome;
        std::filesystem::current_path(folder.path().toStdString());
        resetEditorState();
        resetConfiguration();
        QVERIFY(startEditor(1, 0, SW_SHOWNORMAL));
        QMainWindow* frame = platform->frame(editor.mainWindow);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QCOMPARE(frame->windowTitle(), QString("untitled - Zandrel Beta 0.85"));

        // The dialog is answered from inside its own loop; what it offered is checked once it has closed.
        bool dialogSeen = false;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        QStringList filters;
        QString suffix;
        QString shownFolder;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            dialogSeen = true;
            shownFolder = dialog->directory().absolutePath();
            mode = dialog->fileMode();
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            dialog->selectFile(QString::fromStdString(map));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        menuAction(frame, "&Open...")->trigger();
        QVERIFY(dialogSeen);
        QCOMPARE(mode, QFileDialog::ExistingFile);
        QCOMPARE(filters, QStringList({"MAP Files (*.map)", "All Files (*.*)"}));
        QCOMPARE(suffix, QString("map"));
        QCOMPARE(editor.currentFileName, map);
        QCOMPARE(editor.document.entityCount, 2);
        // A map without a file opens the dialog in the folder the editor started in, a map with one in its own.
        QCOMPARE(shownFolder, QDir(folder.path()).absolutePath());
        shownFolder.clear();
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            shownFolder = dialog->directory().absolutePath();
            QMetaObject::invokeMethod(dialog, "reject");
        });
        menuAction(frame, "&Open...")->trigger();
        QCOMPARE(shownFolder, QDir(QString::fromStdString(zd::test::mapsDir())).absolutePath());
        QCOMPARE(editor.currentFileName, map);

        // The paint of Open has drawn the scene into the surface: the same picture as drawing it afresh on black.
        const QImage surface = *platform->surface(editor.mainWindow);
        QImage expected(surface.size(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        {
            QImageDevice device(&expected);
            beginDrawing(*editor.viewDrawContext, &device);
            drawScene(editor.document, 0);
        }
        QVERIFY(surface == expected);
        int lit = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) lit += surface.pixelColor(x, y) != QColor(Qt::black);
        QVERIFY(lit > 100);

        // The info bar shows its background with the white top line.
        QApplication::processEvents();
        platform->UpdateWindow(editor.infoBarWindow);
        const QImage bar = *platform->surface(editor.infoBarWindow);
        QCOMPARE(bar.height(), 96);
        QCOMPARE(bar.pixelColor(5, 0), QColor(255, 255, 255));
        QCOMPARE(bar.pixelColor(5, 40), QColor(192, 192, 192));
        QCOMPARE(bar.pixelColor(5, 95), QColor(128, 128, 128));

        // A view key repaints at once.
        QTest::keyClick(platform->widget(editor.mainWindow), Qt::Key_PageUp);
        QCOMPARE(editor.cameraZ, 368);
        QVERIFY(*platform->surface(editor.mainWindow) != surface);

        // Save As takes a new name, adds the default extension and would ask before replacing a file.
        bool saveSeen = false;
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        QFileDialog::FileMode saveMode = QFileDialog::ExistingFile;
        bool confirmsOverwrite = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            saveSeen = true;
            acceptMode = dialog->acceptMode();
            saveMode = dialog->fileMode();
            confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            dialog->selectFile(folder.filePath("copy"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        menuAction(frame, "Save &As...")->trigger();
        QVERIFY(saveSeen);
        QCOMPARE(acceptMode, QFileDialog::AcceptSave);
        QCOMPARE(saveMode, QFileDialog::AnyFile);
        QVERIFY(confirmsOverwrite);
        QCOMPARE(editor.currentFileName, folder.filePath("copy.map").toStdString());
        QVERIFY(std::filesystem::exists(folder.filePath("copy.map").toStdString()));

        const HWND main = editor.mainWindow;
        menuAction(frame, "E&xit")->trigger();
        QVERIFY(platform->widget(main) == nullptr);
        MSG msg;
        QVERIFY(!platform->GetMessage(msg, 0, 0, 0));
        QCOMPARE(msg.wParam, WPARAM{0});
    }
};

QTEST_MAIN(QtPlatformTest)
#include "qt_platform_test.moc"
