/*
 * Starts the editor against a scripted platform and checks what start-up leaves behind: windows,
 * brushes, show calls, layout, the first view, the file dialog record, the configuration and a map
 * named on the command line. Most tests use the fixture's start(), those with a map path call
 * startEditor directly, and the second-instance test calls WinMain. Results are read back from the
 * platform's records and from the shared editor and configuration objects. What a start is to
 * find, such as zd.cfg or a screen size, has to be in place before it.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "document/record_ops.h"
#include "resources/menu_resource.h"
#include "shell_fixture.h"
#include "state/editor_state.h"

namespace zd::test {
namespace {

using StartupTest = ShellTest;

TEST_F(StartupTest, RegistersBothClassesAndCreatesTheWindowsAsDesigned) {
    start();
    EXPECT_EQ(platform.registeredClasses, (std::vector<std::string>{"ZDWINAPP", "ZDTOOLB"}));
    EXPECT_EQ(editor.appInstance, 7);

    const auto* main = platform.window(editor.mainWindow);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->className, "ZDWINAPP");
    // The title names the map first: a new one is untitled and has nothing to save.
    EXPECT_EQ(main->title, "untitled - Zandrel Beta 0.85");
    EXPECT_EQ(main->style, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
    EXPECT_EQ(main->menuName, "ZDMENU");
    EXPECT_EQ(main->parent, 0);

    const auto* bar = platform.window(editor.infoBarWindow);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->className, "ZDTOOLB");
    EXPECT_EQ(bar->title, "");
    EXPECT_EQ(bar->style, WS_CHILD);
    EXPECT_EQ(bar->parent, editor.mainWindow);
    EXPECT_TRUE(bar->menuName.empty());

    // Two class backgrounds (black, light grey) and the control-colouring brush (light grey).
    std::vector<ColorRef> colors;
    // The colours are compared as an ordered list, in the order platform.brushes is walked, so
    // black has to come out first.
    for (const auto& [brush, color] : platform.brushes) colors.push_back(color);
    EXPECT_EQ(colors, (std::vector<ColorRef>{0x000000, 0xC0C0C0, 0xC0C0C0}));
    // The colour list cannot tell the two grey brushes apart, so the info bar's own handle is
    // looked up here; at() throws if the platform never made that brush.
    EXPECT_EQ(platform.brushes.at(editor.infoBarBrush), 0xC0C0C0u);
}

TEST_F(StartupTest, ShowStateNormalMaximisesAndAnyOtherIsUsedAsGiven) {
    struct Case {
        int32_t requested;
        int32_t shown;
    };
    for (const Case c : {Case{SW_SHOWNORMAL, SW_SHOWMAXIMIZED}, Case{SW_SHOWMINIMIZED, SW_SHOWMINIMIZED},
                         Case{SW_SHOW, SW_SHOW}, Case{SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED}}) {
        SCOPED_TRACE(c.requested);
        // Each case needs a start of its own, so the fixture is cycled by hand. TearDown still
        // runs on the platform of the pass before, then the platform is replaced and set up again.
        // With the old one kept, the recorded shows would add up and the count of two below would
        // fail from the second case on.
        TearDown();
        platform = ScriptedPlatform();
        SetUp();
        start(c.requested);
        // The order counts: the main window is shown first, then the bar with SW_SHOWNA, which
        // shows a window without activating it.
        ASSERT_EQ(platform.shows.size(), 2u);
        EXPECT_EQ(platform.shows[0].window, editor.mainWindow);
        EXPECT_EQ(platform.shows[0].command, c.shown);
        EXPECT_EQ(platform.shows[1].window, editor.infoBarWindow);
        EXPECT_EQ(platform.shows[1].command, SW_SHOWNA);
    }
}

TEST_F(StartupTest, MaximisedStartLaysTheInfoBarAcrossTheTop) {
    platform.screenWidth = 1280;
    platform.screenHeight = 1001;
    start();
    // The size message of the window's creation found no info bar; the one of the show moved it.
    ASSERT_EQ(platform.moves.size(), 1u);
    const auto move = platform.moves[0];
    EXPECT_EQ(move.window, editor.infoBarWindow);
    EXPECT_EQ(move.x, 0);
    EXPECT_EQ(move.y, 0);
    EXPECT_EQ(move.width, 1280);
    EXPECT_EQ(move.height, 96);
    EXPECT_EQ(move.repaint, TRUE);
    EXPECT_EQ(editor.viewCenterX, 640);
    // The odd screen height pins the rounding: half of 1001 is 500.5, and the expected 524 is 500
    // + 24, so the half is dropped.
    EXPECT_EQ(editor.viewCenterY, 500 + 24);
    EXPECT_EQ(editor.viewDrawContext->originX, 640);
    EXPECT_EQ(editor.viewDrawContext->originY, 524);
}

TEST_F(StartupTest, CameraAndViewZeroStartAsDesigned) {
    start();
    EXPECT_EQ(editor.cameraX, 0);
    EXPECT_EQ(editor.cameraY, 0);
    EXPECT_EQ(editor.cameraZ, 384);
    ASSERT_EQ(editor.document.viewCount, 1);
    EXPECT_EQ(view0().eye, (Vec3{0, 0, 384}));
    // EXPECT_EQ compares doubles exactly, so a base that had passed through a float would no
    // longer equal 1.001.
    EXPECT_EQ(view0().perspectiveBase, 1.001);
    EXPECT_EQ(view0().scale, 1.0);
    EXPECT_EQ(view0().drawContext, editor.viewDrawContext);
    EXPECT_EQ(view0().projection, 3);
    EXPECT_EQ(view0().orientation, 3);
    // A new map: the world entity only, nothing selected, no file name.
    ASSERT_EQ(editor.document.entityCount, 1);
    ASSERT_NE(findKeyValue(editor.document, 0, "classname"), nullptr);
    EXPECT_EQ(*findKeyValue(editor.document, 0, "classname"), "worldspawn");
    EXPECT_EQ(editor.document.selectionCount, 0);
    EXPECT_EQ(editor.currentFileName, "");
    EXPECT_NE(editor.infoBarDrawContext, nullptr);
    EXPECT_EQ(editor.infoBarVisible, 1);
}

TEST_F(StartupTest, FileDialogRecordIsSharedAndOwnedByTheMainWindow) {
    start();
    const OPENFILENAME& record = editor.fileDialogRecord;
    EXPECT_EQ(record.hwndOwner, editor.mainWindow);
    EXPECT_EQ(record.lStructSize, 72u);
    ASSERT_EQ(record.filters.size(), 2u);
    EXPECT_EQ(record.filters[0].description, "MAP Files (*.map)");
    EXPECT_EQ(record.filters[0].pattern, "*.map");
    EXPECT_EQ(record.filters[1].description, "All Files (*.*)");
    EXPECT_EQ(record.filters[1].pattern, "*.*");
    EXPECT_EQ(record.nFilterIndex, 0);
    EXPECT_EQ(record.Flags, 0x1802u);
    // Given without a dot, as the Win32 file dialog takes a default extension.
    EXPECT_EQ(record.lpstrDefExt, "map");
}

TEST_F(StartupTest, ReadsZdCfgFromTheCurrentFolder) {
    // Written before start(), which reads the file. The numbers of the entbox line are not checked
    // below, just its class name and the count of boxes.
    writeFile("zd.cfg", "entbox info_player_start 0 -16 -16 -24 16 16 32\ncolorentmodels 1\n");
    start();
    ASSERT_EQ(configuration.entityBoxCount, 1);
    EXPECT_EQ(configuration.entityBoxes[0].className, "info_player_start");
    EXPECT_EQ(configuration.colorEntityModels, 1);
}

TEST_F(StartupTest, WithoutZdCfgTheEditorStartsWithNoEntityBoxes) {
    start();
    EXPECT_EQ(configuration.entityBoxCount, 0);
    EXPECT_NE(platform.window(editor.mainWindow), nullptr);
}

TEST_F(StartupTest, SecondInstanceExitsWithOneAndCreatesNothing) {
    // The second argument is the previous instance, and any value but 0 marks this run as a second
    // one; the startEditor calls below pass 0 there. The return has to come before the first class
    // is registered, which the empty records below confirm.
    EXPECT_EQ(WinMain(7, 3, "", SW_SHOWNORMAL), 1);
    EXPECT_TRUE(platform.registeredClasses.empty());
    EXPECT_EQ(platform.findWindow("ZDWINAPP"), 0);
    EXPECT_TRUE(platform.shows.empty());
    EXPECT_TRUE(platform.delivered.empty());
}

TEST_F(StartupTest, ExitEndsTheLoopWithCodeZeroAndReleasesEverything) {
    start();
    // The handles are copied out first, so the checks after the loop do not depend on what the
    // editor still holds by then.
    const HWND main = editor.mainWindow;
    const HWND bar = editor.infoBarWindow;
    const HBRUSH brush = editor.infoBarBrush;
    // Both messages are posted, not sent, so they wait in the queue until runMessageLoop takes
    // them in this order: the view key first, then the exit.
    platform.PostMessage(main, WM_KEYDOWN, 'Z', 1);
    platform.PostMessage(main, WM_COMMAND, IDM_EXIT, 0);
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_FALSE(platform.ranDry);
    ASSERT_TRUE(platform.quitCode.has_value());
    EXPECT_EQ(*platform.quitCode, 0);
    // The platform keeps the record of a window after its destruction, so it can still be looked
    // up and asked.
    EXPECT_TRUE(platform.window(main)->destroyed);
    EXPECT_TRUE(platform.window(bar)->destroyed);
    EXPECT_EQ(platform.deletedObjects.count(brush), 1u);
    EXPECT_EQ(editor.viewDrawContext, nullptr);
    EXPECT_EQ(editor.infoBarDrawContext, nullptr);
    EXPECT_EQ(editor.document.entityCount, 0);
    // The view key changed nothing that the map's file holds, so nothing asks about saving.
    EXPECT_TRUE(platform.messageBoxesShown.empty());
    EXPECT_TRUE(platform.saveFileRequests.empty());
}

TEST_F(StartupTest, CloseBoxAsksNothingWhenOnlyTheSelectionChanged) {
    start();
    const HWND main = editor.mainWindow;
    appendSelectionItem(editor.document);
    EXPECT_EQ(platform.SendMessage(main, WM_CLOSE, 0, 0), 1);
    EXPECT_TRUE(platform.window(main)->destroyed);
    // quitCode is optional, and an empty one does not equal 0, so this also checks that a quit was
    // posted at all.
    EXPECT_EQ(platform.quitCode, 0);
    EXPECT_TRUE(platform.messageBoxesShown.empty());
}

TEST_F(StartupTest, AMapNamedOnTheCommandLineIsOpenedAtStart) {
    const std::string path = writeFile("small.map", kSmallMap);
    ASSERT_TRUE(startEditor(7, 0, SW_SHOWNORMAL, path));
    EXPECT_EQ(editor.currentFileName, path);
    EXPECT_EQ(editor.document.entityCount, 2);
    EXPECT_TRUE(platform.messageBoxesShown.empty());
    // The window was up before the map came in, so the view shows it.
    EXPECT_TRUE(platform.window(editor.mainWindow)->visible);
    EXPECT_EQ(editor.document.views[0].drawContext, editor.viewDrawContext);
}

TEST_F(StartupTest, AMapOnTheCommandLineThatIsCutShortOpensAndSaysSo) {
    const std::string text = kSmallMap;
    // Keeps 13 characters of the face line, "( 0 0 0 ) ( 0", so the file ends inside the second
    // point while the brush and the entity are both still open.
    const std::string path = writeFile("cut.map", text.substr(0, text.find("( 0 0 0 ) ( 0 0 64 )") + 13));
    ASSERT_TRUE(startEditor(7, 0, SW_SHOWNORMAL, path));
    EXPECT_EQ(editor.currentFileName, path);
    // The unfinished world entity is kept. The report gives the lines where the entity and the
    // brush were opened, 1 and 3, and the line of the cut, 6, from the outermost to the innermost.
    EXPECT_EQ(editor.document.entityCount, 1);
    ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
    EXPECT_EQ(platform.messageBoxesShown[0].text,
              path + " is open, but parts of it could not be read:\n"
                     "line 1: the file ends before this entity is closed\n"
                     "line 3: the file ends before this brush is closed\n"
                     "line 6: the face line ends before its scales: ( 0 0 0 ) ( 0\n"
                     "A save writes the map as it is read here.");
    EXPECT_EQ(platform.messageBoxesShown[0].caption, "Zandrel");
    EXPECT_EQ(platform.messageBoxesShown[0].owner, editor.mainWindow);
}

TEST_F(StartupTest, AnUnreadableMapOnTheCommandLineIsReportedAndANewMapStarts) {
    const std::string missing = (folder / "missing.map").string();
    // A map that cannot be read does not make the start fail: startEditor still returns true, and
    // the document holds one entity, as after a start without a path.
    ASSERT_TRUE(startEditor(7, 0, SW_SHOWNORMAL, missing));
    ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
    EXPECT_NE(platform.messageBoxesShown[0].text.find(missing), std::string::npos);
    EXPECT_EQ(platform.messageBoxesShown[0].owner, editor.mainWindow);
    EXPECT_EQ(editor.currentFileName, "");
    EXPECT_EQ(editor.document.entityCount, 1);
}

}  // namespace
}  // namespace zd::test
