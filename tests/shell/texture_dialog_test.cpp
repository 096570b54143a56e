// The texture dialog's list, type-ahead, clicks and picture over the WAD files a map names, and the size the
// information bar adds to a face's texture line.

#include <gtest/gtest.h>

#include "dialogs/dialogs.h"
#include "document/map_reader.h"
#include "document/record_ops.h"
#include "infobar/info_bar.h"
#include "loading/map_loader.h"
#include "resources/dialog_resource.h"
#include "shell_fixture.h"
#include "test_wads.h"
#include "textures/texture_catalog.h"

namespace zd::test {
namespace {

// One cube whose faces name "crate"; the world lists two WADs beside the map and one that is not there.
std::string mapWithWads(const std::string& wads) {
    // The names go in unchanged as one value, separated by semicolons, and their order is the
    // order in which the WADs are consulted for a name that two of them hold.
    std::string text = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"" + wads + "\"\n{\n";
    // Three points fix each plane: x = 0, x = 64, y = 0, y = 64, z = 0 and z = 64, in that order.
    // The x = 0 face is plane 0, the one the tests select and read back.
    for (const char* plane : {"( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 )", "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 )",
                              "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 )", "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 )",
                              "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 )", "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 )"})
        text += std::string(plane) + " crate 0 0 0 1 1\n";
    return text + "}\n}\n";
}

// Gives each test a running editor, two WADs on disk and a map with one face selected. A test
// hands openDialog a script that looks at the dialog while it is open, then checks the result and
// the face's texture after it has closed.
class TextureDialogTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Has to come before openMap, since a start puts a new map in the document and would
        // replace the one read here.
        start();
        // a.wad, WAD3: "Brick" 2 x 2 in colours of its own, "crate" 200 x 100 (larger than the picture).
        std::vector<uint8_t> own(768, 0);
        // A palette is 256 triples of red, green and blue, 768 bytes, so index 1 starts at byte 3
        // and index 2 at byte 6, with its green at 7.
        own[3] = 255;               // index 1 red
        own[6 + 1] = 255;           // index 2 green
        // Green all over but for one red pixel in the top left corner, so the scaled picture can
        // be checked for where it starts.
        std::vector<uint8_t> crate(200 * 100, 2);
        crate[0] = 1;
        writeBytes((folder / "a.wad").string(),
                   makeWad("WAD3", {{"Brick", 0x43, makeMipTexture("Brick", 2, 2, {0, 1, 2, 1}, &own)},
                                    {"crate", 0x43, makeMipTexture("crate", 200, 100, crate, &own)}}));
        // b.wad, WAD2: another "brick" (the first WAD's wins), "alpha" and "*lava".
        writeBytes((folder / "b.wad").string(),
                   makeWad("WAD2", {plainTexture("brick", 64, 64), plainTexture("alpha", 16, 32, 4),
                                    plainTexture("*lava", 64, 64)}));
        // The missing WAD stands between the two others to show that the search goes on past it to
        // b.wad.
        openMap(mapWithWads("a.wad;missing.wad;b.wad"));
    }
    // Reads the map straight into a fresh document, without the Open command, so nothing of an
    // earlier map remains. The selection is then emptied and given one item, plane 0 of brush 0 of
    // entity 0, the same plane faceTexture reads.
    void openMap(const std::string& text) {
        editor.currentFileName = writeFile("wads.map", text);
        editor.document = MapDocument{};
        ASSERT_TRUE(readMapFile(editor.currentFileName, editor.document).ok);
        editor.document.selectionCount = 0;
        SelectionItem& item = editor.document.selection[appendSelectionItem(editor.document)];
        item.kind = KindPlane;
        item.entityIndex = 0;
        item.brushIndex = 0;
        item.planeIndex = 0;
    }
    // Opens the dialog on the selected face with `script` run inside it, then the answers queued.
    void openDialog(std::function<void(ScriptedPlatform&, HWND)> script) {
        // The script is captured by value because the platform keeps this function after
        // openDialog has returned.
        platform.dialogScript = [this, script](ScriptedPlatform& p, HWND dialog) {
            ran = true;
            script(p, dialog);
        };
        textureDialog(editor.document, -1);
        // Without this check a dialog that never opened would skip the script's expectations and
        // the test would pass. The flag is cleared afterwards so that a second call in the same
        // test is checked afresh.
        ASSERT_TRUE(ran);
        ran = false;
    }
    std::string faceTexture() const { return editor.document.entities[0].brushes[0].planes[0].texture.str(); }
    bool ran = false;
};

// Sorted without regard to case: by character code "Brick" would come before "alpha". It has the
// spelling of a.wad, and the "brick" of b.wad adds no second entry.
const std::vector<std::string> kListed = {"*lava", "alpha", "Brick", "crate"};

TEST_F(TextureDialogTest, TheListHoldsEveryNameOnceSortedWithTheFaceTextureShownAndTheMissingWadNamed) {
    openDialog([](ScriptedPlatform& p, HWND dialog) {
        EXPECT_EQ(p.listItems(dialog, IDC_TEXTURE_LIST), kListed);
        EXPECT_EQ(p.controlText(dialog, IDC_TEXTURE), "crate");
        EXPECT_EQ(p.listSelection(dialog, IDC_TEXTURE_LIST), 3);
        // 200 x 100 is shown scaled down to 128 x 64; the size line gives its own size.
        const auto image = p.controlImage(dialog, IDC_TEXTURE_PICTURE);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, 128);
        EXPECT_EQ(image->height, 64);
        // The first two pixels, red then green, are crate[0] and its neighbour.
        EXPECT_EQ((std::vector<uint8_t>(image->rgb.begin(), image->rgb.begin() + 6)),
                  (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));
        EXPECT_EQ(p.controlText(dialog, IDC_TEXTURE_SIZE), "200 x 100");
        const std::string message = p.controlText(dialog, IDC_TEXTURE_MESSAGE);
        // rfind with position 0 tests for a beginning. With no line break in the message, the two
        // WADs that were found have added no line of their own.
        EXPECT_EQ(message.rfind("missing.wad: not found (tried ", 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    });
    // No answer was queued, so the dialog ends as cancelled.
    EXPECT_EQ(platform.dialogsShown.back().result, 0);
    EXPECT_EQ(faceTexture(), "crate");
}

TEST_F(TextureDialogTest, TypingSelectsTheFirstNameItBeginsWithoutRegardToCase) {
    const std::string settings = (folder / "config/zandrel/settings").string();
    openDialog([&](ScriptedPlatform& p, HWND dialog) {
        struct Typed {
            const char* text;
            int32_t selected;
            const char* size;
        };
        // "BR" finds "Brick" at index 2 in spite of the case. No name begins with "alx", so the
        // selection is dropped and the size cleared, and the later "c" shows that a match brings
        // both back.
        for (const Typed& t : std::vector<Typed>{{"BR", 2, "2 x 2"}, {"*", 0, "64 x 64"}, {"Al", 1, "16 x 32"},
                                                 {"alx", -1, ""}, {"", -1, ""}, {"c", 3, "200 x 100"}}) {
            SCOPED_TRACE(t.text);
            ASSERT_TRUE(p.typeInto(dialog, IDC_TEXTURE, t.text));
            EXPECT_EQ(p.listSelection(dialog, IDC_TEXTURE_LIST), t.selected);
            EXPECT_EQ(p.controlText(dialog, IDC_TEXTURE_SIZE), t.size);
            // Typing never rewrites what is typed.
            EXPECT_EQ(p.controlText(dialog, IDC_TEXTURE), t.text);
        }
        ASSERT_TRUE(p.typeInto(dialog, IDC_TEXTURE, "b"));
        const auto brick = p.controlImage(dialog, IDC_TEXTURE_PICTURE);
        ASSERT_TRUE(brick.has_value());
        EXPECT_EQ(brick->width, 2);
        // The pixels 0, 1, 2, 1 of Brick through its own palette: black, red, green, red. A
        // picture this small is shown at its own size.
        EXPECT_EQ(brick->rgb, (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 0, 0}));
        // A Quake texture without the game palette: no picture, and a line that says why.
        ASSERT_TRUE(p.typeInto(dialog, IDC_TEXTURE, "al"));
        EXPECT_FALSE(p.controlImage(dialog, IDC_TEXTURE_PICTURE).has_value());
        const std::string message = p.controlText(dialog, IDC_TEXTURE_MESSAGE);
        // The text looked for begins with a line break because the line about missing.wad still
        // comes first.
        EXPECT_NE(message.find("\nNo picture of alpha: no game_folder is set in " + settings), std::string::npos)
            << message;
    });
    // Cancel: the face keeps its texture whatever was typed.
    EXPECT_EQ(faceTexture(), "crate");
}

TEST_F(TextureDialogTest, AClickPutsTheNameInTheFieldAndADoubleClickTakesIt) {
    // The queued OK is taken after the script has run and types nothing itself, so it accepts the
    // name the click left in the field.
    platform.dialogAnswers.push_back({{}, IDOK});
    openDialog([](ScriptedPlatform& p, HWND dialog) {
        ASSERT_TRUE(p.clickListItem(dialog, IDC_TEXTURE_LIST, 1));
        EXPECT_EQ(p.controlText(dialog, IDC_TEXTURE), "alpha");
        EXPECT_EQ(p.controlText(dialog, IDC_TEXTURE_SIZE), "16 x 32");
        // The list has four names, so index 4 is the first one past the end and the click is
        // refused.
        EXPECT_FALSE(p.clickListItem(dialog, IDC_TEXTURE_LIST, 4));
    });
    EXPECT_EQ(platform.dialogsShown.back().result, 1);
    EXPECT_EQ(faceTexture(), "alpha");

    openDialog([](ScriptedPlatform& p, HWND dialog) {
        EXPECT_EQ(p.listSelection(dialog, IDC_TEXTURE_LIST), 1);
        ASSERT_TRUE(p.doubleClickListItem(dialog, IDC_TEXTURE_LIST, 0));
    });
    // The double click closed the dialog by itself with the result of OK, without any queued
    // answer.
    EXPECT_EQ(platform.dialogsShown.back().answersTaken, 0);
    EXPECT_EQ(platform.dialogsShown.back().result, 1);
    EXPECT_EQ(faceTexture(), "*lava");
    // Taken through OK, the name is one undoable change as before.
    EXPECT_EQ(platform.dialogsShown.back().finalTexts.at(IDC_TEXTURE), "*lava");
}

TEST_F(TextureDialogTest, SettingsGiveTheTexturePathAndTheGamePalette) {
    writeBytes((folder / "shared/tex/far.wad").string(), makeWad("WAD2", {plainTexture("far", 8, 8, 4)}));
    std::vector<uint8_t> palette(768, 0);
    // Index 4 starts at byte 4 * 3 = 12. The far texture is filled with that index, so its 64
    // pixels all come out as 10, 20, 30.
    palette[12] = 10;
    palette[13] = 20;
    palette[14] = 30;
    writeBytes((folder / "quake/id1/gfx/palette.lmp").string(), palette);
    std::filesystem::create_directories(folder / "config/zandrel");
    // SetUp has already started the editor, so these settings must be read after start-up to have
    // any effect. The first folder of the texture path does not exist, and the search has to go on
    // to the second. The stream is a temporary, closed at the end of this statement, before the
    // map is opened.
    std::ofstream(folder / "config/zandrel/settings")
        << "texture_path = /nowhere:" << (folder / "shared/tex").string() << "\n"
        << "game_folder = " << (folder / "quake/id1").string() << "\n";
    // A Windows path names its file by its last component.
    openMap(mapWithWads("C:\\quake\\wads\\far.wad;b.wad"));
    openDialog([](ScriptedPlatform& p, HWND dialog) {
        // This map does not name a.wad, so "brick" now appears as b.wad spells it.
        EXPECT_EQ(p.listItems(dialog, IDC_TEXTURE_LIST),
                  (std::vector<std::string>{"*lava", "alpha", "brick", "far"}));
        EXPECT_EQ(p.controlText(dialog, IDC_TEXTURE_MESSAGE), "");
        ASSERT_TRUE(p.typeInto(dialog, IDC_TEXTURE, "far"));
        const auto image = p.controlImage(dialog, IDC_TEXTURE_PICTURE);
        ASSERT_TRUE(image.has_value());
        std::vector<uint8_t> expected;
        for (int i = 0; i < 64; ++i) expected.insert(expected.end(), {10, 20, 30});
        EXPECT_EQ(image->rgb, expected);
        EXPECT_EQ(p.controlText(dialog, IDC_TEXTURE_MESSAGE), "");
    });
}

TEST_F(TextureDialogTest, WithoutAnyWadTheDialogWorksAsBefore) {
    openMap(mapWithWads(""));
    // A name that no WAD offers is still accepted: the answer types it after the script has looked
    // at the empty list.
    platform.dialogAnswers.push_back({{{IDC_TEXTURE, "anything"}}, IDOK});
    openDialog([](ScriptedPlatform& p, HWND dialog) {
        EXPECT_TRUE(p.listItems(dialog, IDC_TEXTURE_LIST).empty());
        EXPECT_EQ(p.listSelection(dialog, IDC_TEXTURE_LIST), -1);
        EXPECT_FALSE(p.controlImage(dialog, IDC_TEXTURE_PICTURE).has_value());
        EXPECT_EQ(p.controlText(dialog, IDC_TEXTURE_MESSAGE), "");
        EXPECT_EQ(p.controlText(dialog, IDC_TEXTURE_SIZE), "");
    });
    EXPECT_EQ(faceTexture(), "anything");
}

TEST_F(TextureDialogTest, TheInfoBarTextureLineGivesTheSizeWithoutReadingAWadPerPaint) {
    // Forces one repaint of the info bar and returns the texture line drawn in it, or an empty
    // string if none was. The device's record is cleared first so that a line from an earlier
    // paint cannot be found.
    const auto textureLine = [&] {
        infoBarDevice.clear();
        platform.InvalidateRect(editor.infoBarWindow, nullptr, TRUE);
        platform.deliverPaints();
        std::string line;
        for (const RecordedCall& call : infoBarDevice.callsOf(DeviceCall::TextOut))
            if (call.text.rfind("Texture: ", 0) == 0) line = call.text;
        return line;
    };
    EXPECT_EQ(textureLine(), "Texture: crate (200 x 100)");
    // Taken after the first paint, which may have had to read the WADs; the second paint must
    // leave the count as it is.
    const int32_t reads = keptTextureCatalog().wadReads;
    EXPECT_EQ(textureLine(), "Texture: crate (200 x 100)");
    EXPECT_EQ(keptTextureCatalog().wadReads, reads);
    // A name no WAD has keeps the plain line.
    editor.document.entities[0].brushes[0].planes[0].texture = "unknown";
    EXPECT_EQ(textureLine(), "Texture: unknown");
    // Another "wad" value is taken up by the next paint.
    openMap(mapWithWads("b.wad"));
    // The size is found without regard to case, while the line keeps the face's own spelling.
    editor.document.entities[0].brushes[0].planes[0].texture = "ALPHA";
    EXPECT_EQ(textureLine(), "Texture: ALPHA (16 x 32)");
}

}  // namespace
}  // namespace zd::test
