#pragma once

namespace zd {

// Catches SIGTERM, SIGINT and SIGHUP so the editor can end through its own close path (which keeps a last
// copy of unsaved changes) instead of dying at once. The handler only writes a byte into a pipe; the message
// loop notices it, so nothing unsafe ever runs inside the handler. Calling it again does nothing.
void catchTerminationSignals();

// The read end of that pipe, for an event loop to watch; -1 before catchTerminationSignals.
int terminationSignalFd();

// True when a termination signal arrived since the last call; empties the pipe.
bool takeTerminationRequest();

}  // namespace zd
