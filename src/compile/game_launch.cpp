/*
 * Copies a compiled map into the game's folder and starts the game as a process the editor does
 * not have to reap. Starting forks twice: the middle process exits at once and is waited for,
 * while the grandchild executes the game. A close-on-exec pipe carries back the grandchild's
 * errno, so the caller learns of a failed start without waiting for the game to end.
 */
#include "compile/game_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "compile/step_runner.h"

extern char** environ;

namespace zd {

bool copyIntoMapsFolder(const std::string& bspPath, const std::string& mapsFolder, std::string& error) {
    const std::filesystem::path target = std::filesystem::path(mapsFolder) / std::filesystem::path(bspPath).filename();
    std::error_code code;
    std::filesystem::copy_file(bspPath, target, std::filesystem::copy_options::overwrite_existing, code);
    if (code) {
        error = "cannot copy " + bspPath + " to " + target.string() + ": " + code.message();
        return false;
    }
    return true;
}

bool startDetached(const std::vector<std::string>& arguments, const std::string& workingFolder,
                   const std::string& toolsFolder, const std::string& searchPath, std::string& error) {
    if (arguments.empty()) {
        error = "the game command is empty (set it in Build > Settings)";
        return false;
    }
    // The path comes back absolute, so the child's later chdir cannot change which file is
    // executed.
    const std::string program = resolveProgram(arguments[0], toolsFolder, searchPath, error);
    if (program.empty()) return false;
    // Everything the children need is made before the fork: between fork and exec only async-signal-safe
    // calls may run, as the editor has other threads.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("cannot start ") + program + ": " + std::strerror(errno);
        return false;
    }
    sigset_t none;
    sigemptyset(&none);
    const pid_t middle = ::fork();
    if (middle < 0) {
        error = std::string("cannot start ") + program + ": " + std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        ::close(report[0]);
        ::setsid();
        // The middle process leads the new session and the game does not, so opening a terminal
        // cannot give the game a controlling one.
        const pid_t game = ::fork();
        if (game == 0) {
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            // Exec resets caught signals but leaves ignored ones ignored, so these are put back to
            // default by hand.
            for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) ::signal(signal, SIG_DFL);
            const int devNull = ::open("/dev/null", O_RDONLY);
            if (devNull >= 0) ::dup2(devNull, 0);
            if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) {
                const int code = errno;
                [[maybe_unused]] const ssize_t written = ::write(report[1], &code, sizeof code);
                ::_exit(127);
            }
            ::execve(program.c_str(), argv.data(), environ);
            const int code = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &code, sizeof code);
            ::_exit(127);
        }
        ::_exit(game < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // The report pipe closes on the game's exec; an errno arrives only when the exec (or the chdir) failed.
    int code = 0;
    // The write end held by this process is closed by now; otherwise the read would wait forever
    // even after a successful exec.
    ssize_t got = 0;
    do {
        got = ::read(report[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // Checked before the pipe's answer: when the second fork fails nothing is written, and the
    // read alone would look like success.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "cannot start " + program + ": fork failed";
        return false;
    }
    // Zero bytes mean the exec went through; a whole int is the errno, such as ENOENT.
    if (got == static_cast<ssize_t>(sizeof code)) {
        error = "cannot start " + program + ": " + std::strerror(code);
        return false;
    }
    return true;
}

}  // namespace zd
