/*
 * Runs the step runner, the program lookup, the game launch and the copy of the compiled map with
 * real child processes, which are small shell scripts in a scratch folder. A test fills a StepRun,
 * calls startSteps once and then pollSteps again and again: polling collects the output, moves on
 * to the next step and returns false once the run has ended. What happened is read from the run's
 * state and from a log of lines marked as command, output, error or status. Files that scripts
 * leave behind show whether a step ran at all.
 */
#include "compile/step_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "compile/game_launch.h"
#include "compile/step_words.h"

namespace zd {
namespace {

using Clock = std::chrono::steady_clock;

// A scratch folder with stand-in compilers: shell scripts the test writes.
class StepRunnerTest : public ::testing::Test {
protected:
    // The folder name holds the process id and the test's name, so tests running side by side do
    // not delete each other's scripts.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("zd_steps_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Writes a script and returns its full path. The name may contain a subfolder, as in
    // "onpath/qbsp", which must exist already. An existing script of that name is overwritten.
    std::string tool(const std::string& name, const std::string& body, bool executable = true) {
        const auto path = folder_ / name;
        // The temporary stream closes here, before the script is started; a file still open for
        // writing can be refused by exec as busy.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), executable ? 0755 : 0644);
        return path.string();
    }

    // The scratch folder is both tools folder and working folder, so bare names find the scripts
    // and a relative "touch never_ran" lands where the tests look for it. The fixed search path
    // keeps the lookup independent of the PATH the tests are started with.
    StepRun runOf(std::vector<std::vector<std::string>> steps) {
        StepRun run;
        run.steps = std::move(steps);
        run.workingFolder = folder_.string();
        run.toolsFolder = folder_.string();
        run.searchPath = "/usr/bin:/bin";
        return run;
    }

    // Polls until the run ends or the time is up; the log grows as it goes.
    static bool pollUntilDone(StepRun& run, std::vector<BuildLine>& log, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        // The time is checked only after a poll that reports a run still going, so a run that ends
        // late but within the last poll counts as done. The poll that returns false has already
        // added its lines to the log.
        while (pollSteps(run, log)) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Keeps the order of the log within one kind.
    static std::vector<std::string> textsOf(const std::vector<BuildLine>& log, BuildLine::Kind kind) {
        std::vector<std::string> texts;
        for (const BuildLine& line : log)
            if (line.kind == kind) texts.push_back(line.text);
        return texts;
    }

    std::filesystem::path folder_;
};

TEST_F(StepRunnerTest, StepsRunInOrderWithTheirOutputErrorsAndStatus) {
    // The last printf has no line break, so its text must be delivered when the step ends, and
    // must not be joined to the "two" of the next step.
    tool("first", "echo one; echo 'to stderr' >&2; printf 'no line end'");
    tool("second", "echo two; exit 0");
    StepRun run = runOf({{"first"}, {"second", "an argument"}});
    std::vector<BuildLine> log;
    startSteps(run, log);
    ASSERT_TRUE(pollUntilDone(run, log, std::chrono::seconds(10)));
    EXPECT_EQ(run.state, StepsState::Succeeded);
    EXPECT_EQ(textsOf(log, BuildLine::Command), (std::vector<std::string>{"first", "second \"an argument\""}));
    // Output and error lines are compared apart, so the test does not depend on the order in which
    // the two streams are read.
    EXPECT_EQ(textsOf(log, BuildLine::Output), (std::vector<std::string>{"one", "no line end", "two"}));
    EXPECT_EQ(textsOf(log, BuildLine::Error), (std::vector<std::string>{"to stderr"}));
    EXPECT_EQ(textsOf(log, BuildLine::Status),
              (std::vector<std::string>{"first: exit status 0", "second: exit status 0", "build finished"}));
    // The second step starts only after the first has reported its status.
    size_t firstStatus = 0, secondCommand = 0;
    // If the second command were missing from the log, its index would stay 0 and the comparison
    // below would fail.
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].text == "first: exit status 0") firstStatus = i;
        if (log[i].text == "second \"an argument\"") secondCommand = i;
    }
    EXPECT_LT(firstStatus, secondCommand);
}

TEST_F(StepRunnerTest, OutputArrivesWhileTheStepStillRuns) {
    const std::string marker = (folder_ / "go").string();
    // The script waits for the test's go-ahead after its first line, so the line must come before the end.
    tool("slow", "echo early\nwhile [ ! -e '" + marker + "' ]; do sleep 0.02; done\necho late");
    StepRun run = runOf({{"slow"}});
    std::vector<BuildLine> log;
    startSteps(run, log);
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (textsOf(log, BuildLine::Output).empty() && Clock::now() < end) {
        // Polling must keep returning true here: the script cannot end before the marker exists,
        // so false means it broke off early.
        ASSERT_TRUE(pollSteps(run, log));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(textsOf(log, BuildLine::Output), (std::vector<std::string>{"early"}));
    EXPECT_TRUE(stepsRunning(run));
    // Creating the file ends the script's wait loop.
    std::ofstream(marker) << "";
    ASSERT_TRUE(pollUntilDone(run, log, std::chrono::seconds(10)));
    EXPECT_EQ(textsOf(log, BuildLine::Output), (std::vector<std::string>{"early", "late"}));
}

TEST_F(StepRunnerTest, AFailureOrASignalStopsTheChain) {
    struct Case {
        const char* body;
        const char* status;
    };
    // In the second case the shell kills itself, since $$ is its own process id, so the step ends
    // by a signal and has no exit status.
    const Case cases[] = {
        {"echo failing; exit 3", "bad: exit status 3"},
        {"kill -9 $$", "bad: ended by signal 9 (SIGKILL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        tool("bad", c.body);
        tool("never", "touch never_ran");
        StepRun run = runOf({{"bad"}, {"never"}});
        std::vector<BuildLine> log;
        startSteps(run, log);
        ASSERT_TRUE(pollUntilDone(run, log, std::chrono::seconds(10)));
        EXPECT_EQ(run.state, StepsState::Failed);
        EXPECT_EQ(textsOf(log, BuildLine::Status), (std::vector<std::string>{c.status, "build stopped"}));
        // The second step is not even announced: a command line is logged only for a step that is
        // reached.
        EXPECT_EQ(textsOf(log, BuildLine::Command), (std::vector<std::string>{"bad"}));
        EXPECT_FALSE(std::filesystem::exists(folder_ / "never_ran"));
    }
}

TEST_F(StepRunnerTest, AToolThatCannotStartSaysWhereAndStopsTheChain) {
    tool("plain", "echo hi", false);
    tool("after", "touch after_ran");
    struct Case {
        std::string program;
        std::string message;
    };
    // A bare name is searched for, while a name with a slash is taken as it stands. That is why
    // the file without execute permission gives two messages: by its full path it is "not an
    // executable file", by its bare name it is passed over and reported as not found.
    const Case cases[] = {
        {"qbsp-missing", "cannot start qbsp-missing: not found in " + folder_.string() + " or on PATH"},
        {(folder_ / "plain").string(), "cannot start " + (folder_ / "plain").string() + ": not an executable file"},
        {(folder_ / "nowhere").string(), "cannot start " + (folder_ / "nowhere").string() + ": no such file"},
        {"plain", "cannot start plain: not found in " + folder_.string() + " or on PATH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        StepRun run = runOf({{c.program, "x.map"}, {"after"}});
        std::vector<BuildLine> log;
        startSteps(run, log);
        // No child was started, so the first poll already reports the end.
        EXPECT_FALSE(pollSteps(run, log));
        EXPECT_EQ(run.state, StepsState::Failed);
        const std::vector<std::string> errors = textsOf(log, BuildLine::Error);
        ASSERT_EQ(errors.size(), 1u);
        // Only the beginning is compared, which lets the message go on with further text.
        EXPECT_EQ(errors[0].substr(0, c.message.size()), c.message);
        EXPECT_FALSE(std::filesystem::exists(folder_ / "after_ran"));
    }
}

TEST_F(StepRunnerTest, AToolIsFoundInTheToolsFolderBeforeThePath) {
    const std::string pathFolder = (folder_ / "onpath").string();
    std::filesystem::create_directories(pathFolder);
    tool("onpath/qbsp", "echo from the path");
    tool("qbsp", "echo from the tools folder");
    std::string error;
    EXPECT_EQ(resolveProgram("qbsp", folder_.string(), pathFolder, error), (folder_ / "qbsp").string());
    // An empty tools folder is left out of the search, and a PATH entry that does not exist is
    // passed over.
    EXPECT_EQ(resolveProgram("qbsp", "", "/nonexistent:" + pathFolder, error), (folder_ / "onpath/qbsp").string());
    // An empty result means failure, and the reason is in error. With no tools folder given, the
    // message speaks of PATH alone.
    EXPECT_EQ(resolveProgram("qbsp", "", "", error), "");
    EXPECT_EQ(error.rfind("cannot start qbsp: not found on PATH", 0), 0u) << error;
}

TEST_F(StepRunnerTest, AMapPathWithBlanksAndQuotesIsOneArgument) {
    // Prints the number of arguments, then each one in brackets, so a wrongly split or joined
    // argument shows up.
    tool("args", "echo \"count=$#\"; for a in \"$@\"; do echo \"[$a]\"; done");
    // Blanks, quotes, ";" and "$(id)" would all be acted on if a shell saw this path. The words go
    // to the program as separate arguments, so the script gets four: -v, "two words", the whole
    // map path and the name with .bsp.
    const std::string mapPath = (folder_ / "my \"odd\" map; rm -rf x $(id).map").string();
    const BuildNames names = buildNamesOf(mapPath);
    std::vector<std::string> arguments;
    std::string error;
    ASSERT_TRUE(commandArguments("args -v \"two words\" {map} {name}.bsp", names, arguments, error)) << error;
    StepRun run = runOf({arguments});
    std::vector<BuildLine> log;
    startSteps(run, log);
    ASSERT_TRUE(pollUntilDone(run, log, std::chrono::seconds(10)));
    EXPECT_EQ(run.state, StepsState::Succeeded);
    EXPECT_EQ(textsOf(log, BuildLine::Output),
              (std::vector<std::string>{"count=4", "[-v]", "[two words]", "[" + mapPath + "]",
                                        "[my \"odd\" map; rm -rf x $(id).bsp]"}));
}

TEST_F(StepRunnerTest, CancelStopsTheStepAndRunsNoFurtherOne) {
    // With exec, sleep takes the shell's place, so the step is a single process that SIGTERM ends.
    tool("polite", "echo started; exec sleep 30");
    tool("never", "touch never_ran");
    StepRun run = runOf({{"polite"}, {"never"}});
    std::vector<BuildLine> log;
    startSteps(run, log);
    while (textsOf(log, BuildLine::Output).empty()) ASSERT_TRUE(pollSteps(run, log));
    // The step has printed its first line by now, so the cancel meets a running script.
    const auto cancelled = Clock::now();
    cancelSteps(run, log);
    ASSERT_TRUE(pollUntilDone(run, log, std::chrono::seconds(10)));
    // The limit lies below the two seconds after which a step is killed, so a fallback to SIGKILL
    // would fail here.
    EXPECT_LT(Clock::now() - cancelled, std::chrono::milliseconds(1500));  // SIGTERM was enough
    EXPECT_EQ(run.state, StepsState::Cancelled);
    const std::vector<std::string> statuses = textsOf(log, BuildLine::Status);
    // The first status line is not compared. The other two show the order: the step's own end
    // comes before the closing line of the build.
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[1], "polite: ended by signal 15 (SIGTERM)");
    EXPECT_EQ(statuses[2], "build cancelled");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "never_ran"));
}

TEST_F(StepRunnerTest, AStepThatIgnoresSigtermIsKilledAfterTwoSeconds) {
    // The script and the sleep it waits on both ignore SIGTERM; the sleep holds the output pipe open too,
    // so only a signal to the whole group ends the step.
    tool("stubborn", "trap '' TERM\necho started\nsleep 30\necho survived");
    StepRun run = runOf({{"stubborn"}});
    std::vector<BuildLine> log;
    startSteps(run, log);
    while (textsOf(log, BuildLine::Output).empty()) ASSERT_TRUE(pollSteps(run, log));
    // The script prints "started" after its trap is set, so waiting for that line makes sure
    // SIGTERM is already ignored. The sleep ignores it as well because ignored signals stay
    // ignored across exec.
    const auto cancelled = Clock::now();
    cancelSteps(run, log);
    ASSERT_TRUE(pollUntilDone(run, log, std::chrono::seconds(10)));
    const auto took = Clock::now() - cancelled;
    // The lower bound leaves a little room below two seconds for timing. The upper one is far
    // below the 30 seconds of the sleep, so the step cannot have ended by itself.
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::milliseconds(4000));
    EXPECT_EQ(run.state, StepsState::Cancelled);
    // "survived" would appear if only the sleep had been killed and the shell had gone on.
    EXPECT_EQ(textsOf(log, BuildLine::Output), (std::vector<std::string>{"started"}));
    const std::vector<std::string> statuses = textsOf(log, BuildLine::Status);
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses[statuses.size() - 2], "stubborn: ended by signal 9 (SIGKILL)");
}

TEST_F(StepRunnerTest, StopNowWaitsForTheStep) {
    tool("polite", "echo started; exec sleep 30");
    StepRun run = runOf({{"polite"}});
    std::vector<BuildLine> log;
    startSteps(run, log);
    // Kept aside because the run need not hold the pid any more after the stop.
    const pid_t pid = run.pid;
    // No poll follows: the step must be ended and the state settled when this call returns.
    stopStepsNow(run, log);
    EXPECT_FALSE(stepsRunning(run));
    EXPECT_EQ(run.state, StepsState::Cancelled);
    // Signal 0 only asks whether the process exists. A child that has ended but was not waited for
    // still counts as existing, so a failure here proves it was reaped.
    EXPECT_NE(::kill(pid, 0), 0);  // reaped: the pid is gone
}

TEST_F(StepRunnerTest, AStepWritesItsPointFileInTheMapsFolder) {
    // The shell's ${1%.map} cuts the ending off the first argument, so leak.map gives leak.pts
    // beside the map, the path that buildNamesOf must arrive at too.
    tool("leaky", "printf '0 0 0\\n64 0 0\\n' > \"${1%.map}.pts\"");
    const std::string mapPath = (folder_ / "leak.map").string();
    StepRun run = runOf({{"leaky", mapPath}});
    std::vector<BuildLine> log;
    startSteps(run, log);
    ASSERT_TRUE(pollUntilDone(run, log, std::chrono::seconds(10)));
    EXPECT_EQ(run.state, StepsState::Succeeded);
    EXPECT_TRUE(std::filesystem::exists(buildNamesOf(mapPath).pts));
}

TEST_F(StepRunnerTest, TheGameStartsWithoutWaitingAndLeavesNoChild) {
    const std::string marker = (folder_ / "game_ran").string();
    // The script sleeps 300 ms before it writes the marker, so a launch that waited for the game
    // would break the 250 ms limit below.
    tool("game", "sleep 0.3; echo \"$@\" > '" + marker + "'");
    std::string error;
    const auto started = Clock::now();
    ASSERT_TRUE(startDetached({"game", "+map", "my map"}, folder_.string(), folder_.string(), "", error)) << error;
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(250));
    // The only child the editor had is reaped already: no zombie is left behind.
    int status = 0;
    // With no children at all waitpid returns -1; a child still running would give 0.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(marker) && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The shell creates the marker before echo writes into it, so the file can exist while still
    // empty. The pause gives the text time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(marker);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "+map my map");

    EXPECT_FALSE(startDetached({"no-such-game"}, folder_.string(), folder_.string(), "", error));
    EXPECT_EQ(error.rfind("cannot start no-such-game: not found", 0), 0u) << error;
}

TEST_F(StepRunnerTest, TheCompiledMapIsCopiedIntoTheMapsFolder) {
    std::filesystem::create_directories(folder_ / "id1" / "maps");
    std::ofstream(folder_ / "leak.bsp") << "BSP29";
    // An older file is in place, so the copy has to replace it and not merely create one.
    std::ofstream(folder_ / "id1" / "maps" / "leak.bsp") << "old";
    std::string error;
    ASSERT_TRUE(copyIntoMapsFolder((folder_ / "leak.bsp").string(), (folder_ / "id1" / "maps").string(), error));
    std::ifstream in(folder_ / "id1" / "maps" / "leak.bsp");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "BSP29");
    // A missing source must be reported with its name in the error.
    EXPECT_FALSE(copyIntoMapsFolder((folder_ / "missing.bsp").string(), (folder_ / "id1").string(), error));
    EXPECT_NE(error.find("missing.bsp"), std::string::npos);
}

}  // namespace
}  // namespace zd
