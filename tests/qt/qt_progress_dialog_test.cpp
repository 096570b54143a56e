// The progress dialog on the offscreen Qt platform: its bar follows the record another thread sets, Cancel
// (the button, Escape, the close box) asks the work to stop and leaves the dialog up until the work ends, and
// the end of the work closes it.

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <thread>

#include "platform/qt/qt_platform.h"

using namespace zd;

namespace {

QDialog* openProgressDialog() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }

// Waits (up to two seconds) until the condition holds, letting the dialog's timer run.
bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 200 && !condition(); ++i) QTest::qWait(10);
    return condition();
}

int barValue(QDialog* dialog) {
    auto* bar = dialog != nullptr ? dialog->findChild<QProgressBar*>("progressBar") : nullptr;
    return bar != nullptr ? bar->value() : -1;
}

}  // namespace

class QtProgressDialogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QtPlatform> platform;

private slots:
    void init() {
        platform = std::make_unique<QtPlatform>();
        installPlatform(platform.get());
    }
    void cleanup() {
        platform.reset();
        installPlatform(nullptr);
    }

    // The bar shows the share done of the whole as a worker thread counts it, and the dialog closes by itself
    // once the work ended.
    void theBarFollowsTheRecordAndTheEndClosesTheDialog() {
        WorkProgress progress;
        QString title;
        QString text;
        bool cancelEnabled = false;
        int atStart = -1;
        bool quarter = false;
        bool whole = false;
        std::thread worker;
        QTimer::singleShot(0, [&] {
            QDialog* dialog = openProgressDialog();
            if (dialog == nullptr) return;
            title = dialog->windowTitle();
            if (auto* label = dialog->findChild<QLabel*>("progressText")) text = label->text();
            if (auto* cancel = dialog->findChild<QPushButton*>("progressCancel")) cancelEnabled = cancel->isEnabled();
            atStart = barValue(dialog);
            worker = std::thread([&] {
                progress.whole.store(4000);
                progress.done.store(1000);
            });
            quarter = waitUntil([&] { return barValue(dialog) == 250; });
            worker.join();
            progress.done.store(4000);
            whole = waitUntil([&] { return barValue(dialog) == 1000; });
            progress.ended.store(true);
        });
        // A failure above leaves the work unended: the dialog is then closed all the same, after a while.
        QTimer::singleShot(5000, [&] { progress.ended.store(true); });
        const int32_t result = platform->ProgressDialog(0, "Zandrel", "Reading e3m4.map...", progress);
        QCOMPARE(result, IDOK);
        QCOMPARE(title, QString("Zandrel"));
        QCOMPARE(text, QString("Reading e3m4.map..."));
        QVERIFY(cancelEnabled);
        QCOMPARE(atStart, 0);
        QVERIFY(quarter);
        QVERIFY(whole);
        QVERIFY(!progress.cancel.load());
        QVERIFY(openProgressDialog() == nullptr);
    }

    // Each way of cancelling sets the flag and disables the button, and the dialog stays up until the work
    // has stopped; only then does it close, answering Cancel.
    void cancelAsksTheWorkToStopAndTheDialogWaitsForIt() {
        const struct {
            const char* how;
            std::function<void(QDialog*)> cancel;
        } ways[] = {
            {"the Cancel button",
             [](QDialog* dialog) {
                 if (auto* button = dialog->findChild<QPushButton*>("progressCancel")) button->click();
             }},
            {"Escape", [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
            {"the close box", [](QDialog* dialog) { dialog->close(); }},
        };
        for (const auto& way : ways) {
            WorkProgress progress;
            progress.whole.store(100);
            bool flagSet = false;
            bool buttonDisabled = false;
            bool stillOpen = false;
            QTimer::singleShot(0, [&] {
                QDialog* dialog = openProgressDialog();
                if (dialog == nullptr) return;
                way.cancel(dialog);
                flagSet = progress.cancel.load();
                if (auto* button = dialog->findChild<QPushButton*>("progressCancel"))
                    buttonDisabled = !button->isEnabled();
                // Several of the dialog's looks at the record pass while the work has not ended.
                QTest::qWait(150);
                stillOpen = openProgressDialog() == dialog && dialog->isVisible();
                progress.ended.store(true);
            });
            QTimer::singleShot(5000, [&] { progress.ended.store(true); });
            const int32_t result = platform->ProgressDialog(0, "Zandrel", "Reading", progress);
            QVERIFY2(flagSet, way.how);
            QVERIFY2(buttonDisabled, way.how);
            QVERIFY2(stillOpen, way.how);
            QVERIFY2(result == IDCANCEL, way.how);
            QVERIFY2(openProgressDialog() == nullptr, way.how);
        }
    }

    // Work that ended before the dialog was asked for shows nothing.
    void workThatEndedAlreadyShowsNoDialog() {
        WorkProgress progress;
        progress.ended.store(true);
        bool shown = false;
        QTimer::singleShot(0, [&] { shown = openProgressDialog() != nullptr; });
        QCOMPARE(platform->ProgressDialog(0, "Zandrel", "Reading", progress), IDOK);
        QTest::qWait(20);
        QVERIFY(!shown);
    }
};

QTEST_MAIN(QtProgressDialogTest)
#include "qt_progress_dialog_test.moc"
