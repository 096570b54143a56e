// Thousands of random clicks, drags and editing keys on a real map, checking after every one that the selection
// names only records that exist and that no number in the map stopped being finite, then that the map saves and
// reads back to the same text.

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "document/map_writer.h"
#include "loading/map_loader.h"
#include "resources/dialog_resource.h"
#include "shell/editing_fixture.h"
#include "test_maps.h"

namespace zd::test {
namespace {

using EditingSoakTest = EditingTest;

constexpr int32_t kEventsPerSeed = 2000;

class RandomInput {
public:
    RandomInput(ScriptedPlatform& platform, uint32_t seed) : platform_(platform), random_(seed) {}

    // Sends one random event and says what it was.
    std::string next() {
        std::ostringstream what;
        const HWND main = editor.mainWindow;
        const int kind = pick(100);
        if (kind < 30) {
            const auto [x, y] = point();
            what << "move " << x << " " << y;
            platform_.sendMouse(main, WM_MOUSEMOVE, x, y, buttons_);
        } else if (kind < 42) {
            const auto [x, y] = point();
            const WPARAM flags = modifierFlags();
            what << "left down " << x << " " << y << " flags " << flags;
            buttons_ |= MK_LBUTTON;
            platform_.sendMouse(main, WM_LBUTTONDOWN, x, y, flags | buttons_);
        } else if (kind < 52) {
            const auto [x, y] = point();
            what << "left up " << x << " " << y;
            buttons_ &= ~WPARAM{MK_LBUTTON};
            platform_.sendMouse(main, WM_LBUTTONUP, x, y, buttons_);
        } else if (kind < 60) {
            const auto [x, y] = point();
            const WPARAM flags = pick(2) == 0 ? WPARAM{MK_SHIFT} : WPARAM{0};
            what << "right down " << x << " " << y << " flags " << flags;
            platform_.sendMouse(main, WM_RBUTTONDOWN, x, y, flags | buttons_ | MK_RBUTTON);
        } else if (kind < 62) {
            what << "focus to the info bar";
            platform_.SetFocus(editor.infoBarWindow);
        } else if (kind < 67 && editor.infoBarVisible != 0) {
            // Its lines select an entity or brush, or open the pair editor, the texture dialog or the normal
            // prompt; the answer types into whichever of them opens.
            const int32_t x = pick(1100), y = pick(96);
            what << "info bar click " << x << " " << y;
            answerDialog(0, what);
            platform_.sendMouse(editor.infoBarWindow, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
            platform_.sendMouse(editor.infoBarWindow, WM_LBUTTONUP, x, y, 0);
            platform_.dialogAnswers.clear();
        } else {
            static constexpr uint32_t kKeys[] = {
                VK_LEFT, VK_RIGHT, VK_UP,  VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, VK_DELETE, 'B', 'E',
                'O',     'P',      'P',    'P',     VK_OEM_4, VK_OEM_6, '1',    '2',    '3',       '4', 'X',
                'Y',     'Z',      VK_ADD, VK_SUBTRACT, VK_OEM_COMMA, VK_OEM_PERIOD, 'T', 'C', 'G',
                'G',     'K',      'N',    'N',
            };
            const uint32_t key = kKeys[pick(static_cast<int>(std::size(kKeys)))];
            const bool control = pick(3) == 0;
            const bool shift = pick(3) == 0;
            if (key == VK_DELETE) platform_.messageBoxAnswers.push_back(pick(2) == 0 ? IDYES : IDNO);
            what << "key " << key << (control ? " ctrl" : "") << (shift ? " shift" : "");
            if (key == 'C' || key == 'G' || key == 'K' || key == 'N') answerDialog(key, what);
            platform_.pressKey(main, key, control, shift);
            // A key whose dialog did not open (wrong selection) leaves its answer; it is not for a later one.
            platform_.dialogAnswers.clear();
        }
        return what.str();
    }

private:
    // Cancel now and then; otherwise OK on what is shown, or on a typed text: plain numbers, numbers with
    // words after them, too few numbers, and numbers no map can hold. Key 0: any of the dialogs may open.
    void answerDialog(uint32_t key, std::ostringstream& what) {
        ScriptedPlatform::DialogAnswer answer;
        const int choice = pick(6);
        if (choice == 0) {
            answer.button = IDCANCEL;
            what << " (cancel)";
        } else if (choice == 1) {
            what << " (ok as shown)";
        } else if (key == 0) {
            static constexpr const char* kTextures[] = {"GROUND1", "sky4", "", "two words", "*water0"};
            answer.typed[IDC_TEXTURE] = kTextures[pick(static_cast<int>(std::size(kTextures)))];
            answer.typed[IDC_KEY] = "light";
            answer.typed[IDC_VALUE] = pick(2) == 0 ? "" : "250";
            answer.typed[IDC_TEXT] = pick(2) == 0 ? "0 0 1" : "1 1 0";
            what << " (texture \"" << answer.typed[IDC_TEXTURE] << "\", light \"" << answer.typed[IDC_VALUE]
                 << "\", normal \"" << answer.typed[IDC_TEXT] << "\")";
        } else if (key == 'K') {
            // Pairs that change what the derived data is read from. A typed "origin" that reads as no finite
            // number ("nan", "inf...") is the user's own text and is kept as typed, so it is not offered here.
            struct Pair {
                const char* key;
                const char* value;
            };
            static constexpr Pair kPairs[] = {
                {"origin", "1 2 3"},      {"origin", "-64 128 0.5"}, {"origin", "1e300 0 0"}, {"origin", "x"},
                {"origin", ""},           {"classname", "info_null"}, {"classname", "light"}, {"classname", ""},
                {"spawnflags", "1"},      {"spawnflags", "x"},        {"light", "300"},       {"target", "t1"},
            };
            const Pair& pair = kPairs[pick(static_cast<int>(std::size(kPairs)))];
            answer.typed[IDC_KEY] = pair.key;
            answer.typed[IDC_VALUE] = pair.value;
            what << " (pair \"" << pair.key << "\" \"" << pair.value << "\")";
        } else {
            static constexpr const char* kTexts[] = {
                "0", "8", "24abc", "abc", "-16", "64", "99999999999", "0 0 1", "1 0 0", "0 -1 0", "1 1 1",
                "0 0 0", "100 200", "-3.5 7 1e-9", "1e300 -1e300 5", "nan inf -inf", "2147483648 0 -2147483649"};
            answer.typed[IDC_TEXT] = kTexts[pick(static_cast<int>(std::size(kTexts)))];
            what << " (text \"" << answer.typed[IDC_TEXT] << "\")";
        }
        platform_.dialogAnswers.push_back(answer);
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::pair<int32_t, int32_t> point() {
        // Mostly over the window, now and then far outside it, as a captured mouse can be.
        if (pick(20) == 0) return {pick(65536) - 32768, pick(65536) - 32768};
        return {pick(1200) - 88, pick(900) - 66};
    }

    WPARAM modifierFlags() {
        WPARAM flags = 0;
        if (pick(3) == 0) flags |= MK_CONTROL;
        if (pick(3) == 0) flags |= MK_SHIFT;
        return flags;
    }

    ScriptedPlatform& platform_;
    std::mt19937 random_;
    WPARAM buttons_ = 0;
};

TEST_F(EditingSoakTest, RandomEditingOnARealMapKeepsTheDocumentSound) {
    ZD_REQUIRE_MAP("E1M1-edited-ents.map");
    start();
    platform.attachSurface(editor.mainWindow, nullptr);
    platform.attachSurface(editor.infoBarWindow, nullptr);
    platform.openFileAnswers.push_back(mapPath("E1M1-edited-ents.map"));
    command(IDM_OPEN);
    ASSERT_GT(editor.document.entityCount, 1);
    const std::string opened = formatMapText(editor.document);
    int32_t dialogsConfirmed = 0;

    for (const uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        RandomInput input(platform, seed);
        for (int32_t event = 0; event < kEventsPerSeed; ++event) {
            const std::string what = input.next();
            std::string why;
            ASSERT_TRUE(selectionNamesOnlyRecords(editor.document, why))
                << "after event " << event << " (" << what << "): " << why;
            ASSERT_TRUE(mapIsFinite(editor.document, why)) << "after event " << event << " (" << what << "): " << why;
            // Nothing records in the drawing devices here, so the queues are all that grows.
            platform.delivered.clear();
            platform.invalidations.clear();
            platform.updateCalls.clear();
            for (const auto& shown : platform.dialogsShown) dialogsConfirmed += shown.result > 0 ? 1 : 0;
            platform.dialogsShown.clear();
        }
    }
    platform.sendMouse(editor.mainWindow, WM_LBUTTONUP, 0, 0);

    const std::string path = (folder / "soaked.map").string();
    platform.saveFileAnswers.push_back(path);
    command(IDM_SAVEAS);
    const std::string saved = readFile(path);
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(saved, opened) << "the random events edited nothing";
    EXPECT_GT(dialogsConfirmed, 0) << "no dialog was answered with OK";
    EXPECT_EQ(saved, formatMapText(editor.document));
    MapDocument reread;
    ASSERT_TRUE(readMapFile(path, reread).ok);
    EXPECT_EQ(formatMapText(reread), saved);
    destroyDocument(reread);
}

}  // namespace
}  // namespace zd::test
