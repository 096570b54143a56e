#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/qt/qt_platform.h"

namespace zd {

namespace {

// How often the bar looks at the record, and the bar's steps: fine enough for a bar a few hundred pixels wide.
constexpr int kProgressLookInterval = 30;
constexpr int kProgressBarSteps = 1000;
constexpr int kProgressWidth = 360;

// Escape and the close box press Cancel, as the button does; only the end of the work closes the dialog.
class ProgressBox : public QDialog {
public:
    ProgressBox(QWidget* parent, const std::string& caption, const std::string& text, WorkProgress& progress)
        : QDialog(parent), progress_(progress) {
        setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                       Qt::MSWindowsFixedSizeDialogHint);
        auto* label = new QLabel(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), this);
        label->setObjectName("progressText");
        bar_ = new QProgressBar(this);
        bar_->setObjectName("progressBar");
        bar_->setRange(0, kProgressBarSteps);
        bar_->setValue(0);
        cancel_ = new QPushButton("Cancel", this);
        cancel_->setObjectName("progressCancel");
        QObject::connect(cancel_, &QPushButton::clicked, this, [this] { pressCancel(); });
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(cancel_);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(bar_);
        layout->addLayout(buttons);
        setFixedWidth(kProgressWidth);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        timer_.start(kProgressLookInterval);
        look();
    }

    void reject() override { pressCancel(); }
    bool cancelPressed() const { return cancelPressed_; }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        pressCancel();
    }

private:
    void pressCancel() {
        if (cancelPressed_) return;
        cancelPressed_ = true;
        progress_.cancel.store(true);
        // The work stops at its next check; until then the dialog stays, with nothing more to press.
        cancel_->setEnabled(false);
    }

    void look() {
        const int64_t whole = progress_.whole.load();
        const int64_t part = std::clamp<int64_t>(progress_.done.load(), 0, std::max<int64_t>(whole, 0));
        bar_->setValue(whole > 0 ? static_cast<int>(part * kProgressBarSteps / whole) : 0);
        if (progress_.ended.load() && isVisible()) done(cancelPressed_ ? IDCANCEL : IDOK);
    }

    WorkProgress& progress_;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer timer_;
    bool cancelPressed_ = false;
};

}  // namespace

int32_t QtPlatform::ProgressDialog(HWND owner, const std::string& caption, const std::string& text,
                                   WorkProgress& progress) {
    if (progress.ended.load()) return IDOK;
    ProgressBox box(dialogParent(owner), caption, text, progress);
    // A modal dialog takes the mouse, as it does on the system it was designed for.
    if (capture_ != 0) ReleaseCapture();
    const ModalLoop loop(*this);
    box.exec();
    // Closed some other way before the work ended (the dialog's own loop was left): the work is asked to stop.
    if (!progress.ended.load() && !box.cancelPressed()) progress.cancel.store(true);
    return box.cancelPressed() || !progress.ended.load() ? IDCANCEL : IDOK;
}

}  // namespace zd
