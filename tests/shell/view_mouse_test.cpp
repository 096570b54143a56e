// The wheel and the middle button move the camera: the wheel into and out of the screen (zooming in the flat
// projections, about the point under the mouse), the middle drag across the screen with the map following the
// hand.

#include "shell/view_mouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/map_writer.h"
#include "editing_fixture.h"
#include "view/projection.h"

namespace zd::test {
namespace {

class ViewMouseTest : public EditingTest {
protected:
    Vec3 camera() const {
        return {double(editor.cameraX), double(editor.cameraY), double(editor.cameraZ)};
    }
    LRESULT wheel(int32_t x, int32_t y, int32_t delta, WPARAM flags = 0) {
        return platform.sendWheel(editor.mainWindow, x, y, delta, flags);
    }
    // The map point (in view axes) at depth w that shows at the client point (x, y).
    Vec3 under(int32_t x, int32_t y, double w) const {
        resetUnprojection();
        Vec3 point;
        EXPECT_TRUE(unprojectPoint({double(x - editor.viewCenterX), double(editor.viewCenterY - y), w}, view0(), point));
        return point;
    }
    // Where a point in view axes shows, in client pixels.
    std::pair<double, double> shownAt(Vec3 point) const {
        ViewProjector projector(view0());
        double sx = 0;
        double sy = 0;
        EXPECT_TRUE(projector.project(point, sx, sy));
        return {editor.viewCenterX + sx, editor.viewCenterY - sy};
    }
    static bool whole(Vec3 v) { return v.x == std::trunc(v.x) && v.y == std::trunc(v.y) && v.z == std::trunc(v.z); }
};

// In perspective and exponential, a notch forward is Page Up and a notch back Page Down, four of them with
// Shift, in every direction; parts of a notch add up to one.
TEST_F(ViewMouseTest, TheWheelMovesTheCameraAsPageUpAndPageDownDo) {
    openMap(kEditingMap);
    for (uint32_t projection : {'3', '4'}) {
        for (uint32_t direction : {'X', 'Y', 'Z'}) {
            SCOPED_TRACE(testing::Message() << char(projection) << " " << char(direction));
            key(projection);
            key(direction);
            const double scale = editor.viewScale;
            const Vec3 start = camera();
            key(VK_PRIOR);
            const Vec3 pageUp = camera();
            key(VK_NEXT);
            ASSERT_EQ(camera(), start);

            wheel(300, 200, WHEEL_DELTA);
            EXPECT_EQ(camera(), pageUp);
            wheel(300, 200, -WHEEL_DELTA);
            EXPECT_EQ(camera(), start);
            wheel(300, 200, WHEEL_DELTA, MK_SHIFT);
            EXPECT_EQ(camera() - start, (pageUp - start) * 4.0);
            wheel(300, 200, -4 * WHEEL_DELTA);
            EXPECT_EQ(camera(), start);
            wheel(300, 200, WHEEL_DELTA / 2);
            EXPECT_EQ(camera(), start) << "half a notch moves nothing yet";
            wheel(300, 200, WHEEL_DELTA / 2);
            EXPECT_EQ(camera(), pageUp);
            wheel(300, 200, -WHEEL_DELTA);
            EXPECT_EQ(editor.viewScale, scale) << "the wheel does not zoom here";
        }
    }
}

// In the orthographic and oblique projections a notch zooms by 0.1 and the map under the mouse stays under it
// (within the pixel that a whole-numbered camera allows), at any depth; the camera stays whole.
TEST_F(ViewMouseTest, TheWheelZoomsTheFlatProjectionsAboutThePointUnderTheMouse) {
    openMap(kEditingMap);
    const int32_t points[][2] = {{100, 150}, {900, 600}, {512, 400}, {3, 700}};
    for (uint32_t projection : {'1', '2'}) {
        for (uint32_t direction : {'X', 'Z'}) {
            for (const auto& at : points) {
                SCOPED_TRACE(testing::Message() << char(projection) << " " << char(direction) << " at " << at[0]
                                                << ", " << at[1]);
                key(projection);
                key(direction);
                key(VK_OEM_5);  // scale 1
                for (int32_t delta : {WHEEL_DELTA, WHEEL_DELTA, -3 * WHEEL_DELTA, WHEEL_DELTA}) {
                    const double depth = toView(view0().eye, view0()).z - 300;
                    const Vec3 point = under(at[0], at[1], depth);
                    const double before = editor.viewScale;
                    wheel(at[0], at[1], delta);
                    EXPECT_NEAR(editor.viewScale, before + 0.1 * delta / WHEEL_DELTA, 1e-9);
                    // A whole-numbered camera is off by up to half a unit on each axis.
                    const auto [x, y] = shownAt(point);
                    EXPECT_NEAR(x, at[0], 0.5 * editor.viewScale + 1e-6);
                    EXPECT_NEAR(y, at[1], 0.5 * editor.viewScale + 1e-6);
                    EXPECT_TRUE(whole(camera()));
                    EXPECT_EQ(view0().eye, camera());
                }
            }
        }
    }
    // At the limit the wheel changes nothing at all, and Shift zooms four steps.
    key('1');
    key(VK_OEM_5);
    wheel(500, 300, WHEEL_DELTA, MK_SHIFT);
    EXPECT_NEAR(editor.viewScale, 1.4, 1e-9);
    for (int i = 0; i < 10; ++i) wheel(500, 300, WHEEL_DELTA);
    EXPECT_EQ(editor.viewScale, 2.0);
    const Vec3 atLimit = camera();
    wheel(100, 100, WHEEL_DELTA);
    EXPECT_EQ(camera(), atLimit);
}

// A middle drag moves the camera so the map follows the mouse pixel for pixel: in the flat projections at every
// depth, in perspective and exponential at the focal depth. It measures from the press, keeps the camera whole,
// leaves the map alone (no undo step) and ends with the button's release.
TEST_F(ViewMouseTest, AMiddleDragMovesTheCameraSoTheMapFollowsTheHand) {
    openMap(kEditingMap);
    for (uint32_t projection : {'1', '2', '3', '4'}) {
        for (uint32_t direction : {'X', 'Y', 'Z'}) {
            for (double scale : {1.0, 2.0}) {
                SCOPED_TRACE(testing::Message() << char(projection) << " " << char(direction) << " scale " << scale);
                key(projection);
                key(direction);
                key(VK_OEM_5);
                for (int i = 0; scale == 2.0 && i < 10; ++i) key(VK_OEM_PLUS);
                ASSERT_EQ(editor.viewScale, scale);
                const View& view = view0();
                // The focal depth of the deep kinds; the flat kinds move every depth alike.
                const double depth = projection >= '3' ? 256 * scale : 300;
                const double w = toView(view.eye, view).z - depth;
                const Vec3 point = under(400, 300, w);
                const std::string map = formatMapText(editor.document);
                const int32_t steps = editor.history.doneCount;

                mouse(WM_MBUTTONDOWN, 400, 300, MK_MBUTTON);
                EXPECT_EQ(platform.capture, editor.mainWindow);
                mouse(WM_MOUSEMOVE, 437, 280, MK_MBUTTON);
                mouse(WM_MOUSEMOVE, 453, 271, MK_MBUTTON);
                // A whole-numbered camera is off by up to half a unit on each axis.
                const double slack = 0.5 / unitsPerPixel(view.projection, view.scale, view.perspectiveBase) + 1e-6;
                auto [x, y] = shownAt(point);
                EXPECT_NEAR(x, 453, slack);
                EXPECT_NEAR(y, 271, slack);
                EXPECT_TRUE(whole(camera()));
                mouse(WM_MBUTTONUP, 453, 271, 0);
                EXPECT_EQ(platform.capture, 0);
                const Vec3 placed = camera();
                mouse(WM_MOUSEMOVE, 100, 100, 0);
                EXPECT_EQ(camera(), placed) << "the release ended the drag";
                EXPECT_EQ(formatMapText(editor.document), map);
                EXPECT_EQ(editor.history.doneCount, steps);
            }
        }
    }
}

// During a placement the middle button starts nothing, and while it moves the camera a left press selects
// nothing.
TEST_F(ViewMouseTest, TheMiddleDragAndTheLeftButtonKeepOutOfEachOther) {
    openMap(kEditingMap);
    key('B');
    const Vec3 start = camera();
    mouse(WM_MBUTTONDOWN, 400, 300, MK_MBUTTON);
    mouse(WM_MOUSEMOVE, 450, 300, MK_MBUTTON | MK_LBUTTON);
    EXPECT_EQ(camera(), start);
    mouse(WM_MBUTTONUP, 450, 300, 0);
    key(VK_ESCAPE);

    mouse(WM_MBUTTONDOWN, clientX(4), clientY(4), MK_MBUTTON);
    mouse(WM_LBUTTONDOWN, clientX(4), clientY(4), MK_MBUTTON | MK_LBUTTON);
    EXPECT_EQ(selectionCount(), 0);
    EXPECT_EQ(editor.dragActive, 0);
    mouse(WM_MBUTTONUP, clientX(4), clientY(4), 0);
}

TEST(UnitsPerPixel, OneOverTheScaleWhereFlatTheDivisorAtTheFocalDepthElsewhere) {
    EXPECT_EQ(unitsPerPixel(1, 2.0, 1.001), 0.5);
    EXPECT_EQ(unitsPerPixel(2, 0.5, 1.001), 2.0);
    EXPECT_EQ(unitsPerPixel(3, 2.0, 1.001), 1.0);
    EXPECT_DOUBLE_EQ(unitsPerPixel(4, 2.0, 1.001), std::pow(1.001, 512.0) / 2.0);
    EXPECT_EQ(unitsPerPixel(4, 2.0, 1.0), 0.5) << "an exponential base of 1 is flat";
}

}  // namespace
}  // namespace zd::test
