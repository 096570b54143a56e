#pragma once

// The widgets behind the Qt platform's windows: the client widget of every window, which owns the window's
// surface and turns Qt input into messages, and the frame of a top-level window.

#include <QImage>
#include <QMainWindow>
#include <QWidget>

#include "platform/platform.h"

namespace zd {

class QtPlatform;

class QtWindowWidget : public QWidget {
public:
    QtWindowWidget(QtPlatform& platform, HWND handle, QColor background, QWidget* parent);

    HWND handle() const { return handle_; }
    QImage& surface() { return surface_; }
    const QImage& surface() const { return surface_; }
    // Gives the surface the widget's size, keeping the old picture and filling new parts with the background.
    void fitSurface();
    void eraseSurface();
    // The client size last announced by WM_SIZE.
    QSize announcedSize;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void sendMouse(UINT message, QMouseEvent* event);

    QtPlatform& platform_;
    HWND handle_;
    QColor background_;
    QImage surface_;
};

// A top-level window's frame: its title, menu bar and border, with the client widget in the middle. The close
// box asks the window procedure (WM_CLOSE) instead of closing.
class QtFrameWindow : public QMainWindow {
public:
    QtFrameWindow(QtPlatform& platform, HWND handle);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QtPlatform& platform_;
    HWND handle_;
};

}  // namespace zd
