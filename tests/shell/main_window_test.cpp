/*
 * Drives the editor's main window on a scripted platform: a test starts the editor, queues the
 * answers that coming dialogs and message boxes will take, sends commands or messages, and then
 * compares the editor's state, the recorded platform and drawing calls, and the files on disk.
 * Answers have to be queued before the command, since the dialogs run inside it, and recordings
 * are cleared first where only one step's effect counts. MainWindowTest covers layout, painting,
 * New, Open and the saves; SaveQuestionTest restarts the editor for each row of its tables and
 * checks what is asked before a map is left.
 */
#include "shell/main_window.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/map_writer.h"
#include "document/record_ops.h"
#include "editing/structural_edits.h"
#include "resources/menu_resource.h"
#include "shell/autosave.h"
#include "shell_fixture.h"
#include "state/editor_windows.h"
#include "test_maps.h"
#include "view/scene_render.h"

namespace zd::test {
namespace {

class MainWindowTest : public ShellTest {
protected:
    // The editor started, the small map opened through File > Open and its first brush selected.
    void openSmallMapWithItsBrushSelected() {
        const std::string path = writeFile("small.map", kSmallMap);
        start();
        platform.openFileAnswers.push_back(path);
        command(IDM_OPEN);
        // Only the kind is set here. The item's other fields stay as appendSelectionItem() left
        // them, and the tests rely on that meaning the first brush of entity 0.
        appendSelectionItem(editor.document);
        editor.document.selection[0].kind = KindBrush;
    }
};

// A colour value keeps red in its lowest byte, so this is pure red and not blue.
constexpr ColorRef kRed = 0x0000FF;

// Matches the window and the erase flag together, but neither the rectangle nor the number of
// calls. Clear platform.invalidations before the step under test, or an older entry will satisfy
// it.
bool sawInvalidation(const ScriptedPlatform& platform, HWND window, BOOL erase) {
    return std::any_of(platform.invalidations.begin(), platform.invalidations.end(),
                       [&](const auto& i) { return i.window == window && i.erase == erase; });
}

TEST_F(MainWindowTest, SizeLaysOutInfoBarAndViewOrigin) {
    struct Case {
        int32_t width;
        int32_t height;
        int32_t infoBarVisible;
        int32_t centerX;
        int32_t centerY;
    };
    start();
    // Halves round down, and a visible bar adds 24 to the vertical centre: 481 gives 240 + 24 =
    // 264, and a height of 0 still gives 24. The width 65535 is the most that a 16-bit half of the
    // LPARAM can carry; its half, 32767, is also the largest value the int16_t origin can hold.
    for (const Case c : {Case{800, 600, 1, 400, 324}, Case{800, 600, 0, 400, 300}, Case{641, 481, 1, 320, 264},
                         Case{0, 0, 1, 0, 24}, Case{0, 0, 0, 0, 0}, Case{65535, 2, 0, 32767, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " bar " << c.infoBarVisible);
        editor.infoBarVisible = c.infoBarVisible;
        platform.moves.clear();
        platform.invalidations.clear();
        platform.SendMessage(editor.mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width, c.height));
        ASSERT_EQ(platform.moves.size(), 1u);
        // The bar is moved once for each WM_SIZE, also when it is hidden, and gets the window's
        // width but a fixed height of 96, even in a window of height 0.
        EXPECT_EQ(platform.moves[0].window, editor.infoBarWindow);
        EXPECT_EQ(platform.moves[0].width, c.width);
        EXPECT_EQ(platform.moves[0].height, 96);
        EXPECT_EQ(editor.viewCenterX, c.centerX);
        EXPECT_EQ(editor.viewCenterY, c.centerY);
        EXPECT_EQ(editor.viewDrawContext->originX, static_cast<int16_t>(c.centerX));
        EXPECT_EQ(editor.viewDrawContext->originY, static_cast<int16_t>(c.centerY));
        EXPECT_TRUE(sawInvalidation(platform, editor.mainWindow, TRUE));
    }
}

TEST_F(MainWindowTest, MinimisingPutsTheOriginAtZeroAndTwentyFour) {
    start();
    // The origin becomes what a 0 x 0 WM_SIZE gives with the bar visible: half of nothing, plus 24
    // downwards.
    platform.ShowWindow(editor.mainWindow, SW_MINIMIZE);
    EXPECT_EQ(editor.viewCenterX, 0);
    EXPECT_EQ(editor.viewCenterY, 24);
}

TEST_F(MainWindowTest, PaintDrawsTheSceneIntoThePaintContextAndDeselectsTheTablePen) {
    const std::string path = writeFile("small.map", kSmallMap);
    start();
    // The paint left over from starting is delivered and then cleared from both records, so that
    // what is checked below comes from the Open command alone. No deliverPaints() follows the
    // command: the view has to be painted before it returns.
    platform.deliverPaints();
    viewDevice.clear();
    platform.paints.clear();
    platform.openFileAnswers.push_back(path);
    command(IDM_OPEN);

    ASSERT_FALSE(platform.paints.empty());
    EXPECT_EQ(platform.paints[0].window, editor.mainWindow);
    EXPECT_EQ(platform.paints[0].erase, TRUE);
    EXPECT_FALSE(platform.paintOpen);
    // The twelve cube edges and the two arms of its cross, and a square for each of the two entities.
    EXPECT_EQ(viewDevice.lines().size(), 14u);
    EXPECT_EQ(viewDevice.callsOf(DeviceCall::Polyline).size(), 2u);
    // Stops the test here if nothing was drawn, because back() and front() on an empty vector are
    // undefined.
    ASSERT_FALSE(viewDevice.calls.empty());
    // The last call selects a stock pen, so no pen of the editor's own table is still selected in
    // the context when the paint ends.
    EXPECT_EQ(viewDevice.calls.back().call, DeviceCall::SelectStockPen);
    EXPECT_EQ(viewDevice.calls.back().stockPen, StockPen::Null);
    // The paint started from the white stock pen, as every paint does.
    EXPECT_EQ(viewDevice.calls.front().call, DeviceCall::SelectStockPen);
    EXPECT_EQ(viewDevice.calls.front().stockPen, StockPen::White);
}

TEST_F(MainWindowTest, PaintDrawsTheSameAsDrawSceneThroughViewZero) {
    openSmallMapWithItsBrushSelected();
    viewDevice.clear();
    platform.InvalidateRect(editor.mainWindow, nullptr, FALSE);
    platform.deliverPaints();
    const auto painted = viewDevice.lines();

    RecordingDevice direct;
    // View 0 draws through editor.viewDrawContext, so pointing that context at a second device
    // records the same scene apart from the painted one.
    beginDrawing(*editor.viewDrawContext, &direct);
    drawScene(editor.document, 0);
    const auto expected = direct.lines();
    // The sizes must agree before the loop, which indexes both lists by the length of the first.
    ASSERT_EQ(painted.size(), expected.size());
    for (std::size_t i = 0; i < painted.size(); ++i) {
        EXPECT_EQ(painted[i].from, expected[i].from);
        EXPECT_EQ(painted[i].to, expected[i].to);
        EXPECT_EQ(painted[i].color, expected[i].color);
    }
    // The selected brush comes last, in red.
    EXPECT_EQ(painted.back().color, kRed);
}

TEST_F(MainWindowTest, DrawingOutsidePaintTakesAndGivesBackTheWindowContext) {
    openSmallMapWithItsBrushSelected();
    platform.deliverPaints();
    viewDevice.clear();
    const auto paintsBefore = platform.paints.size();

    // DrawErase goes over the selected brush in black, straight onto the window. One context is
    // taken and given back, which would otherwise show as dcsHeld 1, and the number of paints
    // stays the same because nothing goes through an invalidation.
    drawSelectionOnView(DrawErase);
    EXPECT_EQ(platform.getDCCalls, 1);
    EXPECT_EQ(platform.dcsHeld, 0);
    EXPECT_EQ(platform.paints.size(), paintsBefore);
    const auto lines = viewDevice.lines();
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) EXPECT_EQ(line.color, 0x000000u);
    EXPECT_EQ(viewDevice.calls.back().stockPen, StockPen::Null);
}

TEST_F(MainWindowTest, ControlColouringIsTransparentOnTheInfoBarBrush) {
    start();
    RecordingDevice control;
    // WM_CTLCOLOR carries the control's drawing context in its WPARAM, here the address of the
    // recording device. The value returned is the brush the control fills its background with, so
    // it has to be the info bar's for the two to blend.
    EXPECT_EQ(platform.SendMessage(editor.mainWindow, WM_CTLCOLOR, reinterpret_cast<WPARAM>(&control), 0),
              editor.infoBarBrush);
    EXPECT_EQ(platform.backgroundModes.at(&control), TRANSPARENT);
    EXPECT_EQ(control.callsOf(DeviceCall::SetTransparentBackground).size(), 1u);
}

// Both commands put the camera at 0, 0, 384, leave one view and keep the scale of 1.5. They differ
// in the perspective base: New carries 1.004 over into its view, while Open goes back to 1.001.
TEST_F(MainWindowTest, NewKeepsViewSettingsAndOpenResetsThePerspectiveBase) {
    const std::string path = writeFile("small.map", kSmallMap);
    start();
    // A changed camera, scale and perspective base, as the keys would leave them.
    editor.cameraX = 48;
    editor.cameraZ = -16;
    editor.viewScale = 1.5;
    editor.viewPerspectiveBase = 1.004;
    editor.currentFileName = path;

    command(IDM_NEW);
    EXPECT_EQ(editor.currentFileName, "");
    EXPECT_EQ(editor.document.entityCount, 1);
    EXPECT_EQ(editor.cameraX, 0);
    EXPECT_EQ(editor.cameraZ, 384);
    ASSERT_EQ(editor.document.viewCount, 1);
    EXPECT_EQ(view0().eye, (Vec3{0, 0, 384}));
    EXPECT_EQ(view0().perspectiveBase, 1.004);
    EXPECT_EQ(view0().scale, 1.5);
    // The view of the new document has to be tied to the window's draw context again, since paints
    // reach the device through it.
    EXPECT_EQ(view0().drawContext, editor.viewDrawContext);

    // A moved camera and a selected item are set up so that Open has something to reset; without
    // them the zeros below would prove nothing.
    editor.cameraY = 32;
    appendSelectionItem(editor.document);
    platform.openFileAnswers.push_back(path);
    command(IDM_OPEN);
    EXPECT_EQ(editor.currentFileName, path);
    EXPECT_EQ(editor.document.entityCount, 2);
    EXPECT_EQ(editor.document.selectionCount, 0);
    EXPECT_EQ(editor.cameraY, 0);
    EXPECT_EQ(editor.viewPerspectiveBase, 1.001);
    ASSERT_EQ(editor.document.viewCount, 1);
    EXPECT_EQ(view0().eye, (Vec3{0, 0, 384}));
    EXPECT_EQ(view0().perspectiveBase, 1.001);
    EXPECT_EQ(view0().scale, 1.5);
    EXPECT_EQ(view0().drawContext, editor.viewDrawContext);
}

// Open takes the comment lines in front of the file's first entity, an edit and its undo and redo leave them
// alone, Save writes them back at the top, and New starts without any.
TEST_F(MainWindowTest, OpenKeepsTheHeaderLinesThroughEditsAndSavesAndNewHasNone) {
    // The two lines end differently, one with CRLF and one with LF, so comparing the whole string
    // also shows that line ends are kept as they were read.
    const std::string header = "// Game: Quake\r\n// Format: Standard\n";
    const std::string path = writeFile("headed.map", header + kSmallMap);
    start();
    EXPECT_EQ(editor.document.headerLines, "");
    platform.openFileAnswers.push_back(path);
    command(IDM_OPEN);
    EXPECT_EQ(editor.document.headerLines, header);

    appendSelectionItem(editor.document);
    editor.document.selection[0].kind = KindBrush;
    const Vec3 before = editor.document.entities[0].brushes[0].planes[0].points[0];
    key(VK_RIGHT, true);
    // Had the key not moved the brush, undo would have nothing to take back and the checks after
    // it would pass for the wrong reason.
    ASSERT_NE(editor.document.entities[0].brushes[0].planes[0].points[0], before) << "the brush did not move";
    command(IDM_UNDO);
    EXPECT_EQ(editor.document.entities[0].brushes[0].planes[0].points[0], before);
    command(IDM_REDO);
    EXPECT_EQ(editor.document.headerLines, header);

    const std::string saved = (folder / "saved.map").string();
    platform.saveFileAnswers.push_back(saved);
    command(IDM_SAVEAS);
    const std::string text = readFile(saved);
    EXPECT_EQ(text, formatMapText(editor.document));
    // The two extra characters are the first entity's opening brace and its line end, so nothing
    // may stand between the header and the first entity, not even a blank line.
    EXPECT_EQ(text.substr(0, header.size() + 2), header + "{\n");

    command(IDM_NEW);
    EXPECT_EQ(editor.document.headerLines, "");
    // On disk, path still holds the map with its header. Reading back the bare world shows that
    // the save replaced the whole file and that New had dropped the header.
    platform.saveFileAnswers.push_back(path);
    command(IDM_SAVEAS);
    EXPECT_EQ(readFile(path), "{\n \"classname\" \"worldspawn\"\n}\n");
}

TEST_F(MainWindowTest, NewAndOpenRepaintTheViewAtOnceAndRefreshTheInfoBar) {
    const std::string path = writeFile("small.map", kSmallMap);
    start();
    platform.deliverPaints();
    for (int32_t id : {IDM_NEW, IDM_OPEN}) {
        SCOPED_TRACE(id);
        // The answer is queued in both rounds although New shows no file dialog. What New leaves
        // over is the same path, so Open gets the right one whichever entry it takes.
        platform.openFileAnswers.push_back(path);
        platform.invalidations.clear();
        platform.paints.clear();
        command(id);
        EXPECT_TRUE(sawInvalidation(platform, editor.mainWindow, TRUE));
        EXPECT_TRUE(sawInvalidation(platform, editor.infoBarWindow, TRUE));
        // UpdateWindow painted the view inside the command.
        ASSERT_FALSE(platform.paints.empty());
        EXPECT_EQ(platform.paints[0].window, editor.mainWindow);
    }
}

TEST_F(MainWindowTest, OpenOffersExistingMapFilesWithTheCurrentName) {
    start();
    editor.currentFileName = "/somewhere/old.map";
    // An empty optional is the scripted dialog's Cancel; a path would be the file chosen.
    platform.openFileAnswers.push_back(std::nullopt);
    command(IDM_OPEN);
    ASSERT_EQ(platform.openFileRequests.size(), 1u);
    const OPENFILENAME& asked = platform.openFileRequests[0];
    EXPECT_EQ(asked.file, "/somewhere/old.map");
    // Only this bit is tested, so the dialog may carry other flags as well.
    EXPECT_NE(asked.Flags & OFN_FILEMUSTEXIST, 0u);
    EXPECT_EQ(asked.lpstrDefExt, "map");
    EXPECT_EQ(asked.hwndOwner, editor.mainWindow);
    // Cancelled: nothing changed.
    EXPECT_EQ(editor.currentFileName, "/somewhere/old.map");
    EXPECT_EQ(editor.document.entityCount, 1);
    EXPECT_TRUE(platform.messageBoxesShown.empty());
}

TEST_F(MainWindowTest, FailedOpenKeepsTheDocumentAndTheFileNameAndSaysWhy) {
    const std::string path = writeFile("small.map", kSmallMap);
    start();
    platform.openFileAnswers.push_back(path);
    command(IDM_OPEN);
    ASSERT_EQ(editor.document.entityCount, 2);
    // A successful Open clears the selection and resets the camera. These two marks must therefore
    // survive the failed one, which shows that it stopped before it touched the document or the
    // view.
    appendSelectionItem(editor.document);
    editor.cameraX = 64;

    const std::string missing = (folder / "gone" / "missing.map").string();
    platform.openFileAnswers.push_back(missing);
    command(IDM_OPEN);
    ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
    const auto& box = platform.messageBoxesShown[0];
    EXPECT_NE(box.text.find(missing), std::string::npos) << box.text;
    // This is the system's own wording for ENOENT: the box has to give the reason as well as the
    // path.
    EXPECT_NE(box.text.find("No such file or directory"), std::string::npos) << box.text;
    EXPECT_EQ(box.owner, editor.mainWindow);
    EXPECT_EQ(editor.document.entityCount, 2);
    EXPECT_EQ(editor.document.selectionCount, 1);
    EXPECT_EQ(editor.currentFileName, path);
    EXPECT_EQ(editor.cameraX, 64);

    // A later Save goes to the map that is open, not to the name that failed.
    command(IDM_SAVE);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(readFile(path), formatMapText(editor.document));
}

TEST_F(MainWindowTest, OpenAsksBeforeReadingAFileThatDoesNotLookLikeAMap) {
    // Text with a brace past the first 64 KB of binary-free text is a map; a NUL past that window does not count.
    const std::string longTail = std::string(70 * 1024, ' ') + "{\n}\n" + std::string(1, '\0');
    // The explicit length of 30 makes the NUL the last byte of the first text. Without it the
    // std::string would end in front of the NUL, and the case would be an ordinary map. An empty
    // file is opened without a question, whereas one with nothing but blanks is asked about.
    const struct {
        const char* what;
        std::string text;
        bool asks;
    } cases[] = {
        {"a NUL byte near the start", std::string("{\n\"classname\" \"worldspawn\"\n}\n\0\x7f", 30), true},
        {"text without a brace", "just some notes\n", true},
        {"only blanks", "   \n", true},
        {"an empty file", "", false},
        {"a map", kSmallMap, false},
        {"a brace and a NUL only after 64 KB", longTail, false},
    };
    start();
    for (const auto& c : cases) {
        for (const int32_t answer : {IDNO, IDYES}) {
            SCOPED_TRACE(testing::Message() << c.what << (answer == IDYES ? ", answered Yes" : ", answered No"));
            command(IDM_NEW);
            // The current map gets a name, so that the answer No can be seen to keep it; after New
            // alone the name would be empty.
            editor.currentFileName = (folder / "current.map").string();
            const std::string path = writeFile("file.bin", c.text);
            platform.messageBoxesShown.clear();
            platform.messageBoxAnswers = {answer};
            platform.openFileAnswers.push_back(path);
            command(IDM_OPEN);
            if (!c.asks) {
                EXPECT_TRUE(platform.messageBoxesShown.empty());
                EXPECT_EQ(editor.currentFileName, path);
                // The answer plays no part when nothing is asked, so one round is enough. The
                // unused answer is overwritten by the assignment in the next round.
                break;
            }
            ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
            const auto& box = platform.messageBoxesShown[0];
            EXPECT_EQ(box.text, path + " does not look like a Quake map. Open it anyway?");
            EXPECT_EQ(box.caption, "Zandrel");
            // The low four bits of the type hold the set of buttons; masking them leaves an icon
            // or other style free to change.
            EXPECT_EQ(box.type & 0x0F, MB_YESNO);
            EXPECT_EQ(box.owner, editor.mainWindow);
            EXPECT_EQ(editor.currentFileName, answer == IDYES ? path : (folder / "current.map").string());
        }
    }
}

TEST_F(MainWindowTest, OpenSaysInOneMessageWhatOfTheMapCouldNotBeRead) {
    const std::string face = "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) GROUND1 0 0 0 1 1\n";
    const std::string world = "{\n\"classname\" \"worldspawn\"\n{\n" + face + face + "}\n";
    std::string manyCuts = "{\n{\n";
    for (int i = 0; i < 9; ++i) manyCuts += "( 1 2 3 ) ( 4\n";
    manyCuts += "}\n}\n";
    const struct {
        const char* what;
        std::string text;
        int32_t entities;   // of the map opened
        std::string lines;  // what the message lists; empty: no message
    } cases[] = {
        {"a clean map", kSmallMap, 2, ""},
        {"a cut in a face line", world + "{\n( 0 0 0 ) ( 0 64", 1,
         "line 1: the file ends before this entity is closed\n"
         "line 7: the file ends before this brush is closed\n"
         "line 8: the face line ends before its scales: ( 0 0 0 ) ( 0 64\n"},
        {"a cut after a brush", world, 1, "line 1: the file ends before this entity is closed\n"},
        {"an entity left open before the next, whose pairs fall into a brush",
         "{\n\"classname\" \"worldspawn\"\n" + std::string(kSmallMap), 2,
         "line 4: a brush holds what is no face line (is a closing brace missing?): \"classname\" \"worldspawn\"\n"},
        {"a brushDef block",
         world + "{\nbrushDef\n{\n( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) ( ( 1 0 0 ) ( 0 1 0 ) ) W 0 0 0\n}\n}\n}\n", 1, "line 8: a brushDef block, which the editor cannot read, is left out\n"},
        {"more than five problems", manyCuts, 1,
         "line 3: the face line ends before its scales: ( 1 2 3 ) ( 4\n"
         "line 4: the face line ends before its scales: ( 1 2 3 ) ( 4\n"
         "line 5: the face line ends before its scales: ( 1 2 3 ) ( 4\n"
         "line 6: the face line ends before its scales: ( 1 2 3 ) ( 4\n"
         "line 7: the face line ends before its scales: ( 1 2 3 ) ( 4\n"
         "and 4 more\n"},
    };
    start();
    // What the editor holds when a message box shows.
    std::string fileAtMessage;
    int32_t entitiesAtMessage = 0;
    bool viewUpdatedBefore = false;
    // The hook runs inside the command, while the box is up. Checks made after command() has
    // returned could not tell whether the map was opened and the view updated before the message
    // or after it.
    platform.onMessageBox = [&](const ScriptedPlatform::ShownMessageBox&) {
        fileAtMessage = editor.currentFileName;
        entitiesAtMessage = editor.document.entityCount;
        viewUpdatedBefore = std::find(platform.updateCalls.begin(), platform.updateCalls.end(), editor.mainWindow) !=
                            platform.updateCalls.end();
    };
    int32_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeFile("case" + std::to_string(n++) + ".map", c.text);
        platform.messageBoxesShown.clear();
        // An update call left from the previous case would make viewUpdatedBefore true whatever
        // this case does.
        platform.updateCalls.clear();
        platform.openFileAnswers.push_back(path);
        command(IDM_OPEN);
        EXPECT_EQ(editor.currentFileName, path);
        EXPECT_EQ(editor.document.entityCount, c.entities);
        if (c.lines.empty()) {
            EXPECT_TRUE(platform.messageBoxesShown.empty());
            // With no box the hook has not run, and its variables still hold their first values or
            // those of an earlier case, so the checks below would mean nothing.
            continue;
        }
        ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
        const auto& box = platform.messageBoxesShown[0];
        // The whole text is compared, so the path, the list and the closing sentence all have to
        // appear, with nothing between them.
        EXPECT_EQ(box.text, path + " is open, but parts of it could not be read:\n" + c.lines +
                                "A save writes the map as it is read here.");
        EXPECT_EQ(box.caption, "Zandrel");
        EXPECT_EQ(box.type & 0x0F, MB_OK);
        EXPECT_EQ(box.owner, editor.mainWindow);
        // Said once the map is open and its view drawn.
        EXPECT_EQ(fileAtMessage, path);
        EXPECT_EQ(entitiesAtMessage, c.entities);
        EXPECT_TRUE(viewUpdatedBefore);
    }
}

TEST_F(MainWindowTest, SaveWithoutNameGoesThroughSaveAsAndKeepsTheName) {
    start();
    const std::string path = (folder / "first.map").string();
    platform.saveFileAnswers.push_back(path);
    command(IDM_SAVE);
    ASSERT_EQ(platform.saveFileRequests.size(), 1u);
    // The dialog itself asks before an existing file is chosen, so the editor needs no question of
    // its own after Save As.
    EXPECT_NE(platform.saveFileRequests[0].Flags & OFN_OVERWRITEPROMPT, 0u);
    EXPECT_EQ(editor.currentFileName, path);
    EXPECT_EQ(readFile(path), "{\n \"classname\" \"worldspawn\"\n}\n");

    // The next Save writes the same file without asking.
    addKeyValue(editor.document, 0);
    editor.document.entities[0].keyValues[1] = {"message", "later"};
    command(IDM_SAVE);
    EXPECT_EQ(platform.saveFileRequests.size(), 1u);
    EXPECT_EQ(readFile(path), formatMapText(editor.document));
    EXPECT_TRUE(platform.messageBoxesShown.empty());
}

TEST_F(MainWindowTest, LongPathsAreKeptWhole) {
    const std::filesystem::path deep = folder / std::string(80, 'd');
    std::filesystem::create_directories(deep);
    const std::string path = (deep / "a_map_with_a_long_name.map").string();
    // The folder's 80 letters alone exceed 63, so a name cut at that length anywhere on the way
    // through the dialog, the save or the open would no longer equal path.
    ASSERT_GT(path.size(), 63u);
    start();
    platform.saveFileAnswers.push_back(path);
    command(IDM_SAVEAS);
    EXPECT_EQ(editor.currentFileName, path);
    EXPECT_TRUE(std::filesystem::exists(path));
    command(IDM_NEW);
    platform.openFileAnswers.push_back(path);
    command(IDM_OPEN);
    EXPECT_EQ(editor.currentFileName, path);
    EXPECT_TRUE(platform.messageBoxesShown.empty());
}

TEST_F(MainWindowTest, CancelledSaveAsWritesNothing) {
    start();
    platform.saveFileAnswers.push_back(std::nullopt);
    command(IDM_SAVEAS);
    EXPECT_EQ(platform.saveFileRequests.size(), 1u);
    EXPECT_EQ(editor.currentFileName, "");
    // The folder has to be completely empty, which rules out a leftover temporary file as well as
    // a map.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(MainWindowTest, SaveAsOffersTheCurrentNameAndWritesTheNewOne) {
    const std::string first = writeFile("first.map", kSmallMap);
    start();
    platform.openFileAnswers.push_back(first);
    command(IDM_OPEN);
    const std::string second = (folder / "second.map").string();
    platform.saveFileAnswers.push_back(second);
    command(IDM_SAVEAS);
    ASSERT_EQ(platform.saveFileRequests.size(), 1u);
    EXPECT_EQ(platform.saveFileRequests[0].file, first);
    EXPECT_EQ(editor.currentFileName, second);
    EXPECT_EQ(readFile(second), formatMapText(editor.document));
    // The first file is compared with the text it was created from, not with the editor's
    // formatting of it: Save As must not have written to it at all.
    EXPECT_EQ(readFile(first), kSmallMap);
}

TEST_F(MainWindowTest, FailedSaveReportsTheReason) {
    start();
    const std::string path = (folder / "no_such_folder" / "map.map").string();
    platform.saveFileAnswers.push_back(path);
    command(IDM_SAVEAS);
    ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
    // Only the path is looked for, so the rest of the wording may change without breaking the
    // test.
    EXPECT_NE(platform.messageBoxesShown[0].text.find(path), std::string::npos)
        << platform.messageBoxesShown[0].text;
    EXPECT_FALSE(std::filesystem::exists(path));

    // Save to that name fails the same way and says so again.
    command(IDM_SAVE);
    EXPECT_EQ(platform.messageBoxesShown.size(), 2u);
}

TEST_F(MainWindowTest, FailedSaveLeavesThePreviousFileAlone) {
    const std::string path = writeFile("kept.map", kSmallMap);
    start();
    platform.openFileAnswers.push_back(path);
    command(IDM_OPEN);
    // A folder where the file should be makes the replacement impossible.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    // With a file inside, the folder can neither be replaced by renaming a file over it nor be
    // removed as an empty one, so the save has no way to succeed.
    writeFile("kept.map/inside", "x");
    command(IDM_SAVE);
    ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(readFile(path + "/inside"), "x");
}

// What another program can do to the map's file between this editor's read and its Save.
enum class OutsideWrite { None, Rewritten, SameSizeAndSecond, ReplacedWithSameTextAndTimes, Deleted };

// Stands in for the other program. The function has to return void because ASSERT_ macros return
// from the function they are in; a failure here is recorded, but the calling test goes on.
void writeOutside(const std::string& path, OutsideWrite what) {
    // The times and the text are read before anything is written, because two of the cases put the
    // old times back on what they wrote.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    switch (what) {
        case OutsideWrite::None: return;
        case OutsideWrite::Deleted: std::filesystem::remove(path); return;
        case OutsideWrite::Rewritten:
            // Another editor's Save: the map with one more entity, in place.
            std::ofstream(path, std::ios::binary | std::ios::app) << "{\n\"classname\" \"light\"\n}\n";
            return;
        case OutsideWrite::SameSizeAndSecond: {
            // One byte changed in place, and the time put back to the same second: only the nanoseconds differ.
            text[text.find("GROUND1")] = 'g';
            // Adding std::ios::in keeps the stream from truncating the file when it is opened. The
            // text is written over the old bytes, so the file keeps its inode and its size.
            std::ofstream(path, std::ios::binary | std::ios::in) << text;
            timespec times[2] = {before.st_atim, before.st_mtim};
            // The remainder keeps the value a valid nanosecond count without touching the seconds:
            // 999999999 becomes 0 of the same second instead of carrying into the next one.
            times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            return;
        }
        case OutsideWrite::ReplacedWithSameTextAndTimes: {
            // A program that saves by renaming a new file into place: only the inode tells.
            const std::string other = path + ".new";
            std::ofstream(other, std::ios::binary) << text;
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
            ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
            return;
        }
    }
}

TEST_F(MainWindowTest, SaveAsksBeforeReplacingAFileAnotherProgramChanged) {
    // A deleted file is the case that changed but is not asked about: there is nothing of the
    // other program's left to overwrite, and Save simply creates the file again.
    const struct {
        const char* what;
        OutsideWrite write;
        bool asks;
    } cases[] = {
        {"nothing touched the file", OutsideWrite::None, false},
        {"another editor saved it", OutsideWrite::Rewritten, true},
        {"rewritten at the same size within the same second", OutsideWrite::SameSizeAndSecond, true},
        {"replaced by a new file with the same text and times", OutsideWrite::ReplacedWithSameTextAndTimes, true},
        {"deleted", OutsideWrite::Deleted, false},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeFile("shared.map", kSmallMap);
        // The open has to follow the fresh write and come before writeOutside(), since an outside
        // change is judged against the file as the editor read it.
        openMapFile(path);
        editor.document.entities[0].keyValues[0].value = "worldspawn";
        addKeyValue(editor.document, 0);
        editor.document.entities[0].keyValues[1] = {"message", "mine"};
        // The text expected after a save is taken before the file is touched from outside, and so
        // holds the editor's map alone.
        const std::string mine = formatMapText(editor.document);
        writeOutside(path, c.write);
        const bool existed = std::filesystem::exists(path);
        const std::string theirs = existed ? readFile(path) : std::string();
        platform.messageBoxesShown.clear();

        // No: their file stays as they wrote it, and the map stays unsaved.
        platform.messageBoxAnswers = {IDNO};
        command(IDM_SAVE);
        // In these cases the queued No goes unused. Save writes at once, and the map counts as
        // saved.
        if (!c.asks) {
            EXPECT_TRUE(platform.messageBoxesShown.empty());
            EXPECT_EQ(readFile(path), mine);
            EXPECT_FALSE(mapHasUnsavedChanges());
            continue;
        }
        ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
        const auto& box = platform.messageBoxesShown[0];
        EXPECT_EQ(box.text, path + " was changed by another program since it was opened. Overwrite it?");
        EXPECT_EQ(box.caption, "Zandrel");
        EXPECT_EQ(box.type & 0x0F, MB_YESNO);
        EXPECT_EQ(readFile(path), theirs);
        EXPECT_TRUE(mapHasUnsavedChanges());

        // Asked again while the file is still theirs; Yes writes it, and then the file is this editor's own.
        platform.messageBoxAnswers = {IDYES};
        command(IDM_SAVE);
        EXPECT_EQ(platform.messageBoxesShown.size(), 2u);
        EXPECT_EQ(readFile(path), mine);
        EXPECT_FALSE(mapHasUnsavedChanges());
        command(IDM_SAVE);
        // The count stays at two because a successful save also renews what the editor remembers
        // of the file; otherwise its own write would look like another program's.
        EXPECT_EQ(platform.messageBoxesShown.size(), 2u) << "the editor's own save is no outside change";
    }
}

TEST_F(MainWindowTest, EverySaveOfTheMapsOwnFileNoticesAnOutsideChange) {
    const std::string path = writeFile("shared.map", kSmallMap);
    std::filesystem::create_directories(folder / "config" / "zandrel");
    // The settings are in place before start(), with one compile step switched on for the Compile
    // command further down.
    writeFile("config/zandrel/settings", "compile_step_1 = true\n");
    start();
    openMapFile(path);
    addKeyValue(editor.document, 0);
    editor.document.entities[0].keyValues[1] = {"message", "mine"};
    writeOutside(path, OutsideWrite::Rewritten);
    const std::string theirs = readFile(path);

    // The save question's Yes: No to the overwrite keeps the editor running, the file theirs.
    platform.messageBoxAnswers = {IDYES, IDNO};
    command(IDM_EXIT);
    ASSERT_EQ(platform.messageBoxesShown.size(), 2u);
    // The phrase has to begin exactly at path.size(), that is, straight after the path at the head
    // of the message.
    EXPECT_EQ(platform.messageBoxesShown[1].text.find(" was changed by another program"), path.size());
    EXPECT_FALSE(platform.window(editor.mainWindow)->destroyed);
    EXPECT_EQ(readFile(path), theirs);

    // Compile saves first, and asks the same.
    platform.messageBoxAnswers = {IDNO};
    command(IDM_COMPILE);
    ASSERT_EQ(platform.messageBoxesShown.size(), 3u);
    EXPECT_EQ(platform.messageBoxesShown[2].text.find(" was changed by another program"), path.size());
    EXPECT_EQ(readFile(path), theirs);

    // Save As onto the file asks nothing more than the file dialog's own question, and the map then is the
    // editor's own there.
    platform.saveFileAnswers.push_back(path);
    command(IDM_SAVEAS);
    EXPECT_EQ(platform.messageBoxesShown.size(), 3u);
    EXPECT_EQ(readFile(path), formatMapText(editor.document));
    // This Save is silent because Save As has taken over the file's new state; measured against
    // the state from the first open, it would ask again.
    command(IDM_SAVE);
    EXPECT_EQ(platform.messageBoxesShown.size(), 3u);
}

TEST_F(MainWindowTest, AboutShowsTheTitleAndALineAboutTheEditor) {
    start();
    EXPECT_EQ(command(IDM_ABOUT), 0);
    ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
    const auto& box = platform.messageBoxesShown[0];
    EXPECT_EQ(box.owner, editor.mainWindow);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the title line.
    EXPECT_EQ(box.text.rfind("Zandrel Beta 0.85\n", 0), 0u) << box.text;
    EXPECT_GT(box.text.size(), std::string("Zandrel Beta 0.85\n").size());
}

// New, Open and Exit (which the close box shares) replace or close the map, and each asks first about changes
// its file does not hold.
enum class Leaving { New, Open, Exit };

const char* nameOf(Leaving leaving) {
    switch (leaving) {
        // There is no default label, so a compiler can warn when a value is added to Leaving and
        // not handled here. The return after the switch serves values outside the enumeration.
        case Leaving::New: return "New";
        case Leaving::Open: return "Open";
        case Leaving::Exit: return "Exit";
    }
    return "?";
}

// Runs tables of cases against New, Open and Exit. A round goes through restart(), a change or
// other preparation, leave() and then either expectWentOn() or checks that the editor stayed as it
// was. The autosave copies are looked up under stateHome, apart from the maps in folder.
class SaveQuestionTest : public ShellTest {
protected:
    std::filesystem::path copies() const { return stateHome / "zandrel" / "autosave"; }

    std::vector<std::string> copyNames() const {
        std::vector<std::string> names;
        std::error_code ec;
        // The error code makes a missing folder an empty range instead of an exception, so no
        // copies at all gives an empty list. The names are sorted afterwards because a directory
        // is listed in no fixed order.
        for (const auto& entry : std::filesystem::directory_iterator(copies(), ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A fresh editor for each case of a table: the one a previous case left running ends without a question,
    // and what the platform recorded and the copies it made are cleared.
    void restart() {
        // Ending the session closes the window without a question but may itself write an autosave
        // copy. The copies are therefore removed after it, and start() comes last, once the state
        // and the records are clean.
        if (platform.window(editor.mainWindow) != nullptr && !platform.window(editor.mainWindow)->destroyed)
            platform.SendMessage(editor.mainWindow, WM_ENDSESSION, TRUE, 0);
        resetEditorState();
        std::filesystem::remove_all(copies());
        platform.messageBoxesShown.clear();
        // An answer that one case queued and did not use would otherwise reply to the first box of
        // the next.
        platform.messageBoxAnswers.clear();
        platform.openFileRequests.clear();
        platform.openFileAnswers.clear();
        platform.saveFileRequests.clear();
        platform.saveFileAnswers.clear();
        // A code left from an earlier Exit would satisfy the check in expectWentOn() even if this
        // round never quit.
        platform.quitCode.reset();
        platform.onMessageBox = nullptr;
        start();
    }

    // A change a command could make: the world's message.
    void change(const std::string& message = "changed") {
        int32_t pair = findKeyIndex(editor.document, 0, "message");
        // A negative index means that the world has no message yet. A second call then finds the
        // pair and replaces its value instead of adding the same key twice.
        if (pair < 0) {
            pair = addKeyValue(editor.document, 0);
            editor.document.entities[0].keyValues[static_cast<size_t>(pair)].key = "message";
        }
        editor.document.entities[0].keyValues[static_cast<size_t>(pair)].value = message;
    }

    // Runs the command; Open is answered with the other map, should its dialog be shown.
    void leave(Leaving leaving) {
        switch (leaving) {
            case Leaving::New: command(IDM_NEW); break;
            case Leaving::Open:
                // If the save question stops Open, its dialog is not shown and this answer stays
                // in the queue until restart() clears it.
                platform.openFileAnswers.push_back(otherMap);
                command(IDM_OPEN);
                break;
            case Leaving::Exit: command(IDM_EXIT); break;
        }
    }

    // Can be asked once start() has made the window. A closed window stays known to the platform
    // with its destroyed flag set, so this also works after Exit.
    bool editorRunning() const { return !platform.window(editor.mainWindow)->destroyed; }

    // Whether the command did what it does when nothing stops it.
    void expectWentOn(Leaving leaving) {
        switch (leaving) {
            case Leaving::New:
                EXPECT_EQ(editor.currentFileName, "");
                // An empty name alone would not show that the content is gone; the text has to be
                // that of a bare world.
                EXPECT_EQ(formatMapText(editor.document), "{\n \"classname\" \"worldspawn\"\n}\n");
                break;
            case Leaving::Open:
                EXPECT_EQ(platform.openFileRequests.size(), 1u);
                EXPECT_EQ(editor.currentFileName, otherMap);
                EXPECT_EQ(editor.document.entityCount, 3);
                break;
            case Leaving::Exit:
                EXPECT_FALSE(editorRunning());
                EXPECT_EQ(platform.quitCode, 0);
                break;
        }
    }

    void SetUp() override {
        ShellTest::SetUp();
        // This map has one entity more than the two of kSmallMap, so the count of 3 in
        // expectWentOn() tells which of the two was opened.
        otherMap = writeFile("other.map", std::string(kSmallMap) + "{\n\"classname\" \"light\"\n}\n");
    }

    std::string otherMap;
};

// The ten cases run for each of the three commands, thirty rounds in all. A round checks the copy,
// the question and the files first, and then whether the command went on or was stopped.
TEST_F(SaveQuestionTest, NewOpenAndExitAskWithTheCopyAlreadyWritten) {
    struct Case {
        const char* what;
        bool named;      // opened from small.map, else a new map never saved
        int32_t answer;  // to "Save changes to ...?"
        std::optional<std::string> saveAs;  // the Save As answer (a name in the folder) when an unnamed map is saved
        bool fileIsAFolder;  // small.map replaced by a folder, so that Save cannot write it
        // A failed save brings a second box with the reason. A cancelled Save As also stops the
        // command but is no failure, so its cases leave this false and expect one box.
        bool saveFails;
        bool goesOn;
        const char* savedTo;  // the file that ends up holding the changes, if any
    };
    const Case cases[] = {
        {"Yes saves the map to its file", true, IDYES, std::nullopt, false, false, true, "small.map"},
        {"No goes on without saving", true, IDNO, std::nullopt, false, false, true, nullptr},
        {"Cancel keeps the map", true, IDCANCEL, std::nullopt, false, false, false, nullptr},
        {"an answer the box does not offer keeps the map", true, IDOK, std::nullopt, false, false, false, nullptr},
        {"Yes on an unnamed map saves through Save As", false, IDYES, "named.map", false, false, true, "named.map"},
        {"Yes on an unnamed map with Save As cancelled", false, IDYES, std::nullopt, false, false, false, nullptr},
        {"No on an unnamed map", false, IDNO, std::nullopt, false, false, true, nullptr},
        {"Cancel on an unnamed map", false, IDCANCEL, std::nullopt, false, false, false, nullptr},
        {"Yes whose save onto a folder fails", true, IDYES, std::nullopt, true, true, false, nullptr},
        {"Yes whose Save As into a missing folder fails", false, IDYES, "missing/named.map", false, true, false,
         nullptr},
    };
    for (const Leaving leaving : {Leaving::New, Leaving::Open, Leaving::Exit}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << nameOf(leaving) << ": " << c.what);
            restart();
            // An earlier case may have left a folder under this name, which writeFile() could not
            // replace; remove_all() takes either kind and accepts that nothing is there.
            std::filesystem::remove_all(folder / "small.map");
            std::filesystem::remove_all(folder / "named.map");
            const std::string small = writeFile("small.map", kSmallMap);
            if (c.named) openMapFile(small);
            change();
            const std::string changed = formatMapText(editor.document);
            // A named map's copies are named after its path, those of a new map after
            // editor.untitledName. The 1 marks the first copy, and restart() has removed those of
            // earlier rounds.
            const std::string copy =
                (copies() / ((c.named ? autosaveName(small, "") : editor.untitledName) + ".1.map")).string();
            // The swap happens after the map was opened, so that reading it works and only the
            // save meets the folder.
            if (c.fileIsAFolder) {
                std::filesystem::remove(small);
                std::filesystem::create_directory(small);
            }
            std::optional<std::string> copyAtQuestion;
            platform.onMessageBox = [&](const ScriptedPlatform::ShownMessageBox&) {
                // Only the first box, the question, is recorded. The box of a failed save comes
                // later and must not replace what was on disk when the question appeared.
                if (!copyAtQuestion) copyAtQuestion = readFile(copy);
            };
            platform.messageBoxAnswers = {c.answer};
            if (!c.named && c.answer == IDYES)
                platform.saveFileAnswers.push_back(c.saveAs ? std::optional((folder / *c.saveAs).string())
                                                            : std::nullopt);

            leave(leaving);
            // The hook refers to variables of this round, which are gone when the next one begins,
            // so it must not outlive the command.
            platform.onMessageBox = nullptr;

            ASSERT_EQ(platform.messageBoxesShown.size(), c.saveFails ? 2u : 1u) << "a failed save says why";
            const auto& box = platform.messageBoxesShown[0];
            EXPECT_EQ(box.text, c.named ? "Save changes to small.map?" : "Save changes to untitled?");
            EXPECT_EQ(box.caption, "Zandrel");
            EXPECT_EQ(box.type & 0x0F, MB_YESNOCANCEL);
            EXPECT_EQ(box.owner, editor.mainWindow);
            // An optional that was never filled is unequal to any string, so this also fails when
            // no box was shown.
            EXPECT_EQ(copyAtQuestion, changed) << "the copy is written before the question";
            EXPECT_EQ(copyNames().size(), 1u) << "one copy, whatever follows the question";
            EXPECT_EQ(platform.saveFileRequests.size(), !c.named && c.answer == IDYES ? 1u : 0u);

            if (c.savedTo != nullptr) {
                EXPECT_EQ(readFile((folder / c.savedTo).string()), changed);
            }
            // Unless the changes were meant for small.map, it must still hold its first text, also
            // in the cases of an unnamed map, which have no business with it. Where a folder has
            // taken its place there is no text to read.
            if (!c.fileIsAFolder && (c.savedTo == nullptr || std::string(c.savedTo) != "small.map")) {
                EXPECT_EQ(readFile(small), kSmallMap);
            }

            if (c.goesOn) {
                expectWentOn(leaving);
            } else {
                EXPECT_TRUE(editorRunning());
                // An editor that stays open must go on making copies, so stopping the command may
                // not have ended the timer.
                EXPECT_EQ(platform.timers.count({editor.mainWindow, kAutosaveTimerId}), 1u);
                EXPECT_TRUE(platform.openFileRequests.empty()) << "no file dialog after the question stopped Open";
                EXPECT_EQ(formatMapText(editor.document), changed);
            }
        }
    }
}

TEST_F(SaveQuestionTest, NothingIsAskedWhenTheMapsFileHoldsTheMap) {
    const struct {
        const char* what;
        std::function<void()> prepare;
    } cases[] = {
        {"a new map", [] {}},
        {"the map as opened", [this] { openMapFile(otherMap); }},
        {"the map named on the command line",
         [this] {
             // restart() has already started an editor without a file. It is ended and its state
             // reset before another is started with the map as its argument.
             platform.SendMessage(editor.mainWindow, WM_ENDSESSION, TRUE, 0);
             resetEditorState();
             ASSERT_TRUE(startEditor(7, 0, SW_SHOWNORMAL, otherMap));
         }},
        {"a change that was saved",
         [this] {
             openMapFile(otherMap);
             change();
             command(IDM_SAVE);
         }},
        {"a change taken back by undo",
         [this] {
             openMapFile(otherMap);
             const std::string opened = formatMapText(editor.document);
             selectOnly(editor.document, KindBrush, 0, 0, 0);
             key(VK_RIGHT, true);
             // Makes sure that there was a change for undo to take back; otherwise this would be
             // the same case as a map just opened.
             ASSERT_NE(formatMapText(editor.document), opened);
             command(IDM_UNDO);
         }},
        {"only the camera, the view and the selection moved",
         [this] {
             openMapFile(otherMap);
             // These keys and the selection change how the map is looked at and not what its file
             // would hold, so leaving afterwards has nothing to ask about.
             key('2');
             key(VK_PRIOR);
             key(VK_OEM_PLUS);
             selectOnly(editor.document, KindEntity, 1, 0, 0);
         }},
    };
    for (const Leaving leaving : {Leaving::New, Leaving::Open, Leaving::Exit}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << nameOf(leaving) << " after " << c.what);
            restart();
            c.prepare();
            platform.messageBoxesShown.clear();
            // Read after prepare(), because one of the cases saves a change to this very file. The
            // comparison is then about what the leaving command does to it.
            const std::string otherText = readFile(otherMap);
            leave(leaving);
            EXPECT_TRUE(platform.messageBoxesShown.empty());
            EXPECT_TRUE(platform.saveFileRequests.empty());
            // With nothing unsaved there is nothing to protect, so no copy may be written either,
            // not even on Exit.
            EXPECT_TRUE(copyNames().empty());
            EXPECT_EQ(readFile(otherMap), otherText);
            expectWentOn(leaving);
        }
    }
}

TEST_F(SaveQuestionTest, TheTimersCopyDoesNotCountAsSaved) {
    const std::string small = writeFile("small.map", kSmallMap);
    const std::string firstCopy = autosaveName(small, "") + ".1.map";
    start();
    openMapFile(small);
    change();
    // The timer writes the changes to a copy and leaves small.map as it was. The map therefore
    // still counts as unsaved, and New has to ask.
    ASSERT_TRUE(platform.fireTimer(editor.mainWindow, kAutosaveTimerId));
    ASSERT_EQ(copyNames(), (std::vector<std::string>{firstCopy}));

    platform.messageBoxAnswers = {IDCANCEL};
    command(IDM_NEW);
    ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
    EXPECT_EQ(platform.messageBoxesShown[0].text, "Save changes to small.map?");
    // Asking normally writes a copy first. The same text is already in the latest one, so the list
    // must not grow to a second file.
    EXPECT_EQ(copyNames(), (std::vector<std::string>{firstCopy})) << "the copy already holds the changes";

    // The close box asks the same; Yes saves, and the editor ends with nothing more to copy.
    platform.messageBoxAnswers = {IDYES};
    platform.SendMessage(editor.mainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(platform.messageBoxesShown.size(), 2u);
    EXPECT_FALSE(editorRunning());
    // The copy was made from the changed map and Yes saved that same map, so the two files must
    // agree byte for byte.
    EXPECT_EQ(readFile(small), readFile((copies() / firstCopy).string()));
    EXPECT_EQ(copyNames(), (std::vector<std::string>{firstCopy}));
}

TEST_F(SaveQuestionTest, TheEndOfTheSessionAsksNothingAndKeepsACopy) {
    const std::string small = writeFile("small.map", kSmallMap);
    const std::string firstCopy = autosaveName(small, "") + ".1.map";
    start();
    openMapFile(small);
    change();
    const std::string changed = formatMapText(editor.document);
    // TRUE in the WPARAM says that the session really is ending. The editor cannot wait for an
    // answer then, so it writes a copy, closes and quits with code 0.
    EXPECT_EQ(platform.SendMessage(editor.mainWindow, WM_ENDSESSION, TRUE, 0), 0);
    EXPECT_FALSE(editorRunning());
    EXPECT_EQ(platform.quitCode, 0);
    EXPECT_TRUE(platform.messageBoxesShown.empty());
    EXPECT_EQ(readFile((copies() / firstCopy).string()), changed);
    // Nobody agreed to a save, so the map's own file keeps its old text and the changes are found
    // in the copy alone.
    EXPECT_EQ(readFile(small), kSmallMap);
}

TEST_F(MainWindowTest, OpenAndPaintARealMap) {
    ZD_REQUIRE_MAP("e3m4.map");
    start();
    platform.openFileAnswers.push_back(mapPath("e3m4.map"));
    // Cleared after start(), so that the lines counted below come from the opened map.
    viewDevice.clear();
    command(IDM_OPEN);
    // No box means that the file was taken for a map and that no part of it was reported as
    // unreadable.
    EXPECT_TRUE(platform.messageBoxesShown.empty());
    EXPECT_GT(editor.document.entityCount, 100);
    EXPECT_GT(viewDevice.lines().size(), 1000u);

    const std::string copy = (folder / "copy.map").string();
    // Saving under another name in the test folder leaves the real map's file unwritten.
    platform.saveFileAnswers.push_back(copy);
    command(IDM_SAVEAS);
    EXPECT_EQ(readFile(copy), formatMapText(editor.document));
}

}  // namespace
}  // namespace zd::test
