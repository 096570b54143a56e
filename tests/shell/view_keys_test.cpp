/*
 * Sends key presses to the main window and checks what they do to the camera, the projection,
 * orientation, scale and perspective base of view 0, the info bar and the repaints. The keys work
 * on the global editor state, and view 0 holds its own copy of the camera and scale values, so
 * many checks compare the two. start() creates the windows and has to run before a key is sent; a
 * screen size has to be set before that. The tests of F share a helper that projects the eight
 * corners of a box and wants them all inside the visible part of the window.
 */
#include "shell/view_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "document/record_ops.h"
#include "shell/main_window.h"
#include "shell_fixture.h"
#include "test_maps.h"
#include "view/framing.h"
#include "view/projection.h"

namespace zd::test {
namespace {

using ViewKeysTest = ShellTest;

// Groups the three coordinates so that one comparison covers them and a failure prints them
// through the operator below.
struct Camera {
    int32_t x, y, z;
    bool operator==(const Camera&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Camera& c) {
    return out << "(" << c.x << ", " << c.y << ", " << c.z << ")";
}
// Reads the editor's whole-number camera, not the eye of view 0, which is a separate copy in
// doubles.
Camera camera() { return {editor.cameraX, editor.cameraY, editor.cameraZ}; }

// The same key moves along different map axes depending on the orientation. Opposite sides mirror
// each other: Page Up goes to x -16 in orientation 1 and to x 16 in orientation 4.
TEST_F(ViewKeysTest, CameraKeysStepSixteenAlongTheViewAxes) {
    struct Case {
        int32_t orientation;
        uint32_t key;
        Camera moved;  // from (0, 0, 384)
    };
    const Case cases[] = {
        {3, VK_PRIOR, {0, 0, 368}},  // Page Up: into the screen, down in map z
        {3, VK_NEXT, {0, 0, 400}},   {3, VK_LEFT, {-16, 0, 384}},  {3, VK_UP, {0, 16, 384}},
        {1, VK_LEFT, {0, -16, 384}},  // looking along x, left is -y
        {1, VK_UP, {0, 0, 400}},      {1, VK_PRIOR, {-16, 0, 384}}, {2, VK_RIGHT, {-16, 0, 384}},
        {4, VK_PRIOR, {16, 0, 384}},  {5, VK_NEXT, {0, -16, 384}},  {6, VK_DOWN, {0, 16, 384}},
        {6, VK_NEXT, {0, 0, 368}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " key " << c.key);
        // Put back for each row, so the expected values are absolute and rows can be reordered.
        // Page Up in orientation 3 takes z from 384 to 368.
        editor.cameraX = 0;
        editor.cameraY = 0;
        editor.cameraZ = 384;
        editor.document.views[0].orientation = c.orientation;
        key(c.key);
        EXPECT_EQ(camera(), c.moved);
        // The whole-number camera must have been copied to view 0 by the same key press.
        EXPECT_EQ(view0().eye, (Vec3{double(c.moved.x), double(c.moved.y), double(c.moved.z)}));
    }
}

TEST_F(ViewKeysTest, CtrlArrowsAndPagesLeaveTheCameraAlone) {
    start();
    for (uint32_t k : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT}) {
        SCOPED_TRACE(k);
        // The records pile up across keys, so they are emptied to judge this key alone.
        platform.invalidations.clear();
        platform.updateCalls.clear();
        EXPECT_EQ(key(k, true), 0);
        EXPECT_EQ(camera(), (Camera{0, 0, 384}));
        // The selection step only redraws over the old picture; no camera command repaints the view.
        EXPECT_TRUE(platform.updateCalls.empty());
        // An invalidation of the main window with erase is the mark of a full repaint of the view;
        // one without erase is allowed here.
        for (const auto& i : platform.invalidations)
            EXPECT_FALSE(i.window == editor.mainWindow && i.erase == TRUE);
    }
    // The same key without Ctrl does move the camera, which shows that Ctrl was what held it still
    // above.
    key(VK_LEFT);
    EXPECT_EQ(camera(), (Camera{-16, 0, 384}));
}

TEST_F(ViewKeysTest, CommandKeysRepaintTheViewAtOnce) {
    start();
    // Gets the paints left over from the start out of the way, so that those counted below belong
    // to the keys.
    platform.deliverPaints();
    for (uint32_t k : {uint32_t{VK_LEFT}, uint32_t{'3'}, uint32_t{'X'}, uint32_t{VK_OEM_PLUS}, uint32_t{VK_OEM_2}}) {
        SCOPED_TRACE(k);
        platform.paints.clear();
        platform.updateCalls.clear();
        key(k);
        // No paints are delivered by hand after the key. The paint found below must therefore come
        // from the key's own update call, with the background erased.
        ASSERT_EQ(platform.updateCalls.size(), 1u);
        EXPECT_EQ(platform.updateCalls[0], editor.mainWindow);
        ASSERT_EQ(platform.paints.size(), 1u);
        EXPECT_EQ(platform.paints[0].window, editor.mainWindow);
        EXPECT_EQ(platform.paints[0].erase, TRUE);
    }
}

TEST_F(ViewKeysTest, UnknownKeysDoNothing) {
    start();
    platform.deliverPaints();
    // The digit 5 lies just past the four projections.
    for (uint32_t k : {uint32_t{'Q'}, uint32_t{'5'}, uint32_t{VK_F1}, uint32_t{VK_OEM_7}, uint32_t{VK_OEM_1}}) {
        SCOPED_TRACE(k);
        platform.invalidations.clear();
        EXPECT_EQ(key(k), 0);
        EXPECT_TRUE(platform.invalidations.empty());
    }
    EXPECT_EQ(camera(), (Camera{0, 0, 384}));
    EXPECT_EQ(view0().projection, 3);
    EXPECT_EQ(view0().orientation, 3);
}

// Projection 3 is in force at the start, so it comes last; that way each of the four presses has
// to change the value.
TEST_F(ViewKeysTest, NumberKeysChooseTheProjection) {
    start();
    for (int32_t p : {1, 2, 4, 3}) {
        // Virtual key codes of the digits equal their characters, so '0' + 4 is the key 4.
        key('0' + p);
        EXPECT_EQ(view0().projection, p);
    }
    // The numeric pad's digits are other keys.
    key(VK_NUMPAD0 + 1);
    EXPECT_EQ(view0().projection, 3);
}

TEST_F(ViewKeysTest, XYZChooseTheOrientationWithShiftForTheOppositeSide) {
    struct Case {
        uint32_t key;
        bool control;
        bool shift;
        int32_t orientation;
    };
    start();
    // Shift adds 3 to the orientation, for example Y gives 2 and Shift+Y gives 5. The last two
    // rows show that Ctrl makes no difference.
    for (const Case c : {Case{'X', false, false, 1}, Case{'X', false, true, 4}, Case{'Y', false, false, 2},
                         Case{'Y', false, true, 5}, Case{'Z', false, false, 3}, Case{'Z', false, true, 6},
                         Case{'X', true, false, 1}, Case{'Y', true, true, 5}}) {
        SCOPED_TRACE(testing::Message() << char(c.key) << " ctrl " << c.control << " shift " << c.shift);
        // 0 is none of the six orientations, so a key that did nothing cannot pass by luck.
        editor.document.views[0].orientation = 0;
        key(c.key, c.control, c.shift);
        EXPECT_EQ(view0().orientation, c.orientation);
    }
}

TEST_F(ViewKeysTest, ScaleStaysWithinItsLimits) {
    start();
    for (uint32_t plus : {uint32_t{VK_ADD}, uint32_t{VK_OEM_PLUS}}) {
        SCOPED_TRACE(plus);
        editor.viewScale = 1.0;
        // Nine presses from 1.0 must stay below the limit and the tenth must reach it. The limit
        // is compared exactly, so a value that rounding leaves slightly off 2.0 would fail.
        for (int i = 0; i < 9; ++i) key(plus);
        EXPECT_LT(editor.viewScale, 2.0);
        key(plus);
        EXPECT_EQ(editor.viewScale, 2.0);
        key(plus);
        EXPECT_EQ(editor.viewScale, 2.0);
        EXPECT_EQ(view0().scale, 2.0);
    }
    for (uint32_t minus : {uint32_t{VK_SUBTRACT}, uint32_t{VK_OEM_MINUS}}) {
        SCOPED_TRACE(minus);
        editor.viewScale = 1.0;
        // Downward the ninth press is the one that arrives at 0.2, and five more must not go below
        // it.
        for (int i = 0; i < 8; ++i) key(minus);
        EXPECT_GT(editor.viewScale, 0.2);
        key(minus);
        EXPECT_EQ(editor.viewScale, 0.2);
        for (int i = 0; i < 5; ++i) key(minus);
        EXPECT_EQ(editor.viewScale, 0.2);
        EXPECT_EQ(view0().scale, 0.2);
    }
    for (uint32_t reset : {uint32_t{VK_MULTIPLY}, uint32_t{VK_OEM_5}}) {
        // Set behind the view's back to a value that is neither limit nor default, so the reset
        // has something to undo in both copies.
        editor.viewScale = 0.7;
        key(reset);
        EXPECT_EQ(editor.viewScale, 1.0);
        EXPECT_EQ(view0().scale, 1.0);
    }
}

TEST_F(ViewKeysTest, PerspectiveBaseStaysWithinItsLimits) {
    start();
    // The steps are 0.0005, so the range from 1.0 to 1.005 takes ten of them; thirty presses run
    // well past the end from wherever the value starts.
    for (int i = 0; i < 30; ++i) {
        key(VK_OEM_PERIOD);
        ASSERT_LE(editor.viewPerspectiveBase, 1.005);
    }
    EXPECT_EQ(editor.viewPerspectiveBase, 1.005);
    EXPECT_EQ(view0().perspectiveBase, 1.005);
    for (int i = 0; i < 30; ++i) {
        key(VK_OEM_COMMA);
        ASSERT_GE(editor.viewPerspectiveBase, 1.0);
    }
    EXPECT_EQ(editor.viewPerspectiveBase, 1.0);
    key(VK_OEM_PERIOD);
    // One step up from the lower limit. The sum is rounded in binary, so it is compared with a
    // tolerance, unlike the limits and the reset value, which are exact.
    EXPECT_NEAR(editor.viewPerspectiveBase, 1.0005, 1e-12);
    // The slash key goes back to 1.001, not to the lower limit of 1.0.
    key(VK_OEM_2);
    EXPECT_EQ(editor.viewPerspectiveBase, 1.001);
    EXPECT_EQ(view0().perspectiveBase, 1.001);
}

TEST_F(ViewKeysTest, TTwiceRestoresTheInfoBarAndTheOrigin) {
    // Has to precede start(), which sizes the window from the screen.
    platform.screenWidth = 800;
    platform.screenHeight = 600;
    start();
    // Half of 600 is 300, and the visible info bar pushes the centre down by 24.
    ASSERT_EQ(editor.viewCenterY, 324);
    platform.shows.clear();
    platform.deliverPaints();
    platform.paints.clear();

    key('T');
    EXPECT_EQ(editor.infoBarVisible, 0);
    EXPECT_FALSE(platform.window(editor.infoBarWindow)->visible);
    EXPECT_EQ(editor.viewCenterY, 300);
    // The drawing context keeps its own origin, which must follow the centre or the picture would
    // be drawn 24 pixels off.
    EXPECT_EQ(editor.viewDrawContext->originY, 300);
    ASSERT_EQ(platform.shows.size(), 1u);
    EXPECT_EQ(platform.shows[0].command, SW_HIDE);
    ASSERT_EQ(platform.paints.size(), 1u);
    EXPECT_EQ(platform.paints[0].window, editor.mainWindow);

    key('T', false, true);
    EXPECT_EQ(editor.infoBarVisible, 1);
    EXPECT_TRUE(platform.window(editor.infoBarWindow)->visible);
    EXPECT_EQ(editor.viewCenterY, 324);
    EXPECT_EQ(editor.viewDrawContext->originY, 324);
    EXPECT_EQ(editor.viewCenterX, 400);
    ASSERT_EQ(platform.shows.size(), 2u);
    // SW_SHOWNA shows the window without activating it, so the keyboard focus stays where it was.
    EXPECT_EQ(platform.shows[1].command, SW_SHOWNA);

    // Resizing while hidden leaves out the shift; showing adds it back.
    key('T');
    // Half of the new height of 200 is 100. With the bar back the shift of 24 gives 124.
    platform.SendMessage(editor.mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 200));
    EXPECT_EQ(editor.viewCenterY, 100);
    key('T');
    EXPECT_EQ(editor.viewCenterY, 124);
}

TEST_F(ViewKeysTest, CameraStaysWholeAndViewZeroInStepAfterEveryKey) {
    start();
    const uint32_t keys[] = {VK_LEFT, 'X', VK_PRIOR, 'Y', VK_UP, VK_OEM_PLUS, 'Z', VK_NEXT, VK_RIGHT, '4', VK_DOWN};
    for (uint32_t k : keys) {
        // Y goes with Shift and so selects orientation 5; the other keys are pressed plain.
        key(k, false, k == 'Y');
        EXPECT_EQ(view0().eye, (Vec3{double(editor.cameraX), double(editor.cameraY), double(editor.cameraZ)}));
        EXPECT_EQ(view0().scale, editor.viewScale);
        EXPECT_EQ(view0().perspectiveBase, editor.viewPerspectiveBase);
    }
    // Left in orientation 3, Page Up in 1 (-x), Up in 5 (+z), Page Down in 3, Right in 3, Down in 3.
    EXPECT_EQ(camera(), (Camera{-16, -16, 416}));
}

// Every corner of the box lies in front of the camera and inside the part of the window the info bar leaves.
::testing::AssertionResult cornersInView(const MapBounds& bounds, const ScriptedPlatform& platform) {
    const auto* main = platform.window(editor.mainWindow);
    // A visible info bar covers the top of the main window, so a corner drawn under it counts as
    // out of view.
    const int32_t top = editor.infoBarVisible != 0 ? kInfoBarHeight : 0;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose between the smaller and larger side on x, y and z: corner
        // 5 is maxs.x, mins.y, maxs.z.
        const Vec3 corner{(i & 1) ? bounds.maxs.x : bounds.mins.x, (i & 2) ? bounds.maxs.y : bounds.mins.y,
                          (i & 4) ? bounds.maxs.z : bounds.mins.z};
        resetProjection();
        Vec3 screen;
        const View& view = editor.document.views[0];
        // A point behind the camera has no place on the screen, so this is tested before the
        // coordinates are used.
        if (!projectPoint(toView(corner, view), view, screen))
            return ::testing::AssertionFailure() << "corner " << i << " is behind the camera";
        // Device pixels, as drawing places them.
        const int32_t x = editor.viewCenterX + static_cast<int32_t>(screen.x);
        const int32_t y = editor.viewCenterY - static_cast<int32_t>(screen.y);
        if (x < 0 || x >= main->width || y < top || y >= main->height)
            return ::testing::AssertionFailure() << "corner " << i << " is drawn at (" << x << ", " << y << ")";
    }
    return ::testing::AssertionSuccess();
}

// F in each projection and direction on a real map. Flat projections draw at the scale's size alone, so they
// are tried at the smallest scale on a 1920 x 1200 screen, where a whole level fits (E1M1 seen from above is
// deeper than a 768-pixel screen shows even at 0.2).
void expectFKeyFramesEverywhere(const MapBounds& bounds, ScriptedPlatform& platform) {
    // The second number tells whether Shift is held, which turns the view to the opposite side.
    const uint32_t directions[][2] = {{'X', 0}, {'Y', 0}, {'Z', 0}, {'X', 1}, {'Y', 1}, {'Z', 1}};
    for (uint32_t projection = '1'; projection <= '4'; ++projection) {
        for (const auto& direction : directions) {
            SCOPED_TRACE(testing::Message() << "projection " << char(projection) << " key "
                                            << char(direction[0]) << (direction[1] ? " with Shift" : ""));
            // Written directly into the editor; the keys that follow bring it into view 0 before F
            // is pressed.
            editor.viewScale = projection <= '2' ? 0.2 : 1.0;
            platform.pressKey(editor.mainWindow, projection);
            platform.pressKey(editor.mainWindow, direction[0], false, direction[1] != 0);
            // A copy, because F changes the view in place and the old values are needed for
            // comparison.
            const View before = editor.document.views[0];
            platform.pressKey(editor.mainWindow, 'F');
            const View& after = editor.document.views[0];
            EXPECT_EQ(after.projection, before.projection);
            EXPECT_EQ(after.orientation, before.orientation);
            EXPECT_EQ(after.scale, before.scale);
            EXPECT_EQ(after.eye, (Vec3{double(editor.cameraX), double(editor.cameraY), double(editor.cameraZ)}));
            EXPECT_TRUE(cornersInView(bounds, platform));
            // Also a copy: the reference above sees the second F, and comparing through it would
            // compare the eye with itself.
            const Vec3 framed = after.eye;
            platform.pressKey(editor.mainWindow, 'F');
            EXPECT_EQ(editor.document.views[0].eye, framed) << "a second F moved the camera";
        }
    }
}

TEST_F(ViewKeysTest, FFramesARealMapInEveryProjectionAndDirection) {
    for (const char* name : {"E1M1-edited-ents.map", "retrojam1_ericw.map"}) {
        SCOPED_TRACE(name);
        // A missing map is passed over with continue, so the other one is still tried; GTEST_SKIP
        // would end the whole test.
        if (!std::filesystem::exists(mapPath(name))) {
            std::cout << "real map " << mapPath(name) << " is not there: skipped\n";
            continue;
        }
        // Starts the editor once, for the first map that is present; the second is opened in the
        // same windows.
        if (editor.mainWindow == 0) {
            platform.screenWidth = 1920;
            platform.screenHeight = 1200;
            start();
        }
        openMapFile(mapPath(name));
        // If the open failed, the bounds below would belong to whatever was loaded before.
        ASSERT_EQ(editor.currentFileName, mapPath(name));
        const MapBounds bounds = framingBounds(editor.document);
        ASSERT_FALSE(bounds.empty);
        expectFKeyFramesEverywhere(bounds, platform);
    }
}

TEST_F(ViewKeysTest, FFramesTheSelectionOnlyAndRepaints) {
    start();
    openMapFile(writeFile("small.map", kSmallMap));
    // The player start alone, far below the brush.
    appendSelectionItem(editor.document);
    editor.document.selection[0].kind = KindEntity;
    // Entity 1 is the player start; selecting it must keep the brush out of the framing.
    editor.document.selection[0].entityIndex = 1;
    platform.invalidations.clear();
    key('F');
    // The camera stops 32 above the map height of -100, which is the -68 expected again below.
    EXPECT_EQ(camera(), (Camera{32, 32, -100 + 32}));
    EXPECT_FALSE(platform.invalidations.empty());
    // The info bar hidden gives more room but the same place for a point.
    key('T');
    key('F');
    EXPECT_EQ(camera(), (Camera{32, 32, -68}));
}

}  // namespace
}  // namespace zd::test

namespace zd::test {
namespace {

// F on a face or a point frames its whole brush: in every projection and direction, the camera ends outside
// the cube (its depth beyond the cube's nearest side), even for the face on the far side of it.
TEST_F(ViewKeysTest, FOnAFaceOrAPointFramesItsWholeBrush) {
    start();
    openMapFile(writeFile("small.map", kSmallMap));
    const uint32_t directions[][2] = {{'X', 0}, {'Y', 0}, {'Z', 0}, {'X', 1}, {'Y', 1}, {'Z', 1}};
    for (int32_t kind : {KindPlane, KindPoint}) {
        for (int32_t plane = 0; plane < 6; ++plane) {
            for (uint32_t projection = '1'; projection <= '4'; ++projection) {
                for (const auto& direction : directions) {
                    SCOPED_TRACE(testing::Message() << "kind " << kind << " plane " << plane << " projection "
                                                    << char(projection) << " key " << char(direction[0])
                                                    << (direction[1] ? " with Shift" : ""));
                    // Leaves the new item as the whole selection, so F has just this face or point
                    // to go by.
                    clearSelection(editor.document);
                    SelectionItem& item = editor.document.selection[appendSelectionItem(editor.document)];
                    item.kind = kind;
                    item.planeIndex = plane;
                    item.pointIndex = 1;
                    // Projection and direction come before F, since the place of the camera
                    // depends on both.
                    key(projection);
                    key(direction[0], false, direction[1] != 0);
                    key('F');
                    const View& view = view0();
                    // Both the eye and the corners are taken into view space, where a larger z is
                    // nearer to the viewer. One comparison then serves all six directions.
                    const Vec3 eye = toView(view.eye, view);
                    // Starts below any corner, so the maximum over the eight corners replaces it.
                    double nearest = -1e300;
                    for (double x : {0.0, 64.0})
                        for (double y : {0.0, 64.0})
                            for (double z : {0.0, 64.0}) nearest = std::max(nearest, toView(Vec3{x, y, z}, view).z);
                    // Looking down in orientation 3, the nearest side is the top at map z 64. The
                    // camera must end above it even when the selected face is the bottom one.
                    EXPECT_GT(eye.z, nearest) << "the camera is inside the brush or behind its near side";
                    // The depth check alone would accept a camera far off to one side; this one
                    // also wants the whole brush in the window.
                    EXPECT_TRUE(cornersInView(framingBounds(editor.document), platform));
                }
            }
        }
    }
}

}  // namespace
}  // namespace zd::test
