// Undo and redo in the editor on the Qt platform: Alt+Backspace and Shift+Alt+Backspace reach the main window
// through the frame and its menu bar and act once each, and the Edit menu's items do the same; Exit then asks
// about the unsaved steps.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "config/configuration.h"
#include "document/record_ops.h"
#include "editing/undo_history.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "shell/startup.h"
#include "state/editor_state.h"

using namespace zd;

namespace {

QAction* menuAction(QMainWindow* frame, const QString& text) {
    for (QAction* popup : frame->menuBar()->actions())
        for (QAction* item : popup->menu()->actions())
            if (item->text() == text) return item;
    return nullptr;
}

}  // namespace

class QtUndoTest : public QObject {
    Q_OBJECT

private slots:
    void undoKeysAndMenuItemsActOnceEach() {
        QtPlatform platform;
        installPlatform(&platform);
        QTemporaryDir folder;
        struct BackHome {
            std::filesystem::path previous = std::filesystem::current_path();
            ~BackHome() {
                std::filesystem::current_path(previous);
                installPlatform(nullptr);
                unsetenv("XDG_STATE_HOME");
            }
        } backHome;
        std::filesystem::current_path(folder.path().toStdString());
        // The autosave copy of the unsaved steps goes into the test's folder, never into the user's own.
        const std::string state = folder.filePath("state").toStdString();
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        resetEditorState();
        resetConfiguration();
        QVERIFY(startEditor(1, 0, SW_SHOWNORMAL));
        QMainWindow* frame = platform.frame(editor.mainWindow);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QWidget* client = platform.widget(editor.mainWindow);

        QStringList popups;
        for (QAction* popup : frame->menuBar()->actions()) popups << popup->text();
        QCOMPARE(popups, QStringList({"&File", "&Edit", "&Build", "&Help"}));
        QAction* undo = menuAction(frame, "&Undo\tAlt+Backspace");
        QAction* redo = menuAction(frame, "&Redo\tShift+Alt+Backspace");
        QVERIFY(undo != nullptr);
        QVERIFY(redo != nullptr);

        // Two steps, so that an undo that ran twice for one key would show.
        for (const char* value : {"first", "second"}) {
            beginCommand(editor.history, editor.document);
            const int32_t pair = addKeyValue(editor.document, 0);
            editor.document.entities[0].keyValues[static_cast<std::size_t>(pair)] = KeyValue{"note", value};
            QVERIFY(endCommand(editor.history, editor.document));
        }
        QCOMPARE(editor.history.doneCount, 2);

        QTest::keyClick(client, Qt::Key_Backspace, Qt::AltModifier);
        QCOMPARE(editor.history.doneCount, 1);
        QCOMPARE(editor.document.entities[0].keyValueCount, 2);
        QTest::keyClick(client, Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(editor.history.doneCount, 2);
        QCOMPARE(editor.document.entities[0].keyValueCount, 3);
        // Backspace alone is no undo.
        QTest::keyClick(client, Qt::Key_Backspace);
        QCOMPARE(editor.history.doneCount, 2);

        undo->trigger();
        undo->trigger();
        QCOMPARE(editor.history.doneCount, 0);
        QCOMPARE(editor.document.entities[0].keyValueCount, 1);
        redo->trigger();
        QCOMPARE(editor.history.doneCount, 1);
        QCOMPARE(editor.document.entities[0].keyValues[1].value, std::string("first"));

        // The redone step is in no file, so Exit asks first; No ends the editor without saving.
        QString question;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            question = box->text();
            if (QAbstractButton* no = box->button(QMessageBox::No))
                no->click();
            else
                box->done(0);
        });
        const HWND main = editor.mainWindow;
        menuAction(frame, "E&xit")->trigger();
        QCOMPARE(question, QString("Save changes to untitled?"));
        QVERIFY(platform.widget(main) == nullptr);
        QVERIFY(!std::filesystem::is_empty(state + "/zandrel/autosave"));
    }
};

QTEST_MAIN(QtUndoTest)
#include "qt_undo_test.moc"
