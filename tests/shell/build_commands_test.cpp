/*
 * Drives the editor's build commands through a scripted platform, while the compilers and the game
 * are real child processes, mostly small shell scripts. A test writes its scripts and settings
 * into its own folder, starts the editor, sends menu commands, then checks the log lines, the
 * recorded drawing calls and the files on disk. A compile moves forward on the build timer, which
 * the tests fire by hand, either through waitForBuild or in a loop of their own. Settings may be
 * rewritten after start(), because a later command picks up the new file.
 */
#include "shell/build_commands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "resources/build_dialog_resource.h"
#include "resources/menu_resource.h"
#include "shell/main_window.h"
#include "shell_fixture.h"
#include "view/pens.h"

namespace zd {
namespace {

using Clock = std::chrono::steady_clock;

// The editor with its settings in the test's folder, where the stand-in compilers are configured.
class BuildCommandsTest : public test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The variable belongs to the whole process, so it has to point into this test's folder
        // before a command looks for the settings; otherwise the user's own configuration would be
        // used.
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    }
    void TearDown() override {
        // The base class shuts down first, while the variable still points into the test's folder.
        ShellTest::TearDown();
        unsetenv("XDG_CONFIG_HOME");
    }

    // Writes an executable shell script into the test's folder and returns its path, ready to be
    // put in a settings line. The execute bits matter because the settings name the script itself,
    // not sh with the script as an argument.
    std::string tool(const std::string& name, const std::string& body) {
        const std::string path = writeFile(name, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // Replaces the whole settings file, so a second call drops the keys of the first. Folders that
    // already exist are no error, which lets a test call it again.
    void configure(const std::string& settingsText) {
        std::filesystem::create_directories(folder / "config" / "zandrel");
        writeFile("config/zandrel/settings", settingsText);
    }

    // Ticks the build timer until the compile is over.
    void waitForBuild() {
        // The step is a real process, so the loop must let real time pass between ticks. The limit
        // turns a hung step into a failure; being a fatal assertion inside a helper, it leaves
        // this function but not the calling test.
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (platform.timers.count({editor.mainWindow, kBuildTimerId}) != 0) {
            ASSERT_LT(Clock::now(), end) << "the compile did not end";
            platform.fireTimer(editor.mainWindow, kBuildTimerId);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Looks up the window on each call, so the lines are those of the log that is open at that
    // moment.
    const std::vector<std::string>& logLines() { return platform.logLines[build.logWindow]; }
    // Matches a whole line at any position, so it proves that a line was logged but nothing about
    // order; tests that care about the end look at logLines().back().
    bool logHas(const std::string& line) {
        for (const std::string& text : logLines())
            if (text == line) return true;
        return false;
    }
};

TEST_F(BuildCommandsTest, CompileShowsTheStepsInTheLogAndTheLeakOverTheMap) {
    // Echoes its argument, writes one line to stderr and leaves three points beside the map. The
    // shell's ${1%.map} cuts the ending, so "my leak.map" gives "my leak.pts"; an argument without
    // that ending keeps its full name.
    const std::string compiler = tool("fakeqbsp", "echo \"compiling $1\"\necho 'a warning' >&2\n"
                                                  "printf '0 0 0\\n0 0 -200\\n300 0 -200\\n' > \"${1%.map}.pts\"");
    configure("compile_step_1 = " + compiler + " {map}\ncompile_step_2 = " + compiler + " {bsp}\n");
    // The space in the name checks quoting: the logged command must show the map in quotes, and
    // the script must still receive the path as one argument.
    const std::string map = writeFile("my leak.map", test::kSmallMap);
    start();
    openMapFile(map);
    command(IDM_COMPILE);
    ASSERT_NE(build.logWindow, 0);
    const ScriptedPlatform::Window* log = platform.window(build.logWindow);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->title, "Build");
    EXPECT_TRUE(log->visible);
    // The log opened without taking the keyboard from the map.
    EXPECT_EQ(platform.shows.back().command, SW_SHOWNA);
    // Sending the command just starts the compile; the path is loaded once the steps are over.
    EXPECT_TRUE(build.pointPath.empty());
    waitForBuild();

    EXPECT_TRUE(logHas("> " + compiler + " \"" + map + "\""));
    EXPECT_TRUE(logHas("compiling " + map));
    EXPECT_TRUE(logHas("a warning"));
    // The status line names the program by its file name, without the folder given in the
    // settings.
    EXPECT_TRUE(logHas("fakeqbsp: exit status 0"));
    EXPECT_TRUE(logHas("build finished"));
    EXPECT_EQ(logLines().back(), kLeakShownLine);
    ASSERT_EQ(build.pointPath.size(), 3u);

    // The path is drawn last, over the brushes, in its own pen.
    viewDevice.clear();
    // The recorded calls were cleared just before, so what is checked below comes from this paint
    // alone.
    platform.deliverPaints();
    const std::vector<RecordedCall> polylines = viewDevice.callsOf(DeviceCall::Polyline);
    ASSERT_FALSE(polylines.empty());
    EXPECT_EQ(polylines.back().penColor, penTable.entries[PenLeak].color);
    const auto figure = [](const RecordedCall& call) {
        return call.call == DeviceCall::LineTo || call.call == DeviceCall::Polyline || call.call == DeviceCall::Ellipse;
    };
    // Searches backwards for the last call that draws a figure, so calls of other kinds after it
    // do not matter.
    const auto lastFigure = std::find_if(viewDevice.calls.rbegin(), viewDevice.calls.rend(), figure);
    ASSERT_NE(lastFigure, viewDevice.calls.rend());
    EXPECT_EQ(lastFigure->call, DeviceCall::Polyline);
    EXPECT_EQ(lastFigure->penColor, penTable.entries[PenLeak].color);
    EXPECT_GT(viewDevice.callsOf(DeviceCall::LineTo).size(), 0u);  // the brushes were drawn before it

    // F8 steps onto each point, looking along the path; Shift+F8 goes back; past the ends it beeps.
    key(VK_F1 + 7);
    EXPECT_EQ(view0().orientation, 3);  // from (0 0 0) down to (0 0 -200)
    EXPECT_EQ(editor.cameraZ, 0);
    key(VK_F1 + 7);
    EXPECT_EQ(view0().orientation, 4);  // then toward +x
    EXPECT_EQ(editor.cameraZ, -200);
    key(VK_F1 + 7);
    EXPECT_EQ(view0().orientation, 4);  // the last point looks on from the one before
    EXPECT_EQ(editor.cameraX, 300);
    const int32_t beeps = platform.beeps;
    key(VK_F1 + 7);
    EXPECT_EQ(platform.beeps, beeps + 1);
    // The refused step must not have moved the position past the third point: one step back from
    // (300 0 -200) lands on (0 0 -200).
    key(VK_F1 + 7, false, true);
    EXPECT_EQ(editor.cameraX, 0);
    EXPECT_EQ(editor.cameraZ, -200);

    // The map's file holds no trace of the path, and New drops it.
    const std::string saved = readFile(map);
    command(IDM_SAVE);
    EXPECT_EQ(readFile(map), saved);
    command(IDM_NEW);
    EXPECT_TRUE(build.pointPath.empty());
}

TEST_F(BuildCommandsTest, AnUnsavedCompileOrAFailedStepShowsNoPath) {
    // The script creates this file when it runs, which tells a compile that never began from one
    // that failed.
    const std::string marker = (folder / "ran").string();
    configure("compile_step_1 = " + tool("stand_in", "touch '" + marker + "'; exit 1") + " {map}\n");
    start();
    // An unnamed map asks for a name; cancelling it compiles nothing.
    platform.saveFileAnswers.push_back(std::nullopt);
    command(IDM_COMPILE);
    EXPECT_EQ(platform.saveFileRequests.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(platform.timers.count({editor.mainWindow, kBuildTimerId}), 0u);

    // Named, it is saved first and then compiled; the step fails and no point file was written.
    const std::string map = (folder / "new.map").string();
    platform.saveFileAnswers.push_back(map);
    command(IDM_COMPILE);
    EXPECT_TRUE(std::filesystem::exists(map));
    waitForBuild();
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_TRUE(logHas("stand_in: exit status 1"));
    EXPECT_TRUE(logHas("build stopped"));
    EXPECT_FALSE(logHas(kLeakShownLine));

    // A point file older than the map is an old compile's, and is not shown.
    writeFile("new.pts", "0 0 0\n1 1 1\n");
    struct stat info {};
    ASSERT_EQ(::stat(map.c_str(), &info), 0);
    // The point file was written just now and would count as newer than the map, so both its
    // access and modification times are set to 100 seconds before the map's.
    const timespec old[2] = {{info.st_mtim.tv_sec - 100, 0}, {info.st_mtim.tv_sec - 100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "new.pts").c_str(), old, 0), 0);
    // This step succeeds without writing a point file, so the old one is all the compile could
    // find.
    configure("compile_step_1 = true\n");
    command(IDM_COMPILE);
    waitForBuild();
    EXPECT_TRUE(logHas("build finished"));
    EXPECT_TRUE(build.pointPath.empty());
}

TEST_F(BuildCommandsTest, CancelASecondCompileAndClosingStopTheRunningStep) {
    // With exec, sleep takes over the shell's process, so the signal sent to the recorded pid
    // reaches the sleep itself. Its 30 seconds outlast the 10 that waitForBuild allows, so a
    // cancel that did nothing would fail the test.
    configure("compile_step_1 = " + tool("slow", "echo started; exec sleep 30") + "\n");
    start();
    openMapFile(writeFile("slow.map", test::kSmallMap));
    command(IDM_COMPILE);
    while (!logHas("started")) platform.fireTimer(editor.mainWindow, kBuildTimerId);
    const int pid = build.run.pid;
    ASSERT_GT(pid, 0);

    // A second Compile asks first; No leaves the running one alone.
    platform.messageBoxAnswers.push_back(IDNO);
    command(IDM_COMPILE);
    EXPECT_EQ(platform.messageBoxesShown.back().text, "A compile is running. Stop it and compile again?");
    EXPECT_EQ(build.run.pid, pid);

    // The camera keys work meanwhile.
    const int32_t x = editor.cameraX;
    key(VK_RIGHT);
    EXPECT_EQ(editor.cameraX, x + 16);

    command(IDM_CANCEL_BUILD);
    waitForBuild();
    EXPECT_TRUE(logHas("slow: ended by signal 15 (SIGTERM)"));
    EXPECT_TRUE(logHas("build cancelled"));
    // Signal 0 sends nothing and just asks whether the process exists. An ended child that has not
    // been waited for still exists, so a failure here shows it was also reaped.
    EXPECT_NE(::kill(pid, 0), 0);

    command(IDM_COMPILE);
    while (!logHas("started")) platform.fireTimer(editor.mainWindow, kBuildTimerId);
    const int again = build.run.pid;
    ASSERT_GT(again, 0);
    // No timer tick follows, so closing the window must itself stop the step and wait for it.
    platform.SendMessage(editor.mainWindow, WM_CLOSE, 0, 0);
    EXPECT_NE(::kill(again, 0), 0);
    EXPECT_EQ(build.logWindow, 0);
}

TEST_F(BuildCommandsTest, LoadAndClearAPointFileAndTheSettingsDialog) {
    start();
    // The second line has two numbers where a point needs three; the message must name that line,
    // and the valid first point must not be kept.
    const std::string bad = writeFile("bad.pts", "0 0 0\n1 2\n");
    platform.openFileAnswers.push_back(bad);
    command(IDM_LOAD_POINT_FILE);
    ASSERT_FALSE(platform.messageBoxesShown.empty());
    EXPECT_NE(platform.messageBoxesShown.back().text.find("line 2"), std::string::npos);
    EXPECT_TRUE(build.pointPath.empty());

    platform.openFileAnswers.push_back(writeFile("good.pts", "0 0 0\n64 0 0\n"));
    command(IDM_LOAD_POINT_FILE);
    EXPECT_EQ(build.pointPath.size(), 2u);
    EXPECT_EQ(logLines().back(), kLeakShownLine);
    command(IDM_CLEAR_POINT_FILE);
    EXPECT_TRUE(build.pointPath.empty());
    viewDevice.clear();
    platform.deliverPaints();
    for (const RecordedCall& call : viewDevice.calls)
        EXPECT_NE(call.penColor, penTable.entries[PenLeak].color);

    // The dialog shows the defaults, and OK writes what was typed, keeping the file's other lines.
    configure("# mine\ntexture_wad = /q/gfx.wad\n");
    // Step controls have consecutive ids, so IDC_COMPILE_STEP + 2 is the third step, emptied here.
    // Controls not listed keep the text the dialog opened with.
    platform.dialogAnswers.push_back({{{IDC_COMPILE_STEP, "\"/opt/my tools/qbsp\" {map}"},
                                       {IDC_COMPILE_STEP + 2, ""},
                                       {IDC_TOOLS_FOLDER, "/opt/tools"},
                                       {IDC_GAME_MAPS_FOLDER, "/q/id1/maps"}},
                                      IDOK});
    command(IDM_BUILD_SETTINGS);
    ASSERT_EQ(platform.dialogsShown.size(), 1u);
    EXPECT_EQ(platform.dialogsShown[0].caption, "Build Settings");
    EXPECT_EQ(platform.dialogsShown[0].texts.at(IDC_COMPILE_STEP + 1), "vis {bsp}");
    EXPECT_EQ(platform.dialogsShown[0].texts.at(IDC_GAME_COMMAND), "quakespasm +map {name}");
    // Compares the whole file: the two existing lines stay first and unchanged, then the build
    // keys follow, with empty steps written as a key without a value.
    EXPECT_EQ(readFile((folder / "config" / "zandrel" / "settings").string()),
              "# mine\ntexture_wad = /q/gfx.wad\ncompile_step_1 = \"/opt/my tools/qbsp\" {map}\n"
              "compile_step_2 = vis {bsp}\ncompile_step_3 = \ncompile_step_4 = \ntools_folder = /opt/tools\n"
              "game_command = quakespasm +map {name}\ngame_maps_folder = /q/id1/maps\n");
}

TEST_F(BuildCommandsTest, RunCopiesTheCompiledMapAndStartsTheGame) {
    const std::string marker = (folder / "game_args").string();
    // Stands in for the game and records the arguments it was started with.
    const std::string game = tool("game", "echo \"$@\" > '" + marker + "'");
    std::filesystem::create_directories(folder / "id1" / "maps");
    configure("game_command = " + game + " +map {name}\ngame_maps_folder = " + (folder / "id1" / "maps").string() +
              "\n");
    start();
    openMapFile(writeFile("e1m1.map", test::kSmallMap));
    command(IDM_RUN);
    // There is no e1m1.bsp beside the map yet, so Run reports that instead of starting the game.
    EXPECT_NE(logLines().back().find("does not exist; compile the map first"), std::string::npos);

    writeFile("e1m1.bsp", "BSP29");
    command(IDM_RUN);
    EXPECT_EQ(logLines().back(), "the game is started");
    EXPECT_EQ(readFile((folder / "id1" / "maps" / "e1m1.bsp").string()), "BSP29");
    // Run does not wait for the game, so the test polls for its output. It waits for text rather
    // than for the file, since the shell creates the file before echo writes to it.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (readFile(marker).empty() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // {name} became the map's file name without folder or extension: e1m1.map gives e1m1.
    EXPECT_EQ(readFile(marker), "+map e1m1\n");
}

}  // namespace
}  // namespace zd
