/*
 * Turns termination signals into bytes in a pipe, which takeTerminationRequest later drains from
 * ordinary code; the handler and its callers meet only through the two descriptors kept here.
 */
#include "platform/termination_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace zd {

namespace {

int pipeRead = -1;
int pipeWrite = -1;

extern "C" void onTerminationSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a request, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeWrite, &byte, 1);
    errno = savedErrno;
}

}  // namespace

void catchTerminationSignals() {
    if (pipeRead >= 0) return;
    int ends[2];
    // O_NONBLOCK keeps the handler from stalling on a full pipe and lets the drain loop end once
    // the pipe is empty.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // Both descriptors are stored before the handlers are installed, because a signal may arrive
    // right after sigaction.
    pipeRead = ends[0];
    pipeWrite = ends[1];
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int terminationSignalFd() { return pipeRead; }

bool takeTerminationRequest() {
    if (pipeRead < 0) return false;
    bool requested = false;
    char bytes[64];
    while (true) {
        const ssize_t got = ::read(pipeRead, bytes, sizeof bytes);
        if (got > 0) {
            requested = true;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return requested;
    }
}

}  // namespace zd
