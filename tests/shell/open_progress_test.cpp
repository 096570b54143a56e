// A long Open: the read runs on a thread of its own, a progress dialog shows once it takes a while, and its
// Cancel keeps the map that was open, whichever way the Open came.

#include "shell/open_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "document/map_writer.h"
#include "editing_fixture.h"
#include "shell/autosave.h"
#include "shell/main_window.h"
#include "test_maps.h"

namespace zd::test {
namespace {

// Everything of the open map a Cancel must keep.
struct OpenMap {
    std::string text;
    std::string selection;
    std::string fileName;
    std::string untitledName;
    std::string title;
    int32_t doneSteps = 0;
    std::size_t heldSteps = 0;
    bool unsaved = false;
    int32_t entityCount = 0;

    bool operator==(const OpenMap&) const = default;
};

std::ostream& operator<<(std::ostream& out, const OpenMap& map) {
    return out << map.fileName << " (" << map.title << "), " << map.entityCount << " entities, selection ["
               << map.selection << "], " << map.doneSteps << " of " << map.heldSteps << " steps done"
               << (map.unsaved ? ", unsaved" : "");
}

class OpenProgressTest : public EditingTest {
protected:
    OpenMap openMapNow() const {
        OpenMap map;
        map.text = formatMapText(editor.document);
        for (int32_t i = 0; i < editor.document.selectionCount; ++i) {
            const SelectionItem& item = editor.document.selection[i];
            map.selection += std::to_string(item.kind) + ":" + std::to_string(item.entityIndex) + "/" +
                             std::to_string(item.brushIndex) + " ";
        }
        map.fileName = editor.currentFileName;
        map.untitledName = editor.untitledName;
        map.title = platform.window(editor.mainWindow)->title;
        map.doneSteps = editor.history.doneCount;
        map.heldSteps = editor.history.steps.size();
        map.unsaved = mapHasUnsavedChanges();
        map.entityCount = editor.document.entityCount;
        return map;
    }

    // The editing map open, its first cube selected and moved one grid step: a change in no file, one undo step.
    void openAndChangeTheEditingMap() {
        openMap(kEditingMap);
        clickAt(0, 0);
        ASSERT_EQ(selectionCount(), 1);
        key(VK_RIGHT, true);
        ASSERT_EQ(brushOf(kWorld, 0).mins, (Vec3{16, 0, 0}));
        ASSERT_TRUE(mapHasUnsavedChanges());
    }
};

// Cancel in the dialog of a slow File > Open: the dialog says what is read, the map that was open stays as it
// was in everything (its records, selection, file name, title, undo history, unsaved state), and its undo
// still takes the change back.
TEST_F(OpenProgressTest, CancelKeepsTheOpenMapAsItWas) {
    openAndChangeTheEditingMap();
    const OpenMap before = openMapNow();
    ASSERT_EQ(before.title, "edit.map* - Zandrel Beta 0.85");
    const std::string other = writeFile("other room.map", kSmallMap);
    const std::size_t boxes = platform.messageBoxesShown.size();

    HeldMapRead held;
    std::optional<OpenMap> whileReading;
    platform.progressScript = [&](ScriptedPlatform& p, WorkProgress&) {
        whileReading = openMapNow();
        EXPECT_TRUE(p.pressProgressCancel());
    };
    platform.messageBoxAnswers = {IDNO};
    platform.openFileAnswers.push_back(other);
    command(IDM_OPEN);

    EXPECT_EQ(held.reads(), 1);
    ASSERT_EQ(platform.progressDialogsShown.size(), 1u);
    const ScriptedPlatform::ShownProgress& shown = platform.progressDialogsShown[0];
    EXPECT_EQ(shown.owner, editor.mainWindow);
    EXPECT_EQ(shown.caption, "Zandrel");
    EXPECT_EQ(shown.text, "Reading other room.map...");
    EXPECT_TRUE(shown.cancelPressed);
    EXPECT_EQ(shown.result, IDCANCEL);
    EXPECT_EQ(whileReading, before) << "the read goes into a document of its own";
    EXPECT_EQ(openMapNow(), before);
    // The save question alone: a Cancel is no failure to report.
    ASSERT_EQ(platform.messageBoxesShown.size(), boxes + 1);
    EXPECT_EQ(platform.messageBoxesShown.back().text, "Save changes to edit.map?");

    command(IDM_UNDO);
    EXPECT_EQ(brushOf(kWorld, 0).mins, (Vec3{0, 0, 0}));
    EXPECT_EQ(platform.window(editor.mainWindow)->title, "edit.map - Zandrel Beta 0.85");
    expectSound();
}

// A slow Open left to end opens the map as a quick one does, once the dialog has closed: the bar's figures rose
// to the whole file, and the message about what could not be read comes after the dialog.
TEST_F(OpenProgressTest, ASlowOpenLeftToEndOpensTheMapAsAQuickOneDoes) {
    openAndChangeTheEditingMap();
    const std::string text = kSmallMap;
    const std::string cut = text.substr(0, text.find("( 0 0 0 ) ( 0 0 64 )") + 13);
    const std::string other = writeFile("cut.map", cut);

    HeldMapRead held;
    platform.progressScript = [&](ScriptedPlatform&, WorkProgress& progress) {
        EXPECT_FALSE(progress.ended.load());
        held.release();
    };
    std::optional<std::size_t> dialogsEndedAtTheBox;
    platform.onMessageBox = [&](const ScriptedPlatform::ShownMessageBox& box) {
        if (box.text.find("could not be read") != std::string::npos)
            dialogsEndedAtTheBox = static_cast<std::size_t>(std::count_if(
                platform.progressDialogsShown.begin(), platform.progressDialogsShown.end(),
                [](const auto& shown) { return shown.result != 0; }));
    };
    platform.messageBoxAnswers = {IDNO};
    platform.openFileAnswers.push_back(other);
    command(IDM_OPEN);
    platform.onMessageBox = nullptr;

    ASSERT_EQ(platform.progressDialogsShown.size(), 1u);
    const ScriptedPlatform::ShownProgress& shown = platform.progressDialogsShown[0];
    EXPECT_EQ(shown.result, IDOK);
    EXPECT_FALSE(shown.cancelPressed);
    EXPECT_EQ(shown.whole, static_cast<int64_t>(cut.size() + 1));
    ASSERT_FALSE(shown.doneSeen.empty());
    EXPECT_TRUE(std::is_sorted(shown.doneSeen.begin(), shown.doneSeen.end()));
    EXPECT_EQ(shown.doneSeen.back(), shown.whole);
    EXPECT_EQ(dialogsEndedAtTheBox, 1u) << "the report comes once the dialog is closed";

    const OpenMap now = openMapNow();
    EXPECT_EQ(now.fileName, other);
    EXPECT_EQ(now.title, "cut.map - Zandrel Beta 0.85");
    EXPECT_EQ(now.entityCount, 1);
    EXPECT_EQ(now.heldSteps, 0u) << "an Open starts an empty history";
    EXPECT_FALSE(now.unsaved);
    EXPECT_EQ(now.selection, "");
}

// A read that ends within the delay shows no dialog at all: the real read of a real map, with a delay no read
// here comes near, so that the test cannot depend on the machine's speed.
TEST_F(OpenProgressTest, AQuickOpenShowsNoDialog) {
    start();
    setMapFileReadForTests({}, std::chrono::hours(1));
    const std::string path = mapPath("e3m4.map");
    const std::string map = std::filesystem::exists(path) ? path : writeFile("small.map", kSmallMap);
    platform.openFileAnswers.push_back(map);
    command(IDM_OPEN);
    setMapFileReadForTests();
    EXPECT_TRUE(platform.progressDialogsShown.empty());
    EXPECT_EQ(editor.currentFileName, map);
    EXPECT_GT(editor.document.entityCount, 1);
}

// The map named on the command line is read the same way; Cancel there leaves the new untitled map.
TEST_F(OpenProgressTest, CancelOfTheMapOnTheCommandLineLeavesTheUntitledMap) {
    const std::string path = writeFile("small.map", kSmallMap);
    HeldMapRead held;
    platform.progressScript = [](ScriptedPlatform& p, WorkProgress&) { EXPECT_TRUE(p.pressProgressCancel()); };
    ASSERT_TRUE(startEditor(7, 0, SW_SHOWNORMAL, path));
    ASSERT_EQ(platform.progressDialogsShown.size(), 1u);
    EXPECT_EQ(platform.progressDialogsShown[0].owner, editor.mainWindow);
    EXPECT_EQ(platform.progressDialogsShown[0].text, "Reading small.map...");
    EXPECT_EQ(editor.currentFileName, "");
    EXPECT_EQ(editor.document.entityCount, 1);
    EXPECT_FALSE(editor.untitledName.empty());
    EXPECT_EQ(platform.window(editor.mainWindow)->title, "untitled - Zandrel Beta 0.85");
    EXPECT_FALSE(mapHasUnsavedChanges());
    EXPECT_TRUE(platform.messageBoxesShown.empty());
}

// A file that cannot be read fails on the worker as it did before, with its message, after the dialog closed.
TEST_F(OpenProgressTest, AFailedSlowOpenSaysWhyAndKeepsTheMap) {
    openAndChangeTheEditingMap();
    const OpenMap before = openMapNow();
    const std::string missing = (folder / "missing.map").string();
    HeldMapRead held;
    platform.progressScript = [&](ScriptedPlatform&, WorkProgress&) { held.release(); };
    platform.messageBoxAnswers = {IDNO};
    platform.openFileAnswers.push_back(missing);
    command(IDM_OPEN);
    ASSERT_EQ(platform.progressDialogsShown.size(), 1u);
    EXPECT_EQ(platform.progressDialogsShown[0].result, IDOK);
    ASSERT_FALSE(platform.messageBoxesShown.empty());
    EXPECT_EQ(platform.messageBoxesShown.back().text.rfind("cannot open \"" + missing + "\"", 0), 0u)
        << platform.messageBoxesShown.back().text;
    EXPECT_EQ(openMapNow(), before);
}

}  // namespace
}  // namespace zd::test
