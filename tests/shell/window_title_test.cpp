/*
 * Checks the title text first as a plain function of path and unsaved flag, then as the caption a
 * running editor gives its main window. The window tests send keys, clicks and commands through
 * the fixture and read the caption back from the test platform. Where saving matters they also
 * read the map file, so a mark that changes without a write is caught. Steps within a test build
 * on the state left by earlier ones.
 */
#include "shell/window_title.h"

#include <gtest/gtest.h>

#include <string>

#include "editing_fixture.h"
#include "state/editor_state.h"

namespace zd::test {
namespace {

TEST(WindowTitleText, NamesTheFileThenTheMarkThenTheEditor) {
    struct Case {
        const char* path;
        bool unsaved;
        const char* title;
    };
    // Folders are dropped from absolute and relative paths alike, and an empty path gives
    // "untitled"; the asterisk sits directly after the name, as in "dm2.map* - ".
    const Case cases[] = {
        {"", false, "untitled - Zandrel Beta 0.85"},
        {"", true, "untitled* - Zandrel Beta 0.85"},
        {"/home/me/maps/e1m1.map", false, "e1m1.map - Zandrel Beta 0.85"},
        {"/home/me/maps/e1m1.map", true, "e1m1.map* - Zandrel Beta 0.85"},
        {"relative/dm2.map", true, "dm2.map* - Zandrel Beta 0.85"},
    };
    for (const Case& c : cases) EXPECT_EQ(windowTitleText(c.path, c.unsaved), c.title) << c.path << " " << c.unsaved;
}

class WindowTitleTest : public EditingTest {
protected:
    std::string title() const { return platform.window(editor.mainWindow)->title; }
    // Alt is held through the platform's key state around the press, and let go before returning
    // so that later keys arrive without it.
    LRESULT altKey(uint32_t virtualKey, bool shift = false) {
        platform.setKeyDown(VK_MENU, true);
        const LRESULT result = key(virtualKey, false, shift);
        platform.setKeyDown(VK_MENU, false);
        return result;
    }
};

// The mark follows every way the map comes to differ from its file, and back: a command, its undo and redo,
// a save by Ctrl+S; the camera changes nothing.
TEST_F(WindowTitleTest, TheMarkFollowsChangesUndoAndCtrlS) {
    openMap(kEditingMap);
    const std::string path = (folder / "edit.map").string();
    EXPECT_EQ(title(), "edit.map - Zandrel Beta 0.85");

    key(VK_PRIOR);
    key('3');
    EXPECT_EQ(title(), "edit.map - Zandrel Beta 0.85") << "the camera and the projection are nothing to save";
    key('1');

    clickAt(4, 4);
    ASSERT_EQ(selectionCount(), 1);
    key(VK_RIGHT, true);
    EXPECT_EQ(title(), "edit.map* - Zandrel Beta 0.85");

    // Alt+Backspace undoes, and with Shift redoes. A flag that edits only ever set would fail
    // here, since undo must clear the mark.
    altKey(VK_BACK);
    EXPECT_EQ(title(), "edit.map - Zandrel Beta 0.85") << "undo took the only change back";
    altKey(VK_BACK, true);
    EXPECT_EQ(title(), "edit.map* - Zandrel Beta 0.85");

    const std::string before = readFile(path);
    key('S', true);
    EXPECT_EQ(title(), "edit.map - Zandrel Beta 0.85");
    EXPECT_NE(readFile(path), before) << "Ctrl+S wrote the moved brush";
    EXPECT_TRUE(platform.saveFileRequests.empty());

    // S without Ctrl is still nothing.
    key(VK_RIGHT, true);
    // The move just before leaves the map differing from its file, so a stray save would show in
    // both the bytes and the title.
    const std::string moved = readFile(path);
    key('S');
    EXPECT_EQ(readFile(path), moved);
    EXPECT_EQ(title(), "edit.map* - Zandrel Beta 0.85");
}

TEST_F(WindowTitleTest, CtrlSOnAnUntitledMapAsksForANameAndTitlesTheWindowWithIt) {
    start();
    EXPECT_EQ(title(), "untitled - Zandrel Beta 0.85");
    key('E');
    clickAt(0, 0);
    EXPECT_EQ(title(), "untitled* - Zandrel Beta 0.85");

    // The answer is queued before the key press that uses it; nullopt stands for a cancelled
    // dialog.
    platform.saveFileAnswers.push_back(std::nullopt);
    key('S', true);
    EXPECT_EQ(platform.saveFileRequests.size(), 1u);
    EXPECT_EQ(title(), "untitled* - Zandrel Beta 0.85") << "a cancelled Save As leaves the map unsaved";

    const std::string path = (folder / "room.map").string();
    platform.saveFileAnswers.push_back(path);
    key('S', true);
    EXPECT_EQ(title(), "room.map - Zandrel Beta 0.85");
    EXPECT_NE(readFile(path).find("info_null"), std::string::npos);

    command(IDM_NEW);
    EXPECT_EQ(title(), "untitled - Zandrel Beta 0.85");
}

// While a placement runs the map is halfway through a command: Ctrl+S beeps and writes nothing.
TEST_F(WindowTitleTest, CtrlSDuringAPlacementBeepsAndWritesNothing) {
    openMap(kEditingMap);
    const std::string path = (folder / "edit.map").string();
    const std::string before = readFile(path);
    key('B');
    // Without a running placement Ctrl+S would be an ordinary save, and the checks below would
    // test the wrong case.
    ASSERT_NE(editor.dragActive, 0);
    const int32_t beeps = platform.beeps;
    key('S', true);
    EXPECT_EQ(platform.beeps, beeps + 1);
    EXPECT_EQ(readFile(path), before);
}

}  // namespace
}  // namespace zd::test
