// The socket a second start hands its file over on: owner-only, same user only, regular files only; and the
// running editor opening what arrives, after the question about unsaved changes.

#include "platform/instance_socket.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "editing_fixture.h"
#include "shell/main_window.h"

namespace zd::test {
namespace {

// Connects to the socket and sends exactly these bytes, as a client of any kind could.
bool sendRaw(const std::string& socketPath, const std::string& bytes) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                    write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return ok;
}

class InstanceSocketTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        runtime = folder / "run";
        std::filesystem::create_directories(runtime);
        chmod(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override {
        setOpenRequestListener(nullptr);
        listener.close();
        unsetenv("XDG_RUNTIME_DIR");
        EditingTest::TearDown();
    }
    std::filesystem::path runtime;
    InstanceListener listener;
};

TEST_F(InstanceSocketTest, TheSocketLivesInTheUsersOwnRuntimeFolderOnly) {
    EXPECT_EQ(instanceSocketPath(), (runtime / "zandrel.sock").string());
    chmod(runtime.c_str(), 0770);
    EXPECT_EQ(instanceSocketPath(), "") << "a folder others may write to keeps no one out";
    chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", "relative/run", 1);
    EXPECT_EQ(instanceSocketPath(), "");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(instanceSocketPath(), "");
    setenv("XDG_RUNTIME_DIR", (folder / "missing").c_str(), 1);
    EXPECT_EQ(instanceSocketPath(), "");
}

TEST_F(InstanceSocketTest, OnlyPathsOfRegularFilesComeThrough) {
    const std::string socketPath = (runtime / "zandrel.sock").string();
    // A socket left by an editor that is gone is replaced.
    ASSERT_TRUE(listener.listen(socketPath));
    listener.close();
    {
        const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
        ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(stale);
    }
    ASSERT_TRUE(listener.listen(socketPath));
    struct stat made{};
    ASSERT_EQ(lstat(socketPath.c_str(), &made), 0);
    EXPECT_TRUE(S_ISSOCK(made.st_mode));
    EXPECT_EQ(made.st_mode & 0777, 0600u);

    const std::string map = writeFile("room.map", kSmallMap);
    std::filesystem::create_directories(folder / "a folder.map");
    // Sent the way a second start sends: a relative name is made absolute where it was typed.
    EXPECT_TRUE(sendToRunningInstance(socketPath, "room.map"));
    EXPECT_TRUE(sendRaw(socketPath, (folder / "a folder.map").string()));
    EXPECT_TRUE(sendRaw(socketPath, (folder / "missing.map").string()));
    EXPECT_TRUE(sendRaw(socketPath, "room.map"));
    EXPECT_TRUE(sendRaw(socketPath, map + std::string(1, '\0') + "x"));
    EXPECT_TRUE(sendRaw(socketPath, std::string(5000, '/')));
    EXPECT_TRUE(sendRaw(socketPath, "/dev/null"));
    EXPECT_TRUE(sendRaw(socketPath, ""));
    EXPECT_TRUE(sendRaw(socketPath, map));
    EXPECT_EQ(listener.takeRequests(), (std::vector<std::string>{map, map}));
    EXPECT_TRUE(listener.takeRequests().empty());

    // A client that connects and says nothing costs a moment, not the editor's loop.
    const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    ASSERT_EQ(connect(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(listener.takeRequests().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    close(silent);

    listener.close();
    EXPECT_FALSE(std::filesystem::exists(socketPath)) << "closing removes the socket";
    EXPECT_FALSE(sendToRunningInstance(socketPath, map)) << "no editor listens";
}

// The running editor takes a handed file from its loop: the question about unsaved changes comes first, and
// nothing is taken while a placement runs.
TEST_F(InstanceSocketTest, TheRunningEditorOpensAHandedFileAfterTheSaveQuestion) {
    const std::string socketPath = (runtime / "zandrel.sock").string();
    ASSERT_TRUE(listener.listen(socketPath));
    setOpenRequestListener(&listener);
    openMap(kEditingMap);
    ASSERT_TRUE(platform.timers.count({editor.mainWindow, kOpenRequestTimerId}));
    const std::string other = writeFile("other.map", kSmallMap);

    key('E');  // a new entity follows the mouse: unsaved, and a placement runs
    ASSERT_TRUE(sendToRunningInstance(socketPath, other));
    platform.fireTimer(editor.mainWindow, kOpenRequestTimerId);
    EXPECT_EQ(editor.currentFileName, (folder / "edit.map").string()) << "nothing is taken during a placement";
    mouse(WM_LBUTTONDOWN, editor.mouseX, editor.mouseY, MK_LBUTTON);
    mouse(WM_LBUTTONUP, editor.mouseX, editor.mouseY, 0);

    const std::size_t boxes = platform.messageBoxesShown.size();
    platform.messageBoxAnswers.push_back(IDCANCEL);
    platform.fireTimer(editor.mainWindow, kOpenRequestTimerId);
    ASSERT_EQ(platform.messageBoxesShown.size(), boxes + 1);
    EXPECT_EQ(platform.messageBoxesShown.back().text, "Save changes to edit.map?");
    EXPECT_EQ(editor.currentFileName, (folder / "edit.map").string()) << "Cancel keeps the map";

    ASSERT_TRUE(sendToRunningInstance(socketPath, other));
    platform.messageBoxAnswers.push_back(IDNO);
    platform.fireTimer(editor.mainWindow, kOpenRequestTimerId);
    EXPECT_EQ(editor.currentFileName, other);
    EXPECT_EQ(platform.window(editor.mainWindow)->title, "other.map - Zandrel Beta 0.85");
}

// A file handed over while a dialog is open waits until it is closed: opened from inside the dialog's loop, it
// would replace the document the dialog works on.
TEST_F(InstanceSocketTest, AHandedFileWaitsWhileADialogIsOpen) {
    const std::string socketPath = (runtime / "zandrel.sock").string();
    ASSERT_TRUE(listener.listen(socketPath));
    setOpenRequestListener(&listener);
    const std::string other = writeFile("other.map", kSmallMap);
    const struct {
        const char* what;
        std::function<void(std::function<void()>)> show;
    } cases[] = {
        {"the About box",
         [this](std::function<void()> whileOpen) {
             platform.onMessageBox = [whileOpen](const auto&) { whileOpen(); };
             command(IDM_ABOUT);
         }},
        {"the Gridsnap prompt",
         [this](std::function<void()> whileOpen) {
             platform.dialogScript = [whileOpen](ScriptedPlatform&, HWND) { whileOpen(); };
             key('G');
         }},
        {"the Save As dialog",
         [this](std::function<void()> whileOpen) {
             platform.onFileDialog = [whileOpen](const OPENFILENAME&) { whileOpen(); };
             command(IDM_SAVEAS);
         }},
    };
    openMap(kEditingMap);
    const std::string edited = editor.currentFileName;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (editor.currentFileName != edited) openMapFile(edited);
        ASSERT_EQ(editor.currentFileName, edited);
        bool hookRan = false;
        std::string fileWhileOpen;
        c.show([&] {
            hookRan = true;
            EXPECT_TRUE(sendToRunningInstance(socketPath, other));
            platform.fireTimer(editor.mainWindow, kOpenRequestTimerId);
            fileWhileOpen = editor.currentFileName;
        });
        platform.onMessageBox = nullptr;
        platform.dialogScript = nullptr;
        platform.onFileDialog = nullptr;
        ASSERT_TRUE(hookRan) << "no such dialog opened";
        EXPECT_EQ(fileWhileOpen, edited) << "a file was opened inside the dialog";
        EXPECT_EQ(editor.currentFileName, edited);

        // Once the dialog is closed the next interval opens it.
        platform.fireTimer(editor.mainWindow, kOpenRequestTimerId);
        EXPECT_EQ(editor.currentFileName, other);
    }
}

// A handed file is read as File > Open reads it: a slow read shows the progress dialog, whose Cancel keeps the
// map; a file handed while that dialog is open waits in the socket until the read is over, and is then opened.
TEST_F(InstanceSocketTest, AHandedFileReadSlowlyCanBeCancelledAndTheNextWaitsForTheRead) {
    const std::string socketPath = (runtime / "zandrel.sock").string();
    ASSERT_TRUE(listener.listen(socketPath));
    setOpenRequestListener(&listener);
    openMap(kEditingMap);
    const std::string slow = writeFile("slow.map", kSmallMap);
    const std::string next = writeFile("next.map", kSmallMap);

    HeldMapRead held;
    bool sentWhileOpen = false;
    std::string fileWhileOpen;
    platform.progressScript = [&](ScriptedPlatform& p, WorkProgress&) {
        sentWhileOpen = sendToRunningInstance(socketPath, next);
        p.fireTimer(editor.mainWindow, kOpenRequestTimerId);
        fileWhileOpen = editor.currentFileName;
        EXPECT_TRUE(p.pressProgressCancel());
    };
    ASSERT_TRUE(sendToRunningInstance(socketPath, slow));
    platform.fireTimer(editor.mainWindow, kOpenRequestTimerId);
    ASSERT_EQ(platform.progressDialogsShown.size(), 1u);
    EXPECT_EQ(platform.progressDialogsShown[0].text, "Reading slow.map...");
    EXPECT_TRUE(sentWhileOpen);
    EXPECT_EQ(fileWhileOpen, (folder / "edit.map").string()) << "no second read starts inside the dialog";
    EXPECT_EQ(editor.currentFileName, (folder / "edit.map").string()) << "Cancel keeps the map";
    EXPECT_EQ(held.reads(), 1);

    held.release();
    platform.fireTimer(editor.mainWindow, kOpenRequestTimerId);
    EXPECT_EQ(held.reads(), 2);
    EXPECT_EQ(editor.currentFileName, next);
    EXPECT_EQ(platform.window(editor.mainWindow)->title, "next.map - Zandrel Beta 0.85");
}

}  // namespace
}  // namespace zd::test
