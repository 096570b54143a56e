// Every command that changes the map, done, undone and redone through the real window procedures on E1M1:
// after the undo the formatted map and the selection are those before the command, after the redo those
// after it. Commands that change nothing record no step.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/map_writer.h"
#include "document/record_ops.h"
#include "document_dump.h"
#include "resources/dialog_resource.h"
#include "resources/menu_resource.h"
#include "shell_fixture.h"
#include "test_maps.h"

namespace zd::test {
namespace {

using Answer = ScriptedPlatform::DialogAnswer;

constexpr const char* kMap = "E1M1-edited-ents.map";

// Client points of the info bar's cells: the second column, rows 16 pixels apart from y = 4.
constexpr int32_t kBarColumnX = 150;
constexpr int32_t barRowY(int32_t row) { return 10 + 16 * row; }

class UndoTableTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!std::filesystem::exists(mapPath(kMap))) GTEST_SKIP() << "real map " << mapPath(kMap) << " is not there";
        start();
        // Nothing here looks at the drawing; the devices would only keep every call of every repaint.
        platform.attachSurface(editor.mainWindow, nullptr);
        platform.attachSurface(editor.infoBarWindow, nullptr);
        platform.openFileAnswers.push_back(mapPath(kMap));
        command(IDM_OPEN);
        ASSERT_GT(editor.document.entityCount, 100);
        opened = formatMapText(editor.document);
    }

    int32_t entityOfClass(const std::string& classname) const {
        for (int32_t e = 0; e < editor.document.entityCount; ++e) {
            const std::string* value = findKeyValue(editor.document, e, "classname");
            if (value != nullptr && *value == classname) return e;
        }
        ADD_FAILURE() << "no " << classname << " in " << kMap;
        return 0;
    }

    void select(std::vector<SelectionItem> items) {
        editor.document.selection = std::move(items);
        editor.document.selectionCount = static_cast<int32_t>(editor.document.selection.size());
    }

    void clickBar(int32_t x, int32_t y) {
        platform.SendMessage(editor.infoBarWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }
    // A click on the info bar's line that opens a dialog, answered as given.
    std::function<void()> barDialog(int32_t row, std::vector<Answer> answers) {
        return [this, row, answers] {
            for (const Answer& answer : answers) platform.dialogAnswers.push_back(answer);
            clickBar(kBarColumnX, barRowY(row));
            EXPECT_TRUE(platform.dialogAnswers.empty()) << "the click opened fewer dialogs than expected";
        };
    }

    void undoKey(bool shift) {
        platform.setKeyDown(VK_MENU, true);
        key(VK_BACK, false, shift);
        platform.setKeyDown(VK_MENU, false);
    }

    std::string opened;
};

SelectionItem item(int32_t kind, int32_t e, int32_t b = 0, int32_t p = 0, int32_t k = 0) {
    SelectionItem s;
    s.kind = kind;
    s.entityIndex = e;
    s.brushIndex = b;
    s.planeIndex = p;
    s.pointIndex = k;
    return s;
}

Answer ok(std::map<int32_t, std::string> typed) { return Answer{std::move(typed), IDOK}; }
Answer cancel() { return Answer{{}, IDCANCEL}; }

struct Case {
    const char* name;
    std::vector<SelectionItem> selection;
    std::function<void()> act;
    bool changes;
};

TEST_F(UndoTableTest, EveryCommandIsOneStepThatUndoesAndRedoesExactly) {
    const int32_t light = entityOfClass("light");
    const int32_t door = entityOfClass("func_door");
    const std::vector<Case> cases = {
        // The pair editor, opened on a pair of the info bar.
        {"pair editor: a value changed", {item(KindEntity, light)}, barDialog(0, {ok({{IDC_VALUE, "light_torch_small_walltorch"}})}),
         true},
        {"pair editor: a pair added on two entities", {item(KindEntity, light), item(KindEntity, door)},
         barDialog(1, {ok({{IDC_KEY, "_note"}, {IDC_VALUE, "undo me"}})}), true},
        {"pair editor: a pair deleted", {item(KindEntity, door)}, barDialog(1, {ok({{IDC_VALUE, ""}})}), true},
        {"pair editor: OK without a change", {item(KindEntity, light)}, barDialog(1, {ok({})}), false},
        {"pair editor: Cancel", {item(KindEntity, light)}, barDialog(0, {Answer{{{IDC_VALUE, "x"}}, IDCANCEL}}),
         false},
        {"pair editor: a refused value, then Cancel", {item(KindEntity, light)},
         barDialog(0, {ok({{IDC_VALUE, "a\"b"}}), cancel()}), false},
        // The texture dialog, on a brush's Sides, Floors or All line or a face's texture line.
        {"texture dialog: all faces of two brushes", {item(KindBrush, 0, 3), item(KindBrush, door, 0)},
         barDialog(2, {ok({{IDC_TEXTURE, "SKY4"}})}), true},
        {"texture dialog: the floors of a brush", {item(KindBrush, 0, 40)}, barDialog(1, {ok({{IDC_TEXTURE, "LAVA1"}})}),
         true},
        {"texture dialog: one face", {item(KindPlane, 0, 7, 2)}, barDialog(1, {ok({{IDC_TEXTURE, "WATER1"}})}), true},
        {"texture dialog: OK with the same name", {item(KindPlane, 0, 7, 2)}, barDialog(1, {ok({})}), false},
        {"texture dialog: Cancel", {item(KindBrush, 0, 3)}, barDialog(2, {Answer{{{IDC_TEXTURE, "SKY4"}}, IDCANCEL}}),
         false},
        // The surface normal prompt on a face's normal line.
        {"surface normal: a tilted face", {item(KindPlane, 0, 12, 0)}, barDialog(3, {ok({{IDC_TEXT, "1 0 1"}})}),
         true},
        {"surface normal: Cancel", {item(KindPlane, 0, 12, 0)}, barDialog(3, {cancel()}), false},
        // Lines that only select record nothing.
        {"info bar: a brush's entity line selects the entity", {item(KindBrush, door, 0)},
         [this] { clickBar(20, barRowY(0)); }, false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selection);
        const std::string textBefore = formatMapText(editor.document);
        const std::string selectionBefore = selectionDump(editor.document);
        const int32_t stepsBefore = editor.history.doneCount;
        c.act();
        ASSERT_FALSE(editor.history.commandOpen);
        const std::string textAfter = formatMapText(editor.document);
        const std::string selectionAfter = selectionDump(editor.document);
        if (!c.changes) {
            EXPECT_EQ(textAfter, textBefore);
            EXPECT_EQ(editor.history.doneCount, stepsBefore);
            continue;
        }
        ASSERT_NE(textAfter, textBefore) << "the command changed nothing";
        ASSERT_EQ(editor.history.doneCount, stepsBefore + 1);

        undoKey(false);
        EXPECT_EQ(dumpDifference(formatMapText(editor.document), textBefore), "");
        EXPECT_EQ(selectionDump(editor.document), selectionBefore);
        undoKey(true);
        EXPECT_EQ(dumpDifference(formatMapText(editor.document), textAfter), "");
        EXPECT_EQ(selectionDump(editor.document), selectionAfter);
        EXPECT_EQ(platform.beeps, 0);
    }

    // Every step undone, last first, gives back the file as it was opened; one more undo beeps.
    while (editor.history.doneCount > 0) undoKey(false);
    EXPECT_EQ(dumpDifference(formatMapText(editor.document), opened), "");
    undoKey(false);
    EXPECT_EQ(platform.beeps, 1);
}

}  // namespace
}  // namespace zd::test
