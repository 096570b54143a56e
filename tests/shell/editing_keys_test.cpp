#include "shell/editing_keys.h"

#include <gtest/gtest.h>

#include "core/editing_fixtures.h"
#include "document/map_writer.h"
#include "geometry/texture_alignment.h"
#include "shell/editing_fixture.h"

namespace zd::test {
namespace {

using EditingKeysTest = EditingTest;

struct Camera3 {
    int32_t x, y, z;
    bool operator==(const Camera3&) const = default;
};

Camera3 camera() { return {editor.cameraX, editor.cameraY, editor.cameraZ}; }

TEST_F(EditingKeysTest, StepKeysMoveTheSelectionOneGridStepAlongTheViewAxes) {
    struct Case {
        int32_t orientation;
        uint32_t key;
        bool control;
        bool shift;
        Vec3 moved;  // of the brush's mins
    };
    const Case cases[] = {
        {3, VK_LEFT, true, false, {-16, 0, 0}},  {3, VK_RIGHT, true, false, {16, 0, 0}},
        {3, VK_UP, true, false, {0, 16, 0}},     {3, VK_DOWN, true, false, {0, -16, 0}},
        {3, VK_PRIOR, true, false, {0, 0, -16}}, {3, VK_NEXT, true, false, {0, 0, 16}},
        {3, VK_HOME, false, false, {0, 0, -16}}, {3, VK_END, false, false, {0, 0, 16}},
        {3, VK_HOME, true, false, {0, 0, -16}},  {3, VK_END, true, true, {0, 0, 16}},
        {1, VK_LEFT, true, false, {0, -16, 0}},  // looking along x, left is -y
        {1, VK_HOME, false, false, {-16, 0, 0}}, {6, VK_UP, true, false, {0, -16, 0}},
    };
    openMap(kEditingMap);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " key " << c.key << " ctrl "
                                        << c.control);
        editor.document.views[0].orientation = c.orientation;
        setSelection(editor.document, {item(KindBrush, kWorld, 1)});
        const Vec3 before = brushOf(kWorld, 1).mins;
        const Camera3 cameraBefore = camera();
        EXPECT_EQ(key(c.key, c.control, c.shift), 0);
        EXPECT_EQ(brushOf(kWorld, 1).mins, before + c.moved);
        EXPECT_EQ(camera(), cameraBefore);
    }
    expectSound();
}

TEST_F(EditingKeysTest, ZeroGridStepsMoveNothing) {
    openMap(kEditingMap);
    editor.document.views[0].gridSnap = 0;
    setSelection(editor.document, {item(KindBrush, kWorld, 1), item(KindEntity, kLight)});
    const std::string before = formatMapText(editor.document);
    for (uint32_t k : {VK_LEFT, VK_UP, VK_PRIOR, VK_NEXT}) key(k, true);
    key(VK_HOME);
    key(VK_END);
    EXPECT_EQ(formatMapText(editor.document), before);
}

// A step re-records where the items are, so the drag's next move places them from there as if the step had not
// been: it lasts only until the mouse moves again.
TEST_F(EditingKeysTest, AStepDuringADragLastsUntilTheNextMove) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindBrush, kWorld, 1)});
    const int32_t x0 = clientX(0), y0 = clientY(0);
    mouse(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON | MK_CONTROL);
    mouse(WM_MOUSEMOVE, x0 + 64, y0, MK_LBUTTON);
    ASSERT_EQ(brushOf(kWorld, 1).mins, (Vec3{264, 0, 0}));
    key(VK_UP, true);
    EXPECT_EQ(brushOf(kWorld, 1).mins, (Vec3{264, 16, 0}));
    EXPECT_EQ(editor.dragAnchorX, x0 + 64);
    EXPECT_EQ(editor.dragActive, 2);
    mouse(WM_MOUSEMOVE, x0 + 96, y0, MK_LBUTTON);
    EXPECT_EQ(brushOf(kWorld, 1).mins, (Vec3{296, 0, 0}));
}

TEST_F(EditingKeysTest, BCopiesTheFirstSelectedBrushIntoTheWorldAndPlacesIt) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindEntity, kLight), item(KindBrush, kDoor, 0), item(KindBrush, kWorld, 0)});
    mouse(WM_MOUSEMOVE, clientX(10), clientY(10));
    key('B');
    ASSERT_EQ(brushCount(kWorld), 3);
    EXPECT_EQ(brushCount(kDoor), 1);
    EXPECT_EQ(brushOf(kWorld, 2).mins, (Vec3{0, 200, 0}));
    ASSERT_EQ(selectionCount(), 1);
    EXPECT_EQ(selected(0).kind, KindBrush);
    EXPECT_EQ(selected(0).entityIndex, kWorld);
    EXPECT_EQ(selected(0).brushIndex, 2);
    EXPECT_EQ(editor.dragActive, 1);
    EXPECT_EQ(platform.capture, editor.mainWindow);

    // It follows the mouse from where the mouse was when B was pressed; a press is ignored, the release ends it.
    mouse(WM_MOUSEMOVE, clientX(42), clientY(-22));
    EXPECT_EQ(brushOf(kWorld, 2).mins, (Vec3{32, 168, 0}));
    key('B');
    EXPECT_EQ(brushCount(kWorld), 3);  // B does nothing during a placement
    EXPECT_EQ(mouse(WM_LBUTTONDOWN, clientX(42), clientY(-22), MK_LBUTTON), 0);
    ASSERT_EQ(selectionCount(), 1);
    mouse(WM_LBUTTONUP, clientX(42), clientY(-22));
    EXPECT_EQ(editor.dragActive, 0);
    EXPECT_EQ(platform.capture, 0);
    mouse(WM_MOUSEMOVE, clientX(300), clientY(300));
    EXPECT_EQ(brushOf(kWorld, 2).mins, (Vec3{32, 168, 0}));
    expectSound();
}

TEST_F(EditingKeysTest, BWithoutABrushSelectedAddsTheCubeToTheWorld) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindPlane, kDoor, 0, 2)});
    key('B');
    ASSERT_EQ(brushCount(kWorld), 3);
    EXPECT_EQ(brushOf(kWorld, 2).mins, (Vec3{0, 0, 0}));
    EXPECT_EQ(brushOf(kWorld, 2).planeCount, 6);
}

TEST_F(EditingKeysTest, EWithNothingSelectedAddsAnInfoNullThatFollowsTheMouse) {
    openMap(kEditingMap);
    mouse(WM_MOUSEMOVE, clientX(0), clientY(0));
    key('E');
    const int32_t added = editor.document.entityCount - 1;
    ASSERT_EQ(added, 3);
    EXPECT_EQ(*findKeyValue(editor.document, added, "classname"), "info_null");
    EXPECT_EQ(*findKeyValue(editor.document, added, "origin"), "0 0 0");
    ASSERT_EQ(selectionCount(), 1);
    EXPECT_EQ(selected(0).kind, KindEntity);
    EXPECT_EQ(selected(0).entityIndex, added);
    mouse(WM_MOUSEMOVE, clientX(70), clientY(-40));
    EXPECT_EQ(*findKeyValue(editor.document, added, "origin"), "64 -32 0");
    mouse(WM_LBUTTONUP, clientX(70), clientY(-40));
    mouse(WM_MOUSEMOVE, clientX(170), clientY(140));
    EXPECT_EQ(*findKeyValue(editor.document, added, "origin"), "64 -32 0");
    expectSound();
}

TEST_F(EditingKeysTest, EDuplicatesTheFirstSelectedEntity) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindBrush, kWorld, 0), item(KindEntity, kLight)});
    key('E');
    ASSERT_EQ(editor.document.entityCount, 4);
    EXPECT_EQ(*findKeyValue(editor.document, 3, "classname"), "light");
    EXPECT_EQ(*findKeyValue(editor.document, 3, "origin"), "-200 -200 0");
    EXPECT_EQ(editor.dragActive, 1);
}

TEST_F(EditingKeysTest, PDuplicatesTheSelectedFaceAndPlacesIt) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindBrush, kWorld, 0), item(KindPlane, kWorld, 1, 1)});
    key('P');
    ASSERT_EQ(brushOf(kWorld, 1).planeCount, 7);
    EXPECT_EQ(brushOf(kWorld, 1).planes[6].points, brushOf(kWorld, 1).planes[1].points);
    EXPECT_EQ(brushOf(kWorld, 1).planes[6].texture, "B");
    ASSERT_EQ(selectionCount(), 1);
    EXPECT_EQ(selected(0).kind, KindPlane);
    EXPECT_EQ(selected(0).planeIndex, 6);
    EXPECT_EQ(editor.dragActive, 1);
}

TEST_F(EditingKeysTest, PWithoutAFaceSelectedOnlyRepaints) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindBrush, kWorld, 0)});
    const std::string before = formatMapText(editor.document);
    platform.updateCalls.clear();
    key('P');
    EXPECT_EQ(formatMapText(editor.document), before);
    EXPECT_EQ(editor.dragActive, 0);
    EXPECT_EQ(platform.updateCalls.size(), 1u);
}

TEST_F(EditingKeysTest, NewObjectsNeedAnEntity) {
    openMap(kEditingMap);
    clearSelection(editor.document);
    while (editor.document.entityCount > 0) {
        setSelection(editor.document, {item(KindEntity, 0)});
        removeElement(editor.document.entities, editor.document.entityCount, 0);
    }
    clearSelection(editor.document);
    key('B');
    key('E');
    EXPECT_EQ(editor.document.entityCount, 0);
    EXPECT_EQ(editor.dragActive, 0);
    EXPECT_TRUE(platform.captureCalls.empty());
}

TEST_F(EditingKeysTest, DeleteAsksFirstAndNoKeepsEverything) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindBrush, kWorld, 1), item(KindEntity, kLight)});
    const std::string before = formatMapText(editor.document);
    platform.messageBoxAnswers.push_back(IDNO);
    key(VK_DELETE);
    ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
    EXPECT_EQ(platform.messageBoxesShown[0].owner, editor.mainWindow);
    EXPECT_EQ(platform.messageBoxesShown[0].text, "Delete selected objects(s)?");
    EXPECT_EQ(platform.messageBoxesShown[0].caption, "Zandrel");
    EXPECT_EQ(platform.messageBoxesShown[0].type, MB_YESNO);
    EXPECT_EQ(formatMapText(editor.document), before);
    EXPECT_EQ(selectionCount(), 2);

    platform.messageBoxAnswers.push_back(IDYES);
    key(VK_DELETE);
    EXPECT_EQ(brushCount(kWorld), 1);
    EXPECT_EQ(brushOf(kWorld, 0).mins, (Vec3{0, 0, 0}));
    EXPECT_EQ(editor.document.entityCount, 2);
    EXPECT_EQ(selectionCount(), 0);
    expectSound();
}

TEST_F(EditingKeysTest, TextureKeysBeepAndActOnTheSelection) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindBrush, kWorld, 1), item(KindBrush, kDoor, 0)});
    planeOf(editor.document, kWorld, 1, 0).xOffset = 5;
    planeOf(editor.document, kDoor, 0, 2).yOffset = 7;
    struct Case {
        bool control, shift;
        void (*expected)(MapDocument&);  // the operation the key stands for, or null for none
        int32_t beeps;
    };
    const Case cases[] = {
        {false, false, nullptr, 0},  // O alone does nothing
        {true, false, clearTextureOffsets, 1},
    };
    for (const Case& c : cases) {
        MapDocument expected = editor.document;
        if (c.expected != nullptr) c.expected(expected);
        platform.beeps = 0;
        key('O', c.control, c.shift);
        EXPECT_EQ(formatMapText(editor.document), formatMapText(expected));
        EXPECT_EQ(platform.beeps, c.beeps);
    }
    // Ctrl+P aligns each face to its own brush, Ctrl+Shift+P all of them to one corner: on brushes at different
    // places the two give different offsets.
    for (const Case& c : {Case{true, false, alignTexturesEach, 1}, Case{true, true, alignTexturesCommon, 1}}) {
        SCOPED_TRACE(c.shift ? "Ctrl+Shift+P" : "Ctrl+P");
        MapDocument expected = editor.document;
        c.expected(expected);
        platform.beeps = 0;
        key('P', c.control, c.shift);
        EXPECT_EQ(formatMapText(editor.document), formatMapText(expected));
        EXPECT_EQ(platform.beeps, 1);
        EXPECT_EQ(editor.dragActive, 0);
    }
}

TEST_F(EditingKeysTest, BracketsStepThroughTheFacesOfTheBrush) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindPlane, kWorld, 1, 0)});
    key(VK_OEM_6);
    EXPECT_EQ(selected(0).planeIndex, 1);
    key(VK_OEM_4);
    key(VK_OEM_4);
    EXPECT_EQ(selected(0).planeIndex, 5);
    EXPECT_EQ(selected(0).brushIndex, 1);
}

}  // namespace
}  // namespace zd::test
