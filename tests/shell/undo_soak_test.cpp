// Thousands of random mouse events, editing keys and dialog answers on E1M1, and on a Valve 220 cube, with
// random undos and redos among them. The formatted map is noted after every step the history records; after
// every undo and redo the map must be the one noted at that point of the history, and the selection after an
// undo the one the undone command started from, after a redo the one the redone command ended with. After every
// event that ends a command, the step the history recorded (or that it recorded none) must be what the compare
// of the whole map with a copy of it would have recorded. At the end, undoing everything must give back the
// opened file's text.

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "document/map_writer.h"
#include "document_dump.h"
#include "resources/dialog_resource.h"
#include "selection/picking.h"
#include "view/scene_index.h"
#include "resources/menu_resource.h"
#include "shell_fixture.h"
#include "test_maps.h"
#include "undo_oracle_check.h"

namespace zd::test {
namespace {

constexpr const char* kMap = "E1M1-edited-ents.map";
constexpr const char* kValveMap = "q1_cube.map";

enum class Event { Command, Undo, Redo };

std::string hitDump(const SelectionItem& hit) {
    if (hit.kind == KindNone) return "none";
    return std::to_string(hit.kind) + " " + std::to_string(hit.entityIndex) + " " + std::to_string(hit.brushIndex) +
           " " + std::to_string(hit.planeIndex);
}

class RandomSession {
public:
    RandomSession(ScriptedPlatform& platform, uint32_t seed) : platform_(platform), random_(seed) {}

    // Sends one random event, says what it was in `what`, and whether it asked for an undo or a redo.
    Event next(std::string& what) {
        std::ostringstream text;
        const HWND main = editor.mainWindow;
        // Undos and redos come in runs now and then, so the history is walked both ways over several steps.
        int kind = pick(100);
        if (run_ > 0) {
            --run_;
            kind = runKind_;
        } else if (kind < 16) {
            run_ = pick(2) == 0 ? 0 : pick(5);
            runKind_ = kind;
        }
        Event event = Event::Command;
        if (kind < 8) {
            const bool menu = pick(4) == 0;
            text << (menu ? "Edit > Undo" : "Alt+Backspace");
            if (menu)
                platform_.SendMessage(main, WM_COMMAND, IDM_UNDO, 0);
            else
                altBackspace(false);
            event = Event::Undo;
        } else if (kind < 16) {
            const bool menu = pick(4) == 0;
            text << (menu ? "Edit > Redo" : "Shift+Alt+Backspace");
            if (menu)
                platform_.SendMessage(main, WM_COMMAND, IDM_REDO, 0);
            else
                altBackspace(true);
            event = Event::Redo;
        } else if (kind < 40) {
            const auto [x, y] = point();
            text << "move " << x << " " << y;
            mouse(WM_MOUSEMOVE, x, y, buttons_);
        } else if (kind < 50) {
            const auto [x, y] = point();
            const WPARAM flags = modifierFlags();
            text << "left down " << x << " " << y << " flags " << flags;
            buttons_ |= MK_LBUTTON;
            mouse(WM_LBUTTONDOWN, x, y, flags | buttons_);
        } else if (kind < 60) {
            const auto [x, y] = point();
            text << "left up " << x << " " << y;
            buttons_ &= ~WPARAM{MK_LBUTTON};
            mouse(WM_LBUTTONUP, x, y, buttons_);
        } else if (kind < 65) {
            const auto [x, y] = point();
            const WPARAM flags = pick(2) == 0 ? WPARAM{MK_SHIFT} : WPARAM{0};
            text << "right down " << x << " " << y << " flags " << flags;
            mouse(WM_RBUTTONDOWN, x, y, flags | buttons_ | MK_RBUTTON);
        } else if (kind < 70) {
            infoBarDialog(text);
        } else {
            static constexpr uint32_t kKeys[] = {
                VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, VK_DELETE, VK_DELETE,
                'B',     'E',      'O',   'P',     'P',      VK_OEM_4, VK_OEM_6, '1',  '3',       'Z',
                'K',     'N',      'C',   'G',
            };
            const uint32_t key = kKeys[pick(static_cast<int>(std::size(kKeys)))];
            const bool control = pick(3) == 0;
            const bool shift = pick(3) == 0;
            if (key == VK_DELETE) platform_.messageBoxAnswers.push_back(pick(3) == 0 ? IDNO : IDYES);
            if (key == 'K' || key == 'N' || key == 'C' || key == 'G') queueDialogAnswer();
            text << "key " << key << (control ? " ctrl" : "") << (shift ? " shift" : "");
            platform_.pressKey(main, key, control, shift);
        }
        // An answer no dialog or question took is not left for a later one.
        platform_.dialogAnswers.clear();
        platform_.messageBoxAnswers.clear();
        what = text.str();
        return event;
    }

    // Ends a drag or placement that may still be going on.
    void releaseButtons() {
        buttons_ = 0;
        mouse(WM_LBUTTONUP, 0, 0, 0);
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void mouse(UINT message, int32_t x, int32_t y, WPARAM flags) {
        platform_.SendMessage(editor.mainWindow, message, flags, MAKELPARAM(x, y));
    }

    void altBackspace(bool shift) {
        platform_.setKeyDown(VK_MENU, true);
        platform_.pressKey(editor.mainWindow, VK_BACK, false, shift);
        platform_.setKeyDown(VK_MENU, false);
    }

    // A click on one of the info bar's lines with an answer ready for the dialog it may open: the pair
    // editor, the texture dialog or the surface normal prompt, each answered OK with a new text or cancelled.
    void infoBarDialog(std::ostringstream& text) {
        const bool answeredOk = queueDialogAnswer();
        const int32_t x = 8 + pick(500);
        const int32_t y = 4 + pick(84);
        text << "info bar click " << x << " " << y << (answeredOk ? " OK" : " Cancel");
        platform_.SendMessage(editor.infoBarWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }

    // One answer for whichever dialog comes next; true when it is OK.
    bool queueDialogAnswer() {
        ScriptedPlatform::DialogAnswer answer;
        static const char* const kValues[] = {"", "1", "light", "64 0 -32", "note"};
        static const char* const kTextures[] = {"SKY4", "WATER1", "TECH08_1"};
        // Normals for N and the normal line, and also what the camera and grid prompts read.
        static const char* const kNormals[] = {"0 0 1", "1 0 1", "0 -1 0.25", "0 0 0", "16"};
        answer.typed[IDC_VALUE] = kValues[pick(5)];
        if (pick(3) == 0) answer.typed[IDC_KEY] = pick(2) == 0 ? "_soak" : "origin";
        answer.typed[IDC_TEXTURE] = kTextures[pick(3)];
        answer.typed[IDC_TEXT] = kNormals[pick(5)];
        answer.button = pick(4) == 0 ? IDCANCEL : IDOK;
        platform_.dialogAnswers.push_back(answer);
        return answer.button == IDOK;
    }

    std::pair<int32_t, int32_t> point() { return {pick(760) - 60, pick(600) - 60}; }

    WPARAM modifierFlags() {
        WPARAM flags = 0;
        if (pick(3) == 0) flags |= MK_CONTROL;
        if (pick(3) == 0) flags |= MK_SHIFT;
        return flags;
    }

    ScriptedPlatform& platform_;
    std::mt19937 random_;
    WPARAM buttons_ = 0;
    int run_ = 0;
    int runKind_ = 0;
};

struct Soak {
    const char* map;
    std::vector<uint32_t> seeds;
    int32_t eventsPerSeed;
    bool framed;  // F frames the whole map first, so that a small map fills the view
};

class UndoSoakTest : public ShellTest {
protected:
    void soak(const Soak& run) {
        start();
        platform.attachSurface(editor.mainWindow, nullptr);
        platform.attachSurface(editor.infoBarWindow, nullptr);
        platform.openFileAnswers.push_back(mapPath(run.map));
        platform.SendMessage(editor.mainWindow, WM_COMMAND, IDM_OPEN, 0);
        ASSERT_GT(editor.document.entityCount, 0);
        platform.SetFocus(editor.mainWindow);
        platform.pressKey(editor.mainWindow, '1');
        if (run.framed) platform.pressKey(editor.mainWindow, 'F');
        const std::string opened = formatMapText(editor.document);
        CompareOracle oracle;
        oracle.follow(editor.document);

        // The map after each done step (texts[i] after step i; texts[0] the file as opened), and the selections
        // each step's command started from and ended with.
        std::vector<std::string> texts{opened};
        std::vector<std::string> selectionsBefore;
        std::vector<std::string> selectionsAfter;
        // The selection at the press that began a drag or placement still going on.
        std::string pendingSelection;
        const auto noteStep = [&](int32_t doneBefore, const std::string& selectionBefore) {
            texts.resize(static_cast<std::size_t>(doneBefore) + 1);
            texts.push_back(formatMapText(editor.document));
            selectionsBefore.resize(static_cast<std::size_t>(doneBefore));
            selectionsBefore.push_back(selectionBefore);
            selectionsAfter.resize(static_cast<std::size_t>(doneBefore));
            selectionsAfter.push_back(selectionDump(editor.document));
        };
        for (const uint32_t seed : run.seeds) {
            SCOPED_TRACE(testing::Message() << "seed " << seed);
            RandomSession session(platform, seed);
            for (int32_t n = 0; n < run.eventsPerSeed; ++n) {
                const int32_t doneBefore = editor.history.doneCount;
                // A drag or placement is one command from the event that starts it to the release.
                const bool dragging = editor.dragActive != 0;
                const std::string selectionBefore = selectionDump(editor.document);
                std::string what;
                const Event event = session.next(what);
                const int32_t done = editor.history.doneCount;
                const auto at = [&] { return testing::Message() << "after event " << n << " (" << what << ")"; };
                switch (event) {
                    case Event::Command:
                        // A drag or placement still going on ends its command later.
                        if (editor.dragActive == 0) {
                            ASSERT_EQ(oracle.check(editor.history, editor.document, done != doneBefore), "") << at();
                        }
                        if (done == doneBefore) break;
                        ASSERT_EQ(done, doneBefore + 1) << at();
                        // The step was begun by this event, or by the one that started the drag it ends.
                        noteStep(doneBefore, dragging ? pendingSelection : selectionBefore);
                        ++stepsRecorded;
                        break;
                    case Event::Undo:
                        if (done == doneBefore) break;
                        oracle.follow(editor.document);
                        ASSERT_EQ(done, doneBefore - 1) << at();
                        ASSERT_EQ(
                            dumpDifference(formatMapText(editor.document), texts[static_cast<std::size_t>(done)]), "")
                            << at();
                        ASSERT_EQ(selectionDump(editor.document), selectionsBefore[static_cast<std::size_t>(done)])
                            << at();
                        ++undosChecked;
                        break;
                    case Event::Redo:
                        if (done == doneBefore) break;
                        oracle.follow(editor.document);
                        ASSERT_EQ(done, doneBefore + 1) << at();
                        ASSERT_EQ(
                            dumpDifference(formatMapText(editor.document), texts[static_cast<std::size_t>(done)]), "")
                            << at();
                        ASSERT_EQ(selectionDump(editor.document), selectionsAfter[static_cast<std::size_t>(done - 1)])
                            << at();
                        ++redosChecked;
                        break;
                }
                // The figures' index keeps up with every change, and the picks through it are the scan's.
                ASSERT_TRUE(boundsIndexMatchesDocument(editor.document)) << at();
                const View& view = editor.document.views[0];
                ASSERT_EQ(hitDump(pickPlane(editor.document, view, 40 - n % 97, n % 61 - 30)),
                          hitDump(pickPlaneByScan(editor.document, view, 40 - n % 97, n % 61 - 30)))
                    << at();
                ASSERT_EQ(hitDump(pickEntityOrBrush(editor.document, view, n % 83 - 40, 20 - n % 53)),
                          hitDump(pickEntityOrBrushByScan(editor.document, view, n % 83 - 40, 20 - n % 53)))
                    << at();
                if (!dragging && editor.dragActive != 0) pendingSelection = selectionBefore;
                platform.delivered.clear();
                platform.invalidations.clear();
                platform.updateCalls.clear();
            }
            const int32_t doneBefore = editor.history.doneCount;
            session.releaseButtons();
            ASSERT_EQ(oracle.check(editor.history, editor.document, editor.history.doneCount != doneBefore), "");
            if (editor.history.doneCount != doneBefore) {
                noteStep(doneBefore, pendingSelection);
                ++stepsAtRelease;
            }
        }

        while (editor.history.doneCount > 0) {
            const int32_t done = editor.history.doneCount;
            platform.SendMessage(editor.mainWindow, WM_COMMAND, IDM_UNDO, 0);
            ASSERT_EQ(editor.history.doneCount, done - 1);
        }
        EXPECT_EQ(dumpDifference(formatMapText(editor.document), opened), "");
        stepsCompared = oracle.checkedSteps;
    }

    int32_t stepsCompared = 0;
    int32_t stepsRecorded = 0;
    int32_t stepsAtRelease = 0;  // recorded by the release that ends a seed's events
    int32_t undosChecked = 0;
    int32_t redosChecked = 0;
};

TEST_F(UndoSoakTest, RandomCommandsWithRandomUndosAndRedosComeBackToEveryRecordedMap) {
    ZD_REQUIRE_MAP(kMap);
    soak({kMap, {11u, 12u}, 2000, false});
    EXPECT_GT(editor.document.entityCount, 100);
    // The soak did real work: many steps recorded, undone and redone, each recorded step held against the compare.
    EXPECT_GT(stepsRecorded, 100);
    EXPECT_EQ(stepsCompared, stepsRecorded + stepsAtRelease);
    EXPECT_GT(undosChecked, 100);
    EXPECT_GT(redosChecked, 20);
}

// A Valve 220 map of one cube framed to fill the view, so that most clicks and drags land on its faces and the
// texture commands meet faces with texture axes of their own.
TEST_F(UndoSoakTest, RandomCommandsOnAValveMapComeBackToEveryRecordedMap) {
    ZD_REQUIRE_MAP(kValveMap);
    soak({kValveMap, {21u, 22u}, 3000, true});
    EXPECT_GT(stepsRecorded, 100);
    EXPECT_EQ(stepsCompared, stepsRecorded + stepsAtRelease);
    EXPECT_GT(undosChecked, 100);
    EXPECT_GT(redosChecked, 20);
}

}  // namespace
}  // namespace zd::test
