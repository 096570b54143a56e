/*
 * Drives undo and redo through the main window, by Alt+Backspace and by the Edit menu, and checks
 * the document, the repaints and the beeps that follow. A test opens a small map, makes a change
 * between beginCommand and endCommand so that the history records a step, then asks for undo or
 * redo. Text dumps of the document taken before and after are compared to show what came back. The
 * history lives in the shared editor state, and the tests also check what New, Open, Save, an open
 * command and the settings file do to it.
 */
#include "state/undo_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "document/map_writer.h"
#include "document/record_ops.h"
#include "document_dump.h"
#include "editing/structural_edits.h"
#include "editing/undo_history.h"
#include "geometry/moves.h"
#include "resources/menu_resource.h"
#include "shell_fixture.h"

namespace zd::test {
namespace {

class UndoCommandsTest : public ShellTest {
protected:
    void openSmallMap() {
        const std::string path = writeFile("small.map", kSmallMap);
        start();
        // Queued before the command, because the Open dialog takes its answer while the command is
        // still running.
        platform.openFileAnswers.push_back(path);
        command(IDM_OPEN);
    }

    // A change made the way every command makes one: between the marks the main window sets around it.
    void changeAsACommand(const std::function<void(MapDocument&)>& change) {
        beginCommand(editor.history, editor.document);
        change(editor.document);
        // Fails when endCommand reports that no step was recorded, so a change passed in here has
        // to alter the document.
        ASSERT_TRUE(endCommand(editor.history, editor.document));
    }

    LRESULT altKey(uint32_t virtualKey, bool shift = false) {
        // The key helper takes just Ctrl and Shift, so Alt is set as a held key around it and let
        // go again; left down, it would turn a later plain Backspace into an undo.
        platform.setKeyDown(VK_MENU, true);
        const LRESULT result = key(virtualKey, false, shift);
        platform.setKeyDown(VK_MENU, false);
        return result;
    }

    bool sawInvalidation(HWND window, BOOL erase) const {
        return std::any_of(platform.invalidations.begin(), platform.invalidations.end(),
                           [&](const auto& i) { return i.window == window && i.erase == erase; });
    }
};

// Changes the selection as well as the origin of entity 1, so a command made of it covers both.
void movePlayerStart(MapDocument& document) {
    selectOnly(document, KindEntity, 1, 0, 0);
    setEntityOrigin(document, 1, 96, 32, -100);
}

TEST_F(UndoCommandsTest, TheEditMenuSitsBetweenFileAndHelp) {
    const MenuResource* menu = findMenuResource("ZDMENU");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->popups.size(), 4u);
    EXPECT_EQ(menu->popups[0].text, "&File");
    EXPECT_EQ(menu->popups[1].text, "&Edit");
    EXPECT_EQ(menu->popups[2].text, "&Build");
    EXPECT_EQ(menu->popups[3].text, "&Help");
    const std::vector<MenuItem>& items = menu->popups[1].items;
    // At least two, so that items added below Undo and Redo do not break the test.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].text, "&Undo\tAlt+Backspace");
    EXPECT_EQ(items[0].id, IDM_UNDO);
    EXPECT_EQ(items[1].text, "&Redo\tShift+Alt+Backspace");
    EXPECT_EQ(items[1].id, IDM_REDO);
}

// Both ways of asking, the keys and the menu items, undo and redo the same step; each repaints the view at
// once and refreshes the info bar.
TEST_F(UndoCommandsTest, KeysAndMenuItemsUndoAndRedoTheLastStep) {
    struct Way {
        const char* name;
        std::function<void()> undo;
        std::function<void()> redo;
    };
    const Way ways[] = {
        {"keys", [this] { EXPECT_EQ(altKey(VK_BACK), 0); }, [this] { EXPECT_EQ(altKey(VK_BACK, true), 0); }},
        {"menu", [this] { command(IDM_UNDO); }, [this] { command(IDM_REDO); }},
    };
    openSmallMap();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The change selects entity 1 itself, so another selection is set first, and both ways
        // begin from the same one.
        selectOnly(editor.document, KindBrush, 0, 0, 0);
        const std::string before = documentDump(editor.document);
        changeAsACommand(movePlayerStart);
        const std::string after = documentDump(editor.document);

        // Opening the map and the pass before have left records of their own; cleared, the lists
        // hold what the undo causes and nothing else.
        platform.invalidations.clear();
        platform.paints.clear();
        way.undo();
        EXPECT_EQ(dumpDifference(documentDump(editor.document), before), "");
        EXPECT_TRUE(sawInvalidation(editor.mainWindow, TRUE));
        EXPECT_TRUE(sawInvalidation(editor.infoBarWindow, TRUE));
        // No message loop runs here, so a recorded paint means the view was redrawn within the
        // undo itself, not just marked for later.
        ASSERT_FALSE(platform.paints.empty());
        EXPECT_EQ(platform.paints[0].window, editor.mainWindow);

        platform.invalidations.clear();
        way.redo();
        EXPECT_EQ(dumpDifference(documentDump(editor.document), after), "");
        EXPECT_TRUE(sawInvalidation(editor.mainWindow, TRUE));
        EXPECT_TRUE(sawInvalidation(editor.infoBarWindow, TRUE));
        EXPECT_EQ(platform.beeps, 0);
        // Takes the change back once more so that the next way starts from the unmoved map;
        // otherwise its "before" would already hold the moved origin.
        way.undo();
    }
}

TEST_F(UndoCommandsTest, NothingToUndoOrRedoBeepsAndChangesNothing) {
    openSmallMap();
    const std::string start = documentDump(editor.document);
    platform.invalidations.clear();
    altKey(VK_BACK);
    altKey(VK_BACK, true);
    command(IDM_UNDO);
    command(IDM_REDO);
    // One beep for each of the four requests, and no repaint.
    EXPECT_EQ(platform.beeps, 4);
    EXPECT_TRUE(platform.invalidations.empty());
    EXPECT_EQ(documentDump(editor.document), start);

    // At the ends of a history of one step.
    changeAsACommand(movePlayerStart);
    // Nothing has been undone yet, so the redo gives the fifth beep. The first undo then works
    // silently, and the second finds no step left and gives the sixth.
    altKey(VK_BACK, true);
    EXPECT_EQ(platform.beeps, 5);
    altKey(VK_BACK);
    altKey(VK_BACK);
    EXPECT_EQ(platform.beeps, 6);
    EXPECT_EQ(documentDump(editor.document), start);
}

TEST_F(UndoCommandsTest, BackspaceWithoutAltAndViewKeysRecordNoStep) {
    openSmallMap();
    key(VK_BACK);
    key(VK_BACK, false, true);
    key(VK_LEFT);
    key('X', false, true);
    key(VK_OEM_PLUS);
    EXPECT_TRUE(editor.history.steps.empty());
    // Also closed, so none of these keys leaves a command open for the next one to fall into.
    EXPECT_FALSE(editor.history.commandOpen);
    EXPECT_EQ(platform.beeps, 0);
}

// Ctrl with a letter already has meanings here: Ctrl+Z and Ctrl+Shift+Z choose a side as Z does, and undo
// nothing.
TEST_F(UndoCommandsTest, CtrlZIsTheZViewKeyAndNoUndo) {
    openSmallMap();
    changeAsACommand(movePlayerStart);
    const std::string moved = documentDump(editor.document);
    for (const auto& [shift, orientation] : {std::pair{false, 3}, std::pair{true, 6}}) {
        SCOPED_TRACE(testing::Message() << "shift " << shift);
        // Set to a value that neither case expects, so that the key's effect shows: 3 without
        // Shift, 6 with it.
        editor.document.views[0].orientation = 1;
        key('Z', true, shift);
        EXPECT_EQ(editor.document.views[0].orientation, orientation);
        // Still the one step: the key neither took it back nor recorded one for the change of
        // view.
        EXPECT_EQ(editor.history.doneCount, 1);
        EXPECT_EQ(dumpDifference(documentDump(editor.document), moved), "");
    }
    EXPECT_EQ(platform.beeps, 0);
}

TEST_F(UndoCommandsTest, UndoWaitsWhileADragOrPlacementGoesOn) {
    openSmallMap();
    changeAsACommand(movePlayerStart);
    // A placement armed by a key: the command stays open until the left button is released.
    beginCommand(editor.history, editor.document);
    editor.dragActive = 1;
    const std::string during = documentDump(editor.document);
    altKey(VK_BACK);
    command(IDM_UNDO);
    // Both requests are refused although the history holds a step, because the open command has
    // not been closed yet.
    EXPECT_EQ(platform.beeps, 2);
    EXPECT_EQ(documentDump(editor.document), during);
    // The release ends the drag, and with it the command.
    editor.dragActive = 0;
    platform.SendMessage(editor.mainWindow, WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(editor.history.commandOpen);
}

TEST_F(UndoCommandsTest, TheSettingsFileSetsHowMuchTheHistoryHolds) {
    std::filesystem::create_directories(folder / "config" / "zandrel");
    writeFile("config/zandrel/settings", "# undo\nundo_memory_mb = 3\n");
    start();
    // Megabytes are turned into bytes by the shift: 3 << 20 is 3145728. The file had to be written
    // before start(), which takes the limit from it.
    EXPECT_EQ(editor.history.memoryLimit, std::size_t{3} << 20);
    // New and Open keep it.
    command(IDM_NEW);
    EXPECT_EQ(editor.history.memoryLimit, std::size_t{3} << 20);
    platform.openFileAnswers.push_back(writeFile("small.map", kSmallMap));
    command(IDM_OPEN);
    EXPECT_EQ(editor.history.memoryLimit, std::size_t{3} << 20);
}

TEST_F(UndoCommandsTest, NewAndOpenStartAnEmptyHistoryAndSaveKeepsIt) {
    openSmallMap();
    changeAsACommand(movePlayerStart);
    // Each change here is left unsaved on purpose: New and Open ask, and are told not to save.
    platform.messageBoxAnswers = {IDNO};
    command(IDM_NEW);
    altKey(VK_BACK);
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(editor.document.entityCount, 1);

    const std::string path = writeFile("small.map", kSmallMap);
    changeAsACommand([](MapDocument& d) { addKeyValue(d, 0); });
    platform.openFileAnswers.push_back(path);
    platform.messageBoxAnswers = {IDNO};
    command(IDM_OPEN);
    // Taken from the writer, not from the file, because the later comparisons are with text
    // formatted the same way.
    const std::string opened = formatMapText(editor.document);
    altKey(VK_BACK);
    EXPECT_EQ(platform.beeps, 2);
    EXPECT_EQ(formatMapText(editor.document), opened);

    changeAsACommand(movePlayerStart);
    command(IDM_SAVE);
    // The saved file holds the move. The undo after it adds no beep, so the count stays at 2, and
    // the map in memory goes back to its opened state while the file keeps the change.
    EXPECT_NE(readFile(path), opened);
    altKey(VK_BACK);
    EXPECT_EQ(platform.beeps, 2);
    EXPECT_EQ(formatMapText(editor.document), opened);
}

}  // namespace
}  // namespace zd::test
