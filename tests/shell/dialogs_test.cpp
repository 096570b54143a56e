/*
 * Drives the pair, texture and prompt dialogs without a screen, through a scripted platform. A
 * test queues its answers, calls the dialog function or clicks in the info bar, and then reads
 * what the platform recorded and what the document holds. Answers must be queued before the call,
 * because the dialog has already closed when the call returns. A refused OK leaves the dialog open
 * and takes the next answer, so tests of refusals queue a second one to end it.
 */
#include "dialogs/dialogs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "document/map_sniff.h"
#include "document/map_writer.h"
#include "document/record_ops.h"
#include "geometry/plane_equation.h"
#include "infobar/info_bar.h"
#include "loading/map_loader.h"
#include "resources/dialog_resource.h"
#include "shell_fixture.h"
#include "test_maps.h"

namespace zd::test {
namespace {

using Answer = ScriptedPlatform::DialogAnswer;

// Three entities with different pairs, all selected: a light that already has a "light" pair, a monster
// with two "light" pairs and one without.
constexpr const char* kThreeEntities =
    "{\n\"classname\" \"worldspawn\"\n}\n"
    "{\n\"classname\" \"light\"\n\"light\" \"200\"\n\"origin\" \"0 0 0\"\n}\n"
    "{\n\"classname\" \"monster_army\"\n\"light\" \"1\"\n\"light\" \"2\"\n\"origin\" \"64 0 0\"\n}\n"
    "{\n\"classname\" \"info_null\"\n\"origin\" \"0 64 0\"\n}\n";

// The records of dialogs and message boxes grow through a test and are not reset between steps, so
// later steps look at back() or compare with a count taken before.
class DialogsTest : public ShellTest {
protected:
    // Reads into the editor's own document, the one the dialogs are given. A failed ASSERT in here
    // ends this helper, not the test that called it.
    void open(const std::string& text) {
        start();
        const FileResult result = readMapFile(writeFile("test.map", text), editor.document);
        ASSERT_TRUE(result.ok);
    }
    // Adds to the selection without clearing it, so a test that goes on to another kind calls
    // clearSelection first. Indexes the kind does not need stay 0: a brush takes e and b, a face
    // also p.
    void select(int32_t kind, int32_t e, int32_t b = 0, int32_t p = 0, int32_t k = 0) {
        SelectionItem& item = editor.document.selection[appendSelectionItem(editor.document)];
        item.kind = kind;
        item.entityIndex = e;
        item.brushIndex = b;
        item.planeIndex = p;
        item.pointIndex = k;
    }
    const Entity& entity(int32_t e) const { return editor.document.entities[e]; }
    std::string valueOf(int32_t e, const std::string& key) const {
        const std::string* v = findKeyValue(editor.document, e, key);
        return v != nullptr ? *v : "<none>";
    }
    // typed names just the fields to change. A field left out keeps the text it shows, so ok({})
    // accepts the dialog as it opened.
    static Answer ok(std::map<int32_t, std::string> typed) { return Answer{std::move(typed), IDOK}; }
    static Answer cancel() { return Answer{{}, IDCANCEL}; }
};

TEST_F(DialogsTest, PairEditorFromAKeyStartsOnTheKeyFieldAndFromAPairOnItsSelectedValue) {
    open(kThreeEntities);
    select(KindEntity, 1);
    keyEditDialog(editor.document, "");
    ASSERT_EQ(platform.dialogsShown.size(), 1u);
    const auto& empty = platform.dialogsShown[0];
    EXPECT_EQ(empty.templateName, "KEYEDIT");
    EXPECT_EQ(empty.owner, editor.mainWindow);
    EXPECT_EQ(empty.caption, "Edit Key/Value Pair");
    EXPECT_EQ(empty.texts.at(IDC_KEY), "");
    EXPECT_EQ(empty.texts.at(IDC_VALUE), "");
    EXPECT_EQ(empty.focusId, IDC_KEY);
    EXPECT_EQ(empty.result, 0);  // the empty queue cancelled it

    // A click on pair 1 ("light" = "200") in the info bar.
    infoBarClick(editor.document, 140, infoRowY(1) - 3);
    ASSERT_EQ(platform.dialogsShown.size(), 2u);
    const auto& pair = platform.dialogsShown[1];
    EXPECT_EQ(pair.texts.at(IDC_KEY), "light");
    EXPECT_EQ(pair.texts.at(IDC_VALUE), "200");
    EXPECT_EQ(pair.focusId, IDC_VALUE);
    EXPECT_EQ(pair.selectionStart, 0);
    // A start of 0 with an end of -1 is the Windows edit control's way to select the whole text,
    // so typing replaces the old value.
    EXPECT_EQ(pair.selectionEnd, -1);
    EXPECT_EQ(valueOf(1, "light"), "200");  // cancelled: nothing changed
}

TEST_F(DialogsTest, PairEditorSetsAddsAndDeletesOnEverySelectedEntity) {
    open(kThreeEntities);
    select(KindEntity, 1);
    select(KindEntity, 2);
    select(KindEntity, 3);
    platform.dialogAnswers.push_back(ok({{IDC_KEY, "light"}, {IDC_VALUE, "300"}}));
    keyEditDialog(editor.document, "");
    EXPECT_EQ(valueOf(1, "light"), "300");
    // Still classname, light and origin: the value was replaced in place and no second pair was
    // added.
    EXPECT_EQ(entity(1).keyValueCount, 3);
    // The first of two "light" pairs changes, the second stays.
    EXPECT_EQ(entity(2).keyValues[1].value, "300");
    EXPECT_EQ(entity(2).keyValues[2].value, "2");
    // Appended where there was none.
    ASSERT_EQ(entity(3).keyValueCount, 3);
    EXPECT_EQ(entity(3).keyValues[2].key, "light");
    EXPECT_EQ(entity(3).keyValues[2].value, "300");

    // An empty value deletes the first pair with the key, and the entity follows its new pairs.
    platform.dialogAnswers.push_back(ok({{IDC_VALUE, ""}}));
    // The key field already holds "origin" from the call, so the answer gives the value alone.
    keyEditDialog(editor.document, "origin");
    EXPECT_EQ(platform.dialogsShown.back().texts.at(IDC_VALUE), "0 0 0");  // from the first selected entity
    for (int32_t e : {1, 2, 3}) EXPECT_EQ(valueOf(e, "origin"), "<none>") << e;
    // This entity began with four pairs, two of them "light"; without its origin three are left.
    EXPECT_EQ(entity(2).keyValueCount, 3);
    // It stood at 64 0 0. With the pair gone the stored origin must fall back to zero and not keep
    // the old place.
    EXPECT_EQ(entity(2).origin, (Vec3{0, 0, 0}));

    platform.dialogAnswers.push_back(ok({{IDC_VALUE, ""}}));
    // The first "light" of entity 2 is by now the "300" set above, so deleting it leaves the "2"
    // behind it.
    keyEditDialog(editor.document, "light");
    EXPECT_EQ(valueOf(2, "light"), "2");  // only the first of the two went
    EXPECT_EQ(valueOf(1, "light"), "<none>");
}

// The answer changes the key field and leaves the value field at "200", as read from "light". OK
// then writes that value under "_light", so the entity ends with both pairs: changing the key adds
// a pair and renames none.
TEST_F(DialogsTest, PairEditorEditsTheTypedKeyAndLeavesTheOpenedOne) {
    open(kThreeEntities);
    select(KindEntity, 1);
    platform.dialogAnswers.push_back(ok({{IDC_KEY, "_light"}}));
    keyEditDialog(editor.document, "light");
    EXPECT_EQ(valueOf(1, "light"), "200");
    EXPECT_EQ(valueOf(1, "_light"), "200");
}

// No answers are queued, and a dialog that opened would be cancelled and change nothing. It would
// still be recorded, though, which is why the check is on dialogsShown and not on the document.
TEST_F(DialogsTest, OperationsOnTheWrongSelectionOpenNoDialog) {
    open(kSmallMap);
    select(KindBrush, 0, 0);
    keyEditDialog(editor.document, "");
    promptSurfaceNormal(editor.document);
    clearSelection(editor.document);
    select(KindEntity, 1);
    textureDialog(editor.document, FilterAll);
    select(KindBrush, 0, 0);  // mixed kinds
    textureDialog(editor.document, FilterAll);
    keyEditDialog(editor.document, "");
    EXPECT_TRUE(platform.dialogsShown.empty());
}

TEST_F(DialogsTest, RefusedTextsKeepTheDialogOpenAsTypedAndChangeNothing) {
    open(kSmallMap);
    select(KindEntity, 1);
    platform.dialogAnswers.push_back(ok({{IDC_KEY, "message"}, {IDC_VALUE, "say \"hi\""}}));
    platform.dialogAnswers.push_back(cancel());
    keyEditDialog(editor.document, "");
    ASSERT_EQ(platform.dialogsShown.size(), 1u);
    // One dialog took both answers: the OK was refused with a message box and the cancel closed
    // it. finalTexts then shows that the refusal left the typed text in the field.
    EXPECT_EQ(platform.dialogsShown[0].answersTaken, 2);
    EXPECT_EQ(platform.dialogsShown[0].finalTexts.at(IDC_VALUE), "say \"hi\"");
    ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
    EXPECT_NE(platform.messageBoxesShown[0].text.find("double quote"), std::string::npos);
    EXPECT_EQ(valueOf(1, "message"), "<none>");

    // A quote in the key is refused too; fixed after the message, the pair goes in.
    platform.dialogAnswers.push_back(ok({{IDC_KEY, "a\"b"}, {IDC_VALUE, "1"}}));
    // Only the key is typed again. The value "1" is still in the open dialog from the refused
    // answer, and so ends up in the pair.
    platform.dialogAnswers.push_back(ok({{IDC_KEY, "ab"}}));
    keyEditDialog(editor.document, "");
    EXPECT_EQ(platform.messageBoxesShown.size(), 2u);
    EXPECT_EQ(valueOf(1, "ab"), "1");

    clearSelection(editor.document);
    select(KindPlane, 0, 0, 2);
    // A face line holds the texture name as a bare word between spaces. Saved as typed, "two
    // words" would be read back as the name "two", with "words" where the first number belongs.
    for (const char* bad : {"two words", "tab\there", "quo\"te"}) {
        SCOPED_TRACE(bad);
        platform.dialogAnswers.push_back(ok({{IDC_TEXTURE, bad}}));
        platform.dialogAnswers.push_back(cancel());
        const std::size_t boxes = platform.messageBoxesShown.size();
        textureDialog(editor.document, FilterAll);
        EXPECT_EQ(platform.messageBoxesShown.size(), boxes + 1);
        EXPECT_EQ(platform.dialogsShown.back().finalTexts.at(IDC_TEXTURE), bad);
        EXPECT_EQ(entity(0).brushes[0].planes[2].texture, "GROUND1");
    }
}

TEST_F(DialogsTest, AZeroByteIsRefusedAndALineEndIsKeptThroughASave) {
    using namespace std::string_literals;
    open(kSmallMap);
    select(KindEntity, 1);
    struct PairCase {
        std::string key;
        std::string value;
    };
    // The s suffix keeps the bytes after a zero; from a plain literal "cut\0here" would arrive as
    // "cut". The last case is a value of one zero byte, which has length 1 and so must be refused,
    // not taken as the empty value that deletes a pair.
    for (const PairCase& c : {PairCase{"message"s, "cut\0here"s}, PairCase{"mes\0sage"s, "1"s},
                              PairCase{"\0"s, "1"s}, PairCase{"message"s, "\0"s}}) {
        SCOPED_TRACE(c.key + "=" + c.value);
        platform.dialogAnswers.push_back(ok({{IDC_KEY, c.key}, {IDC_VALUE, c.value}}));
        platform.dialogAnswers.push_back(cancel());
        const std::size_t boxes = platform.messageBoxesShown.size();
        keyEditDialog(editor.document, "");
        ASSERT_EQ(platform.messageBoxesShown.size(), boxes + 1);
        EXPECT_NE(platform.messageBoxesShown.back().text.find("zero byte"), std::string::npos);
        EXPECT_EQ(platform.dialogsShown.back().answersTaken, 2);
        EXPECT_EQ(platform.dialogsShown.back().finalTexts.at(IDC_VALUE), c.value);
        // The two pairs it was loaded with: a refused key or value adds nothing.
        EXPECT_EQ(entity(1).keyValueCount, 2);
    }

    clearSelection(editor.document);
    select(KindPlane, 0, 0, 2);
    platform.dialogAnswers.push_back(ok({{IDC_TEXTURE, "SKY\0ONE"s}}));
    platform.dialogAnswers.push_back(cancel());
    textureDialog(editor.document, FilterAll);
    EXPECT_NE(platform.messageBoxesShown.back().text.find("zero byte"), std::string::npos);
    EXPECT_EQ(entity(0).brushes[0].planes[2].texture, "GROUND1");

    // Line ends inside a value are read back as they were written, so they go in and survive a save.
    clearSelection(editor.document);
    select(KindEntity, 1);
    // Mixes a bare line feed with a carriage return and line feed, so a save or load that turned
    // one form into the other would show.
    const std::string multiLine = "first line\nsecond\r\nthird";
    platform.dialogAnswers.push_back(ok({{IDC_KEY, "message"}, {IDC_VALUE, multiLine}}));
    keyEditDialog(editor.document, "");
    ASSERT_EQ(valueOf(1, "message"), multiLine);
    const std::string saved = (folder / "saved.map").string();
    ASSERT_TRUE(writeMapFile(editor.document, saved).ok);
    EXPECT_EQ(lookOfMapFile(saved), MapLook::LooksLikeMap);
    // A second, empty document, so that what is compared below can come from the saved file alone.
    MapDocument again;
    ASSERT_TRUE(readMapFile(saved, again).ok);
    // Equal counts and the equal origin below show that the line ends did not upset the reading of
    // what follows the value.
    ASSERT_EQ(again.entityCount, editor.document.entityCount);
    const std::string* back = findKeyValue(again, 1, "message");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, multiLine);
    EXPECT_EQ(again.entities[1].origin, entity(1).origin);
}

TEST_F(DialogsTest, ALongValueSurvivesOpeningAndOk) {
    ZD_REQUIRE_MAP("e3m4.map");
    start();
    ASSERT_TRUE(readMapFile(mapPath("e3m4.map"), editor.document).ok);
    // Finds the longest value in the map. The strict comparison keeps the first of several equally
    // long ones.
    int32_t longestEntity = -1, longestPair = -1;
    std::size_t longest = 0;
    for (int32_t e = 0; e < editor.document.entityCount; ++e)
        for (int32_t i = 0; i < entity(e).keyValueCount; ++i)
            if (entity(e).keyValues[i].value.size() > longest) {
                longest = entity(e).keyValues[i].value.size();
                longestEntity = e;
                longestPair = i;
            }
    // Makes sure the map really has a long value to try. It also guards the indexes: they are
    // still -1 if no value was found, and the next line would use them.
    ASSERT_GE(longest, 385u);
    // A copy, not a reference: OK writes to the pair in the document, and a reference would
    // compare it with itself.
    const KeyValue before = entity(longestEntity).keyValues[longestPair];
    select(KindEntity, longestEntity);
    // OK with nothing typed writes back what the field held, so a value cut short on its way into
    // the dialog would come back shorter.
    platform.dialogAnswers.push_back(ok({}));
    // The info bar fills its pair columns from the top, five pairs to a column. Pair 7 would be in
    // column 7 / 5 = 1, row 7 % 5 = 2.
    infoBarClick(editor.document, kInfoColumnX[1] + kPairColumnStep * (longestPair / 5), infoRowY(longestPair % 5));
    ASSERT_EQ(platform.dialogsShown.size(), 1u);
    EXPECT_EQ(platform.dialogsShown[0].texts.at(IDC_VALUE), before.value);
    EXPECT_EQ(platform.dialogsShown[0].result, 1);
    EXPECT_EQ(entity(longestEntity).keyValues[longestPair].key, before.key);
    EXPECT_EQ(entity(longestEntity).keyValues[longestPair].value, before.value);
}

TEST_F(DialogsTest, PromptsShowTheCaptionAndReadWhatIsTyped) {
    start();
    struct LongCase {
        const char* typed;
        int32_t expected;
    };
    // Reading skips leading blanks and stops at the first character that is no digit, so "24abc"
    // gives 24 and "abc" gives 0, still as an accepted answer. Numbers too big for 32 bits stop at
    // the nearest limit. The lowest one is written as a subtraction because 2147483648 does not
    // fit an int.
    for (const LongCase c : {LongCase{"24abc", 24}, LongCase{"abc", 0}, LongCase{" \t-8", -8},
                             LongCase{"99999999999", 2147483647}, LongCase{"-99999999999", -2147483647 - 1}}) {
        SCOPED_TRACE(c.typed);
        // Set anew for each case, so the field opens with "16" whatever the case before stored.
        int32_t grid = 16;
        platform.dialogAnswers.push_back(ok({{IDC_TEXT, c.typed}}));
        EXPECT_EQ(promptLong("Gridsnap", grid), 1);
        EXPECT_EQ(grid, c.expected);
        EXPECT_EQ(platform.dialogsShown.back().templateName, "GENERICEDIT");
        EXPECT_EQ(platform.dialogsShown.back().caption, "Gridsnap");
        EXPECT_EQ(platform.dialogsShown.back().texts.at(IDC_TEXT), "16");
        EXPECT_EQ(platform.dialogsShown.back().focusId, IDC_TEXT);
    }
    // Cancel and OK on an empty text leave the value.
    int32_t grid = 16;
    platform.dialogAnswers.push_back(cancel());
    EXPECT_EQ(promptLong("Gridsnap", grid), 0);
    // An empty text returns 0 just as cancel does, while "abc" above returned 1 and stored a zero.
    platform.dialogAnswers.push_back(ok({{IDC_TEXT, ""}}));
    EXPECT_EQ(promptLong("Gridsnap", grid), 0);
    EXPECT_EQ(grid, 16);

    Vec3 camera{1.5, -2, 384};
    // Two numbers for three parts: x and y are replaced and z keeps its 384.
    platform.dialogAnswers.push_back(ok({{IDC_TEXT, "100 200"}}));
    EXPECT_EQ(promptVector("Camera Position", camera), 1);
    EXPECT_EQ(platform.dialogsShown.back().texts.at(IDC_TEXT), "1.5 -2 384");
    EXPECT_EQ(camera, (Vec3{100, 200, 384}));
    platform.dialogAnswers.push_back(ok({{IDC_TEXT, "7 x 9"}}));
    EXPECT_EQ(promptVector("Camera Position", camera), 1);
    EXPECT_EQ(camera, (Vec3{7, 200, 384}));  // the unreadable one and everything after it stay
    // These values are stored here and seen when the next prompt opens, which is then cancelled.
    // It shows six significant digits, so 1234567 becomes 1.23457e+006, and a three-digit exponent
    // as older Windows C libraries print it. A library that prints two digits would give e+06.
    platform.dialogAnswers.push_back(ok({{IDC_TEXT, "1e-7 0.000123456789 1234567"}}));
    EXPECT_EQ(promptVector("Camera Position", camera), 1);
    platform.dialogAnswers.push_back(cancel());
    promptVector("Camera Position", camera);
    EXPECT_EQ(platform.dialogsShown.back().texts.at(IDC_TEXT), "1e-007 0.000123457 1.23457e+006");
}

TEST_F(DialogsTest, SurfaceNormalRelaysTheFaceThroughItsPolygonPointZero) {
    open(kSmallMap);
    // Plane 0 is the x = 0 side; 0 0 2 turns it into a floor through its polygon point 0.
    const Vec3 through = polygonOf(entity(0).brushes[0], entity(0).brushes[0].planes[0])[0];
    // The point was copied out above, before the dialog relays the plane and its polygon changes.
    select(KindPlane, 0, 0, 0);
    platform.dialogAnswers.push_back(ok({{IDC_TEXT, "0 0 2"}}));
    promptSurfaceNormal(editor.document);
    ASSERT_EQ(platform.dialogsShown.size(), 1u);
    EXPECT_EQ(platform.dialogsShown[0].caption, "Surface Normal");
    EXPECT_EQ(platform.dialogsShown[0].texts.at(IDC_TEXT), "-1 0 0");
    const Plane& plane = entity(0).brushes[0].planes[0];
    // The typed 0 0 2 is brought to length 1.
    EXPECT_EQ(axisNormalOf(plane), (Vec3{0, 0, 1}));
    // With the normal 0 0 1 the distance of a plane through a point is that point's z. Left at
    // length 2, the normal would have given twice that.
    EXPECT_DOUBLE_EQ(plane.distance, through.z);
}

TEST_F(DialogsTest, TextureDialogChangesTheFilteredFacesOfEverySelectedBrush) {
    // Two cubes in the world entity.
    std::string twoCubes = "{\n\"classname\" \"worldspawn\"\n";
    // The shift moves the two x faces alone, to 0 and 64 or to 128 and 192. The other four planes
    // have no end in x, so the same lines serve both cubes.
    for (int32_t shift : {0, 128}) {
        twoCubes += "{\n";
        const std::string s = std::to_string(shift), t = std::to_string(shift + 64);
        twoCubes += "( " + s + " 0 0 ) ( " + s + " 64 0 ) ( " + s + " 0 64 ) SIDE 0 0 0 1 1\n";
        twoCubes += "( " + t + " 0 0 ) ( " + t + " 0 64 ) ( " + t + " 64 0 ) SIDE 0 0 0 1 1\n";
        twoCubes += "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) SIDE 0 0 0 1 1\n";
        twoCubes += "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) SIDE 0 0 0 1 1\n";
        twoCubes += "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) FLOOR 0 0 0 1 1\n";
        twoCubes += "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) CEIL 0 0 0 1 1\n";
        twoCubes += "}\n";
    }
    twoCubes += "}\n";
    open(twoCubes);
    select(KindBrush, 0, 0);
    select(KindBrush, 0, 1);
    platform.dialogAnswers.push_back(ok({{IDC_TEXTURE, "SKY1"}}));
    // A click on the "Floors" line.
    infoBarClick(editor.document, 140, infoRowY(1));
    ASSERT_EQ(platform.dialogsShown.size(), 1u);
    EXPECT_EQ(platform.dialogsShown[0].caption, "Select Texture");
    EXPECT_EQ(platform.dialogsShown[0].texts.at(IDC_TEXTURE), "");  // FLOOR and CEIL differ
    for (int32_t b : {0, 1})
        for (int32_t p = 0; p < 6; ++p) {
            const Plane& plane = entity(0).brushes[b].planes[p];
            // Axis 2 is z, so planes 4 and 5 of both brushes are meant: the "Floors" line covers
            // floor and ceiling alike, and the four sides keep their name.
            EXPECT_EQ(plane.texture, plane.dominantAxis == 2 ? "SKY1" : "SIDE") << b << " " << p;
        }
    // The sides line starts from the common name; OK with an empty name changes nothing.
    platform.dialogAnswers.push_back(ok({{IDC_TEXTURE, ""}}));
    // Unlike the pair editor, where an empty value deletes, an empty texture name leaves the faces
    // as they are.
    infoBarClick(editor.document, 140, infoRowY(0));
    EXPECT_EQ(platform.dialogsShown.back().texts.at(IDC_TEXTURE), "SIDE");
    EXPECT_EQ(entity(0).brushes[1].planes[0].texture, "SIDE");
    // One face: only it changes.
    clearSelection(editor.document);
    select(KindPlane, 0, 1, 4);
    select(KindPlane, 0, 1, 5);
    platform.dialogAnswers.push_back(ok({{IDC_TEXTURE, "WATER"}}));
    // Two faces are selected and only the first takes the name. The filter plays no part with
    // faces: FilterSides is passed, yet plane 4, a floor, is changed.
    textureDialog(editor.document, FilterSides);
    EXPECT_EQ(platform.dialogsShown.back().texts.at(IDC_TEXTURE), "SKY1");
    EXPECT_EQ(entity(0).brushes[1].planes[4].texture, "WATER");
    EXPECT_EQ(entity(0).brushes[1].planes[5].texture, "SKY1");
}

TEST_F(DialogsTest, TextureDialogOnValveFacesChangesOnlyTheirName) {
    // A Valve cube written as the editor writes it, with turned axes and numbers that are not whole, and a
    // classic face with fractional offsets: after the dialog the saved text differs only in the names.
    const std::string lines[] = {
        "  ( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) W [ 0 0.6 -0.8 -105.545 ] [ 0 -0.8 -0.6 0.25 ] -12.5 0.333333 -1\n",
        "  ( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) W [ 0 1 0 16 ] [ 0 0 -1 32 ] 0 1 1\n",
        "  ( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) W [ 1 0 0 -0 ] [ 0 0 -1 1e-07 ] 90 2 0.5\n",
        "  ( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) W [ 1 0 0 0 ] [ 0 0 -1 0 ] 0 1 1\n",
        "  ( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) W 31.9979 -0.5 -180.5 1 -1\n",
        "  ( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) W [ 0.7071067811865476 0.7071067811865475 0 3.5 ] "
        "[ 0.7071067811865475 -0.7071067811865476 0 -7.25 ] 45 1 1\n",
    };
    // Builds the whole map text with the given name in place of W. Each line is taken by value, so
    // the table keeps its W for the next call. The spaces around W are part of the match and are
    // put back.
    const auto mapWith = [&](const std::string& name) {
        std::string text = "{\n \"mapversion\" \"220\"\n \"classname\" \"worldspawn\"\n {\n";
        for (std::string line : lines) text += line.replace(line.find(" W "), 3, " " + name + " ");
        return text + " }\n}\n";
    };
    open(mapWith("W"));
    // Without a dialog the text must already come back character for character, "-0" and "1e-07"
    // included. Otherwise the last comparison could fail for reasons that have nothing to do with
    // the dialog. The exponent has two digits here, unlike in the prompts.
    ASSERT_EQ(formatMapText(editor.document), mapWith("W"));
    select(KindBrush, 0, 0);
    platform.dialogAnswers.push_back(ok({{IDC_TEXTURE, "SKY1"}}));
    textureDialog(editor.document, -1);
    ASSERT_EQ(platform.dialogsShown.size(), 1u);
    // Compares the whole file, so a turned axis, an offset or a scale rounded on the way fails as
    // surely as a wrong name.
    EXPECT_EQ(formatMapText(editor.document), mapWith("SKY1"));
}

}  // namespace
}  // namespace zd::test
