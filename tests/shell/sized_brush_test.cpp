// I, the brush of a typed size: "Brush Size" takes three numbers and places a box of that size in the world,
// its lower corner following the mouse as B's cube does; anything else is refused with a message.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "document/map_writer.h"
#include "editing_fixture.h"
#include "resources/dialog_resource.h"

namespace zd::test {
namespace {

class SizedBrushTest : public EditingTest {
protected:
    static ScriptedPlatform::DialogAnswer typed(const std::string& text) {
        ScriptedPlatform::DialogAnswer answer;
        answer.typed[IDC_TEXT] = text;
        answer.button = IDOK;
        return answer;
    }
    // The box around the brush's corners.
    static std::pair<Vec3, Vec3> boxOf(const Brush& brush) {
        Vec3 low = brush.vertices.at(0);
        Vec3 high = low;
        for (const Vec3& v : brush.vertices) {
            low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
        }
        return {low, high};
    }
};

TEST_F(SizedBrushTest, TakesThreeSizesAboveZeroWithinTheBoundAndRefusesEverythingElse) {
    struct Case {
        const char* text;
        bool taken;
        Vec3 size;
    };
    const Case cases[] = {
        {"128 32 8", true, {128, 32, 8}},
        {"  16\t16 256  ", true, {16, 16, 256}},
        {"0.5 1.25 3", true, {0.5, 1.25, 3}},
        {"100000 100000 100000", true, {100000, 100000, 100000}},
        {"0 64 64", false, {}},
        {"64 64 0", false, {}},
        {"-8 64 64", false, {}},
        {"64 -0 64", false, {}},
        {"abc", false, {}},
        {"64 64", false, {}},
        {"64 64 64 64", false, {}},
        {"64 64 64x", false, {}},
        {"64,64,64", false, {}},
        {"nan 64 64", false, {}},
        {"inf 64 64", false, {}},
        {"100001 64 64", false, {}},
        {"64 64 1e6", false, {}},
    };
    openMap(kEditingMap);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string before = formatMapText(editor.document);
        const std::size_t boxes = platform.messageBoxesShown.size();
        platform.dialogAnswers.push_back(typed(c.text));
        key('I');
        ASSERT_FALSE(platform.dialogsShown.empty());
        EXPECT_EQ(platform.dialogsShown.back().caption, "Brush Size");
        if (!c.taken) {
            // Refused with a message; the prompt stayed open and the empty queue then cancelled it.
            ASSERT_EQ(platform.messageBoxesShown.size(), boxes + 1);
            EXPECT_NE(platform.messageBoxesShown.back().text.find("three numbers"), std::string::npos);
            EXPECT_EQ(platform.dialogsShown.back().answersTaken, 1);
            EXPECT_EQ(platform.dialogsShown.back().result, 0);
            EXPECT_EQ(editor.dragActive, 0);
            EXPECT_EQ(formatMapText(editor.document), before) << "nothing is made";
            continue;
        }
        EXPECT_EQ(platform.messageBoxesShown.size(), boxes);
        ASSERT_NE(editor.dragActive, 0);
        ASSERT_EQ(selectionCount(), 1);
        ASSERT_EQ(selected(0).kind, KindBrush);
        ASSERT_EQ(selected(0).entityIndex, kWorld);
        const auto [low, high] = boxOf(brushOf(kWorld, selected(0).brushIndex));
        EXPECT_EQ(low, (Vec3{0, 0, 0}));
        EXPECT_EQ(high, c.size);
        EXPECT_EQ(brushOf(kWorld, selected(0).brushIndex).planeCount, 6);
        // Placed where it is, so the next case starts from a map without a placement running.
        mouse(WM_LBUTTONUP, editor.mouseX, editor.mouseY, 0);
        expectSound();
    }
}

TEST_F(SizedBrushTest, TheLowerCornerFollowsTheMouseOnTheGridAndThePromptRemembersTheSize) {
    openMap(kEditingMap);
    const int32_t x0 = clientX(0);
    const int32_t y0 = clientY(0);
    mouse(WM_MOUSEMOVE, x0, y0);
    platform.dialogAnswers.push_back(typed("32 48 96"));
    key('I');
    EXPECT_EQ(platform.dialogsShown.back().texts.at(IDC_TEXT), "64 64 64") << "the first prompt offers the cube";
    // 37 and 21 pixels at scale 1 are 37 and 21 units, snapped to the 16-unit grid.
    mouse(WM_MOUSEMOVE, x0 + 37, y0 - 21, 0);
    const int32_t b = selected(0).brushIndex;
    EXPECT_EQ(brushOf(kWorld, b).mins, (Vec3{32, 16, 0}));
    mouse(WM_LBUTTONDOWN, x0 + 37, y0 - 21, MK_LBUTTON);
    mouse(WM_LBUTTONUP, x0 + 37, y0 - 21, 0);
    EXPECT_EQ(editor.dragActive, 0);
    EXPECT_EQ(boxOf(brushOf(kWorld, b)).second, (Vec3{64, 64, 96}));

    // One undo step takes the whole brush away.
    platform.setKeyDown(VK_MENU, true);
    key(VK_BACK);
    platform.setKeyDown(VK_MENU, false);
    EXPECT_EQ(brushCount(kWorld), 2);

    // Cancel makes nothing; the next prompt offers the last size taken.
    key('I');
    EXPECT_EQ(platform.dialogsShown.back().texts.at(IDC_TEXT), "32 48 96");
    EXPECT_EQ(brushCount(kWorld), 2);
    EXPECT_EQ(editor.dragActive, 0);
}

// In a Valve map the box has Valve faces, as B's cube has; the edit menu item runs the same command.
TEST_F(SizedBrushTest, AValveMapGetsValveFacesAndTheMenuItemAsksToo) {
    openMap("{\n\"classname\" \"worldspawn\"\n\"mapversion\" \"220\"\n}\n");
    platform.dialogAnswers.push_back(typed("8 16 24"));
    command(IDM_SIZED_BRUSH);
    ASSERT_EQ(brushCount(kWorld), 1);
    for (const Plane& plane : brushOf(kWorld, 0).planes) EXPECT_EQ(plane.form, FormValve);
    EXPECT_EQ(boxOf(brushOf(kWorld, 0)).second, (Vec3{8, 16, 24}));
}

}  // namespace
}  // namespace zd::test
