#include "shell/autosave.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "document/map_writer.h"
#include "document/record_ops.h"
#include "platform/termination_signal.h"
#include "resources/menu_resource.h"
#include "shell/main_window.h"
#include "shell_fixture.h"

namespace zd::test {
namespace {

class AutosaveTest : public ShellTest {
protected:
    std::filesystem::path copies() const { return stateHome / "zandrel" / "autosave"; }

    std::set<std::string> copyNames() const {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(copies(), ec))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The small map opened from its file, as a mapper would start.
    std::string openSmallMap() {
        const std::string path = writeFile("small.map", kSmallMap);
        start();
        openMapFile(path);
        return path;
    }

    // A change a command could make: the world's message becomes "step N".
    void change(int step) {
        int32_t pair = findKeyIndex(editor.document, 0, "message");
        if (pair < 0) {
            pair = addKeyValue(editor.document, 0);
            editor.document.entities[0].keyValues[static_cast<size_t>(pair)].key = "message";
        }
        editor.document.entities[0].keyValues[static_cast<size_t>(pair)].value = "step " + std::to_string(step);
    }

    bool interval() { return platform.fireTimer(editor.mainWindow, kAutosaveTimerId); }
};

TEST_F(AutosaveTest, TheTimerRunsEveryMinuteFromTheStart) {
    start();
    const auto timer = platform.timers.find({editor.mainWindow, kAutosaveTimerId});
    ASSERT_NE(timer, platform.timers.end());
    EXPECT_EQ(timer->second, 60u * 1000u);
    SendMessage(editor.mainWindow, WM_CLOSE, 0, 0);
    EXPECT_TRUE(platform.timers.empty());
}

TEST_F(AutosaveTest, ChangesAreCopiedAtTheIntervalAndTheMapsOwnFileIsLeftAlone) {
    const std::string path = openSmallMap();
    ASSERT_TRUE(interval());
    EXPECT_TRUE(copyNames().empty()) << "a map as read has nothing to copy";

    change(1);
    ASSERT_TRUE(interval());
    ASSERT_EQ(copyNames(), (std::set<std::string>{"small.1.map"}));
    EXPECT_EQ(readFile((copies() / "small.1.map").string()), formatMapText(editor.document));
    EXPECT_EQ(readFile(path), kSmallMap);
    EXPECT_TRUE(platform.messageBoxesShown.empty());
    EXPECT_TRUE(platform.saveFileRequests.empty());

    // Nothing new since the copy: nothing is written.
    ASSERT_TRUE(interval());
    EXPECT_EQ(copyNames().size(), 1u);

    // A save files the changes too.
    change(2);
    command(IDM_SAVE);
    ASSERT_TRUE(interval());
    EXPECT_EQ(copyNames().size(), 1u);
    EXPECT_EQ(readFile(path), formatMapText(editor.document));
}

TEST_F(AutosaveTest, AMapWithoutNameIsCopiedAsUntitledWhenTheEditorCloses) {
    start();
    change(5);
    SendMessage(editor.mainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(copyNames(), (std::set<std::string>{"untitled.1.map"}));
    EXPECT_NE(readFile((copies() / "untitled.1.map").string()).find("\"message\" \"step 5\""), std::string::npos);
    EXPECT_TRUE(platform.messageBoxesShown.empty());
}

TEST_F(AutosaveTest, TheEleventhCopyRemovesTheOldest) {
    openSmallMap();
    for (int step = 1; step <= 11; ++step) {
        change(step);
        ASSERT_TRUE(interval());
    }
    std::set<std::string> expected;
    for (int n = 2; n <= 11; ++n) expected.insert("small." + std::to_string(n) + ".map");
    EXPECT_EQ(copyNames(), expected);
    EXPECT_NE(readFile((copies() / "small.11.map").string()).find("\"message\" \"step 11\""), std::string::npos);
    // Copies of another map and other files in the folder are not counted or removed.
    writeFile("state/zandrel/autosave/other.3.map", "{\n}\n");
    writeFile("state/zandrel/autosave/small.notes.map", "");
    change(12);
    ASSERT_TRUE(interval());
    EXPECT_EQ(copyNames().count("small.2.map"), 0u);
    EXPECT_EQ(copyNames().count("small.12.map"), 1u);
    EXPECT_EQ(copyNames().count("other.3.map"), 1u);
    EXPECT_EQ(copyNames().count("small.notes.map"), 1u);
}

TEST_F(AutosaveTest, AFolderThatCannotBeMadeIsReportedOnceAndTriedAgain) {
    openSmallMap();
    // A plain file where the state folder should be: no folder can be made under it, whoever runs the test.
    const std::string blocker = writeFile("blocker", "");
    setenv("XDG_STATE_HOME", blocker.c_str(), 1);
    change(1);
    const std::string changed = formatMapText(editor.document);

    testing::internal::CaptureStderr();
    ASSERT_TRUE(interval());
    ASSERT_TRUE(interval());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("autosave failed"), std::string::npos) << said;
    EXPECT_NE(said.find(blocker), std::string::npos) << said;
    EXPECT_EQ(said.find("autosave failed"), said.rfind("autosave failed")) << "reported more than once: " << said;
    EXPECT_EQ(formatMapText(editor.document), changed);
    EXPECT_EQ(editor.currentFileName, (folder / "small.map").string());
    EXPECT_TRUE(platform.messageBoxesShown.empty());

    // Once the folder can be made, the next interval writes the copy.
    setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    ASSERT_TRUE(interval());
    EXPECT_EQ(copyNames(), (std::set<std::string>{"small.1.map"}));
}

TEST_F(AutosaveTest, TerminationSignalWritesALastCopyAndEndsTheEditor) {
    catchTerminationSignals();
    openSmallMap();
    change(7);
    std::raise(SIGTERM);
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_TRUE(platform.window(editor.mainWindow)->destroyed);
    EXPECT_EQ(copyNames(), (std::set<std::string>{"small.1.map"}));
    EXPECT_NE(readFile((copies() / "small.1.map").string()).find("\"message\" \"step 7\""), std::string::npos);
}

TEST(AutosaveFolder, FollowsTheStateFolderElseHome) {
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";
    setenv("XDG_STATE_HOME", "/s", 1);
    EXPECT_EQ(autosaveFolder(), "/s/zandrel/autosave");
    setenv("XDG_STATE_HOME", "", 1);
    setenv("HOME", "/h", 1);
    EXPECT_EQ(autosaveFolder(), "/h/.local/state/zandrel/autosave");
    unsetenv("HOME");
    EXPECT_EQ(autosaveFolder(), "");
    unsetenv("XDG_STATE_HOME");
    if (savedHome != nullptr) setenv("HOME", home.c_str(), 1);
}

TEST(AutosaveName, IsTheFileNameWithoutItsMapExtension) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/maps/e1m1.map", "e1m1"}, {"E1M1.MAP", "E1M1"},   {"/maps/start.map.old", "start.map.old"},
        {"/maps/notes", "notes"},   {"", "untitled"},       {"/maps/a.b.map", "a.b"},
    };
    for (const auto& c : cases) EXPECT_EQ(autosaveName(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace zd::test
