#pragma once

// The compile steps, run one after the other in child processes. Nothing here waits: startSteps spawns the
// first step and returns, and pollSteps (called from a timer on the window's thread) takes whatever output
// has arrived, notices a step's end and starts the next. Each step is its own process group, so Cancel stops
// a script and whatever it started.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zd {

struct BuildLine {
    enum Kind : int32_t { Command, Output, Error, Status };
    Kind kind = Output;
    std::string text;
};

enum class StepsState : int32_t { Idle, Running, Succeeded, Failed, Cancelled };

struct StepRun {
    // What to run: each step's arguments (the program first, as configured), the folder the steps run in,
    // and where a program named without a '/' is looked for: the tools folder first, then the search path.
    std::vector<std::vector<std::string>> steps;
    std::string workingFolder;
    std::string toolsFolder;
    std::string searchPath;

    StepsState state = StepsState::Idle;
    int32_t current = -1;  // the step running, or the last one run
    int pid = -1;
    int outFd = -1;
    int errFd = -1;
    std::string outPartial;  // output after the last line end, held until the line is whole
    std::string errPartial;
    bool cancelRequested = false;
    bool killSent = false;
    std::chrono::steady_clock::time_point killAt{};
};

// How long a cancelled step has to end after SIGTERM before it gets SIGKILL.
inline constexpr std::chrono::milliseconds kCancelGrace{2000};

// The program a step's first word names: a word with a '/' is that path; otherwise the tools folder is tried
// first, then each folder of the search path. Empty (and `error` saying where it looked) when none is an
// executable file.
std::string resolveProgram(const std::string& word, const std::string& toolsFolder, const std::string& searchPath,
                           std::string& error);

// Starts the first step; with no steps the run succeeds at once. Lines for the log are appended to `log`.
void startSteps(StepRun& run, std::vector<BuildLine>& log);
// Reads what the running step has written, and when it has ended reports its status and starts the next
// step (or stops the chain after a failure or a cancel). True while a step runs.
bool pollSteps(StepRun& run, std::vector<BuildLine>& log);
// Sends SIGTERM to the running step; pollSteps sends SIGKILL once kCancelGrace has passed. No further step
// runs.
void cancelSteps(StepRun& run, std::vector<BuildLine>& log);
// Stops the running step and waits for it (SIGTERM, SIGKILL after the grace), for when the editor closes.
void stopStepsNow(StepRun& run, std::vector<BuildLine>& log);

bool stepsRunning(const StepRun& run);

}  // namespace zd
