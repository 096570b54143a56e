#include "infobar/info_bar.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace zd::test {
namespace {

using InfoBarTest = ShellTest;

TEST_F(InfoBarTest, PaintsAWhiteTopLineAndAGreyBottomLine) {
    platform.screenWidth = 700;
    start();
    platform.deliverPaints();
    const auto lines = infoBarDevice.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].from, (DevicePoint{0, 0}));
    EXPECT_EQ(lines[0].to, (DevicePoint{16000, 0}));
    EXPECT_EQ(lines[0].color, 0xFFFFFFu);
    EXPECT_EQ(lines[1].from, (DevicePoint{0, 95}));
    EXPECT_EQ(lines[1].to, (DevicePoint{16000, 95}));
    EXPECT_EQ(lines[1].color, 0x808080u);
}

TEST_F(InfoBarTest, ControlColouringIsTransparentOnLightGrey) {
    start();
    RecordingDevice control;
    EXPECT_EQ(platform.SendMessage(editor.infoBarWindow, WM_CTLCOLOR, reinterpret_cast<WPARAM>(&control), 0),
              editor.infoBarBrush);
    EXPECT_EQ(platform.backgroundModes.at(&control), TRANSPARENT);
    EXPECT_EQ(platform.backgroundColors.at(&control), 0xC0C0C0u);
}

TEST_F(InfoBarTest, OwnsItsDrawContextFromCreationToDestruction) {
    start();
    ASSERT_NE(editor.infoBarDrawContext, nullptr);
    EXPECT_EQ(editor.infoBarDrawContext->originX, 0);
    EXPECT_EQ(editor.infoBarDrawContext->originY, 0);
    platform.DestroyWindow(editor.infoBarWindow);
    EXPECT_EQ(editor.infoBarDrawContext, nullptr);
}

}  // namespace
}  // namespace zd::test
