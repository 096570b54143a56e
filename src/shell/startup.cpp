#include "shell/startup.h"

#include "infobar/info_bar.h"
#include "shell/main_window.h"
#include "state/editor_state.h"

namespace zd {

namespace {
constexpr int32_t kStartWidth = 640;
constexpr int32_t kStartHeight = 480;
}  // namespace

void registerWindowClasses(HINSTANCE instance) {
    WNDCLASS mainClass;
    mainClass.lpfnWndProc = mainWindowProc;
    mainClass.hInstance = instance;
    mainClass.hIcon = LoadIcon(instance, "ZDICON");
    mainClass.hCursor = LoadCursor(0, IDC_ARROW);
    mainClass.hbrBackground = CreateSolidBrush(kMainBackgroundColor);
    mainClass.lpszMenuName = "ZDMENU";
    mainClass.lpszClassName = kMainWindowClass;
    RegisterClass(mainClass);

    WNDCLASS infoBarClass;
    infoBarClass.lpfnWndProc = infoBarProc;
    infoBarClass.hInstance = instance;
    infoBarClass.hCursor = LoadCursor(0, IDC_ARROW);
    infoBarClass.hbrBackground = CreateSolidBrush(kInfoBarBackgroundColor);
    infoBarClass.lpszClassName = kInfoBarClass;
    RegisterClass(infoBarClass);
}

bool startEditor(HINSTANCE instance, HINSTANCE previousInstance, int32_t showCommand, const std::string& fileToOpen) {
    editor.appInstance = instance;
    if (previousInstance != 0) return false;
    registerWindowClasses(instance);
    // The creation handler runs inside this call, before the handle is stored.
    editor.mainWindow = CreateWindow(kMainWindowClass, kMainWindowTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0,
                                     0, kStartWidth, kStartHeight, 0, 0, instance);
    editor.infoBarWindow =
        CreateWindow(kInfoBarClass, "", WS_CHILD, 0, 0, kStartWidth, kStartHeight, editor.mainWindow, 0, instance);
    // Showing sends the size message that lays the info bar out.
    ShowWindow(editor.mainWindow, showCommand == SW_SHOWNORMAL ? SW_SHOWMAXIMIZED : showCommand);
    ShowWindow(editor.infoBarWindow, SW_SHOWNA);
    // Opened once the window is up, so a message about the file has its owner on the screen.
    if (!fileToOpen.empty()) openMapFile(fileToOpen);
    return true;
}

int32_t runMessageLoop() {
    MSG msg;
    while (GetMessage(msg, 0, 0, 0) != FALSE) {
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    return static_cast<int32_t>(msg.wParam);
}

int32_t WinMain(HINSTANCE instance, HINSTANCE previousInstance, const std::string& commandLine, int32_t showCommand) {
    if (!startEditor(instance, previousInstance, showCommand, commandLine)) return 1;
    return runMessageLoop();
}

}  // namespace zd
