/*
 * Sends mouse messages to the editor's main window and checks what they do to the selection, the
 * map and the drag state. A test opens the editing map, usually sets a selection, sends presses,
 * moves or releases at map positions turned into client pixels, then reads the result from the
 * shared editor and platform objects. The drag state runs from 0 (idle) through 1 (pressed) to 2
 * (moved) and back to 0 on release. Where nothing may change, the map is formatted as text before
 * and after and the two compared.
 */
#include "shell/mouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/editing_fixtures.h"
#include "document/map_writer.h"
#include "shell/editing_fixture.h"

namespace zd::test {
namespace {

using MouseTest = EditingTest;

// Sorting makes the result independent of the order in which brushes sit in the entity, so a test
// can compare which brushes it holds without fixing their order. An entity without brushes gives
// an empty list.
std::vector<Vec3> minsOf(int32_t entityIndex) {
    std::vector<Vec3> result;
    const Entity& entity = editor.document.entities[entityIndex];
    for (int32_t b = 0; b < entity.brushCount; ++b) result.push_back(entity.brushes[b].mins);
    std::sort(result.begin(), result.end(), [](Vec3 a, Vec3 b) {
        // Compares x first, then y, then z, so (0, 200, 0) comes before (200, 0, 0). Expected
        // lists must be written in this same order.
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    return result;
}

TEST_F(MouseTest, ClicksWithoutTheFocusOnlyBringTheFocus) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindBrush, kWorld, 1)});
    const std::string before = formatMapText(editor.document);
    for (const UINT message : {WM_LBUTTONDOWN, WM_RBUTTONDOWN}) {
        SCOPED_TRACE(message);
        // Runs for each message, because the press before it has already moved the focus to the
        // main window.
        platform.SetFocus(editor.infoBarWindow);
        // The light stands at this spot, so a press that did more than bring the focus would
        // change the selection.
        mouse(message, clientX(-200), clientY(-200), message == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON);
        EXPECT_EQ(platform.GetFocus(), editor.mainWindow);
        ASSERT_EQ(selectionCount(), 1);
        EXPECT_EQ(selected(0).kind, KindBrush);
        EXPECT_EQ(selected(0).brushIndex, 1);
        EXPECT_EQ(editor.dragActive, 0);
        EXPECT_TRUE(platform.captureCalls.empty());
    }
    EXPECT_EQ(formatMapText(editor.document), before);
}

TEST_F(MouseTest, PlainClickSelectsTheNearestHandleAlone) {
    struct Case {
        double x, y;
        SelectionItem wanted;
    };
    const Case cases[] = {
        {198, 3, item(KindBrush, kWorld, 1)},
        {-190, -210, item(KindEntity, kLight)},
        {1, 201, item(KindBrush, kDoor, 0)},
        {-4, 196, item(KindEntity, kDoor)},  // a brush entity's handle sits 4 pixels left of and below its origin
    };
    openMap(kEditingMap);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "click at " << c.x << " " << c.y);
        // Starts with two selected items, one of them the light that the second case clicks, so
        // the test shows that a plain click drops the others even when its target was already
        // selected.
        setSelection(editor.document, {item(KindBrush, kWorld, 0), item(KindEntity, kLight)});
        // Sends the press alone, so that the armed state can be checked before the release further
        // down.
        mouse(WM_LBUTTONDOWN, clientX(c.x), clientY(c.y), MK_LBUTTON);
        ASSERT_EQ(selectionCount(), 1);
        EXPECT_EQ(selected(0).kind, c.wanted.kind);
        EXPECT_EQ(selected(0).entityIndex, c.wanted.entityIndex);
        if (c.wanted.kind == KindBrush) {
            EXPECT_EQ(selected(0).brushIndex, c.wanted.brushIndex);
        }
        // The press arms a drag: the mouse is captured until the release.
        EXPECT_EQ(editor.dragActive, 1);
        EXPECT_EQ(platform.capture, editor.mainWindow);
        EXPECT_EQ(editor.dragAnchorX, clientX(c.x));
        mouse(WM_LBUTTONUP, clientX(c.x), clientY(c.y));
        EXPECT_EQ(editor.dragActive, 0);
        EXPECT_EQ(platform.capture, 0);
    }
}

TEST_F(MouseTest, ShiftClickSelectsTheNearestFace) {
    openMap(kEditingMap);
    // The face x = 0 of the first world cube has its centre at (0, 32, 32).
    clickAt(0, 32, MK_SHIFT);
    ASSERT_EQ(selectionCount(), 1);
    EXPECT_EQ(selected(0).kind, KindPlane);
    EXPECT_EQ(selected(0).entityIndex, kWorld);
    EXPECT_EQ(selected(0).brushIndex, 0);
    // The texture identifies the face that was hit, whatever index it has within the brush.
    EXPECT_EQ(editor.document.entities[kWorld].brushes[0].planes[selected(0).planeIndex].texture, "A");
}

TEST_F(MouseTest, CtrlShiftOnABrushDoesNothing) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindBrush, kDoor, 0)});
    const std::string before = formatMapText(editor.document);
    // The second world cube has its handle here. The selected door brush gives a regrouping
    // something to move, so an unwanted one would show up in the text.
    clickAt(200, 0, MK_CONTROL | MK_SHIFT);
    EXPECT_EQ(formatMapText(editor.document), before);
    ASSERT_EQ(selectionCount(), 1);
    EXPECT_EQ(selected(0).entityIndex, kDoor);
    EXPECT_EQ(platform.beeps, 0);
    EXPECT_TRUE(platform.captureCalls.empty());
}

// Each selected brush goes into the entity once, whichever items name it, and no other brush moves.
TEST_F(MouseTest, CtrlShiftOnAnEntityRegroupsEverySelectedBrushOnce) {
    // These are the lowest corners of the map's three brushes, which serve as their identities
    // once they have changed entity.
    const Vec3 cubeA{0, 0, 0}, cubeB{200, 0, 0}, door{0, 200, 0};
    struct Case {
        const char* name;
        std::vector<SelectionItem> selection;
        double clickX, clickY;
        int32_t target;
        std::vector<Vec3> world, doorBrushes, light;  // the mins of each entity's brushes, sorted
    };
    const Case cases[] = {
        {"a brush and one of its faces",
         {item(KindBrush, kWorld, 0), item(KindPlane, kWorld, 0, 1)}, -4, 196, kDoor,
         {cubeB}, {cubeA, door}, {}},
        {"a face before its brush",
         {item(KindPlane, kWorld, 0, 3), item(KindBrush, kWorld, 0)}, -4, 196, kDoor,
         {cubeB}, {cubeA, door}, {}},
        {"a brush and one of its points",
         {item(KindBrush, kWorld, 0), item(KindPoint, kWorld, 0, 2, 1)}, -4, 196, kDoor,
         {cubeB}, {cubeA, door}, {}},
        {"two faces of one brush",
         {item(KindPlane, kWorld, 0, 0), item(KindPlane, kWorld, 0, 4)}, -4, 196, kDoor,
         {cubeB}, {cubeA, door}, {}},
        {"brushes of the world and of the door into the light",
         {item(KindBrush, kDoor, 0), item(KindBrush, kWorld, 0), item(KindBrush, kWorld, 1)}, -200, -200, kLight,
         {}, {}, {cubeA, door, cubeB}},
        {"the door's brush into the world, with a world brush already there",
         {item(KindBrush, kDoor, 0), item(KindEntity, kLight), item(KindBrush, kWorld, 1)}, -4, -4, kWorld,
         {cubeA, door, cubeB}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openMap(kEditingMap);
        // The beeps are counted over all cases, so the count is cleared to let the check below see
        // exactly the one from this click.
        platform.beeps = 0;
        editor.document.selection = c.selection;
        // The count is held apart from the items and has to match them.
        editor.document.selectionCount = static_cast<int32_t>(c.selection.size());
        clickAt(c.clickX, c.clickY, MK_CONTROL | MK_SHIFT);
        EXPECT_EQ(minsOf(kWorld), c.world);
        EXPECT_EQ(minsOf(kDoor), c.doorBrushes);
        EXPECT_EQ(minsOf(kLight), c.light);
        ASSERT_EQ(selectionCount(), 1);
        EXPECT_EQ(selected(0).kind, KindEntity);
        EXPECT_EQ(selected(0).entityIndex, c.target);
        EXPECT_EQ(platform.beeps, 1);
        EXPECT_EQ(editor.dragActive, 0);
        expectSound();
        platform.SendMessage(editor.mainWindow, WM_ENDSESSION, TRUE, 0);  // ends without the save question
        resetEditorState();
    }
}

TEST_F(MouseTest, RegroupedDoorStandsWhereItsBrushesAre) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindBrush, kWorld, 0)});
    clickAt(-4, 196, MK_CONTROL | MK_SHIFT);
    // The door has no "origin": it now stands at the lowest corner of its two cubes.
    EXPECT_EQ(editor.document.entities[kDoor].origin, (Vec3{0, 0, 0}));
}

TEST_F(MouseTest, DragsMeasureFromTheirStartAndSnapToTheGrid) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindBrush, kWorld, 1)});
    const int32_t x0 = clientX(100), y0 = clientY(100);
    mouse(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON | MK_CONTROL);
    ASSERT_EQ(editor.dragActive, 1);
    ASSERT_EQ(selectionCount(), 1);  // Ctrl keeps the selection
    struct Step {
        int32_t dx, dy;  // client pixels from the press, y downward
        Vec3 mins;
    };
    // Each offset counts from the press, not from the step before: the last one, (8, 5), is less
    // than a grid step and puts the brush back at x = 200. An offset of 40 pixels moves it by 32,
    // and 20 pixels up gives 16 in y, since client y runs against map y.
    for (const Step& s : {Step{40, 0, {232, 0, 0}}, Step{50, -20, {248, 16, 0}}, Step{-33, 17, {168, -16, 0}},
                          Step{8, 5, {200, 0, 0}}}) {
        SCOPED_TRACE(testing::Message() << s.dx << " " << s.dy);
        mouse(WM_MOUSEMOVE, x0 + s.dx, y0 + s.dy, MK_LBUTTON | MK_CONTROL);
        EXPECT_EQ(editor.dragActive, 2);
        EXPECT_EQ(brushOf(kWorld, 1).mins, s.mins);
    }
    // Ctrl is no longer held here, yet the drag goes on: it matters at the press, not during the
    // moves.
    mouse(WM_MOUSEMOVE, x0 + 64, y0, MK_LBUTTON);
    mouse(WM_LBUTTONUP, x0 + 64, y0);
    EXPECT_EQ(brushOf(kWorld, 1).mins, (Vec3{264, 0, 0}));
    // The planes must move along with the bounds: the far side of the 64-unit cube is now at 264 +
    // 64 = 328.
    EXPECT_EQ(brushOf(kWorld, 1).planes[1].points[0], (Vec3{328, 0, 0}));
    // After the release a move only follows the mouse.
    mouse(WM_MOUSEMOVE, x0 - 300, y0 + 300);
    EXPECT_EQ(brushOf(kWorld, 1).mins, (Vec3{264, 0, 0}));
    EXPECT_EQ(editor.mouseX, x0 - 300);
    EXPECT_EQ(editor.dragActive, 0);
    EXPECT_EQ(platform.capture, 0);
}

TEST_F(MouseTest, ADragWithoutAMoveChangesNothing) {
    // The braces give all three values the type WPARAM, which the list needs to have a single
    // element type. The selection is not compared, since the modifier decides what a click
    // selects.
    for (const WPARAM flags : {WPARAM{0}, WPARAM{MK_CONTROL}, WPARAM{MK_SHIFT}}) {
        SCOPED_TRACE(flags);
        openMap(kEditingMap);
        setSelection(editor.document, {item(KindBrush, kWorld, 1)});
        const std::string before = formatMapText(editor.document);
        clickAt(200, 0, flags);
        EXPECT_EQ(formatMapText(editor.document), before);
        EXPECT_EQ(editor.dragActive, 0);
        platform.SendMessage(editor.mainWindow, WM_ENDSESSION, TRUE, 0);  // ends without the save question
        resetEditorState();
    }
}

TEST_F(MouseTest, MovesRecordTheMouseAsSignedPixelsWithOrWithoutADrag) {
    openMap(kEditingMap);
    const std::string before = formatMapText(editor.document);
    // The message packs each coordinate into 16 bits, and the last pair holds the two extremes of
    // that range. Read as unsigned, -30 would come out as 65506.
    for (const auto& [x, y] : {std::pair{15, 700}, std::pair{-30, -5}, std::pair{-32768, 32767}}) {
        mouse(WM_MOUSEMOVE, x, y);
        EXPECT_EQ(editor.mouseX, x);
        EXPECT_EQ(editor.mouseY, y);
    }
    EXPECT_EQ(formatMapText(editor.document), before);
}

TEST_F(MouseTest, PressesDuringADragStartNothing) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindBrush, kWorld, 1)});
    mouse(WM_LBUTTONDOWN, clientX(200), clientY(0), MK_LBUTTON | MK_CONTROL);
    // Moves 32 pixels from the press, which takes the drag from armed to moving before the extra
    // presses arrive.
    mouse(WM_MOUSEMOVE, clientX(232), clientY(0), MK_LBUTTON);
    mouse(WM_RBUTTONDOWN, clientX(-200), clientY(-200), MK_LBUTTON | MK_RBUTTON);
    EXPECT_EQ(mouse(WM_LBUTTONDOWN, clientX(-200), clientY(-200), MK_LBUTTON), 0);
    ASSERT_EQ(selectionCount(), 1);
    EXPECT_EQ(selected(0).kind, KindBrush);
    EXPECT_EQ(editor.dragActive, 2);
    // The one capture call belongs to the first press, so neither later press captured the mouse
    // again.
    EXPECT_EQ(platform.captureCalls.size(), 1u);
}

TEST_F(MouseTest, RightClickTogglesEntitiesAndBrushes) {
    openMap(kEditingMap);
    setSelection(editor.document, {item(KindBrush, kWorld, 1)});
    rightClickAt(-200, -200);
    ASSERT_EQ(selectionCount(), 2);
    EXPECT_EQ(selected(1).kind, KindEntity);
    EXPECT_EQ(selected(1).entityIndex, kLight);
    // The second click removes the brush that was selected from the start, and the light moves up
    // from index 1 to index 0.
    rightClickAt(200, 0);
    ASSERT_EQ(selectionCount(), 1);
    EXPECT_EQ(selected(0).entityIndex, kLight);
    EXPECT_EQ(editor.dragActive, 0);
}

TEST_F(MouseTest, RightClickOnASelectedFacePicksItsPointsAndShiftSnapsIt) {
    openMap(kEditingMap);
    // Face 0 of the first cube is x = 0 through (0 0 0) (0 64 0) (0 0 64).
    setSelection(editor.document, {item(KindPlane, kWorld, 0, 0)});
    // Seen from above, the face's points lie at (0, 0), (0, 64) and (0, 0). The click is 4 units
    // from the second and 60 from the others, hence point index 1.
    rightClickAt(0, 60);
    ASSERT_EQ(selectionCount(), 1);
    EXPECT_EQ(selected(0).kind, KindPoint);
    EXPECT_EQ(selected(0).pointIndex, 1);

    // Shift snaps instead of picking: the selection stays the face, lying through its corner.
    setSelection(editor.document, {item(KindPlane, kWorld, 0, 0)});
    const std::string before = formatMapText(editor.document);
    rightClickAt(0, 60, MK_SHIFT);
    ASSERT_EQ(selectionCount(), 1);
    EXPECT_EQ(selected(0).kind, KindPlane);
    const Plane& face = planeOf(editor.document, kWorld, 0, 0);
    // The face already lay on x = 0, so snapping must leave all its points there, and the brush
    // keeps its bounds.
    for (const Vec3& point : face.points) EXPECT_EQ(point.x, 0.0);
    EXPECT_EQ(brushOf(kWorld, 0).mins, (Vec3{0, 0, 0}));
    expectSound();
}

}  // namespace
}  // namespace zd::test
