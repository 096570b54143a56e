#pragma once

// Runs the editor's start-up on the scripted platform inside a fresh working folder of its own, so each test
// sees the editor state, configuration and "zd.cfg" it sets up and nothing left by another.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "config/configuration.h"
#include "loading/map_loader.h"
#include "platform/scripted_platform.h"
#include "shell/open_progress.h"
#include "shell/startup.h"
#include "state/editor_state.h"
#include "view/recording_device.h"

namespace zd::test {

// A world entity with one 64-unit cube brush and a player start: enough to see brush edges and an entity.
inline constexpr const char* kSmallMap =
    "{\n"
    "\"classname\" \"worldspawn\"\n"
    "{\n"
    "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) GROUND1 0 0 0 1 1\n"
    "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) GROUND1 0 0 0 1 1\n"
    "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) GROUND1 0 0 0 1 1\n"
    "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) GROUND1 0 0 0 1 1\n"
    "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) GROUND1 0 0 0 1 1\n"
    "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) GROUND1 0 0 0 1 1\n"
    "}\n"
    "}\n"
    "{\n"
    "\"classname\" \"info_player_start\"\n"
    "\"origin\" \"32 32 -100\"\n"
    "}\n";

// While one lives, every map read of an Open is held until the test lets it go or the read is cancelled, and
// the progress dialog shows at once: an Open made slow without a clock. A read still held after a minute goes
// on by itself, so that a test that fails inside the dialog ends instead of waiting for ever.
class HeldMapRead {
public:
    HeldMapRead() {
        setMapFileReadForTests(
            [this](const std::string& path, MapDocument& document, ReadReport* report, WorkProgress* progress) {
                reads_.fetch_add(1);
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                while (!released_.load() && !progress->cancel.load() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return readMapFile(path, document, report, progress);
            },
            std::chrono::milliseconds(0));
    }
    ~HeldMapRead() { setMapFileReadForTests(); }
    HeldMapRead(const HeldMapRead&) = delete;
    HeldMapRead& operator=(const HeldMapRead&) = delete;

    void release() { released_.store(true); }
    int32_t reads() const { return reads_.load(); }

private:
    std::atomic<bool> released_{false};
    std::atomic<int32_t> reads_{0};
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousFolder_ = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() /
                 ("zd_shell_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        // Copies of unsaved changes go into the test's folder, never into the user's own state folder.
        stateHome = folder / "state";
        setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
        // The mapper's own settings (texture folders, game folder) are the test's, never the user's.
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        // The second places a copy goes to when the state folder fails are the test's too.
        for (size_t i = 0; i < std::size(kPlaceVariables); ++i) savedPlaces_[i] = savedVariable(kPlaceVariables[i]);
        // Beside the working folder, so that a test sees in its folder only what the editor wrote there.
        places_ = folder.string() + "_places";
        std::filesystem::remove_all(places_);
        runtimeHome = places_ / "run";
        tempHome = places_ / "tmp";
        std::filesystem::create_directories(tempHome);
        setenv("XDG_RUNTIME_DIR", runtimeHome.c_str(), 1);
        setenv("TMPDIR", tempHome.c_str(), 1);
        resetEditorState();
        resetConfiguration();
        installPlatform(&platform);
    }

    void TearDown() override {
        // End the editor when the test left it open, as the end of a session would: that asks nothing about
        // unsaved changes, so every test ends the same way whatever it changed.
        if (platform.window(editor.mainWindow) != nullptr && !platform.window(editor.mainWindow)->destroyed)
            platform.SendMessage(editor.mainWindow, WM_ENDSESSION, TRUE, 0);
        installPlatform(nullptr);
        unsetenv("XDG_STATE_HOME");
        unsetenv("XDG_CONFIG_HOME");
        for (size_t i = 0; i < std::size(kPlaceVariables); ++i) {
            if (savedPlaces_[i])
                setenv(kPlaceVariables[i], savedPlaces_[i]->c_str(), 1);
            else
                unsetenv(kPlaceVariables[i]);
        }
        std::filesystem::current_path(previousFolder_);
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(places_);
        resetConfiguration();
    }

    void start(int32_t showCommand = SW_SHOWNORMAL) {
        ASSERT_TRUE(startEditor(7, 0, showCommand));
        platform.attachSurface(editor.mainWindow, &viewDevice);
        platform.attachSurface(editor.infoBarWindow, &infoBarDevice);
    }

    std::string writeFile(const std::string& name, const std::string& text) {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    LRESULT command(int32_t id) { return platform.SendMessage(editor.mainWindow, WM_COMMAND, id, 0); }
    LRESULT key(uint32_t virtualKey, bool control = false, bool shift = false) {
        return platform.pressKey(editor.mainWindow, virtualKey, control, shift);
    }

    const View& view0() const { return editor.document.views[0]; }

    ScriptedPlatform platform;
    RecordingDevice viewDevice;
    RecordingDevice infoBarDevice;
    std::filesystem::path folder;
    std::filesystem::path stateHome;
    std::filesystem::path runtimeHome;  // XDG_RUNTIME_DIR
    std::filesystem::path tempHome;     // TMPDIR

private:
    static constexpr const char* kPlaceVariables[] = {"XDG_RUNTIME_DIR", "TMPDIR"};
    static std::optional<std::string> savedVariable(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    std::optional<std::string> savedPlaces_[2];
    std::filesystem::path places_;
    std::filesystem::path previousFolder_;
    static inline int counter_ = 0;
};

}  // namespace zd::test
