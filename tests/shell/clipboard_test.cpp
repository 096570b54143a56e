// Copy, cut and paste through the desktop's clipboard, as map text: the selected entities and brushes as a map
// file holds them, and text from other editors read as the map reader reads it.

#include "editing/clipboard_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/map_writer.h"
#include "document_dump.h"
#include "editing_fixture.h"
#include "shell/main_window.h"
#include "test_maps.h"

namespace zd::test {
namespace {

class ClipboardTest : public EditingTest {
protected:
    LRESULT altKey(uint32_t virtualKey, bool shift = false) {
        platform.setKeyDown(VK_MENU, true);
        const LRESULT result = key(virtualKey, false, shift);
        platform.setKeyDown(VK_MENU, false);
        return result;
    }
    void copy() { key(VK_INSERT, true); }
    void cut() { key(VK_INSERT, true, true); }
    void paste() { key(VK_INSERT, false, true); }
    void offer(const std::string& text) {
        platform.clipboardText = text;
        platform.clipboardHoldsText = true;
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
    // Ends a placement where the mouse is now.
    void placeHere() {
        mouse(WM_LBUTTONDOWN, editor.mouseX, editor.mouseY, MK_LBUTTON);
        mouse(WM_LBUTTONUP, editor.mouseX, editor.mouseY, 0);
    }
};

// Everything of a real map copied, pasted and moved 48 units by the placement: moved back, the pasted objects
// copy to the very text copied. The paste is one undo step, and undo gives back the map as it was.
TEST_F(ClipboardTest, CopyThenPasteOfARealMapGivesTheSameObjectsMovedByThePlacement) {
    ZD_REQUIRE_MAP("E1M1-edited-ents.map");
    start();
    openMapFile(mapPath("E1M1-edited-ents.map"));
    key('1');
    key(VK_OEM_5);
    const int32_t entities = editor.document.entityCount;
    const int32_t worldBrushes = brushCount(kWorld);
    key('A', true);
    copy();
    const std::string copied = platform.clipboardText;
    ASSERT_FALSE(copied.empty());
    EXPECT_EQ(copied.find("worldspawn"), std::string::npos) << "the world's brushes go as bare brushes";
    const std::string before = formatMapText(editor.document);

    mouse(WM_MOUSEMOVE, 300, 300);
    paste();
    ASSERT_NE(editor.dragActive, 0);
    mouse(WM_MOUSEMOVE, 348, 300, MK_LBUTTON);
    placeHere();
    EXPECT_EQ(editor.document.entityCount, 2 * entities - 1);
    EXPECT_EQ(brushCount(kWorld), 2 * worldBrushes);
    const std::string pasted = formatMapText(editor.document);

    altKey(VK_BACK);
    EXPECT_EQ(formatMapText(editor.document), before) << "one undo takes the whole paste back";
    altKey(VK_BACK, true);
    EXPECT_EQ(formatMapText(editor.document), pasted);

    // The selection is what was pasted: moved back by three grid steps it copies as the original did.
    for (int i = 0; i < 3; ++i) key(VK_LEFT, true);
    copy();
    EXPECT_EQ(platform.clipboardText, copied);
    expectSound();
}

TEST_F(ClipboardTest, PasteReadsTextOfOtherEditors) {
    const std::string cube =
        "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) A 0 0 0 1 1\n( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) B 0 0 0 1 1\n"
        "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) C 0 0 0 1 1\n( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) D 0 0 0 1 1\n"
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) E 0 0 0 1 1\n( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) F 0 0 0 1 1\n";
    const std::string valveCube =
        "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) V [ 0 1 0 8 ] [ 0 0 -1 0 ] 0 1 1\n"
        "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) V [ 0 1 0 0 ] [ 0 0 -1 0 ] 0 1 1\n"
        "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) V [ 1 0 0 0 ] [ 0 0 -1 0 ] 0 1 1\n"
        "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) V [ 1 0 0 0 ] [ 0 0 -1 0 ] 0 1 1\n"
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) V [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n"
        "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) V [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 0.5 0.5\n";
    struct Case {
        const char* name;
        std::string text;
        int32_t worldBrushes;  // added to the world
        int32_t entities;      // added as entities
    };
    const std::vector<Case> cases = {
        {"an entity block with brushes",
         "{\n\"classname\" \"func_door\"\n\"angle\" \"90\"\n{\n" + cube + "}\n{\n" + cube + "}\n}\n", 0, 1},
        {"bare brush blocks with comments, as another editor copies the world's brushes",
         "// brush 0\n{\n" + cube + "}\n// brush 1\n{\n" + cube + "}\n", 2, 0},
        {"Valve faces", "{\n" + valveCube + "}\n", 1, 0},
        {"a Quake 2 brush with its flags", "{\n( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) Q 0 0 0 1 1 0 16 10000\n" +
                                               cube.substr(cube.find('\n') + 1) + "}\n",
         1, 0},
        {"a whole map: the world's brushes, a light, garbage and a header",
         "// Game: Quake\n// Format: Standard\ngarbage ( ) \" here\n{\n\"classname\" \"worldspawn\"\n\"wad\" "
         "\"x.wad\"\n{\n" + cube + "}\n}\n{\n\"classname\" \"light\"\n\"origin\" \"8 8 8\"\n}\n",
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshMap();
        const int32_t entities = editor.document.entityCount;
        const std::vector<KeyValue> worldPairs = editor.document.entities[kWorld].keyValues;
        offer(c.text);
        paste();
        placeHere();
        EXPECT_EQ(brushCount(kWorld), 2 + c.worldBrushes);
        EXPECT_EQ(editor.document.entityCount, entities + c.entities);
        EXPECT_EQ(selectionCount(), c.worldBrushes + c.entities);
        ASSERT_EQ(editor.document.entities[kWorld].keyValues.size(), worldPairs.size()) << "the world keeps its pairs";
        for (int32_t b = 2; b < brushCount(kWorld); ++b) {
            EXPECT_EQ(brushOf(kWorld, b).planeCount, 6);
            EXPECT_EQ(brushOf(kWorld, b).broken, 0);
        }
        expectSound();
    }

    // What the pasted faces keep: the Valve axes and numbers, and a Quake 2 face's rest of the line.
    freshMap();
    offer("{\n" + valveCube + "}\n{\n( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) Q 0 0 0 1 1 0 16 10000\n" +
          cube.substr(cube.find('\n') + 1) + "}\n");
    paste();
    placeHere();
    ASSERT_EQ(brushCount(kWorld), 4);
    EXPECT_EQ(brushOf(kWorld, 2).planes[0].form, FormValve);
    EXPECT_EQ(uAxisOf(brushOf(kWorld, 2).planes[0]), (Vec3{0, 1, 0}));
    EXPECT_EQ(brushOf(kWorld, 2).planes[5].xScale, 0.5);
    EXPECT_EQ(brushOf(kWorld, 3).planes[0].tail, " 0 16 10000");
    copy();
    EXPECT_NE(platform.clipboardText.find("[ 0 1 0 8 ]"), std::string::npos) << platform.clipboardText;
    EXPECT_NE(platform.clipboardText.find("Q 0 0 0 1 1 0 16 10000\n"), std::string::npos) << platform.clipboardText;
}

TEST_F(ClipboardTest, TextWithoutBrushOrEntityPastesNothingAndBeeps) {
    openMap(kEditingMap);
    const std::string before = documentDump(editor.document);
    for (const char* text : {"", "hello there", "// only a comment\n", "{ }", "{\n}\n{\n}\n", "( 0 0 0 ) A"}) {
        SCOPED_TRACE(text);
        offer(text);
        const int32_t beeps = platform.beeps;
        paste();
        EXPECT_EQ(platform.beeps, beeps + 1);
        EXPECT_EQ(editor.dragActive, 0);
        EXPECT_EQ(documentDump(editor.document), before);
    }
    platform.clipboardHoldsText = false;
    const int32_t beeps = platform.beeps;
    paste();
    EXPECT_EQ(platform.beeps, beeps + 1) << "a clipboard without text pastes nothing either";
}

// What a copy takes: entities whole (pairs and brushes), the world's brushes bare; never a face or a point.
TEST_F(ClipboardTest, CopyTakesEntitiesAndBrushesButNoFaces) {
    openMap(kEditingMap);
    clickAt(204, 4);
    rightClickAt(-200, -200);
    copy();
    const std::string text = platform.clipboardText;
    EXPECT_EQ(text.rfind("{\n  ( 200 0 0 )", 0), 0u) << text;
    EXPECT_NE(text.find("}\n{\n \"classname\" \"light\"\n \"origin\" \"-200 -200 0\"\n}\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("( 0 0 0 )"), std::string::npos) << "only the selected brush of the world";

    clickAt(4, 4, MK_SHIFT);
    ASSERT_EQ(selected(0).kind, KindPlane);
    const int32_t beeps = platform.beeps;
    copy();
    EXPECT_EQ(platform.beeps, beeps + 1);
    EXPECT_EQ(platform.clipboardText, text) << "a face is never copied";
    // The menu items do as the keys do.
    clickAt(-200, -200);
    command(IDM_COPY);
    EXPECT_EQ(platform.clipboardText, "{\n \"classname\" \"light\"\n \"origin\" \"-200 -200 0\"\n}\n");
}

// A cut copies and removes in one undo step; a brush entity whose brushes all go goes with them.
TEST_F(ClipboardTest, CutRemovesWhatItCopiedAndUndoBringsItBack) {
    openMap(kEditingMap);
    clickAt(204, 4);
    rightClickAt(-200, -200);
    rightClickAt(4, 204);  // the door's brush
    const std::string before = documentDump(editor.document);
    cut();
    EXPECT_EQ(brushCount(kWorld), 1);
    EXPECT_EQ(editor.document.entityCount, 1) << "the light and the door, left without its brush, are gone";
    EXPECT_EQ(selectionCount(), 0);
    EXPECT_NE(platform.clipboardText.find("func_door"), std::string::npos);
    altKey(VK_BACK);
    EXPECT_EQ(dumpDifference(documentDump(editor.document), before), "");

    // Pasted back, the cut objects are where they were.
    const std::string text = platform.clipboardText;
    cut();
    paste();
    placeHere();
    EXPECT_EQ(brushCount(kWorld), 2);
    EXPECT_EQ(editor.document.entityCount, 3);
    copy();
    EXPECT_EQ(platform.clipboardText, text);
    expectSound();
}

}  // namespace
}  // namespace zd::test
