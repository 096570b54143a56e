#pragma once

// How a second start of the editor hands a file to the one already running: a Unix domain socket in the
// user's runtime folder (never a shared one), made readable and writable by its owner alone, on which the
// running editor takes one path per connection. Only connections from the same user count, and only a path
// that names a regular file is taken.

#include <string>
#include <vector>

namespace zd {

// The socket's path: "zandrel.sock" in $XDG_RUNTIME_DIR; empty when that is unset or not a folder of the
// user's own, as no other folder keeps other users out.
std::string instanceSocketPath();

// The running editor's end. Listening replaces a socket left at the path by an editor that is gone.
class InstanceListener {
public:
    InstanceListener() = default;
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;
    ~InstanceListener();

    bool listen(const std::string& path);
    void close();
    bool listening() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // The paths of regular files sent since the last call, in order, without waiting for anything; whatever
    // else arrives (another user, a name of no regular file, a text too long or holding a zero byte) is
    // dropped.
    std::vector<std::string> takeRequests();

private:
    int fd_ = -1;
    std::string path_;
};

// The second start's end: sends the path (made absolute) to the editor listening at `socketPath`; false when
// none listens there or the path could not be sent.
bool sendToRunningInstance(const std::string& socketPath, const std::string& file);

// Whether a text from the socket names a regular file: an absolute path, no zero byte, at most PATH_MAX bytes.
bool isRequestablePath(const std::string& text);

}  // namespace zd
