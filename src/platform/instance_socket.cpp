#include "platform/instance_socket.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zd {

namespace {

constexpr const char* kSocketName = "zandrel.sock";
// A sender has this long to finish its path once it is connected, so a client that says nothing cannot stall
// the editor's loop.
constexpr int kReadTimeoutMs = 200;
constexpr std::size_t kLongestRequest = PATH_MAX;

bool socketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Reads the whole request (up to the sender's end) or gives up: false when it is longer than a path can be
// or does not come in time.
bool readRequest(int connection, std::string& text) {
    char buffer[1024];
    while (true) {
        pollfd waiting{connection, POLLIN, 0};
        if (::poll(&waiting, 1, kReadTimeoutMs) <= 0) return false;
        const ssize_t got = ::read(connection, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > kLongestRequest) return false;
    }
}

bool sameUser(int connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

}  // namespace

std::string instanceSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return {};
    struct stat folder{};
    if (::stat(runtime, &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != ::getuid() ||
        (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return std::string(runtime) + "/" + kSocketName;
}

bool isRequestablePath(const std::string& text) {
    if (text.empty() || text.size() > kLongestRequest || text[0] != '/' || text.find('\0') != std::string::npos)
        return false;
    struct stat file{};
    return ::stat(text.c_str(), &file) == 0 && S_ISREG(file.st_mode);
}

InstanceListener::~InstanceListener() { close(); }

bool InstanceListener::listen(const std::string& path) {
    close();
    sockaddr_un address;
    if (!socketAddress(path, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The caller holds the single-instance lock, so a socket already there belongs to an editor that is gone.
    struct stat existing{};
    if (::lstat(path.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) ::unlink(path.c_str());
    // Made with no access for others from the start, so no one else can connect between bind and chmod.
    const mode_t previous = ::umask(0177);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(previous);
    if (!bound || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void InstanceListener::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
    fd_ = -1;
    path_.clear();
}

std::vector<std::string> InstanceListener::takeRequests() {
    std::vector<std::string> paths;
    if (fd_ < 0) return paths;
    while (true) {
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR) continue;
            break;
        }
        std::string text;
        if (sameUser(connection) && readRequest(connection, text) && isRequestablePath(text))
            paths.push_back(std::move(text));
        ::close(connection);
    }
    return paths;
}

bool sendToRunningInstance(const std::string& socketPath, const std::string& file) {
    sockaddr_un address;
    if (!socketAddress(socketPath, address)) return false;
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(file, error).string();
    if (error || absolute.empty()) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    std::size_t done = 0;
    while (sent && done < absolute.size()) {
        const ssize_t wrote = ::write(fd, absolute.data() + done, absolute.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) sent = false;
        else done += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
    return sent;
}

}  // namespace zd
