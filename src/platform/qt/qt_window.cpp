#include "platform/qt/qt_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "platform/qt/key_mapping.h"
#include "platform/qt/qt_platform.h"

namespace zd {

namespace {

WPARAM mouseKeyFlags(const QMouseEvent& event) {
    WPARAM flags = 0;
    if (event.buttons().testFlag(Qt::LeftButton)) flags |= MK_LBUTTON;
    if (event.buttons().testFlag(Qt::RightButton)) flags |= MK_RBUTTON;
    if (event.buttons().testFlag(Qt::MiddleButton)) flags |= MK_MBUTTON;
    if (event.modifiers().testFlag(Qt::ShiftModifier)) flags |= MK_SHIFT;
    if (event.modifiers().testFlag(Qt::ControlModifier)) flags |= MK_CONTROL;
    return flags;
}

}  // namespace

QtWindowWidget::QtWindowWidget(QtPlatform& platform, HWND handle, QColor background, QWidget* parent)
    : QWidget(parent), platform_(platform), handle_(handle), background_(background) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Focus moves only where a window procedure or the activation of its frame puts it, never by a click.
    setFocusPolicy(Qt::NoFocus);
}

void QtWindowWidget::fitSurface() {
    const QSize wanted = size().expandedTo(QSize(1, 1));
    if (surface_.size() == wanted) return;
    QImage fitted(wanted, QImage::Format_RGB32);
    fitted.fill(background_);
    if (!surface_.isNull()) {
        QPainter painter(&fitted);
        painter.drawImage(0, 0, surface_);
    }
    surface_ = std::move(fitted);
}

void QtWindowWidget::eraseSurface() {
    fitSurface();
    surface_.fill(background_);
}

bool QtWindowWidget::event(QEvent* event) {
    // Tab and Shift+Tab are keys like any other here, not focus moves.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

void QtWindowWidget::paintEvent(QPaintEvent*) {
    platform_.deliverPaint(handle_);
    fitSurface();
    QPainter painter(this);
    painter.drawImage(0, 0, surface_);
}

void QtWindowWidget::resizeEvent(QResizeEvent*) {
    fitSurface();
    // A window that changes size is repainted whole, background first.
    platform_.InvalidateRect(handle_, nullptr, TRUE);
    platform_.announceSize(handle_);
}

void QtWindowWidget::sendMouse(UINT message, QMouseEvent* event) {
    platform_.noteModifiers(event->modifiers());
    const QPoint at = event->position().toPoint();
    platform_.SendMessage(handle_, message, mouseKeyFlags(*event), MAKELPARAM(at.x(), at.y()));
}

void QtWindowWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        sendMouse(WM_LBUTTONDOWN, event);
    else if (event->button() == Qt::RightButton)
        sendMouse(WM_RBUTTONDOWN, event);
    else if (event->button() == Qt::MiddleButton)
        sendMouse(WM_MBUTTONDOWN, event);
}

void QtWindowWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // Without a double-click class style a second click is just another press.
    mousePressEvent(event);
}

void QtWindowWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        sendMouse(WM_LBUTTONUP, event);
    else if (event->button() == Qt::RightButton)
        sendMouse(WM_RBUTTONUP, event);
    else if (event->button() == Qt::MiddleButton)
        sendMouse(WM_MBUTTONUP, event);
}

void QtWindowWidget::wheelEvent(QWheelEvent* event) {
    platform_.noteModifiers(event->modifiers());
    // Qt gives eighths of a degree, 120 for a notch of 15 degrees, as the wheel message counts it.
    // Some desktops turn a wheel held with Shift into a sideways one; it is still the same wheel here.
    int delta = event->angleDelta().y();
    if (delta == 0 && event->modifiers().testFlag(Qt::ShiftModifier)) delta = event->angleDelta().x();
    if (delta == 0) return;
    WPARAM flags = 0;
    if (event->buttons().testFlag(Qt::LeftButton)) flags |= MK_LBUTTON;
    if (event->buttons().testFlag(Qt::RightButton)) flags |= MK_RBUTTON;
    if (event->buttons().testFlag(Qt::MiddleButton)) flags |= MK_MBUTTON;
    if (event->modifiers().testFlag(Qt::ShiftModifier)) flags |= MK_SHIFT;
    if (event->modifiers().testFlag(Qt::ControlModifier)) flags |= MK_CONTROL;
    const QPoint at = event->globalPosition().toPoint();
    const auto rotation = static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(std::clamp(delta, -32768, 32767))));
    platform_.SendMessage(handle_, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<uint32_t>(flags), rotation),
                          MAKELPARAM(at.x(), at.y()));
    event->accept();
}

void QtWindowWidget::mouseMoveEvent(QMouseEvent* event) { sendMouse(WM_MOUSEMOVE, event); }

void QtWindowWidget::keyPressEvent(QKeyEvent* event) {
    platform_.noteModifiers(event->modifiers());
    const uint32_t key = virtualKeyForEvent(*event, platformHasX11Keycodes());
    if (key == 0) return;
    platform_.noteKey(key, true);
    // Bits 16-23 carry the scan code and bit 30 says the key was already down (a repeat).
    const LPARAM info = 1 | static_cast<LPARAM>((event->nativeScanCode() & 0xFF) << 16) |
                        (event->isAutoRepeat() ? (LPARAM{1} << 30) : 0);
    platform_.SendMessage(handle_, WM_KEYDOWN, key, info);
}

void QtWindowWidget::keyReleaseEvent(QKeyEvent* event) {
    platform_.noteModifiers(event->modifiers());
    const uint32_t key = virtualKeyForEvent(*event, platformHasX11Keycodes());
    if (key == 0 || event->isAutoRepeat()) return;
    platform_.noteKey(key, false);
    platform_.SendMessage(handle_, WM_KEYUP, key, 1 | (LPARAM{3} << 30));
}

QtFrameWindow::QtFrameWindow(QtPlatform& platform, HWND handle) : platform_(platform), handle_(handle) {}

void QtFrameWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    platform_.SendMessage(handle_, WM_CLOSE, 0, 0);
}

void QtFrameWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) platform_.announceSize(handle_);
    // An activated window without a focused child takes the focus itself.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && focusWidget() == nullptr)
        if (QWidget* client = centralWidget()) client->setFocus();
}

}  // namespace zd
