/*
 * Keeps read-only text windows for program output, each a Qt widget of its own reached through a
 * handle. The handles come from the same counter as those of the other windows, so the general
 * show and destroy calls can try a handle here first and go on when it is not a log. One map leads
 * from handle to widget, and an unknown handle makes a call fail without touching anything.
 */
#include <QPlainTextEdit>
#include <QScrollBar>

#include "platform/qt/qt_platform.h"

namespace zd {

namespace {

constexpr int kLogWidth = 640;
constexpr int kLogHeight = 360;
// A compile's output can be long; the oldest lines go once the log holds this many.
constexpr int kLogLineLimit = 20000;

}  // namespace

HWND QtPlatform::CreateLogWindow(const std::string& title) {
    auto* text = new QPlainTextEdit();
    text->setWindowTitle(QString::fromStdString(title));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setMaximumBlockCount(kLogLineLimit);
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
    text->setFont(font);
    text->resize(kLogWidth, kLogHeight);
    const HWND handle = nextHandle_++;
    logs_[handle] = text;
    return handle;
}

BOOL QtPlatform::AppendLogLine(HWND log, const std::string& line) {
    QPlainTextEdit* text = logWidget(log);
    if (text == nullptr) return FALSE;
    text->appendPlainText(QString::fromStdString(line));
    // Follows the output: the view jumps to the last line after each append, even if the user had
    // scrolled up.
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    return TRUE;
}

BOOL QtPlatform::ClearLog(HWND log) {
    QPlainTextEdit* text = logWidget(log);
    if (text == nullptr) return FALSE;
    text->clear();
    return TRUE;
}

QPlainTextEdit* QtPlatform::logWidget(HWND log) const {
    const auto found = logs_.find(log);
    return found != logs_.end() ? found->second : nullptr;
}

bool QtPlatform::showLogWindow(HWND log, int32_t command) {
    QPlainTextEdit* text = logWidget(log);
    if (text == nullptr) return false;
    if (command == SW_HIDE) {
        text->hide();
        return true;
    }
    const bool activates = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
    // Shown without activation the log leaves the keyboard with the main window, so the camera keys go on
    // working while a compile runs.
    text->setAttribute(Qt::WA_ShowWithoutActivating, !activates);
    text->show();
    text->raise();
    if (activates) text->activateWindow();
    return true;
}

bool QtPlatform::destroyLogWindow(HWND log) {
    const auto found = logs_.find(log);
    if (found == logs_.end()) return false;
    found->second->hide();
    // The deletion waits for the event loop, so one of the log's own handlers may lead here;
    // erasing the entry makes the handle unknown at once.
    found->second->deleteLater();
    logs_.erase(found);
    return true;
}

// Deletes directly, since the platform's destructor calls this and a deferred deletion might find
// no event loop left to run it.
void QtPlatform::destroyLogWindows() {
    for (auto& [handle, text] : logs_) delete text;
    logs_.clear();
}

}  // namespace zd
