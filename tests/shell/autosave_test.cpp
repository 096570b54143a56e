#include "shell/autosave.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "document/map_writer.h"
#include "document/record_ops.h"
#include "editing/structural_edits.h"
#include "platform/termination_signal.h"
#include "resources/menu_resource.h"
#include "shell/main_window.h"
#include "shell_fixture.h"
#include "test_maps.h"

namespace zd::test {
namespace {

class AutosaveTest : public ShellTest {
protected:
    std::filesystem::path copies() const { return stateHome / "zandrel" / "autosave"; }

    std::set<std::string> copyNames() const {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(copies(), ec))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The small map opened from its file, as a mapper would start.
    std::string openSmallMap() {
        const std::string path = writeFile("small.map", kSmallMap);
        start();
        openMapFile(path);
        return path;
    }

    // A change a command could make: the world's message becomes "step N".
    void change(int step) {
        int32_t pair = findKeyIndex(editor.document, 0, "message");
        if (pair < 0) {
            pair = addKeyValue(editor.document, 0);
            keyValueForWrite(editor.document, 0, pair).key = "message";
        }
        // Every write to the document goes through the functions that note the slot, as the editor's do.
        keyValueForWrite(editor.document, 0, pair).value = "step " + std::to_string(step);
    }

    bool interval() { return platform.fireTimer(editor.mainWindow, kAutosaveTimerId); }

    // The NAME of the small map's copies, and the file name of its copy N.
    std::string smallName() const { return "small-" + autosavePathHash((folder / "small.map").string()); }
    std::string smallCopy(int n) const { return smallName() + "." + std::to_string(n) + ".map"; }
    // The file name of copy N of the large real map.
    static std::string largeCopy(int n) {
        return "e3m4-" + autosavePathHash(mapPath("e3m4.map")) + "." + std::to_string(n) + ".map";
    }

    bool copyGoingOn() const { return platform.timers.count({editor.mainWindow, kAutosaveSliceTimerId}) != 0; }

    // Slice ticks until the copy being made is written (its last part runs on a thread of its own).
    void finishCopy() {
        for (int tick = 0; tick < 100000 && copyGoingOn(); ++tick) {
            platform.fireTimer(editor.mainWindow, kAutosaveSliceTimerId);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_FALSE(copyGoingOn());
    }

    // The largest real map, opened, with a brush of the world selected to be stepped by Ctrl+Left.
    void openLargeMap() {
        start();
        openMapFile(mapPath("e3m4.map"));
        ASSERT_GT(editor.document.entityCount, 0);
        ASSERT_GT(editor.document.entities[0].brushCount, 0);
        platform.SetFocus(editor.mainWindow);
        editor.document.selection = {};
        SelectionItem brush = defaultSelectionItem;
        brush.kind = KindBrush;
        editor.document.selection.push_back(brush);
        editor.document.selectionCount = 1;
    }
};

TEST_F(AutosaveTest, TheTimerRunsEveryMinuteFromTheStart) {
    start();
    const auto timer = platform.timers.find({editor.mainWindow, kAutosaveTimerId});
    ASSERT_NE(timer, platform.timers.end());
    EXPECT_EQ(timer->second, 60u * 1000u);
    SendMessage(editor.mainWindow, WM_CLOSE, 0, 0);
    EXPECT_TRUE(platform.timers.empty());
}

TEST_F(AutosaveTest, ChangesAreCopiedAtTheIntervalAndTheMapsOwnFileIsLeftAlone) {
    const std::string path = openSmallMap();
    ASSERT_TRUE(interval());
    EXPECT_TRUE(copyNames().empty()) << "a map as read has nothing to copy";

    change(1);
    ASSERT_TRUE(interval());
    ASSERT_EQ(copyNames(), (std::set<std::string>{smallCopy(1)}));
    EXPECT_EQ(readFile((copies() / smallCopy(1)).string()), formatMapText(editor.document));
    EXPECT_EQ(readFile(path), kSmallMap);
    EXPECT_TRUE(platform.messageBoxesShown.empty());
    EXPECT_TRUE(platform.saveFileRequests.empty());

    // Nothing new since the copy: nothing is written.
    ASSERT_TRUE(interval());
    EXPECT_EQ(copyNames().size(), 1u);

    // A save files the changes too.
    change(2);
    command(IDM_SAVE);
    ASSERT_TRUE(interval());
    EXPECT_EQ(copyNames().size(), 1u);
    EXPECT_EQ(readFile(path), formatMapText(editor.document));
}

// The NAME of an untitled map's copies as the editor makes it at the time `before` to `after`: "untitled-", the
// local date and time, the process id, and a sequence when the process made another such name in that second.
bool isUntitledNameMadeBetween(const std::string& name, std::time_t before, std::time_t after) {
    std::smatch parts;
    if (!std::regex_match(name, parts, std::regex(R"(untitled-(\d{8}-\d{6})-(\d+)(-\d+)?)"))) return false;
    const auto stampOf = [](std::time_t time) {
        std::tm local{};
        localtime_r(&time, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        return std::string(stamp);
    };
    return parts[1].str() >= stampOf(before) && parts[1].str() <= stampOf(after) &&
           parts[2].str() == std::to_string(getpid());
}

TEST_F(AutosaveTest, AMapWithoutNameIsCopiedUnderTheNameItGotWhenItStarted) {
    const std::time_t before = std::time(nullptr);
    start();
    const std::string name = editor.untitledName;
    EXPECT_TRUE(isUntitledNameMadeBetween(name, before, std::time(nullptr))) << name;
    change(5);
    platform.messageBoxAnswers = {IDNO};
    SendMessage(editor.mainWindow, WM_CLOSE, 0, 0);
    ASSERT_TRUE(platform.window(editor.mainWindow)->destroyed);
    EXPECT_EQ(copyNames(), (std::set<std::string>{name + ".1.map"}));
    EXPECT_NE(readFile((copies() / (name + ".1.map")).string()).find("\"message\" \"step 5\""), std::string::npos);
}

TEST_F(AutosaveTest, EachUntitledMapKeepsItsOwnCopies) {
    start();
    const std::string first = editor.untitledName;
    for (int step = 1; step <= kAutosaveCopiesKept; ++step) {
        change(step);
        ASSERT_TRUE(interval());
    }
    // New on that map, most likely within the same second as its start.
    platform.messageBoxAnswers = {IDNO};
    const std::time_t before = std::time(nullptr);
    command(IDM_NEW);
    const std::string second = editor.untitledName;
    EXPECT_NE(second, first);
    EXPECT_TRUE(isUntitledNameMadeBetween(second, before, std::time(nullptr))) << second;
    change(99);
    ASSERT_TRUE(interval());

    // The second map's copy pushes none of the first map's ten out.
    std::set<std::string> expected{second + ".1.map"};
    for (int n = 1; n <= kAutosaveCopiesKept; ++n) expected.insert(first + "." + std::to_string(n) + ".map");
    EXPECT_EQ(copyNames(), expected);
    EXPECT_NE(readFile((copies() / (second + ".1.map")).string()).find("\"message\" \"step 99\""), std::string::npos);
}

TEST_F(AutosaveTest, TheEleventhCopyRemovesTheOldest) {
    openSmallMap();
    for (int step = 1; step <= 11; ++step) {
        change(step);
        ASSERT_TRUE(interval());
    }
    std::set<std::string> expected;
    for (int n = 2; n <= 11; ++n) expected.insert(smallCopy(n));
    EXPECT_EQ(copyNames(), expected);
    EXPECT_NE(readFile((copies() / smallCopy(11)).string()).find("\"message\" \"step 11\""), std::string::npos);
    // Copies of another map and other files in the folder are not counted or removed.
    writeFile("state/zandrel/autosave/other.3.map", "{\n}\n");
    writeFile("state/zandrel/autosave/" + smallName() + ".notes.map", "");
    change(12);
    ASSERT_TRUE(interval());
    EXPECT_EQ(copyNames().count(smallCopy(2)), 0u);
    EXPECT_EQ(copyNames().count(smallCopy(12)), 1u);
    EXPECT_EQ(copyNames().count("other.3.map"), 1u);
    EXPECT_EQ(copyNames().count(smallName() + ".notes.map"), 1u);
}

TEST_F(AutosaveTest, TwoMapsOfOneNameInTwoFoldersKeepTheirOwnCopies) {
    std::filesystem::create_directories(folder / "a");
    std::filesystem::create_directories(folder / "b");
    const std::string first = writeFile("a/base.map", kSmallMap);
    const std::string second = writeFile("b/base.map", kSmallMap);
    start();
    openMapFile(first);
    const std::string firstName = autosaveName(first, "");
    for (int step = 1; step <= kAutosaveCopiesKept; ++step) {
        change(step);
        ASSERT_TRUE(interval());
    }
    openMapFile(second);
    const std::string secondName = autosaveName(second, "");
    ASSERT_NE(secondName, firstName);
    for (int step = 101; step <= 100 + kAutosaveCopiesKept + 1; ++step) {
        change(step);
        ASSERT_TRUE(interval());
    }
    std::set<std::string> expected;
    for (int n = 1; n <= kAutosaveCopiesKept; ++n) expected.insert(firstName + "." + std::to_string(n) + ".map");
    for (int n = 2; n <= kAutosaveCopiesKept + 1; ++n) expected.insert(secondName + "." + std::to_string(n) + ".map");
    EXPECT_EQ(copyNames(), expected);
    EXPECT_NE(readFile((copies() / (firstName + ".10.map")).string()).find("\"step 10\""), std::string::npos);
    EXPECT_NE(readFile((copies() / (secondName + ".11.map")).string()).find("\"step 111\""), std::string::npos);
}

TEST_F(AutosaveTest, CopiesAnotherEditorLeftAreNeverRemovedOrWrittenOver) {
    // Ten copies of this map from an editor that was killed before anyone opened them.
    std::filesystem::create_directories(copies());
    for (int n = 1; n <= kAutosaveCopiesKept; ++n)
        writeFile("state/zandrel/autosave/" + smallCopy(n), "left " + std::to_string(n));
    openSmallMap();
    for (int step = 1; step <= kAutosaveCopiesKept + 2; ++step) {
        change(step);
        ASSERT_TRUE(interval());
    }
    // This editor's copies are 11 to 22, of which its newest ten stay; the other editor's all stay as left.
    std::set<std::string> expected;
    for (int n = 1; n <= kAutosaveCopiesKept; ++n) expected.insert(smallCopy(n));
    for (int n = kAutosaveCopiesKept + 3; n <= 2 * kAutosaveCopiesKept + 2; ++n) expected.insert(smallCopy(n));
    EXPECT_EQ(copyNames(), expected);
    for (int n = 1; n <= kAutosaveCopiesKept; ++n)
        EXPECT_EQ(readFile((copies() / smallCopy(n)).string()), "left " + std::to_string(n));
    EXPECT_NE(readFile((copies() / smallCopy(22)).string()).find("\"step 12\""), std::string::npos);
}

// The copies a folder holds, by name.
std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
    return names;
}

TEST_F(AutosaveTest, AFailingFolderIsSaidOnceInTheWindowAndTheCopyGoesToASecondPlace) {
    const std::string blocker = writeFile("blocker", "");
    const std::filesystem::path tempCopies = tempHome / ("zandrel-" + std::to_string(getuid())) / "autosave";
    const struct {
        const char* what;
        std::string stateHome;
        std::optional<std::string> runtime;  // XDG_RUNTIME_DIR; nullopt: unset
        std::filesystem::path secondFolder;
        std::string reason;  // in the message
    } cases[] = {
        {"a state path that is a file", blocker, runtimeHome.string(), runtimeHome / "zandrel" / "autosave", blocker},
        // /sys takes no new folder from anyone, root included: a folder the editor cannot write in.
        {"a state folder that cannot be written, without a runtime folder", "/sys", std::nullopt, tempCopies,
         "/sys/zandrel"},
        {"a state path and a runtime path that are files", blocker, blocker, tempCopies, blocker},
    };
    openSmallMap();
    int step = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("XDG_STATE_HOME", c.stateHome.c_str(), 1);
        if (c.runtime)
            setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        const std::set<std::string> before = namesIn(c.secondFolder);
        platform.messageBoxesShown.clear();

        change(++step);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(interval());
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
        const auto& box = platform.messageBoxesShown[0];
        EXPECT_EQ(box.owner, editor.mainWindow);
        EXPECT_EQ(box.caption, "Zandrel");
        std::set<std::string> written = namesIn(c.secondFolder);
        for (const std::string& name : before) written.erase(name);
        ASSERT_EQ(written.size(), 1u);
        const std::filesystem::path copy = c.secondFolder / *written.begin();
        EXPECT_EQ(readFile(copy.string()), formatMapText(editor.document));
        EXPECT_EQ(copy.filename().string().rfind(smallName() + ".", 0), 0u) << copy;
        EXPECT_NE(box.text.find("small.map"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(c.reason), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("It was written to " + copy.string() + " instead."), std::string::npos) << box.text;
        EXPECT_NE(said.find("autosave failed"), std::string::npos) << said;
        EXPECT_NE(said.find(copy.string()), std::string::npos) << said;
        EXPECT_TRUE(copyNames().empty());

        // The next minute's copy goes there too, without another message.
        change(++step);
        ASSERT_TRUE(interval());
        EXPECT_EQ(platform.messageBoxesShown.size(), 1u) << "said once, not each minute";
        EXPECT_EQ(namesIn(c.secondFolder).size(), before.size() + 2);

        // Exit still asks about the changes the map's own file does not hold.
        platform.messageBoxAnswers = {IDCANCEL};
        command(IDM_EXIT);
        ASSERT_EQ(platform.messageBoxesShown.size(), 2u);
        EXPECT_EQ(platform.messageBoxesShown[1].text, "Save changes to small.map?");
        EXPECT_FALSE(platform.window(editor.mainWindow)->destroyed);

        // Once the usual folder works, the next change is copied there, and a later failure is said again.
        setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtimeHome.c_str(), 1);
        change(++step);
        ASSERT_TRUE(interval());
        EXPECT_EQ(platform.messageBoxesShown.size(), 2u);
        EXPECT_EQ(copyNames().size(), 1u);
        std::filesystem::remove_all(copies());
    }
}

TEST_F(AutosaveTest, ACopyNoPlaceTakesIsSaidAndTriedAgainAndExitAsks) {
    openSmallMap();
    // First only the usual folder fails, and the copy goes to the runtime folder.
    const std::string blocker = writeFile("blocker", "");
    setenv("XDG_STATE_HOME", blocker.c_str(), 1);
    change(1);
    ASSERT_TRUE(interval());
    ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
    EXPECT_NE(platform.messageBoxesShown[0].text.find("It was written to"), std::string::npos);

    // Then a full disk everywhere: no file of this process may grow past 16 bytes, which every place refuses.
    // That is said once more, as there is now no copy at all, and then not again.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    change(2);
    ASSERT_TRUE(interval());
    ASSERT_TRUE(interval());
    platform.messageBoxAnswers = {IDCANCEL};
    command(IDM_EXIT);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(platform.messageBoxesShown.size(), 3u) << "the failure once more, then the save question";
    const std::string& text = platform.messageBoxesShown[1].text;
    EXPECT_NE(text.find("could not be written"), std::string::npos) << text;
    EXPECT_NE(text.find("Nor in " + (runtimeHome / "zandrel" / "autosave").string()), std::string::npos) << text;
    EXPECT_NE(text.find("Nor in " + (tempHome / ("zandrel-" + std::to_string(getuid())) / "autosave").string()),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("in no copy"), std::string::npos) << text;
    EXPECT_EQ(platform.messageBoxesShown[2].text, "Save changes to small.map?");
    EXPECT_FALSE(platform.window(editor.mainWindow)->destroyed);
    EXPECT_TRUE(copyNames().empty());

    // The changes are still unfiled, so the next minute writes them, in the usual folder.
    ASSERT_TRUE(interval());
    EXPECT_EQ(copyNames(), (std::set<std::string>{smallCopy(1)}));
    EXPECT_NE(readFile((copies() / smallCopy(1)).string()).find("\"step 2\""), std::string::npos);
    EXPECT_EQ(platform.messageBoxesShown.size(), 3u);
}

TEST_F(AutosaveTest, AtTheEndOfTheSessionAFailingFolderSendsTheCopyToTheSecondPlaceAndAsksNothing) {
    openSmallMap();
    const std::string blocker = writeFile("blocker", "");
    setenv("XDG_STATE_HOME", blocker.c_str(), 1);
    change(3);
    const std::string changed = formatMapText(editor.document);
    testing::internal::CaptureStderr();
    platform.SendMessage(editor.mainWindow, WM_ENDSESSION, TRUE, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(platform.window(editor.mainWindow)->destroyed);
    EXPECT_TRUE(platform.messageBoxesShown.empty());
    const std::filesystem::path second = runtimeHome / "zandrel" / "autosave";
    EXPECT_EQ(namesIn(second), (std::set<std::string>{smallCopy(1)}));
    EXPECT_EQ(readFile((second / smallCopy(1)).string()), changed);
    EXPECT_NE(said.find((second / smallCopy(1)).string()), std::string::npos) << said;
}

TEST_F(AutosaveTest, TerminationSignalWritesALastCopyAndEndsTheEditor) {
    catchTerminationSignals();
    openSmallMap();
    change(7);
    std::raise(SIGTERM);
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_TRUE(platform.window(editor.mainWindow)->destroyed);
    EXPECT_TRUE(platform.messageBoxesShown.empty()) << "the end of the process asks nothing";
    EXPECT_EQ(copyNames(), (std::set<std::string>{smallCopy(1)}));
    EXPECT_NE(readFile((copies() / smallCopy(1)).string()).find("\"message\" \"step 7\""), std::string::npos);
}

// What is open when the timer or a termination signal comes: each kind of modal loop the editor runs.
enum class Modal { Box, Dialog, FileDialog, Progress };

TEST_F(AutosaveTest, TheTimerAndASignalActWhateverDialogIsOpen) {
    catchTerminationSignals();
    const struct {
        const char* what;
        Modal modal;
        std::function<void()> open;
    } cases[] = {
        {"the About box", Modal::Box, [this] { command(IDM_ABOUT); }},
        {"the Delete question", Modal::Box,
         [this] {
             selectOnly(editor.document, KindBrush, 0, 0, 0);
             key(VK_DELETE);
         }},
        {"the Gridsnap prompt", Modal::Dialog, [this] { key('G'); }},
        {"the Camera Position prompt", Modal::Dialog, [this] { key('C'); }},
        {"the Save As dialog", Modal::FileDialog, [this] { command(IDM_SAVEAS); }},
        {"the Load Point File dialog", Modal::FileDialog, [this] { command(IDM_LOAD_POINT_FILE); }},
        {"the progress dialog of a slow Open", Modal::Progress,
         [this] {
             const HeldMapRead held;
             openMapFile(writeFile("other.map", kSmallMap));
         }},
    };
    const std::string path = writeFile("small.map", kSmallMap);
    for (const auto& c : cases) {
        for (const bool signal : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (signal ? ", a signal" : ", the timer"));
            if (editor.mainWindow != 0 && !platform.window(editor.mainWindow)->destroyed)
                platform.SendMessage(editor.mainWindow, WM_ENDSESSION, TRUE, 0);
            resetEditorState();
            std::filesystem::remove_all(copies());
            platform.messageBoxesShown.clear();
            start();
            openMapFile(path);
            change(1);
            const std::string changed = formatMapText(editor.document);

            // What the dialog's own loop meets while it is open: a timer interval, or SIGTERM.
            bool hookRan = false;
            std::optional<std::set<std::string>> copiesWhileOpen;
            const auto whileOpen = [&] {
                hookRan = true;
                if (signal) {
                    std::raise(SIGTERM);
                    return;
                }
                EXPECT_TRUE(interval());
                copiesWhileOpen = copyNames();
            };
            switch (c.modal) {
                case Modal::Box: platform.onMessageBox = [&](const auto&) { whileOpen(); }; break;
                case Modal::Dialog: platform.dialogScript = [&](ScriptedPlatform&, HWND) { whileOpen(); }; break;
                case Modal::FileDialog: platform.onFileDialog = [&](const OPENFILENAME&) { whileOpen(); }; break;
                case Modal::Progress:
                    // Cancelled then, so that the held read ends and the dialog closes.
                    platform.progressScript = [&](ScriptedPlatform& p, WorkProgress&) {
                        whileOpen();
                        p.pressProgressCancel();
                    };
                    break;
            }
            platform.messageBoxAnswers = {IDNO};
            std::optional<int32_t> exitCode;
            try {
                c.open();
            } catch (const ScriptedPlatform::ProcessExit& exit) {
                exitCode = exit.exitCode;
            }
            platform.onMessageBox = nullptr;
            platform.dialogScript = nullptr;
            platform.onFileDialog = nullptr;
            platform.progressScript = nullptr;
            ASSERT_TRUE(hookRan) << "no such dialog opened";

            if (signal) {
                // The process ended inside the dialog, with the copy written and nothing more asked.
                EXPECT_EQ(exitCode, 0) << "the dialog's code ran on after the signal";
                EXPECT_EQ(copyNames(), (std::set<std::string>{smallCopy(1)}));
                EXPECT_EQ(readFile((copies() / smallCopy(1)).string()), changed);
                EXPECT_EQ(platform.messageBoxesShown.size(), c.modal == Modal::Box ? 1u : 0u);
            } else {
                EXPECT_EQ(copiesWhileOpen, (std::set<std::string>{smallCopy(1)}));
                EXPECT_EQ(readFile((copies() / smallCopy(1)).string()), changed);
                EXPECT_EQ(exitCode, std::nullopt);
                EXPECT_FALSE(platform.window(editor.mainWindow)->destroyed);
            }
        }
    }
}

// A map too large to copy in one go: the interval starts the copy, the slice timer carries it on between the
// mapper's commands, and the copy holds the map as it was at the interval. The commands made meanwhile are in no
// file, so the next interval copies them.
TEST_F(AutosaveTest, ALargeMapIsCopiedInSlicesAsItWasWhenTheCopyStarted) {
    ZD_REQUIRE_MAP("e3m4.map");
    openLargeMap();
    key(VK_LEFT, true);
    const std::string atInterval = formatMapText(editor.document);
    ASSERT_TRUE(interval());
    ASSERT_TRUE(copyGoingOn());
    key(VK_LEFT, true);
    key(VK_UP, true);
    finishCopy();
    ASSERT_EQ(copyNames(), (std::set<std::string>{largeCopy(1)}));
    EXPECT_EQ(readFile((copies() / largeCopy(1)).string()), atInterval);
    EXPECT_TRUE(mapHasUnfiledChanges());

    ASSERT_TRUE(interval());
    finishCopy();
    ASSERT_EQ(copyNames().size(), 2u);
    EXPECT_EQ(readFile((copies() / largeCopy(2)).string()), formatMapText(editor.document));
    EXPECT_FALSE(mapHasUnfiledChanges());
    ASSERT_TRUE(interval());
    EXPECT_FALSE(copyGoingOn()) << "nothing new to copy";

    // Undone back to what the first copy holds: filed again, though not as the copy the editor wrote last.
    platform.setKeyDown(VK_MENU, true);
    key(VK_BACK);
    key(VK_BACK);
    platform.setKeyDown(VK_MENU, false);
    EXPECT_EQ(formatMapText(editor.document), atInterval);
    EXPECT_TRUE(mapHasUnfiledChanges()) << "the newest copy holds the later map";
}

// The editor's end while a copy is being made: the copy is finished and a last one holds the changes made
// since it started, before the window goes.
TEST_F(AutosaveTest, TheEndFinishesTheCopyBeingMadeAndWritesALastOne) {
    ZD_REQUIRE_MAP("e3m4.map");
    openLargeMap();
    key(VK_LEFT, true);
    const std::string atInterval = formatMapText(editor.document);
    ASSERT_TRUE(interval());
    ASSERT_TRUE(copyGoingOn());
    key(VK_DOWN, true);
    const std::string atEnd = formatMapText(editor.document);
    platform.messageBoxAnswers = {IDNO};
    SendMessage(editor.mainWindow, WM_CLOSE, 0, 0);
    ASSERT_TRUE(platform.window(editor.mainWindow)->destroyed);
    ASSERT_EQ(copyNames(), (std::set<std::string>{largeCopy(1), largeCopy(2)}));
    EXPECT_EQ(readFile((copies() / largeCopy(1)).string()), atInterval);
    EXPECT_EQ(readFile((copies() / largeCopy(2)).string()), atEnd);
    EXPECT_TRUE(platform.timers.empty());
}

// A large map's copy, written on its own thread, while the usual folder fails: it goes to the second place as the
// map was at the interval, the failure is said once in the window when the copy is done (not while it is made),
// and the copies written there are this editor's own, for it to rotate.
TEST_F(AutosaveTest, ALargeMapsCopyGoesToTheSecondPlaceWhenTheUsualFolderFails) {
    ZD_REQUIRE_MAP("e3m4.map");
    openLargeMap();
    const std::string blocker = writeFile("blocker", "");
    setenv("XDG_STATE_HOME", blocker.c_str(), 1);
    const std::filesystem::path second = runtimeHome / "zandrel" / "autosave";
    key(VK_LEFT, true);
    const std::string atInterval = formatMapText(editor.document);
    ASSERT_TRUE(interval());
    ASSERT_TRUE(copyGoingOn());
    key(VK_UP, true);
    EXPECT_TRUE(platform.messageBoxesShown.empty()) << "said once the copy is done";
    finishCopy();
    ASSERT_EQ(platform.messageBoxesShown.size(), 1u);
    const std::string& text = platform.messageBoxesShown[0].text;
    EXPECT_NE(text.find(blocker), std::string::npos) << text;
    EXPECT_NE(text.find("It was written to " + (second / largeCopy(1)).string() + " instead."), std::string::npos)
        << text;
    ASSERT_EQ(namesIn(second), (std::set<std::string>{largeCopy(1)}));
    EXPECT_EQ(readFile((second / largeCopy(1)).string()), atInterval);
    EXPECT_TRUE(mapHasUnfiledChanges()) << "the key pressed while the copy was made is in no copy";

    ASSERT_TRUE(interval());
    finishCopy();
    EXPECT_EQ(platform.messageBoxesShown.size(), 1u) << "said once, not each minute";
    ASSERT_EQ(namesIn(second), (std::set<std::string>{largeCopy(1), largeCopy(2)}));
    EXPECT_EQ(readFile((second / largeCopy(2)).string()), formatMapText(editor.document));
    EXPECT_FALSE(mapHasUnfiledChanges());
    const std::string large = largeCopy(1).substr(0, largeCopy(1).size() - std::string(".1.map").size());
    EXPECT_EQ(editor.autosaveCopiesWritten[second.string() + "/" + large], (std::vector<uint64_t>{1, 2}));
    EXPECT_TRUE(copyNames().empty());
}

TEST(AutosaveFolder, FollowsTheStateFolderElseHome) {
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";
    setenv("XDG_STATE_HOME", "/s", 1);
    EXPECT_EQ(autosaveFolder(), "/s/zandrel/autosave");
    setenv("XDG_STATE_HOME", "", 1);
    setenv("HOME", "/h", 1);
    EXPECT_EQ(autosaveFolder(), "/h/.local/state/zandrel/autosave");
    unsetenv("HOME");
    EXPECT_EQ(autosaveFolder(), "");
    unsetenv("XDG_STATE_HOME");
    if (savedHome != nullptr) setenv("HOME", home.c_str(), 1);
}

TEST(AutosaveName, IsTheFileNameWithoutItsMapExtensionAndAHashOfItsFullPath) {
    const std::string untitled = "untitled-20261225-164500-77";
    const struct {
        const char* path;
        std::string name;
    } cases[] = {
        // The hash is the high half of the 64-bit FNV-1a of the path's bytes, so a copy keeps its name from
        // one run and one build of the editor to the next.
        {"/maps/e1m1.map", "e1m1-8e7061d7"},
        {"/maps/./x/../e1m1.map", "e1m1-8e7061d7"},
        {"/maps/a.b.map", "a.b-3686a966"},
        {"/q/base.map", "base-4c45b206"},
        {"/q/other/base.map", "base-484414d5"},
        {"", untitled},
    };
    for (const auto& c : cases) EXPECT_EQ(autosaveName(c.path, untitled), c.name) << c.path;

    const struct {
        const char* path;
        const char* stem;
    } stems[] = {{"/maps/E1M1.MAP", "E1M1-"}, {"/maps/start.map.old", "start.map.old-"}, {"/maps/notes", "notes-"}};
    for (const auto& c : stems) {
        const std::string name = autosaveName(c.path, untitled);
        EXPECT_TRUE(std::regex_match(name, std::regex(std::string(c.stem) + "[0-9a-f]{8}"))) << c.path << ": " << name;
    }
    // A relative path is the file in the current folder.
    EXPECT_EQ(autosaveName("e1m1.map", untitled),
              autosaveName((std::filesystem::current_path() / "e1m1.map").string(), untitled));
}

TEST(UntitledMapName, IsTheStartTimeAndTheProcessIdAndNeverRepeats) {
    std::tm christmas{};
    christmas.tm_year = 2026 - 1900;
    christmas.tm_mon = 11;
    christmas.tm_mday = 25;
    christmas.tm_hour = 16;
    christmas.tm_min = 45;
    std::tm newYear{};
    newYear.tm_year = 2027 - 1900;
    newYear.tm_mday = 1;
    newYear.tm_sec = 9;
    const struct {
        std::tm started;
        int64_t processId;
        int32_t sequence;
        const char* name;
    } cases[] = {
        {christmas, 4321, 1, "untitled-20261225-164500-4321"},
        {christmas, 4321, 2, "untitled-20261225-164500-4321-2"},
        {christmas, 4322, 1, "untitled-20261225-164500-4322"},
        {newYear, 1, 12, "untitled-20270101-000009-1-12"},
    };
    for (const auto& c : cases) EXPECT_EQ(untitledMapName(c.started, c.processId, c.sequence), c.name);

    // Made one right after another, mostly within one second, each is new.
    std::set<std::string> made;
    for (int i = 0; i < 5; ++i) {
        const std::string name = newUntitledMapName();
        EXPECT_TRUE(made.insert(name).second) << name << " again";
    }
}

}  // namespace
}  // namespace zd::test
