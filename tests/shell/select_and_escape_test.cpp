// Edit > Select All (Ctrl+A), and Escape: it takes back an object that still follows the mouse (a new brush,
// entity or face, a brush of a typed size, a paste), or else empties the selection.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document_dump.h"
#include "editing_fixture.h"
#include "resources/dialog_resource.h"
#include "shell/main_window.h"
#include "shell/editing_keys.h"

namespace zd::test {
namespace {

class SelectAndEscapeTest : public EditingTest {
protected:
    LRESULT altKey(uint32_t virtualKey) {
        platform.setKeyDown(VK_MENU, true);
        const LRESULT result = key(virtualKey);
        platform.setKeyDown(VK_MENU, false);
        return result;
    }
    // The editing map read afresh, in the editor started once: a test that starts it again would leave the
    // first editor's windows behind.
    void freshMap() {
        if (editor.mainWindow == 0) {
            openMap(kEditingMap);
            return;
        }
        openMapFile(writeFile("edit.map", kEditingMap));
        key('1');
    }
    std::vector<std::vector<int32_t>> selectedItems() const {
        std::vector<std::vector<int32_t>> items;
        for (int32_t i = 0; i < selectionCount(); ++i)
            items.push_back({selected(i).kind, selected(i).entityIndex, selected(i).brushIndex});
        return items;
    }
};

TEST_F(SelectAndEscapeTest, SelectAllTakesEveryBrushAndPointEntityButNeverTheWorld) {
    // A second world entity (some maps bring one) is no point entity either.
    openMap(std::string(kEditingMap) + "{\n\"classname\" \"worldspawn\"\n}\n");
    const std::vector<std::vector<int32_t>> everything = {
        {KindBrush, kWorld, 0}, {KindBrush, kWorld, 1}, {KindBrush, kDoor, 0}, {KindEntity, kLight, 0}};
    for (const auto& [name, selectAll] :
         std::vector<std::pair<std::string, std::function<void()>>>{{"Ctrl+A", [&] { key('A', true); }},
                                                                   {"the menu", [&] { command(IDM_SELECT_ALL); }}}) {
        clickAt(-200, -200);
        ASSERT_EQ(selectionCount(), 1) << name;
        selectAll();
        EXPECT_EQ(selectedItems(), everything) << name;
        expectSound();
    }
    // A alone does nothing; Escape and Edit > Select None empty the selection.
    key('A');
    EXPECT_EQ(selectedItems(), everything);
    key(VK_ESCAPE);
    EXPECT_EQ(selectionCount(), 0);
    key('A', true);
    command(IDM_SELECT_NONE);
    EXPECT_EQ(selectionCount(), 0);

    // Every selected object then moves as one: a step of the whole map is one undo step.
    key('A', true);
    key(VK_RIGHT, true);
    EXPECT_EQ(brushOf(kWorld, 1).mins.x, 216);
    EXPECT_EQ(editor.document.entities[kLight].origin.x, -184);
    altKey(VK_BACK);
    EXPECT_EQ(brushOf(kWorld, 1).mins.x, 200);
    EXPECT_EQ(editor.document.entities[kLight].origin.x, -200);
}

TEST_F(SelectAndEscapeTest, SelectAllOnAMapOfTheWorldAloneSelectsNothing) {
    start();
    key('A', true);
    EXPECT_EQ(selectionCount(), 0);
}

// Each placement, moved a little by the mouse, then taken back by Escape: the document is as it was before the
// key, selection included, the mouse is free and nothing was recorded (the undo that follows takes back the
// change made before the placement instead).
TEST_F(SelectAndEscapeTest, EscapeTakesBackEachPlacement) {
    struct Placement {
        const char* name;
        std::function<void()> select;
        uint32_t key;
        bool shift = false;
    };
    const Placement placements[] = {
        {"B, the cube", [] {}, 'B'},
        {"B, a copy of a brush", [this] { clickAt(204, 4); }, 'B'},
        {"E, an info_null", [] {}, 'E'},
        {"E, a copy of the light", [this] { clickAt(-200, -200); }, 'E'},
        {"P, a face", [this] { clickAt(204, 4, MK_SHIFT); }, 'P'},
        {"I, a brush of a typed size",
         [this] {
             ScriptedPlatform::DialogAnswer answer;
             answer.typed[IDC_TEXT] = "16 32 48";
             platform.dialogAnswers.push_back(answer);
         },
         'I'},
        {"Shift+Insert, a paste of a brush entity and a light",
         [this] {
             platform.clipboardText =
                 "{\n\"classname\" \"func_wall\"\n{\n( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) A 0 0 0 1 1\n"
                 "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) B 0 0 0 1 1\n( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) C 0 0 0 1 1\n"
                 "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) D 0 0 0 1 1\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) E 0 0 0 1 1\n"
                 "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) F 0 0 0 1 1\n}\n}\n{\n\"classname\" \"light\"\n}\n";
             platform.clipboardHoldsText = true;
         },
         VK_INSERT, true},
        {"Shift+Insert, a paste of bare brushes into the world",
         [this] {
             platform.clipboardText = "{\n( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) A 0 0 0 1 1\n"
                                      "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) B 0 0 0 1 1\n( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) C 0 0 0 1 1\n"
                                      "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) D 0 0 0 1 1\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) E 0 0 0 1 1\n"
                                      "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) F 0 0 0 1 1\n}\n";
             platform.clipboardHoldsText = true;
         },
         VK_INSERT, true},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        freshMap();
        // One change first, so the undo history has a step the Escape must leave as the last.
        clickAt(-200, -200);
        key(VK_LEFT, true);
        p.select();
        const std::string before = documentDump(editor.document);
        const int32_t stepsBefore = editor.history.doneCount;

        key(p.key, false, p.shift);
        ASSERT_NE(editor.dragActive, 0);
        mouse(WM_MOUSEMOVE, editor.mouseX + 40, editor.mouseY - 24, MK_LBUTTON);
        ASSERT_NE(documentDump(editor.document), before) << "the placement added and moved something";
        const int32_t releases = platform.releaseCaptureCalls;
        key(VK_ESCAPE);

        EXPECT_EQ(dumpDifference(documentDump(editor.document), before), "");
        EXPECT_EQ(editor.dragActive, 0);
        EXPECT_FALSE(placementRunning());
        EXPECT_GT(platform.releaseCaptureCalls, releases);
        EXPECT_EQ(editor.history.doneCount, stepsBefore);
        // The mouse no longer drags anything, and a click is an ordinary click again.
        mouse(WM_MOUSEMOVE, editor.mouseX + 40, editor.mouseY, 0);
        EXPECT_EQ(dumpDifference(documentDump(editor.document), before), "");
        altKey(VK_BACK);
        EXPECT_EQ(editor.document.entities[kLight].origin.x, -200) << "the undo took back the change before";
        expectSound();
    }
}

// Placed by the click, an object stays: Escape afterwards only empties the selection.
TEST_F(SelectAndEscapeTest, EscapeAfterTheClickKeepsThePlacedObject) {
    openMap(kEditingMap);
    key('B');
    mouse(WM_MOUSEMOVE, editor.mouseX + 40, editor.mouseY, MK_LBUTTON);
    mouse(WM_LBUTTONDOWN, editor.mouseX, editor.mouseY, MK_LBUTTON);
    mouse(WM_LBUTTONUP, editor.mouseX, editor.mouseY, 0);
    ASSERT_EQ(brushCount(kWorld), 3);
    ASSERT_EQ(selectionCount(), 1);
    key(VK_ESCAPE);
    EXPECT_EQ(brushCount(kWorld), 3);
    EXPECT_EQ(selectionCount(), 0);
    // A drag of an existing object is no placement either: Escape during it moves nothing back.
    clickAt(4, 4);
    mouse(WM_LBUTTONDOWN, clientX(4), clientY(4), MK_LBUTTON);
    mouse(WM_MOUSEMOVE, clientX(36), clientY(4), MK_LBUTTON);
    key(VK_ESCAPE);
    mouse(WM_LBUTTONUP, clientX(36), clientY(4), 0);
    EXPECT_EQ(brushCount(kWorld), 3);
    EXPECT_EQ(brushOf(kWorld, 0).mins.x, 32);
    expectSound();
}

}  // namespace
}  // namespace zd::test
