/*
 * Checks the info bar from outside: what it paints for a given selection, and what a click on one
 * of its lines does. The tests of the lines load a map from text, put records into the document's
 * selection by hand, let the bar paint on a recording device and compare the texts by pixel
 * position. Clicks go in as window messages, and their effect is read from the dialogs shown, the
 * selection and the map's records. Lines stand 16 pixels apart, the first at y = 4, so the five of
 * a column start at 4, 20, 36, 52 and 68. The selection outlives a paint, so a test that moves on
 * to another kind of record clears it first.
 */
#include "infobar/info_bar.h"

#include <gtest/gtest.h>

#include <map>

#include "document/record_ops.h"
#include "loading/map_loader.h"
#include "resources/dialog_resource.h"
#include "shell_fixture.h"

namespace zd::test {
namespace {

using InfoBarTest = ShellTest;

// An entity of seven pairs beside the small map's world brush.
constexpr const char* kSevenPairs =
    "{\n\"classname\" \"worldspawn\"\n{\n"
    "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) WALL 3 -4 45 0.5 2\n"
    "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) WALL 0 0 0 1 1\n"
    "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) WALL 0 0 0 1 1\n"
    "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) WALL 0 0 0 1 1\n"
    "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) FLOOR 0 0 0 1 1\n"
    "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) CEIL 0 0 0 1 1\n"
    "}\n}\n"
    "{\n\"classname\" \"light\"\n\"origin\" \"1.234567 -8 100000\"\n\"k2\" \"v2\"\n\"k3\" \"v3\"\n"
    "\"k4\" \"v4\"\n\"k5\" \"v5\"\n\"k6\" \"v6\"\n}\n";

// Starts the editor and loads the map of seven pairs before each test, so entity 0 is the world
// with one cube of 64 units and entity 1 the light. The cube's planes 0 to 3 are its WALL sides,
// plane 4 the FLOOR at z = 0 and plane 5 the CEIL at z = 64.
class InfoBarLinesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        start();
        ASSERT_TRUE(readMapFile(writeFile("seven.map", kSevenPairs), editor.document).ok);
    }
    // Adds one item and keeps those already selected, so calling it twice makes a selection of
    // two, even when both name the same record. Indices that the kind has no use for stay 0.
    void select(int32_t kind, int32_t e, int32_t b = 0, int32_t p = 0, int32_t k = 0) {
        SelectionItem& item = editor.document.selection[appendSelectionItem(editor.document)];
        item.kind = kind;
        item.entityIndex = e;
        item.brushIndex = b;
        item.planeIndex = p;
        item.pointIndex = k;
    }
    // The texts as painted in their own colour (the last of the three emboss passes), by their device
    // position (x, y), after one paint of the bar.
    std::map<std::pair<int32_t, int32_t>, std::string> paintedTexts() {
        // The device keeps all it has recorded, so the calls of earlier paints must go first. The
        // whole bar is then marked for painting, since a smaller area could leave lines out.
        infoBarDevice.clear();
        platform.InvalidateRect(editor.infoBarWindow, nullptr, TRUE);
        platform.deliverPaints();
        std::map<std::pair<int32_t, int32_t>, std::string> texts;
        const auto outs = infoBarDevice.callsOf(DeviceCall::TextOut);
        // Three calls per text keep the stride of the loop below right; a text drawn once or twice
        // would shift the rest.
        EXPECT_EQ(outs.size() % 3, 0u);
        // Index 2 is the third call of the first text. Two calls before it comes the white pass,
        // one pixel to the right, so a text expected at x = 8 has its white copy at x = 9.
        for (std::size_t i = 2; i < outs.size(); i += 3) {
            EXPECT_EQ(outs[i].textColor, penTable.entries[PenTextBlack].color);
            EXPECT_EQ(outs[i - 2].textColor, penTable.entries[PenTextWhite].color);
            EXPECT_EQ(outs[i - 2].points[0].x, outs[i].points[0].x + 1);
            texts[{outs[i].points[0].x, outs[i].points[0].y}] = outs[i].text;
        }
        return texts;
    }
    using Texts = std::map<std::pair<int32_t, int32_t>, std::string>;
    // A left click at client (x, y) as the window delivers it.
    void click(int32_t x, int32_t y) {
        // The message is handled before this returns, so a dialog's answer has to be queued before
        // the click. No button-up is needed: the lines react to the press.
        platform.SendMessage(editor.infoBarWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }
};

TEST_F(InfoBarLinesTest, EntityShowsItsNumberOriginAndPairsInColumnsOfFive) {
    select(KindEntity, 1);
    // The origin line is rounded to five significant digits: 1.234567 becomes 1.2346, and 100000,
    // which has six digits before the point, turns to 1e+005 with a three-digit exponent. The pair
    // line beside it shows the same value as the map's text has it. The sixth pair, k5, starts the
    // second column at x = 328, 192 pixels right of the first.
    EXPECT_EQ(paintedTexts(), (Texts{{{8, 4}, "Entity #1"},
                                     {{8, 68}, "1.2346 -8 1e+005"},
                                     {{136, 4}, "classname = light"},
                                     {{136, 20}, "origin = 1.234567 -8 100000"},
                                     {{136, 36}, "k2 = v2"},
                                     {{136, 52}, "k3 = v3"},
                                     {{136, 68}, "k4 = v4"},
                                     {{328, 4}, "k5 = v5"},
                                     {{328, 20}, "k6 = v6"}}));
    // The light is still selected, so this makes two entities and the first line turns into a
    // count.
    select(KindEntity, 0);
    EXPECT_EQ(paintedTexts().at({8, 4}), "2 entities");
}

TEST_F(InfoBarLinesTest, PairCellsStartLeftOfTheirTextAndSpanTheColumn) {
    select(KindEntity, 1);
    struct Case {
        int32_t x;
        int32_t y;  // client y
        const char* key;  // null: no dialog
    };
    // A cell starts 48 pixels left of its text and is 192 wide: the first column takes x 88 to
    // 279, the second 280 to 471. Rows take 16 pixels from y = 4, so y = 19 is still row 0 and y =
    // 20 is row 1. At 280, 20 that gives column 1, row 1, pair 1 * 5 + 1 = 6, which is k6. At 471,
    // 36 it would be pair 7, which the entity does not have, so nothing opens.
    for (const Case c : {Case{300, 10, "k5"}, Case{100, 10, "classname"}, Case{87, 10, nullptr},
                         Case{279, 19, "classname"}, Case{279, 20, "origin"}, Case{280, 20, "k6"},
                         Case{471, 35, "k6"}, Case{471, 36, nullptr}, Case{472, 20, nullptr},
                         Case{200, 83, "k4"}, Case{200, 84, nullptr}, Case{200, 3, nullptr}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // Emptied for each case, so that the count of one below belongs to this click.
        platform.dialogsShown.clear();
        click(c.x, c.y);
        if (c.key == nullptr) {
            EXPECT_TRUE(platform.dialogsShown.empty());
        } else {
            ASSERT_EQ(platform.dialogsShown.size(), 1u);
            EXPECT_EQ(platform.dialogsShown[0].texts.at(IDC_KEY), c.key);
        }
    }
}

TEST_F(InfoBarLinesTest, BrushShowsItsEntityMinimumCornerAndTextureSummaries) {
    select(KindBrush, 0, 0);
    // The four sides share WALL and get its name. The floors differ, FLOOR below and CEIL above,
    // and so do all six faces together, so those two lines name no texture. The bottom line is the
    // cube's lowest corner.
    EXPECT_EQ(paintedTexts(), (Texts{{{8, 4}, "Entity #0"},
                                     {{8, 20}, "worldspawn"},
                                     {{8, 36}, "Brush #0"},
                                     {{8, 68}, "0 0 0"},
                                     {{136, 4}, "Sides: WALL"},
                                     {{136, 20}, "Floors: (multiple textures)"},
                                     {{136, 36}, "All: (multiple textures)"}}));
    // The same brush once more: the count is of selected items, not of different brushes. With
    // more than one, the lines that name a single entity and brush disappear.
    select(KindBrush, 0, 0);
    const Texts two = paintedTexts();
    EXPECT_EQ(two.at({8, 4}), "2 brushes");
    EXPECT_EQ(two.count({8, 20}), 0u);
    EXPECT_EQ(two.count({8, 36}), 0u);
}

TEST_F(InfoBarLinesTest, FaceAndPointShowTheirNumbersAndSeveralShowTheWarning) {
    select(KindPlane, 0, 0, 0);
    // The normal points out of the cube: the face lies at x = 0 and the brush on its positive
    // side, hence -1 0 0. The centre is the middle of the square from 0 0 0 to 0 64 64.
    EXPECT_EQ(paintedTexts(), (Texts{{{8, 4}, "Entity #0"},
                                     {{8, 20}, "worldspawn"},
                                     {{8, 36}, "Brush #0"},
                                     {{8, 52}, "Plane #0"},
                                     {{136, 4}, "( 0 0 0 )"},
                                     {{264, 4}, "( 0 64 0 )"},
                                     {{392, 4}, "( 0 0 64 )"},
                                     {{136, 20}, "Texture: WALL"},
                                     {{136, 36}, "Offsets: 3, -4"},
                                     {{264, 36}, "Scales: 0.5, 2"},
                                     {{392, 36}, "Rotation: 45"},
                                     {{136, 52}, "Normal: < -1 0 0 >"},
                                     {{136, 68}, "Center: ( 0 32 32 )"}}));
    clearSelection(editor.document);
    // Of the face's three points, the one with index 1 is shown, and it moves to the first column,
    // where a face has its point 0. The point's number takes the bottom line of the left column.
    select(KindPoint, 0, 0, 0, 1);
    const Texts point = paintedTexts();
    EXPECT_EQ(point.at({8, 68}), "Point #1");
    EXPECT_EQ(point.at({136, 4}), "( 0 64 0 )");
    EXPECT_EQ(point.count({264, 4}), 0u);
    EXPECT_EQ(point.at({136, 20}), "Texture: WALL");

    for (int32_t kind : {KindPlane, KindPoint}) {
        clearSelection(editor.document);
        select(kind, 0, 0, 0);
        select(kind, 0, 0, 1);
        // The warning takes the place of all other lines; the comparison is of the whole paint, so
        // a leftover number would fail it.
        EXPECT_EQ(paintedTexts(), (Texts{{{8, 4}, kind == KindPlane ? "Multiple Planes???" : "Multiple Plane Points???"},
                                         {{8, 20}, "Not a good idea..."},
                                         {{8, 36}, "How did you do that, anyway?"}}));
        // Several faces ignore clicks everywhere.
        for (int32_t y : {10, 30, 40, 60}) click(20, y), click(140, y);
        EXPECT_TRUE(platform.dialogsShown.empty());
        EXPECT_EQ(editor.document.selectionCount, 2);
    }
    // Mixed kinds show only the frame lines.
    clearSelection(editor.document);
    // One face and one brush, each alone enough to fill the bar, give no text at all when selected
    // together.
    select(KindPlane, 0, 0, 0);
    select(KindBrush, 0, 0);
    EXPECT_TRUE(paintedTexts().empty());
}

TEST_F(InfoBarLinesTest, AValveFaceShowsItsOwnNumbersAndAxes) {
    // The same cube with its first face in the Valve form (fractional offsets and rotation, turned axes) and
    // its second a classic face with fractions.
    std::string valve = kSevenPairs;
    // The length, 18 here and 14 below, is that of the text searched for, so the rest of the
    // plane's line stays. Once the first face is rewritten, the first match of the second search
    // is plane 1.
    valve.replace(valve.find("WALL 3 -4 45 0.5 2"), 18,
                  "WALL [ 0 0.6 -0.8 -105.545 ] [ 0 -0.8 -0.6 0.25 ] -12.5 0.333333 -1");
    valve.replace(valve.find("WALL 0 0 0 1 1"), 14, "WALL 31.9979 -0.5 -180.5 1 -1");
    ASSERT_TRUE(readMapFile(writeFile("valve.map", valve), editor.document).ok);
    ASSERT_EQ(editor.document.entities[0].brushes[0].planes[0].form, FormValve);
    // The offsets are the fourth numbers of the two brackets, the axes the three before them. The
    // scales leave their classic place at x = 264, y = 36 for the bottom cell of the last column,
    // which gives long offsets room.
    const Texts valveLines = {{{136, 20}, "Texture: WALL"},
                              {{136, 36}, "Offsets: -105.545, 0.25"},
                              {{392, 68}, "Scales: 0.333333, -1"},
                              {{392, 36}, "Rotation: -12.5"},
                              {{392, 20}, "Axes: < 0 0.6 -0.8 >, < 0 -0.8 -0.6 >"}};
    for (int32_t kind : {KindPlane, KindPoint}) {
        clearSelection(editor.document);
        // The last index picks point 2 for the point kind; for a face it has no effect on what is
        // expected.
        select(kind, 0, 0, 0, 2);
        const Texts texts = paintedTexts();
        for (const auto& [at, line] : valveLines) EXPECT_EQ(texts.at(at), line) << "kind " << kind;
        // The other lines stay where a classic face has them.
        EXPECT_EQ(texts.at({8, 52}), "Plane #0");
        EXPECT_EQ(texts.at({136, 52}), "Normal: < -1 0 0 >");
        // Nothing stands right of the offsets, which a fraction makes longer than one column, nor right of
        // the normal, which a slanted face makes longer than two.
        EXPECT_EQ(texts.count({264, 36}), 0u) << "kind " << kind;
        EXPECT_EQ(texts.count({264, 52}), 0u) << "kind " << kind;
        EXPECT_EQ(texts.count({392, 52}), 0u) << "kind " << kind;
    }
    // A classic face shows no axes, and its offsets and rotation as the whole numbers every operation uses.
    clearSelection(editor.document);
    select(KindPlane, 0, 0, 1);
    const Texts classic = paintedTexts();
    EXPECT_EQ(classic.count({392, 20}), 0u);
    // Fractions are cut off toward zero: 31.9979 gives 31 and not 32, -0.5 gives 0, and -180.5
    // gives -180. The scales are not cut.
    EXPECT_EQ(classic.at({136, 36}), "Offsets: 31, 0");
    EXPECT_EQ(classic.at({392, 36}), "Rotation: -180");
    EXPECT_EQ(classic.at({264, 36}), "Scales: 1, -1");
}

// A classic face's bottom cell of the last column is free; a Valve face's holds its scales, which the rest
// of the line follows there.
TEST_F(InfoBarLinesTest, TheRestOfAFaceLineStandsInTheBottomCellOfTheLastColumn) {
    // The first face classic, the second Valve, both going on after their scales; the third does not.
    std::string map = kSevenPairs;
    map.replace(map.find("WALL 3 -4 45 0.5 2"), 18, "WALL 3 -4 45 0.5 2 0 16 10000");
    // The rest of this line begins with a tab, has two spaces inside and ends in a carriage
    // return. The expected text keeps the two spaces but neither the tab nor the return.
    map.replace(map.find("WALL 0 0 0 1 1"), 14, "WALL [ 0 1 0 -16 ] [ 0 0 -1 32 ] 180 1 1\t8  9 700\r");
    ASSERT_TRUE(readMapFile(writeFile("tails.map", map), editor.document).ok);
    ASSERT_EQ(editor.document.entities[0].brushes[0].planes[1].form, FormValve);
    struct Case {
        int32_t kind;
        int32_t plane;
        const char* flags;  // null: no such line
    };
    for (const Case c : {Case{KindPlane, 0, "Flags: 0 16 10000"}, Case{KindPoint, 0, "Flags: 0 16 10000"},
                         Case{KindPlane, 1, "Flags: 8  9 700"}, Case{KindPoint, 1, "Flags: 8  9 700"},
                         Case{KindPlane, 2, nullptr}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", plane " << c.plane);
        clearSelection(editor.document);
        select(c.kind, 0, 0, c.plane, 1);
        // Taking the expected lines from a paint of the same face without its rest proves that the
        // rest changes one cell and moves nothing. The rest is copied before it is cleared and put
        // back before the real paint; otherwise both paints would be the same.
        Texts expected = [&] {
            // The same face without the rest of its line shows every other line where it stands now.
            Plane& face = editor.document.entities[0].brushes[0].planes[c.plane];
            const std::string tail = face.tail.str();
            face.tail.clear();
            Texts without = paintedTexts();
            face.tail = tail;
            return without;
        }();
        const bool valve = c.plane == 1;
        EXPECT_EQ(expected.count({392, 68}), valve ? 1u : 0u);
        // On a Valve face the flags follow the scales after three spaces, giving "Scales: 1, 1
        // Flags: 8  9 700"; on a classic face they have the cell to themselves. Plane 2 has no
        // rest, so its lines must equal the paint made without one.
        if (c.flags != nullptr) expected[{392, 68}] = valve ? "Scales: 1, 1   " + std::string(c.flags) : c.flags;
        EXPECT_EQ(paintedTexts(), expected);
    }
}

TEST_F(InfoBarLinesTest, EntityAndBrushLinesSelectThem) {
    // On a brush, the entity lines select the entity; the "Brush #" line does nothing.
    select(KindBrush, 0, 0);
    // y = 40 lies in the third row, 36 to 51, where the brush's number stands; y = 25 lies in the
    // second, with the entity's classname.
    click(20, 40);
    ASSERT_EQ(editor.document.selectionCount, 1);
    EXPECT_EQ(editor.document.selection[0].kind, KindBrush);
    click(20, 25);
    ASSERT_EQ(editor.document.selectionCount, 1);
    EXPECT_EQ(editor.document.selection[0].kind, KindEntity);
    EXPECT_EQ(editor.document.selection[0].entityIndex, 0);

    // On a face, the "Brush #" line selects its brush, and the entity lines its entity.
    clearSelection(editor.document);
    select(KindPlane, 0, 0, 3);
    click(20, 40);
    ASSERT_EQ(editor.document.selectionCount, 1);
    EXPECT_EQ(editor.document.selection[0].kind, KindBrush);
    EXPECT_EQ(editor.document.selection[0].brushIndex, 0);
    // The face selected before was plane 3, so its index must not be carried over into the brush's
    // item.
    EXPECT_EQ(editor.document.selection[0].planeIndex, 0);
    clearSelection(editor.document);
    select(KindPlane, 0, 0, 3);
    click(20, 5);
    EXPECT_EQ(editor.document.selection[0].kind, KindEntity);
    // After each click the view is repainted and the bar refreshed.
    EXPECT_TRUE(platform.window(editor.mainWindow)->invalid);
    EXPECT_TRUE(platform.window(editor.infoBarWindow)->invalid);
}

TEST_F(InfoBarLinesTest, FaceTextureAndNormalLinesOpenTheirDialogs) {
    select(KindPlane, 0, 0, 4);
    // The dialog runs inside the click and takes its answer from this queue.
    platform.dialogAnswers.push_back({{{IDC_TEXTURE, "LAVA1"}}, IDOK});
    click(140, 25);
    ASSERT_EQ(platform.dialogsShown.size(), 1u);
    // The dialog opens with the face's present texture, recorded before the answer replaces it.
    // The change reaches the selected face alone of the two compared: plane 5 keeps CEIL.
    EXPECT_EQ(platform.dialogsShown[0].texts.at(IDC_TEXTURE), "FLOOR");
    EXPECT_EQ(editor.document.entities[0].brushes[0].planes[4].texture, "LAVA1");
    EXPECT_EQ(editor.document.entities[0].brushes[0].planes[5].texture, "CEIL");

    click(140, 55);
    ASSERT_EQ(platform.dialogsShown.size(), 2u);
    EXPECT_EQ(platform.dialogsShown[1].caption, "Surface Normal");
    // The normal of the floor face, which points down out of the cube, is offered as three plain
    // numbers without the brackets of the painted line.
    EXPECT_EQ(platform.dialogsShown[1].texts.at(IDC_TEXT), "0 0 -1");
    // The points, offsets and centre lines are not clickable.
    for (const auto& [x, y] : {std::pair{140, 5}, std::pair{140, 40}, std::pair{140, 70}, std::pair{270, 25}})
        click(x, y);
    EXPECT_EQ(platform.dialogsShown.size(), 2u);
}

TEST_F(InfoBarTest, PaintsAWhiteTopLineAndAGreyBottomLine) {
    // Set before the start, so that the window is made for this width; the lines below still run
    // to 16000, far past it.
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
    // The message hands over the control's device and expects a brush for its background in
    // return. The text background is made transparent as well, so that the brush shows behind the
    // letters.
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
    // The context must go with its window, and the editor's pointer to it must be null afterwards,
    // so that no later code draws through it.
    platform.DestroyWindow(editor.infoBarWindow);
    EXPECT_EQ(editor.infoBarDrawContext, nullptr);
}

}  // namespace
}  // namespace zd::test
