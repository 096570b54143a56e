#include "shell/editing_keys.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/editing_fixtures.h"
#include "document/map_writer.h"
#include "geometry/plane_equation.h"
#include "geometry/texture_alignment.h"
#include "resources/dialog_resource.h"
#include "shell/editing_fixture.h"

namespace zd::test {
namespace {

using EditingKeysTest = EditingTest;

struct Camera3 {
    int32_t x, y, z;
    bool operator==(const Camera3&) const = default;
};

Camera3 camera() { return {editor.cameraX, editor.cameraY, editor.cameraZ}; }
Camera3 viewEye() {
    const Vec3 eye = editor.document.views[0].eye;
    return {static_cast<int32_t>(eye.x), static_cast<int32_t>(eye.y), static_cast<int32_t>(eye.z)};
}

using Answer = ScriptedPlatform::DialogAnswer;
Answer ok(std::map<int32_t, std::string> typed = {}) { return Answer{std::move(typed), IDOK}; }
Answer cancel() { return Answer{{}, IDCANCEL}; }

bool infoBarRefreshed(const ScriptedPlatform& platform) {
    for (const auto& invalidation : platform.invalidations)
        if (invalidation.window == editor.infoBarWindow) return true;
    return false;
}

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

// A copy of the world would be a second world entity: with the world as the first selected entity, E makes the
// plain info_null as it does with nothing selected. The map here also holds a stray second "worldspawn"
// (entity 3), which is the world's class too.
TEST_F(EditingKeysTest, ENeverCopiesTheWorld) {
    const struct {
        const char* what;
        std::vector<SelectionItem> selection;
        const char* madeClass;
    } cases[] = {
        {"the world entity", {item(KindEntity, kWorld)}, "info_null"},
        {"the world before the light", {item(KindEntity, kWorld), item(KindEntity, kLight)}, "info_null"},
        {"the light before the world", {item(KindEntity, kLight), item(KindEntity, kWorld)}, "light"},
        {"a second entity of the world's class", {item(KindEntity, 3)}, "info_null"},
        {"a brush of the world", {item(KindBrush, kWorld, 1)}, "info_null"},
        {"a face of the world", {item(KindPlane, kWorld, 0, 2)}, "info_null"},
        {"the door", {item(KindEntity, kDoor)}, "func_door"},
    };
    const auto worlds = [] {
        int32_t count = 0;
        for (int32_t e = 0; e < editor.document.entityCount; ++e) {
            const std::string* className = findKeyValue(std::as_const(editor.document), e, "classname");
            count += className != nullptr && *className == "worldspawn" ? 1 : 0;
        }
        return count;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openMap(std::string(kEditingMap) + "{\n\"classname\" \"worldspawn\"\n}\n");
        ASSERT_EQ(editor.document.entityCount, 4);
        mouse(WM_MOUSEMOVE, clientX(0), clientY(0));
        editor.document.selection = c.selection;
        editor.document.selectionCount = static_cast<int32_t>(c.selection.size());
        key('E');
        ASSERT_EQ(editor.document.entityCount, 5);
        EXPECT_EQ(*findKeyValue(editor.document, 4, "classname"), c.madeClass);
        EXPECT_EQ(worlds(), 2);
        EXPECT_EQ(editor.document.entities[4].brushCount, 0);
        ASSERT_EQ(selectionCount(), 1);
        EXPECT_EQ(selected(0).kind, KindEntity);
        EXPECT_EQ(selected(0).entityIndex, 4);
        EXPECT_EQ(editor.dragActive, 1);
        if (std::string(c.madeClass) == "info_null") {
            EXPECT_EQ(*findKeyValue(editor.document, 4, "origin"), "0 0 0");
        }
        mouse(WM_LBUTTONUP, clientX(0), clientY(0));
        expectSound();
        platform.SendMessage(editor.mainWindow, WM_ENDSESSION, TRUE, 0);  // ends without the save question
        resetEditorState();
    }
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

// G reads the grid step's leading integer; the step keys then move by it, also by 0.
TEST_F(EditingKeysTest, StepsDragsAndRelaysBeyondTheStorableRangeChangeNothingAndBeep) {
    // The first world cube, its far side moved to the edge of the range in x; the other cube stays at 200.
    std::string text = kEditingMap;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"( 64 ", "( 100000 "}, {"( 0 ", "( 99936 "}}) {
        const std::size_t end = text.find("}\n");  // the first brush only
        for (std::size_t at = text.find(from); at < end; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    openMap(text);
    ASSERT_EQ(brushOf(kWorld, 0).mins, (Vec3{99936, 0, 0}));
    setSelection(editor.document, {item(KindBrush, kWorld, 1), item(KindBrush, kWorld, 0), item(KindEntity, kLight)});
    const std::string start = formatMapText(editor.document);

    platform.beeps = 0;
    key(VK_RIGHT, true);  // 16 units on would put the far side at 100016
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(formatMapText(editor.document), start) << "no part of the selection moved";
    key(VK_LEFT, true);
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(brushOf(kWorld, 0).mins, (Vec3{99920, 0, 0}));
    EXPECT_EQ(brushOf(kWorld, 1).mins, (Vec3{184, 0, 0}));
    const std::string stepped = formatMapText(editor.document);

    // A drag held beyond the range beeps once when it gets there and moves nothing while it is there; back
    // in range, it moves again.
    platform.beeps = 0;
    mouse(WM_LBUTTONDOWN, clientX(0), clientY(0), MK_LBUTTON | MK_CONTROL);
    mouse(WM_MOUSEMOVE, clientX(100), clientY(0), MK_LBUTTON);
    mouse(WM_MOUSEMOVE, clientX(140), clientY(5), MK_LBUTTON);
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(formatMapText(editor.document), stepped);
    mouse(WM_MOUSEMOVE, clientX(-40), clientY(0), MK_LBUTTON);
    mouse(WM_LBUTTONUP, clientX(-40), clientY(0));
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(brushOf(kWorld, 0).mins, (Vec3{99888, 0, 0}));

    // A typed normal that tilts the far side (now at 99952) out of the range leaves it: (1, 0, 0.9) puts its
    // third point 57.6 units further in x. A level one is taken.
    setSelection(editor.document, {item(KindPlane, kWorld, 0, 1)});
    const std::string tilted = formatMapText(editor.document);
    platform.beeps = 0;
    platform.dialogAnswers.push_back(ok({{IDC_TEXT, "1 0 0.9"}}));
    key('N');
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(formatMapText(editor.document), tilted);
    platform.dialogAnswers.push_back(ok({{IDC_TEXT, "1 0 0"}}));
    key('N');
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(axisNormalOf(brushOf(kWorld, 0).planes[1]), (Vec3{1, 0, 0}));
    expectSound();
}

TEST_F(EditingKeysTest, GSetsTheGridStepTheStepKeysUse) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindBrush, kWorld, 1)});
    // A step outside 0 to 8192, or a text without one, is refused with a message; the prompt stays open and
    // the next answer (none queued: a cancel) decides.
    struct Case {
        Answer answer;
        int32_t grid;
        bool refused;
    };
    const Case cases[] = {
        {ok({{IDC_TEXT, "24abc"}}), 24, false},
        {cancel(), 24, false},
        {ok({{IDC_TEXT, "-8"}}), 24, true},
        {ok({{IDC_TEXT, "abc"}}), 24, true},
        {ok({{IDC_TEXT, "8193"}}), 24, true},
        {ok({{IDC_TEXT, "99999999999"}}), 24, true},
        {ok({{IDC_TEXT, "8192"}}), 8192, false},
        {ok({{IDC_TEXT, "0"}}), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << c.grid);
        const int32_t shownBefore = view0().gridSnap;
        platform.dialogAnswers.push_back(c.answer);
        platform.updateCalls.clear();
        const std::size_t boxes = platform.messageBoxesShown.size();
        key('G');
        ASSERT_FALSE(platform.dialogsShown.empty());
        EXPECT_EQ(platform.dialogsShown.back().caption, "Gridsnap");
        EXPECT_EQ(platform.dialogsShown.back().texts.at(IDC_TEXT), std::to_string(shownBefore));
        EXPECT_EQ(platform.messageBoxesShown.size(), boxes + (c.refused ? 1 : 0));
        if (c.refused) {
            EXPECT_EQ(platform.dialogsShown.back().result, 0);  // still open after the message, then cancelled
            EXPECT_NE(platform.messageBoxesShown.back().text.find("8192"), std::string::npos);
        }
        EXPECT_EQ(view0().gridSnap, c.grid);
        EXPECT_EQ(platform.updateCalls.size(), 1u);  // the camera update ends the command

        const Vec3 before = brushOf(kWorld, 1).mins;
        key(VK_RIGHT, true);
        key(VK_UP, true);
        key(VK_HOME);
        EXPECT_EQ(brushOf(kWorld, 1).mins, (before + Vec3{1.0 * c.grid, 1.0 * c.grid, -1.0 * c.grid}));
    }
    // With no grid a drag follows the mouse pixel for pixel.
    const Vec3 before = brushOf(kWorld, 1).mins;
    mouse(WM_LBUTTONDOWN, clientX(0), clientY(0), MK_LBUTTON | MK_CONTROL);
    mouse(WM_MOUSEMOVE, clientX(5), clientY(-3), MK_LBUTTON);
    mouse(WM_LBUTTONUP, clientX(5), clientY(-3));
    EXPECT_EQ(brushOf(kWorld, 1).mins, (before + Vec3{5, -3, 0}));
    expectSound();
}

// The camera prompt shows and takes map coordinates, whatever way the view looks.
TEST_F(EditingKeysTest, CameraPromptTakesMapCoordinatesInEveryOrientation) {
    openMap(kEditingMap);
    for (int32_t orientation = 1; orientation <= 6; ++orientation) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        editor.document.views[0].orientation = orientation;
        editor.cameraX = -37;
        editor.cameraY = 120;
        editor.cameraZ = 385;

        platform.dialogAnswers.push_back(ok());  // OK with the numbers as shown
        key('C');
        ASSERT_FALSE(platform.dialogsShown.empty());
        EXPECT_EQ(platform.dialogsShown.back().templateName, "GENERICEDIT");
        EXPECT_EQ(platform.dialogsShown.back().caption, "Camera Position");
        EXPECT_EQ(platform.dialogsShown.back().texts.at(IDC_TEXT), "-37 120 385");
        EXPECT_EQ(platform.dialogsShown.back().result, 1);
        EXPECT_EQ(camera(), (Camera3{-37, 120, 385}));
        EXPECT_EQ(viewEye(), camera());

        platform.dialogAnswers.push_back(ok({{IDC_TEXT, "100.9 -200.9"}}));
        key('C');
        EXPECT_EQ(camera(), (Camera3{100, -200, 385}));  // toward zero; the missing third stays
        EXPECT_EQ(viewEye(), camera());

        platform.dialogAnswers.push_back(cancel());
        key('C');
        EXPECT_EQ(camera(), (Camera3{100, -200, 385}));
    }
    // Numbers no camera can stand at are held to the 32-bit range; one that is not a number gives 0.
    platform.dialogAnswers.push_back(ok({{IDC_TEXT, "1e300 -inf nan"}}));
    key('C');
    EXPECT_EQ(camera(), (Camera3{2147483647, -2147483647 - 1, 0}));
    key(VK_RIGHT);
    EXPECT_EQ(editor.cameraX, 2147483647);
    expectSound();
}

TEST_F(EditingKeysTest, KEditsAPairOnEverySelectedEntity) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindEntity, kDoor), item(KindEntity, kLight)});
    platform.dialogAnswers.push_back(ok({{IDC_KEY, "light"}, {IDC_VALUE, "300"}}));
    platform.invalidations.clear();
    key('K');
    ASSERT_EQ(platform.dialogsShown.size(), 1u);
    EXPECT_EQ(platform.dialogsShown[0].templateName, "KEYEDIT");
    EXPECT_EQ(platform.dialogsShown[0].texts.at(IDC_KEY), "");
    EXPECT_EQ(platform.dialogsShown[0].texts.at(IDC_VALUE), "");
    EXPECT_EQ(*findKeyValue(editor.document, kDoor, "light"), "300");
    EXPECT_EQ(*findKeyValue(editor.document, kLight, "light"), "300");
    EXPECT_TRUE(infoBarRefreshed(platform));

    // An "origin" typed here moves the entity's place along with its pair.
    setSelection(editor.document, {item(KindEntity, kLight)});
    platform.dialogAnswers.push_back(ok({{IDC_KEY, "origin"}, {IDC_VALUE, "16 32 48"}}));
    key('K');
    EXPECT_EQ(editor.document.entities[kLight].origin, (Vec3{16, 32, 48}));

    // On brushes and faces there is no pair to edit: no dialog.
    setSelection(editor.document, {item(KindBrush, kWorld, 0)});
    platform.dialogAnswers.push_back(ok({{IDC_KEY, "light"}, {IDC_VALUE, "1"}}));
    key('K');
    EXPECT_EQ(platform.dialogsShown.size(), 2u);
    platform.dialogAnswers.clear();
    expectSound();
}

TEST_F(EditingKeysTest, NLaysTheSelectedFaceAlongATypedNormal) {
    openMap(kEditingMap);
    // Face 1 of the second world cube is its x = 264 side; 0 0 1 makes it a floor through its polygon point 0.
    setSelection(editor.document, {item(KindPlane, kWorld, 1, 1)});
    const Vec3 through = polygonOf(brushOf(kWorld, 1), brushOf(kWorld, 1).planes[1])[0];
    platform.dialogAnswers.push_back(cancel());
    key('N');
    EXPECT_EQ(axisNormalOf(brushOf(kWorld, 1).planes[1]), (Vec3{1, 0, 0}));
    platform.dialogAnswers.push_back(ok({{IDC_TEXT, "0 0 1"}}));
    platform.invalidations.clear();
    key('N');
    ASSERT_EQ(platform.dialogsShown.size(), 2u);
    EXPECT_EQ(platform.dialogsShown[1].caption, "Surface Normal");
    EXPECT_EQ(platform.dialogsShown[1].texts.at(IDC_TEXT), "1 0 0");
    const Plane& face = brushOf(kWorld, 1).planes[1];
    EXPECT_EQ(axisNormalOf(face), (Vec3{0, 0, 1}));
    for (const Vec3& p : face.points) EXPECT_EQ(p.z, through.z);
    EXPECT_TRUE(infoBarRefreshed(platform));

    // A whole brush selected: no face to lay, no dialog.
    setSelection(editor.document, {item(KindBrush, kWorld, 1)});
    key('N');
    EXPECT_EQ(platform.dialogsShown.size(), 2u);
    expectSound();
}

// Texture name and what follows the scales of every face line of a saved text, in order: the rest found by
// counting the 21 items of a classic line, not by reading numbers.
std::vector<std::string> namesAndRests(const std::string& text) {
    std::vector<std::string> faces;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  (", 0) != 0) continue;
        std::string name;
        size_t at = 0;
        for (int item = 0; item < 21 && at != std::string::npos; ++item) {
            const size_t start = line.find_first_not_of(" \t", at);
            at = line.find_first_of(" \t", start);
            if (item == 15) name = line.substr(start, at - start);
        }
        faces.push_back(name + (at == std::string::npos ? "" : line.substr(at)));
    }
    return faces;
}

TEST_F(EditingKeysTest, CopiesMovesAndTextureCommandsKeepTheRestOfEveryFaceLine) {
    // The first world cube's faces A and C go on after their scales, as Quake 2 faces do; the others do not.
    std::string map = kEditingMap;
    map.replace(map.find("A 0 0 0 1 1"), 11, "A 0 0 0 1 1 8 9 700");
    map.replace(map.find("C 0 0 0 1 1"), 11, "C 0 0 0 1 1\t134217729 0 0");
    openMap(map);
    const auto altKey = [&](uint32_t virtualKey, bool shift) {
        platform.setKeyDown(VK_MENU, true);
        key(virtualKey, false, shift);
        platform.setKeyDown(VK_MENU, false);
    };
    // P copies face C onto its brush, B copies that brush into the world; each placed where the mouse is.
    mouse(WM_MOUSEMOVE, clientX(10), clientY(10));
    setSelection(editor.document, {item(KindPlane, kWorld, 0, 2)});
    key('P');
    clickAt(10, 10);
    setSelection(editor.document, {item(KindBrush, kWorld, 0)});
    key('B');
    clickAt(10, 10);
    ASSERT_EQ(brushCount(kWorld), 3);
    // The texture dialog renames face C, the texture keys clear and align the offsets of the first cube.
    setSelection(editor.document, {item(KindPlane, kWorld, 0, 2)});
    platform.dialogAnswers.push_back(ok({{IDC_TEXTURE, "LAVA1"}}));
    platform.SendMessage(editor.infoBarWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(140, 25));
    ASSERT_EQ(platform.dialogsShown.size(), 1u);
    setSelection(editor.document, {item(KindBrush, kWorld, 0)});
    key('O', true);
    key('P', true);
    const std::string beforeMove = formatMapText(editor.document);
    key(VK_RIGHT, true);
    ASSERT_NE(formatMapText(editor.document), beforeMove);

    command(IDM_SAVE);
    const std::string saved = readFile(editor.currentFileName);
    // The first cube with the copy of C, its face C renamed after the brush was copied.
    const std::vector<std::string> first = {"A 8 9 700", "B", "LAVA1\t134217729 0 0", "D",
                                            "E",         "F", "C\t134217729 0 0"};
    const std::vector<std::string> plain = {"A", "B", "C", "D", "E", "F"};
    std::vector<std::string> copy = first;
    copy[2] = "C\t134217729 0 0";
    std::vector<std::string> expected = first;
    expected.insert(expected.end(), plain.begin(), plain.end());  // the second cube
    expected.insert(expected.end(), copy.begin(), copy.end());    // the copy B made
    expected.insert(expected.end(), plain.begin(), plain.end());  // the door
    EXPECT_EQ(namesAndRests(saved), expected);

    // The move undone and done again keeps every rest.
    altKey(VK_BACK, false);
    EXPECT_EQ(formatMapText(editor.document), beforeMove);
    altKey(VK_BACK, true);
    EXPECT_EQ(formatMapText(editor.document), saved);
    expectSound();
}

}  // namespace
}  // namespace zd::test
