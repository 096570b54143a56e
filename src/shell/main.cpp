// The zandrel binary: the editor on the Qt platform.

#include <QApplication>
#include <clocale>
#include <filesystem>
#include <iostream>

#include "platform/heap_reserve.h"
#include "platform/instance_lock.h"
#include "platform/instance_socket.h"
#include "platform/qt/qt_platform.h"
#include "platform/termination_signal.h"
#include "shell/command_line.h"
#include "shell/main_window.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    // The command line is read before anything touches the display, so --help and --version work without one.
    const zd::CommandLine line = zd::parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (line.action) {
        case zd::CommandLine::Action::Help: std::cout << zd::helpText(); return 0;
        case zd::CommandLine::Action::Version: std::cout << zd::versionText(); return 0;
        case zd::CommandLine::Action::Wrong: std::cerr << "zandrel: " << line.error << "\n" << zd::usageText(); return 2;
        case zd::CommandLine::Action::Run: break;
    }

    zd::restartWithLargePages(argv);
    zd::reserveDocumentHeap();
    zd::InstanceLock lock;
    // A second instance ends before it touches the display, so it shows nothing at all.
    if (!lock.acquire(zd::instanceLockPath())) {
        // A file named here goes to the editor that runs, which opens it as File > Open would.
        if (!line.file.empty()) {
            std::error_code error;
            const std::string file = std::filesystem::absolute(line.file, error).string();
            if (!zd::isRequestablePath(file)) {
                std::cerr << "zandrel: " << line.file << " is not a file the running editor can open\n";
                return 1;
            }
            if (zd::sendToRunningInstance(zd::instanceSocketPath(), file)) {
                std::cout << "zandrel: " << file << " goes to the editor that is already running\n";
                return 0;
            }
        }
        std::cerr << "zandrel: the editor is already running (only one runs at a time)\n";
        return zd::WinMain(1, 1, "", zd::SW_SHOWNORMAL);
    }
    // Later starts hand their files over here.
    zd::InstanceListener listener;
    const std::string socketPath = zd::instanceSocketPath();
    if (!socketPath.empty() && listener.listen(socketPath)) zd::setOpenRequestListener(&listener);

    zd::catchTerminationSignals();
    // Qt sees only the program name: every argument was the editor's, and a file name must not pass for a Qt
    // option.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    // QApplication takes the locale from the environment; numbers in files are always read the C way.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);

    zd::QtPlatform platform;
    zd::installPlatform(&platform);
    const int exitCode = zd::WinMain(1, 0, line.file, zd::SW_SHOWNORMAL);
    zd::setOpenRequestListener(nullptr);
    zd::installPlatform(nullptr);
    return exitCode;
}
