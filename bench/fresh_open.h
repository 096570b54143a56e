#pragma once

// The fresh process of the Open rows: a benchmark binary started again as `BINARY --open FILE`, which opens
// the map in a new editor and prints its four figures on one line (the Open to the first frame and the read
// alone in ms, the resident memory after the Open and after 1 000 commands in MB).

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

namespace zd::bench {

// The four figures the fresh process printed, or false when it could not be started or failed.
inline bool runFreshOpen(const std::string& binary, const std::string& map, double figures[4]) {
    int out[2];
    if (::pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = binary;
    std::string flag = "--open";
    std::string file = map;
    char* argv[] = {program.data(), flag.data(), file.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string reply;
    char buffer[256];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, static_cast<size_t>(got));
    ::close(out[0]);
    if (spawned != 0) return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(reply.c_str(), "%lf %lf %lf %lf", &figures[0], &figures[1], &figures[2], &figures[3]) == 4;
}

}  // namespace zd::bench
