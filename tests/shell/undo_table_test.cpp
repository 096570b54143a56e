// Every command that changes the map, done, undone and redone through the real window procedures on E1M1:
// after the undo the formatted map and the selection are those before the command, after the redo those
// after it. Commands that change nothing record no step. Each command's step is held against the one the compare
// of the whole map with a copy of it would have recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "document/map_writer.h"
#include "document/numeric.h"
#include "document/record_ops.h"
#include "document_dump.h"
#include "geometry/plane_equation.h"
#include "resources/dialog_resource.h"
#include "resources/menu_resource.h"
#include "shell_fixture.h"
#include "test_maps.h"
#include "undo_oracle_check.h"
#include "view/projection.h"

namespace zd::test {
namespace {

using Answer = ScriptedPlatform::DialogAnswer;

// The brush, face and point numbers in the cases below are positions in this particular map, so
// changing the map means choosing them again.
constexpr const char* kMap = "E1M1-edited-ents.map";

// Client points of the info bar's cells: the second column, rows 16 pixels apart from y = 4.
constexpr int32_t kBarColumnX = 150;
// Aims 6 pixels below the top of a row, well inside it: row 0 spans y 4 to 19 and is clicked at
// 10, row 3 spans 52 to 67 and is clicked at 58.
constexpr int32_t barRowY(int32_t row) { return 10 + 16 * row; }

// Turns each kind of user action into a callable that a table row can hold. The table is built
// before its first case runs, so anything that depends on where an object lies by then must be
// looked up inside the callable, not when the row is written.
class UndoTableTest : public ShellTest {
protected:
    // The order counts: the windows must exist before surfaces are attached or keys sent, the file
    // name must be queued before the open command asks for it, and the oracle takes its copy once
    // the map is loaded. GTEST_SKIP returns from here and keeps the test body from running.
    void SetUp() override {
        ShellTest::SetUp();
        if (!std::filesystem::exists(mapPath(kMap))) GTEST_SKIP() << "real map " << mapPath(kMap) << " is not there";
        start();
        // Nothing here looks at the drawing; the devices would only keep every call of every repaint.
        platform.attachSurface(editor.mainWindow, nullptr);
        platform.attachSurface(editor.infoBarWindow, nullptr);
        platform.openFileAnswers.push_back(mapPath(kMap));
        command(IDM_OPEN);
        // Stops the test when the open did not load the map; the fixed indices in the cases would
        // then point at nothing.
        ASSERT_GT(editor.document.entityCount, 100);
        // The text that undoing the whole history must reproduce at the end of the test.
        opened = formatMapText(editor.document);
        oracle.follow(editor.document);
        // Orthographic, looking down, the camera over the middle of the map.
        platform.SetFocus(editor.mainWindow);
        // The projection is set before F, because F places the camera for the projection in force.
        // The mouse cases then rely on map points falling inside the window.
        key('1');
        key('F');
    }

    // Returns the first match in document order. Entities without a classname are passed over
    // through the null check.
    int32_t entityOfClass(const std::string& classname) const {
        for (int32_t e = 0; e < editor.document.entityCount; ++e) {
            const std::string* value = findKeyValue(editor.document, e, "classname");
            if (value != nullptr && *value == classname) return e;
        }
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // and index 0 is returned to let the caller go on.
        ADD_FAILURE() << "no " << classname << " in " << kMap;
        return 0;
    }

    // Writes the selection straight into the document, without a click, so it records no step. The
    // count is kept beside the vector and must be set with it.
    void select(std::vector<SelectionItem> items) {
        editor.document.selection = std::move(items);
        editor.document.selectionCount = static_cast<int32_t>(editor.document.selection.size());
    }

    void clickBar(int32_t x, int32_t y) {
        platform.SendMessage(editor.infoBarWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }
    // A click on the info bar's line that opens a dialog, answered as given.
    std::function<void()> barDialog(int32_t row, std::vector<Answer> answers) {
        // The answers are captured by value and queued only when the case runs, so the rows do not
        // fill the queue while the table is being built. The queue must hold them before the
        // click, since the dialog takes its answer while the click is being handled.
        return [this, row, answers] {
            for (const Answer& answer : answers) platform.dialogAnswers.push_back(answer);
            clickBar(kBarColumnX, barRowY(row));
            // An answer left over would be taken by a dialog of a later case, so it is reported
            // here, where it belongs.
            EXPECT_TRUE(platform.dialogAnswers.empty()) << "the click opened fewer dialogs than expected";
        };
    }

    // The client pixel where a map point shows in view 0, which is where a click picks its handle.
    std::pair<int32_t, int32_t> clientOf(Vec3 point) const {
        Vec3 screen;
        // Projection keeps state between calls, so it is reset before the point is projected.
        resetProjection();
        EXPECT_TRUE(projectPoint(toView(point, view0()), view0(), screen));
        // Screen y grows upward and client y downward, hence the minus. Fractions are cut toward
        // zero: with the centre at y 324, a screen y of 10.9 gives pixel 314.
        return {editor.viewCenterX + truncToInt32(screen.x), editor.viewCenterY - truncToInt32(screen.y)};
    }
    void mouse(UINT message, std::pair<int32_t, int32_t> at, WPARAM flags = 0) {
        platform.SendMessage(editor.mainWindow, message, flags, MAKELPARAM(at.first, at.second));
    }
    static std::pair<int32_t, int32_t> shifted(std::pair<int32_t, int32_t> at, int32_t dx, int32_t dy) {
        return {at.first + dx, at.second + dy};
    }
    // A press at the map point with the modifiers, two moves and the release.
    std::function<void()> dragFrom(std::function<Vec3()> where, WPARAM modifiers) {
        // The start point is computed when the case runs, because earlier cases leave their
        // changes in the map and may have moved the object. The modifiers go with the press alone;
        // the moves carry just the left button. Two moves are sent so that a drag recording a step
        // per move would be caught by the count of steps.
        return [this, where, modifiers] {
            const auto at = clientOf(where());
            mouse(WM_LBUTTONDOWN, at, modifiers | MK_LBUTTON);
            mouse(WM_MOUSEMOVE, shifted(at, 20, 4), MK_LBUTTON);
            mouse(WM_MOUSEMOVE, shifted(at, 48, -32), MK_LBUTTON);
            mouse(WM_LBUTTONUP, shifted(at, 48, -32));
        };
    }
    // A key that starts a placement, the new object carried by the mouse, and the release that puts it down.
    std::function<void()> placement(uint32_t virtualKey) {
        // The pointer is put at (300, 300) before the key, so that the place where the carried
        // object starts is known. There is no button press: the release alone ends the placement,
        // at (236, 316).
        return [this, virtualKey] {
            const std::pair<int32_t, int32_t> at{300, 300};
            mouse(WM_MOUSEMOVE, at);
            key(virtualKey);
            mouse(WM_MOUSEMOVE, shifted(at, -64, 16), MK_LBUTTON);
            mouse(WM_LBUTTONUP, shifted(at, -64, 16));
        };
    }
    std::function<void()> keys(std::vector<uint32_t> virtualKeys, bool control = false, bool shift = false) {
        return [this, virtualKeys, control, shift] {
            for (uint32_t k : virtualKeys) key(k, control, shift);
        };
    }
    std::function<void()> deleteAnswered(int32_t answer) {
        return [this, answer] {
            // The answer is queued before the key, since the message box is asked while the key is
            // being handled. If it is still there afterwards, Delete never asked.
            platform.messageBoxAnswers.push_back(answer);
            key(VK_DELETE);
            EXPECT_TRUE(platform.messageBoxAnswers.empty());
        };
    }

    const Brush& brush(int32_t e, int32_t b) const { return editor.document.entities[e].brushes[b]; }
    const Plane& plane(int32_t e, int32_t b, int32_t p) const { return brush(e, b).planes[p]; }
    // A world brush with a face whose texture has offsets, so that clearing them changes something.
    int32_t worldBrushWithOffsets() const {
        // Entity 0 is the world. A brush whose offsets were all zero would make the clearing case
        // fail, as that case must change the text.
        const Entity& world = editor.document.entities[0];
        for (int32_t b = 0; b < world.brushCount; ++b)
            for (const Plane& p : world.brushes[b].planes)
                if (p.xOffset != 0 || p.yOffset != 0) return b;
        ADD_FAILURE() << "no world face with texture offsets";
        return 0;
    }

    // Alt+Backspace undoes, and with Shift it redoes. Alt is set as key state around the press and
    // must be let go again, or the keys of the next case would arrive with Alt down.
    void undoKey(bool shift) {
        platform.setKeyDown(VK_MENU, true);
        key(VK_BACK, false, shift);
        platform.setKeyDown(VK_MENU, false);
    }

    std::string opened;
    // Holds its own copy of the map to compare with; follow() must be called again whenever the
    // map has moved on and the next step is to be checked.
    CompareOracle oracle;
};

// Indices a kind does not need stay 0. For example, item(KindPoint, 0, 4, 1, 2) is point 2 of face
// 1 of brush 4 of the world.
SelectionItem item(int32_t kind, int32_t e, int32_t b = 0, int32_t p = 0, int32_t k = 0) {
    SelectionItem s;
    s.kind = kind;
    s.entityIndex = e;
    s.brushIndex = b;
    s.planeIndex = p;
    s.pointIndex = k;
    return s;
}

// Only the fields listed are typed; an empty map presses OK on what the dialog already shows,
// which is how the cases without a change are made. An empty string, by contrast, is typed and
// clears the field.
Answer ok(std::map<int32_t, std::string> typed) { return Answer{std::move(typed), IDOK}; }
Answer cancel() { return Answer{{}, IDCANCEL}; }

// One row of the table: the selection is installed first, then act runs. The flag decides between
// two sets of checks: exactly one new step that undoes and redoes, or no step and the same map
// text.
struct Case {
    const char* name;
    std::vector<SelectionItem> selection;
    std::function<void()> act;
    bool changes;
};

// The cases share one document and run in order. A changing case ends on its redone state, so the
// next one starts from there; adding, removing or reordering rows can alter what the indices in
// later rows refer to.
TEST_F(UndoTableTest, EveryCommandIsOneStepThatUndoesAndRedoesExactly) {
    // These indices are looked up once, on the map as opened, and copied into the rows and lambdas
    // below.
    const int32_t light = entityOfClass("light");
    const int32_t door = entityOfClass("func_door");
    const int32_t monster = entityOfClass("monster_army");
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
        // The mouse over the map.
        {"drag of the world brush a click picks", {}, dragFrom([this] { return brush(0, 5).mins; }, 0), true},
        {"drag of the entity a click picks", {},
         [this, light] {
             // Read when the case runs, then captured by value for the inner drag, so the press
             // lands on the light's present place. The checks afterwards make sure the click
             // picked the light and not a brush drawn at the same pixel.
             const Vec3 origin = editor.document.entities[light].origin;
             dragFrom([origin] { return origin; }, 0)();
             ASSERT_EQ(editor.document.selection.size(), 1u);
             EXPECT_EQ(editor.document.selection[0].kind, KindEntity);
             EXPECT_EQ(editor.document.selection[0].entityIndex, light);
         },
         true},
        {"Ctrl drag of brushes, a face and an entity",
         {item(KindBrush, 0, 3), item(KindPlane, 0, 7, 2), item(KindEntity, light), item(KindBrush, door, 0)},
         dragFrom([this] { return brush(0, 60).mins; }, MK_CONTROL), true},
        {"Shift drag of the face a click picks", {},
         dragFrom([this] { return faceCenter(brush(0, 20), plane(0, 20, 1)); }, MK_SHIFT), true},
        {"Ctrl drag of a defining point", {item(KindPoint, 0, 4, 1, 2)},
         dragFrom([this] { return brush(0, 4).mins; }, MK_CONTROL), true},
        {"a selection step during a drag", {item(KindBrush, 0, 9)},
         [this] {
             // The keys arrive between press and release. Whatever they move must end up in the
             // same step as the drag, because the loop accepts a rise of exactly one in the count.
             const auto at = clientOf(brush(0, 80).mins);
             mouse(WM_LBUTTONDOWN, at, MK_CONTROL | MK_LBUTTON);
             mouse(WM_MOUSEMOVE, shifted(at, 16, 16), MK_LBUTTON);
             key(VK_HOME);
             mouse(WM_MOUSEMOVE, shifted(at, 32, 0), MK_LBUTTON);
             key(VK_END);
             key(VK_END);
             mouse(WM_LBUTTONUP, shifted(at, 32, 0));
         },
         true},
        {"a click that only selects", {item(KindBrush, 0, 3)},
         [this] {
             // The selection changes here but the map does not, and a change of selection alone
             // must not become a step.
             const auto at = clientOf(brush(0, 30).mins);
             mouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
             mouse(WM_LBUTTONUP, at);
         },
         false},
        {"a drag out and back", {item(KindBrush, 0, 3)},
         [this] {
             // The map does change at the first move, 64 pixels out, and is back where it began at
             // the release. What counts is the difference over the whole gesture, so no step may
             // be left.
             const auto at = clientOf(brush(0, 30).mins);
             mouse(WM_LBUTTONDOWN, at, MK_CONTROL | MK_LBUTTON);
             mouse(WM_MOUSEMOVE, shifted(at, 64, 0), MK_LBUTTON);
             mouse(WM_MOUSEMOVE, at, MK_LBUTTON);
             mouse(WM_LBUTTONUP, at);
         },
         false},
        {"right clicks that toggle and pick a point", {item(KindBrush, 0, 3)},
         [this] {
             mouse(WM_RBUTTONDOWN, clientOf(brush(0, 31).mins), MK_RBUTTON);
             // The selection is replaced halfway so that the second right click finds a face
             // selected and can pick one of its points, while the first one found a brush.
             select({item(KindPlane, 0, 12, 0)});
             mouse(WM_RBUTTONDOWN, clientOf(plane(0, 12, 0).points[1]), MK_RBUTTON);
         },
         false},
        {"Shift+right-click snaps a face to a corner", {item(KindPlane, 0, 12, 1)},
         [this] { mouse(WM_RBUTTONDOWN, clientOf(polygonOf(brush(0, 12), plane(0, 12, 1))[2]), MK_SHIFT | MK_RBUTTON); }, true},
        {"regroup of brushes and a face into the entity clicked", {item(KindBrush, 0, 30), item(KindPlane, 0, 31, 2),
                                                                    item(KindBrush, door, 0)},
         [this, light] {
             // Ctrl and Shift together, over an entity's origin, hand the selected brushes to that
             // entity. The face in the selection and the brush of the door bring a mixed selection
             // from two owners into one step.
             mouse(WM_LBUTTONDOWN, clientOf(editor.document.entities[light].origin),
                   MK_CONTROL | MK_SHIFT | MK_LBUTTON);
             mouse(WM_LBUTTONUP, clientOf(editor.document.entities[light].origin));
         },
         true},
        // Placements: B, E and P, through the release of the left button.
        {"B copies the selected brush into the world", {item(KindBrush, door, 0)}, placement('B'), true},
        {"B with nothing selected adds a cube", {}, placement('B'), true},
        {"E duplicates the selected entity", {item(KindEntity, light)}, placement('E'), true},
        {"E with nothing selected adds an info_null", {}, placement('E'), true},
        {"P duplicates the selected face", {item(KindPlane, 0, 14, 3)}, placement('P'), true},
        // The editing keys.
        {"Ctrl+Left steps brushes and an entity", {item(KindBrush, 0, 3), item(KindEntity, light)},
         keys({VK_LEFT}, true), true},
        {"Ctrl+Page Up steps a defining point", {item(KindPoint, 0, 8, 2, 0)}, keys({VK_PRIOR}, true), true},
        {"Home steps a face", {item(KindPlane, 0, 7, 4)}, keys({VK_HOME}), true},
        {"End steps a point entity", {item(KindEntity, light)}, keys({VK_END}), true},
        {"Delete answered Yes", {item(KindBrush, 0, 2), item(KindEntity, monster), item(KindBrush, door, 0),
                                 item(KindPlane, 0, 50, 1)},
         deleteAnswered(IDYES), true},
        {"Delete answered No", {item(KindBrush, 0, 2)}, deleteAnswered(IDNO), false},
        {"Ctrl+O clears texture offsets", {item(KindBrush, 0, worldBrushWithOffsets())}, keys({'O'}, true), true},
        {"Ctrl+P aligns each brush's textures", {item(KindBrush, 0, 100), item(KindBrush, 0, 101)}, keys({'P'}, true),
         true},
        {"Ctrl+Shift+P aligns the textures in common", {item(KindBrush, 0, 100), item(KindBrush, 0, 140)},
         keys({'P'}, true, true), true},
        {"K adds a pair to the selected entities", {item(KindEntity, light), item(KindEntity, monster)},
         [this] {
             // The answer has to be waiting before the key is sent, as the dialog is answered
             // inside the key's handling.
             platform.dialogAnswers.push_back(ok({{IDC_KEY, "wait"}, {IDC_VALUE, "2"}}));
             key('K');
         },
         true},
        {"N re-lays the selected face", {item(KindPlane, 0, 15, 4)},
         [this] {
             platform.dialogAnswers.push_back(ok({{IDC_TEXT, "0 1 4"}}));
             key('N');
         },
         true},
        {"K answered Cancel", {item(KindEntity, light)},
         [this] {
             platform.dialogAnswers.push_back(Answer{{{IDC_KEY, "wait"}, {IDC_VALUE, "2"}}, IDCANCEL});
             key('K');
         },
         false},
        {"C and G change the camera and the grid, not the map", {item(KindBrush, 0, 3)},
         [this] {
             platform.dialogAnswers.push_back(ok({{IDC_TEXT, "100 -200 900"}}));
             key('C');
             platform.dialogAnswers.push_back(ok({{IDC_TEXT, "8"}}));
             key('G');
             // Shows that both dialogs took effect, so the unchanged map is not merely the result
             // of keys that were ignored. The new camera and grid stay in force for the rows after
             // this one.
             EXPECT_EQ(view0().gridSnap, 8);
             EXPECT_EQ(editor.cameraZ, 900);
         },
         false},
        {"[ and ] step through the faces", {item(KindPlane, 0, 7, 2)}, keys({VK_OEM_4, VK_OEM_6, VK_OEM_6}), false},
        {"view keys", {item(KindBrush, 0, 3)}, keys({VK_LEFT, VK_NEXT, 'X', VK_OEM_PLUS, '3', 'Z', '1'}), false},
        // Lines that only select record nothing.
        {"info bar: a brush's entity line selects the entity", {item(KindBrush, door, 0)},
         [this] { clickBar(20, barRowY(0)); }, false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selection);
        const std::string textBefore = formatMapText(editor.document);
        const std::string selectionBefore = selectionDump(editor.document);
        // doneCount is the number of steps that can be undone, so a command's effect on the
        // history shows as the difference from this value.
        const int32_t stepsBefore = editor.history.doneCount;
        c.act();
        // A command left open would go on collecting changes into the next case, so the test stops
        // here.
        ASSERT_FALSE(editor.history.commandOpen);
        // The last argument tells the oracle whether a step was recorded. It answers with a text,
        // and an empty one means that the recorded step agrees with its own comparison.
        ASSERT_EQ(oracle.check(editor.history, editor.document, editor.history.doneCount != stepsBefore), "");
        const std::string textAfter = formatMapText(editor.document);
        const std::string selectionAfter = selectionDump(editor.document);
        // The selection is not compared, since several of these cases change it on purpose. The
        // map text is the same, so the oracle's copy is still current and needs no follow().
        if (!c.changes) {
            EXPECT_EQ(textAfter, textBefore);
            EXPECT_EQ(editor.history.doneCount, stepsBefore);
            continue;
        }
        // Written as a plain condition so that a failure prints the message; ASSERT_NE would print
        // both whole maps.
        ASSERT_TRUE(textAfter != textBefore) << "the command changed nothing";
        ASSERT_EQ(editor.history.doneCount, stepsBefore + 1);

        // Taken after the command, so that its own beeps are left out and a beep from the undo or
        // redo is noticed.
        const int32_t beeps = platform.beeps;  // a regroup and the texture commands beep by themselves
        undoKey(false);
        EXPECT_EQ(dumpDifference(formatMapText(editor.document), textBefore), "");
        EXPECT_EQ(selectionDump(editor.document), selectionBefore);
        undoKey(true);
        EXPECT_EQ(dumpDifference(formatMapText(editor.document), textAfter), "");
        EXPECT_EQ(selectionDump(editor.document), selectionAfter);
        EXPECT_EQ(platform.beeps, beeps);
        // The redo has put the command's result back, and that is the map the next case's step
        // will be compared with.
        oracle.follow(editor.document);
    }

    // Every step undone, last first, gives back the file as it was opened; one more undo beeps.
    while (editor.history.doneCount > 0) undoKey(false);
    // Covers what the single round trips cannot: that the steps also fit together when undone in a
    // row.
    EXPECT_EQ(dumpDifference(formatMapText(editor.document), opened), "");
    int32_t beeps = platform.beeps;
    // With doneCount at 0 there is nothing to undo; the key must answer with one beep and leave
    // the map alone.
    undoKey(false);
    EXPECT_EQ(platform.beeps, beeps + 1);
    EXPECT_EQ(dumpDifference(formatMapText(editor.document), opened), "");

    // A new command after an undo drops the steps that could have been redone.
    ASSERT_GT(editor.history.steps.size(), 1u);
    // Undone steps stay in the list behind doneCount, so one redo and one undo must work from here
    // and lead back to 0.
    undoKey(true);
    undoKey(false);
    EXPECT_EQ(editor.history.doneCount, 0);
    select({item(KindBrush, 0, 3)});
    oracle.follow(editor.document);
    key(VK_LEFT, true);
    ASSERT_EQ(oracle.check(editor.history, editor.document, true), "");
    const std::string afterNew = formatMapText(editor.document);
    ASSERT_NE(afterNew, opened);
    // The new command cuts off the steps behind doneCount before adding its own. With doneCount 0
    // and a long list, exactly one step remains.
    EXPECT_EQ(editor.history.steps.size(), 1u);
    beeps = platform.beeps;
    // The new step is already done and the old ones are gone, so a redo has nothing to take and
    // beeps.
    undoKey(true);
    EXPECT_EQ(platform.beeps, beeps + 1);
    EXPECT_EQ(dumpDifference(formatMapText(editor.document), afterNew), "");
    undoKey(false);
    EXPECT_EQ(dumpDifference(formatMapText(editor.document), opened), "");
}

}  // namespace
}  // namespace zd::test
