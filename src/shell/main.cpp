// The zandrel binary: the editor on the Qt platform.

#include <QApplication>
#include <clocale>

#include "platform/instance_lock.h"
#include "platform/qt/qt_platform.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    zd::InstanceLock lock;
    // A second instance ends before it touches the display, so it shows nothing at all.
    if (!lock.acquire(zd::instanceLockPath())) return zd::WinMain(1, 1, "", zd::SW_SHOWNORMAL);

    QApplication application(argc, argv);
    // QApplication takes the locale from the environment; numbers in files are always read the C way.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);

    zd::QtPlatform platform;
    zd::installPlatform(&platform);
    const int exitCode = zd::WinMain(1, 0, "", zd::SW_SHOWNORMAL);
    zd::installPlatform(nullptr);
    return exitCode;
}
