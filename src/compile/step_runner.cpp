/*
 * Runs a list of command lines one after another as child processes, without blocking the caller,
 * and turns their output into log lines. Starting spawns the first step; after that the caller has
 * to keep polling, since a poll is what reads the pipes, reaps the child and spawns the next step.
 * The run's state, pid, pipe ends and unfinished lines live in the StepRun passed to these
 * functions. Cancelling sends SIGTERM and sets a deadline, and a later poll sends SIGKILL once
 * that has passed.
 */
#include "compile/step_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "compile/step_words.h"

extern char** environ;

namespace zd {

namespace {

// Folders usually carry the execute bit too, so the regular-file test keeps a folder named like
// the program from being chosen.
bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void closeFd(int& fd) {
    // Setting -1 makes a second close harmless and tells drain that there is nothing left to read.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Logs the complete lines and keeps the rest in `partial` for the next read: "ab\ncd" followed by
// "e\n" gives "ab", then "cde".
void appendLines(std::string& partial, const char* bytes, size_t count, BuildLine::Kind kind,
                 std::vector<BuildLine>& log) {
    partial.append(bytes, count);
    size_t start = 0;
    while (true) {
        const size_t end = partial.find('\n', start);
        if (end == std::string::npos) break;
        size_t length = end - start;
        // The length test matters for an empty line, where the character before start belongs to
        // the line before or does not exist.
        if (length > 0 && partial[start + length - 1] == '\r') --length;
        log.push_back({kind, partial.substr(start, length)});
        start = end + 1;
    }
    partial.erase(0, start);
}

// Everything the pipe holds now; closes it at its end.
void drain(int& fd, std::string& partial, BuildLine::Kind kind, std::vector<BuildLine>& log) {
    if (fd < 0) return;
    char buffer[4096];
    while (true) {
        // The read ends are non-blocking; otherwise a silent step would hold up the caller's poll
        // here.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            appendLines(partial, buffer, static_cast<size_t>(got), kind, log);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) closeFd(fd);
        return;  // EAGAIN: nothing more for now
    }
}

// A step's last line may lack a line end; it is logged when the step ends, before the next step's
// output can be joined to it.
void flushPartial(std::string& partial, BuildLine::Kind kind, std::vector<BuildLine>& log) {
    if (!partial.empty()) log.push_back({kind, partial});
    partial.clear();
}

// Reads the step at run.current, so it has to be called before the index moves on.
std::string programLabel(const StepRun& run) {
    const std::vector<std::string>& step = run.steps[static_cast<size_t>(run.current)];
    // The program's file name alone: a tools folder's path in front of every status line says nothing new.
    return step.empty() ? std::string("step") : std::filesystem::path(step[0]).filename().string();
}

void finish(StepRun& run, StepsState state, std::vector<BuildLine>& log) {
    run.state = state;
    switch (state) {
        case StepsState::Succeeded: log.push_back({BuildLine::Status, "build finished"}); break;
        case StepsState::Cancelled: log.push_back({BuildLine::Status, "build cancelled"}); break;
        case StepsState::Failed: log.push_back({BuildLine::Status, "build stopped"}); break;
        default: break;
    }
}

// Spawns step run.current; false (with the reason logged) when it cannot start.
bool spawnCurrent(StepRun& run, std::vector<BuildLine>& log) {
    const std::vector<std::string>& arguments = run.steps[static_cast<size_t>(run.current)];
    // Logged before anything is checked, so an error that follows stands below the command it
    // belongs to.
    log.push_back({BuildLine::Command, displayCommand(arguments)});
    if (arguments.empty()) {
        log.push_back({BuildLine::Error, "cannot start an empty step"});
        return false;
    }
    std::string error;
    const std::string program = resolveProgram(arguments[0], run.toolsFolder, run.searchPath, error);
    if (program.empty()) {
        log.push_back({BuildLine::Error, error});
        return false;
    }
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps these descriptors out of other programs the editor starts; a stray write
    // end there would hold the pipe open. The copies made at 1 and 2 in the child do not carry the
    // flag.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        log.push_back({BuildLine::Error, std::string("cannot start ") + program + ": " + std::strerror(errno)});
        return false;
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        log.push_back({BuildLine::Error, std::string("cannot start ") + program + ": " + std::strerror(errno)});
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A step that asks for input reads end of file at once instead of waiting for an answer.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // Does not affect which program runs, since resolveProgram returned an absolute path.
    if (!run.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, run.workingFolder.c_str());

    // The child gets its own process group, so a signal reaches a script's children too, and default signal
    // handling with nothing blocked, whatever the editor set for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Group 0 means a new group whose id is the child's own pid, which signalGroup relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Without its flag here, an attribute set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    // The write ends are closed below whether or not the spawn worked: while the editor held one,
    // drain would not see the end of the pipe.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // posix_spawn returns the error number itself, so the message is made from that and not from
    // errno.
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        log.push_back({BuildLine::Error, "cannot start " + program + ": " + std::strerror(spawned)});
        return false;
    }
    ::fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    // From here the run owns the child and both read ends, until stepEnded or a lost status lets
    // them go.
    run.pid = pid;
    run.outFd = outPipe[0];
    run.errFd = errPipe[0];
    run.killSent = false;
    return true;
}

// Starts steps from run.current on; a step that cannot start stops the chain.
void startFromCurrent(StepRun& run, std::vector<BuildLine>& log) {
    // Also reached at once for an empty list, which therefore counts as succeeded.
    if (run.current >= static_cast<int32_t>(run.steps.size())) {
        finish(run, StepsState::Succeeded, log);
        return;
    }
    if (!spawnCurrent(run, log)) finish(run, StepsState::Failed, log);
}

// Gives texts such as "qbsp: exit status 1" or "vis: ended by signal 11 (SIGSEGV)". A signal
// without a known abbreviation shows its number alone.
std::string statusText(const std::string& label, int status) {
    if (WIFEXITED(status)) return label + ": exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = ::sigabbrev_np(signal);
        return label + ": ended by signal " + std::to_string(signal) + (name != nullptr ? std::string(" (SIG") + name + ")" : "");
    }
    return label + ": ended";
}

// After the step's process has been reaped: its last output, its status, and what comes next.
void stepEnded(StepRun& run, int status, std::vector<BuildLine>& log) {
    // The child may have written between the poll's drain and its exit, so both pipes are read
    // once more before they are closed.
    drain(run.outFd, run.outPartial, BuildLine::Output, log);
    drain(run.errFd, run.errPartial, BuildLine::Error, log);
    // Whatever a left-over child of the step writes later is not this step's output any more.
    closeFd(run.outFd);
    closeFd(run.errFd);
    flushPartial(run.outPartial, BuildLine::Output, log);
    flushPartial(run.errPartial, BuildLine::Error, log);
    // Once reaped, the pid may be given to another process, so it must not be signalled again.
    run.pid = -1;
    log.push_back({BuildLine::Status, statusText(programLabel(run), status)});
    // Tested before the exit status: a step that ends with 0 after a cancel still stops the chain,
    // and one that fails then is reported as cancelled.
    if (run.cancelRequested) {
        finish(run, StepsState::Cancelled, log);
        return;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        finish(run, StepsState::Failed, log);
        return;
    }
    // This spawns the next step and returns without waiting, so its end is handled by a later
    // poll.
    ++run.current;
    startFromCurrent(run, log);
}

// The pid test is essential: kill with 0 would reach the editor's own group, and with -1 every
// process it may signal.
void signalGroup(const StepRun& run, int signal) {
    // The group is the step's own (its id is the child's pid); the child itself is tried too, in case it has
    // left the group.
    if (run.pid <= 0) return;
    ::kill(-run.pid, signal);
    ::kill(run.pid, signal);
}

}  // namespace

std::string resolveProgram(const std::string& word, const std::string& toolsFolder, const std::string& searchPath,
                           std::string& error) {
    // A word with a slash names a file directly and skips the folder search. A relative one is
    // resolved against the editor's current folder, not the step's working folder.
    if (word.find('/') != std::string::npos) {
        const std::string path = std::filesystem::absolute(word).string();
        if (isExecutableFile(path)) return path;
        error = "cannot start " + path + ": " + (::access(path.c_str(), F_OK) == 0 ? "not an executable file" : "no such file");
        return {};
    }
    std::vector<std::string> folders;
    // The tools folder goes first, so its programs win over others of the same name on the search
    // path.
    if (!toolsFolder.empty()) folders.push_back(toolsFolder);
    size_t start = 0;
    // "/a::/b" gives the folders /a and /b; an empty search path adds none.
    while (start <= searchPath.size() && !searchPath.empty()) {
        const size_t end = searchPath.find(':', start);
        const std::string folder = searchPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry of the search path names the current folder, but for the editor that would be
        // wherever it happened to start, so it is left out.
        if (!folder.empty()) folders.push_back(folder);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (const std::string& folder : folders) {
        const std::string path = (std::filesystem::path(folder) / word).string();
        if (isExecutableFile(path)) return std::filesystem::absolute(path).string();
    }
    error = "cannot start " + word + ": not found";
    error += toolsFolder.empty() ? " on PATH" : " in " + toolsFolder + " or on PATH";
    error += " (set the tools folder in Build > Settings)";
    return {};
}

// Call it when no step is running, as the pid and pipe ends of a running child would be
// overwritten. The first step may fail to start, so the run can already be over on return.
void startSteps(StepRun& run, std::vector<BuildLine>& log) {
    run.state = StepsState::Running;
    run.current = 0;
    run.cancelRequested = false;
    run.killSent = false;
    run.outPartial.clear();
    run.errPartial.clear();
    startFromCurrent(run, log);
}

bool pollSteps(StepRun& run, std::vector<BuildLine>& log) {
    if (run.state != StepsState::Running || run.pid <= 0) return stepsRunning(run);
    drain(run.outFd, run.outPartial, BuildLine::Output, log);
    drain(run.errFd, run.errPartial, BuildLine::Error, log);
    int status = 0;
    // WNOHANG gives 0 while the child still runs, and then the deadline check below is what
    // remains to do.
    const pid_t reaped = ::waitpid(run.pid, &status, WNOHANG);
    if (reaped == run.pid) {
        stepEnded(run, status, log);
    } else if (reaped < 0 && errno == ECHILD) {
        // Someone else reaped it; its status is lost, so the chain cannot go on as if it had succeeded.
        run.pid = -1;
        closeFd(run.outFd);
        closeFd(run.errFd);
        log.push_back({BuildLine::Status, programLabel(run) + ": status unknown"});
        finish(run, run.cancelRequested ? StepsState::Cancelled : StepsState::Failed, log);
    } else if (run.cancelRequested && !run.killSent && std::chrono::steady_clock::now() >= run.killAt) {
        signalGroup(run, SIGKILL);
        // Keeps later polls from repeating the signal and its log line while the killed child is
        // waiting to be reaped.
        run.killSent = true;
        log.push_back({BuildLine::Status, programLabel(run) + " did not stop within two seconds: SIGKILL sent"});
    }
    // Asked afresh, as stepEnded may have spawned the next step: true then means that one is
    // running.
    return stepsRunning(run);
}

void cancelSteps(StepRun& run, std::vector<BuildLine>& log) {
    // A second cancel is ignored, so pressing it again does not push the deadline back.
    if (!stepsRunning(run) || run.cancelRequested) return;
    run.cancelRequested = true;
    run.killAt = std::chrono::steady_clock::now() + kCancelGrace;
    log.push_back({BuildLine::Status, "cancel: SIGTERM sent to " + programLabel(run)});
    signalGroup(run, SIGTERM);
}

// Blocks until the child is reaped, through the grace period if it ignores SIGTERM. The cancel
// request keeps the polls from starting another step, so the loop ends with this one.
void stopStepsNow(StepRun& run, std::vector<BuildLine>& log) {
    cancelSteps(run, log);
    while (pollSteps(run, log)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The state alone is not enough: startSteps sets Running before a child exists, and the pid is
// cleared before the outcome is settled.
bool stepsRunning(const StepRun& run) { return run.state == StepsState::Running && run.pid > 0; }

}  // namespace zd
