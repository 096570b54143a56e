// Dialogs on the offscreen Qt platform: each template becomes a modal dialog with its controls, texts, default
// button and geometry, and typing plus Return or Escape ends it through the dialog procedure.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>

#include "dialogs/dialogs.h"
#include "document/record_ops.h"
#include "platform/qt/qt_platform.h"
#include "resources/dialog_resource.h"
#include "state/editor_state.h"

using namespace zd;

namespace {

// Every message recordingDialogProc receives, in order of arrival. The template test looks only at
// the ends: WM_INITDIALOG must come first and the closing WM_COMMAND last.
std::vector<std::pair<UINT, WPARAM>> procMessages;
std::string typedOnOk;

// Ends with 1 on OK (keeping the text of the first edit) and 0 on Cancel.
BOOL recordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    // Recorded before any branch, so messages the procedure declines are in the list too.
    procMessages.push_back({message, wParam});
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_COMMAND) return FALSE;
    if (wParam == IDOK) {
        const DialogTemplate* shown = nullptr;
        // The procedure is not told which template it serves, so it probes for the first control
        // of each one. This depends on those first ids differing between the templates; if several
        // matched, the last would win.
        for (const char* name : {kKeyEditDialog, kTextureDialog, kGenericEditDialog})
            if (GetDlgItem(dialog, findDialogTemplate(name)->controls[0].id) != 0) shown = findDialogTemplate(name);
        // The text is read before EndDialog, while the dialog and its controls are still up.
        GetDlgItemText(dialog, shown->controls[0].id, typedOnOk);
        EndDialog(dialog, 1);
    }
    if (wParam == IDCANCEL) EndDialog(dialog, 0);
    return TRUE;
}

// A text longer than a line edit's default limit of 32 767 characters, in which a cut anywhere shows.
std::string longText(std::size_t length, char first) {
    std::string text;
    // The characters cycle through 23 letters: from 'A' they run A to W and start again. For 40
    // 000 characters, 1739 full cycles cover 39 997, so the text ends in "ABC".
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(first + static_cast<char>(i % 23));
    return text;
}

// Must be set before DialogBox runs longTextDialogProc, which dereferences it from its first
// message on. init() does not reset it.
const DialogTemplate* shownTemplate = nullptr;
// Both maps are keyed by control id: the text read back, and the length GetDlgItemText returned
// for it.
std::map<int32_t, std::string> readOnOk;
std::map<int32_t, int32_t> lengthsOnOk;

// Puts a 40 000-character text into every edit of the template shown, and on OK reads every edit back.
BOOL longTextDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        // Filling the edits during WM_INITDIALOG means the callback given to whenOpen already
        // finds the long texts in place.
        for (const DialogControl& item : shownTemplate->controls)
            if (item.kind == ControlKind::Edit) SetDlgItemText(dialog, item.id, longText(40000, 'A'));
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (wParam == IDOK) {
        // readOnOk[item.id] creates an empty string in the map and passes it as the output
        // argument, so the text lands directly in its entry.
        for (const DialogControl& item : shownTemplate->controls)
            if (item.kind == ControlKind::Edit) lengthsOnOk[item.id] = GetDlgItemText(dialog, item.id, readOnOk[item.id]);
        EndDialog(dialog, 1);
    }
    if (wParam == IDCANCEL) EndDialog(dialog, 0);
    return TRUE;
}

// Finds a control by the dynamic property "controlId" among all descendants of the dialog; null
// when none carries the id. The isValid() test matters because a missing property converts to 0
// and would otherwise match an id of 0.
QWidget* controlOf(QDialog* dialog, int32_t id) {
    for (QWidget* child : dialog->findChildren<QWidget*>())
        if (child->property("controlId").isValid() && child->property("controlId").toInt() == id) return child;
    return nullptr;
}

// Runs `inside` once the dialog is up and active, from inside its modal loop.
void whenOpen(std::function<void(QDialog*)> inside) {
    // A zero timer fires only when an event loop runs, so whenOpen is called before the blocking
    // call that opens the dialog. The callback is copied into the timer because whenOpen returns
    // long before it runs. What the callback itself captures by reference stays alive, since the
    // test is still inside the blocking call.
    QTimer::singleShot(0, [inside] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        // QApplication::focusWidget() needs an active window, and the callbacks rely on it for
        // typing.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        inside(dialog);
    });
}

}  // namespace

// The tests share one pattern: queue a callback with whenOpen, make the blocking call, then check
// the results. A failed QVERIFY or QCOMPARE inside a callback returns only from that callback, so
// flags such as `checked`, set after the comparisons, show that it got through them.
class QtDialogsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QtPlatform> platform;

private slots:
    // Each data row starts with empty recordings, a new platform and a reset editor state, so
    // nothing typed or read in one row can satisfy the next.
    void init() {
        procMessages.clear();
        typedOnOk.clear();
        readOnOk.clear();
        lengthsOnOk.clear();
        platform = std::make_unique<QtPlatform>();
        installPlatform(platform.get());
        resetEditorState();
    }
    void cleanup() {
        platform.reset();
        installPlatform(nullptr);
    }

    void eachTemplateBecomesItsDialog_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("returnKey");  // 1: Return, 0: Escape
        for (const char* name : {kKeyEditDialog, kTextureDialog, kGenericEditDialog}) {
            // Three templates with two keys each give six rows. The temporary string lives until
            // the end of the statement, long enough for newRow.
            QTest::newRow((std::string(name) + " Return").c_str()) << QString(name) << 1;
            QTest::newRow((std::string(name) + " Escape").c_str()) << QString(name) << 0;
        }
    }
    void eachTemplateBecomesItsDialog() {
        QFETCH(QString, name);
        QFETCH(int, returnKey);
        const DialogTemplate& dialogTemplate = *findDialogTemplate(name.toStdString());
        // Dialog units scale with the font, so the expected rectangles below must be computed from
        // the template's own font.
        const QFont font = QtPlatform::dialogFont(dialogTemplate.fontName, dialogTemplate.fontPoints);
        QCOMPARE(font.pointSize(), 8);
        bool checked = false;
        whenOpen([&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString::fromStdString(dialogTemplate.caption));
            QVERIFY(dialog->isModal());
            const QRect frame = QtPlatform::dialogUnitsToPixels(font, 0, 0, dialogTemplate.width, dialogTemplate.height);
            // QWidget::size() excludes the window frame, so the template's width and height are
            // checked against the area inside it.
            QCOMPARE(dialog->size(), frame.size());
            int edits = 0;
            for (const DialogControl& item : dialogTemplate.controls) {
                QWidget* widget = controlOf(dialog, item.id);
                QVERIFY2(widget != nullptr, qPrintable(QString("control %1").arg(item.id)));
                QCOMPARE(widget->geometry(), QtPlatform::dialogUnitsToPixels(font, item.x, item.y, item.width, item.height));
                // Inside the dialog, and the height holds the font.
                QVERIFY(dialog->rect().contains(widget->geometry()));
                switch (item.kind) {
                    case ControlKind::Edit:
                        ++edits;
                        QVERIFY(qobject_cast<QLineEdit*>(widget) != nullptr);
                        QVERIFY(widget->height() >= QFontMetrics(font).height());
                        break;
                    case ControlKind::Static:
                        QCOMPARE(qobject_cast<QLabel*>(widget)->text(), QString::fromStdString(item.text));
                        break;
                    case ControlKind::Picture:
                        QVERIFY(qobject_cast<QLabel*>(widget)->pixmap().isNull());
                        break;
                    case ControlKind::Button: {
                        auto* button = qobject_cast<QPushButton*>(widget);
                        QVERIFY(button != nullptr);
                        QCOMPARE(button->text(), QString::fromStdString(item.text));
                        // Exactly the button with id IDOK may be the default one.
                        QCOMPARE(button->isDefault(), item.id == IDOK);
                        break;
                    }
                    case ControlKind::ListBox:
                        QCOMPARE(qobject_cast<QListWidget*>(widget)->count(), 0);
                        QCOMPARE(qobject_cast<QListWidget*>(widget)->isSortingEnabled(), (item.style & LBS_SORT) != 0);
                        break;
                }
            }
            // The pair editor has two edits, for key and value; the other two templates have one.
            QCOMPARE(edits, name == kKeyEditDialog ? 2 : 1);
            // The focus is on the first edit: typing goes there.
            QCOMPARE(QApplication::focusWidget(), controlOf(dialog, dialogTemplate.controls[0].id));
            QTest::keyClicks(QApplication::focusWidget(), "wall 24");
            checked = true;
            QTest::keyClick(QApplication::focusWidget(), returnKey != 0 ? Qt::Key_Return : Qt::Key_Escape);
        });
        // Blocks until the procedure calls EndDialog; the callback queued above runs meanwhile.
        // The result is the value given to EndDialog, 1 for Return and 0 for Escape.
        const int32_t result = platform->DialogBox(0, name.toStdString(), 0, recordingDialogProc);
        QVERIFY(checked);
        QCOMPARE(result, returnKey != 0 ? 1 : 0);
        QCOMPARE(procMessages.front().first, WM_INITDIALOG);
        // The key press must reach the procedure as a command with the matching id, and no message
        // may follow it.
        QCOMPARE(procMessages.back(), (std::pair<UINT, WPARAM>{WM_COMMAND, returnKey != 0 ? WPARAM(IDOK) : WPARAM(IDCANCEL)}));
        if (returnKey != 0) QCOMPARE(typedOnOk, std::string("wall 24"));
        // Once the dialog has ended, no handle may be left registered as open.
        QCOMPARE(platform->openDialog(), HWND{0});
    }

    // With no such template the call must return -1, which differs from both results of
    // recordingDialogProc.
    void unknownTemplateFails() { QCOMPARE(platform->DialogBox(0, "NOSUCH", 0, recordingDialogProc), -1); }

    void pairEditorOpensOnTheSelectedValueAndKeepsALongOne() {
        editor.document = newDocument();
        const std::string longValue(400, 'x');
        const int32_t pair = addKeyValue(editor.document, 0);
        editor.document.entities[0].keyValues[pair] = {"message", longValue};
        editor.document.selection.push_back({KindEntity, 0, 0, 0, 0, {}});
        // The count is kept apart from the vector, so it is set by hand to match the one item
        // pushed.
        editor.document.selectionCount = 1;
        bool checked = false;
        whenOpen([&](QDialog* dialog) {
            auto* value = qobject_cast<QLineEdit*>(controlOf(dialog, IDC_VALUE));
            QCOMPARE(QApplication::focusWidget(), value);
            // The whole value is selected on opening, which is why typing in the second half of
            // this test replaces it instead of adding to it.
            QCOMPARE(value->selectedText().toStdString(), longValue);
            QCOMPARE(qobject_cast<QLineEdit*>(controlOf(dialog, IDC_KEY))->text(), QString("message"));
            checked = true;
            // OK without an edit must leave all 400 characters as they were.
            QTest::keyClick(value, Qt::Key_Return);
        });
        keyEditDialog(editor.document, "message");
        QVERIFY(checked);
        QCOMPARE(editor.document.entities[0].keyValues[pair].value, longValue);

        // Typing replaces the selected value; a quote is refused by a message box and the dialog stays open.
        bool refused = false;
        whenOpen([&](QDialog* dialog) {
            QTest::keyClicks(QApplication::focusWidget(), "a\"b");
            // Queued before Return is pressed, because that key press does not come back until the
            // message box is closed. The timer fires in the box's own event loop and dismisses it
            // from there.
            QTimer::singleShot(0, [&] {
                auto* box = QApplication::activeModalWidget();
                refused = box != nullptr && box != dialog;
                // Return goes only to a window other than the dialog; sent to the dialog, it would
                // answer OK a second time.
                if (box != nullptr && box != dialog) QTest::keyClick(box, Qt::Key_Return);
            });
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Reached after the box is gone: the dialog is still up with the refused text in its
            // field, and Escape then ends it without storing anything.
            QVERIFY(dialog->isVisible());
            QCOMPARE(qobject_cast<QLineEdit*>(controlOf(dialog, IDC_VALUE))->text(), QString("a\"b"));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        keyEditDialog(editor.document, "message");
        QVERIFY(refused);
        QCOMPARE(editor.document.entities[0].keyValues[pair].value, longValue);
    }

    // Every edit of every dialog holds a 40 000-character text whole: as set, lengthened by typing at its
    // end, and as read back on OK.
    void longTextsPassThroughEachDialogWhole_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {kKeyEditDialog, kTextureDialog, kGenericEditDialog}) QTest::newRow(name) << QString(name);
    }
    void longTextsPassThroughEachDialogWhole() {
        QFETCH(QString, name);
        shownTemplate = findDialogTemplate(name.toStdString());
        const int32_t typedInto = shownTemplate->controls[0].id;
        // What the fields show is compared once the dialog has ended, so that a failure cannot leave it open.
        std::map<int32_t, std::string> shown;
        bool focused = false;
        whenOpen([&](QDialog* dialog) {
            for (const DialogControl& item : shownTemplate->controls)
                if (item.kind == ControlKind::Edit)
                    shown[item.id] = qobject_cast<QLineEdit*>(controlOf(dialog, item.id))->text().toStdString();
            focused = QApplication::focusWidget() == controlOf(dialog, typedInto);
            // End drops any selection and puts the cursor behind the last character, so "yz" is
            // appended and the first edit grows from 40 000 to 40 002 characters.
            QTest::keyClick(controlOf(dialog, typedInto), Qt::Key_End);
            QTest::keyClicks(controlOf(dialog, typedInto), "yz");
            QTest::keyClick(controlOf(dialog, typedInto), Qt::Key_Return);
        });
        QCOMPARE(platform->DialogBox(0, name.toStdString(), 0, longTextDialogProc), 1);
        QVERIFY(focused);
        for (const DialogControl& item : shownTemplate->controls) {
            if (item.kind != ControlKind::Edit) continue;
            QCOMPARE(shown.at(item.id), longText(40000, 'A'));
            const std::string expected = longText(40000, 'A') + (item.id == typedInto ? "yz" : "");
            QCOMPARE(readOnOk.at(item.id), expected);
            // The texts are plain ASCII, so bytes and characters count the same here.
            QCOMPARE(lengthsOnOk.at(item.id), static_cast<int32_t>(expected.size()));
        }
    }

    // The pair editor stores a long value whole in the document: one pasted over the selected value, and one
    // answered OK unedited, which keeps every byte it was read with, whether or not it is UTF-8.
    void pairEditorStoresLongValuesWhole() {
        editor.document = newDocument();
        const int32_t pair = addKeyValue(editor.document, 0);
        editor.document.entities[0].keyValues[pair] = {"message", longText(40000, 'a')};
        editor.document.selection.push_back({KindEntity, 0, 0, 0, 0, {}});
        editor.document.selectionCount = 1;
        const std::string pasted = longText(50000, 'A');
        qsizetype selected = 0;
        whenOpen([&](QDialog* dialog) {
            auto* value = qobject_cast<QLineEdit*>(controlOf(dialog, IDC_VALUE));
            selected = value->selectedText().size();
            // QLineEdit::insert replaces the selection, so the result is the 50 000 new characters
            // alone, not 90 000. The capitals also tell the new text from the lower-case old one.
            value->insert(QString::fromStdString(pasted));
            QTest::keyClick(value, Qt::Key_Return);
        });
        keyEditDialog(editor.document, "message");
        QCOMPARE(selected, qsizetype{40000});
        QCOMPARE(editor.document.entities[0].keyValues[pair].value, pasted);

        // These bytes are not valid UTF-8. Decoding them into a QString loses them, so a value
        // rebuilt from the field's text would not compare equal.
        const std::string highBytes = "\x8D\xE9 gold text \xFF";
        // Four cases: long ASCII, long valid UTF-8 with a two-byte character, short invalid bytes,
        // and the same invalid bytes in front of a long text.
        for (const std::string& kept : {longText(40000, 'a'), "Z\xC3\xBCrich " + longText(40000, 'a'), highBytes,
                                        highBytes + longText(40000, 'a')}) {
            editor.document.entities[0].keyValues[pair].value = kept;
            whenOpen([](QDialog* dialog) { QTest::keyClick(controlOf(dialog, IDC_VALUE), Qt::Key_Return); });
            keyEditDialog(editor.document, "message");
            QCOMPARE(editor.document.entities[0].keyValues[pair].key, std::string("message"));
            // Compared with QVERIFY2 so that a failure prints the first 24 bytes, not 40 000.
            QVERIFY2(editor.document.entities[0].keyValues[pair].value == kept, kept.substr(0, 24).c_str());
        }
    }

    void promptSetsItsCaptionAndReadsTheNumber() {
        bool checked = false;
        whenOpen([&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Gridsnap"));
            auto* edit = qobject_cast<QLineEdit*>(controlOf(dialog, IDC_TEXT));
            QCOMPARE(edit->text(), QString("16"));
            edit->clear();
            // Reading stops at the first character that is not part of the number: "24abc" must
            // give 24.
            QTest::keyClicks(edit, "24abc");
            checked = true;
            // Key_Enter is the keypad key; the other tests press Key_Return, and both must mean
            // OK.
            QTest::keyClick(edit, Qt::Key_Enter);
        });
        // Passed to promptLong as both the initial value, shown as "16", and the place for the
        // answer.
        int32_t grid = 16;
        QCOMPARE(promptLong("Gridsnap", grid), 1);
        QVERIFY(checked);
        QCOMPARE(grid, 24);
    }
};

// The tests use widgets, so the generated main must create a QApplication.
QTEST_MAIN(QtDialogsTest)
#include "qt_dialogs_test.moc"
