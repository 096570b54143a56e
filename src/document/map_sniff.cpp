/*
 * Guesses from raw bytes, without parsing, whether a path holds a map. A regular file is read in
 * chunks: a NUL in the first 64 KiB rules it out, otherwise it needs a '{' somewhere. Failed
 * system calls give CannotTell.
 */
#include "document/map_sniff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zd {

namespace {

constexpr size_t kBinaryWindow = 64 * 1024;

}  // namespace

MapLook lookOfMapFile(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO with no writer, so the regular-file test
    // below can turn it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return MapLook::CannotTell;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return MapLook::CannotTell;
    }
    if (info.st_size == 0) {
        ::close(fd);
        return MapLook::LooksLikeMap;
    }
    // The first window decides about NUL bytes; the rest is only searched for a brace, chunk by chunk.
    char chunk[1 << 16];
    size_t seen = 0;
    bool sawBrace = false;
    while (true) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return MapLook::CannotTell;
        }
        if (got == 0) break;
        const size_t count = static_cast<size_t>(got);
        if (seen < kBinaryWindow) {
            // A read can straddle the window's end: after 40000 bytes, a further 40000 has only
            // its first 25536 checked for NUL.
            const size_t inWindow = std::min(count, kBinaryWindow - seen);
            if (std::memchr(chunk, '\0', inWindow) != nullptr) {
                ::close(fd);
                return MapLook::NotAMap;
            }
        }
        seen += count;
        if (std::memchr(chunk, '{', count) != nullptr) {
            sawBrace = true;
            // Past the binary window the brace settles it.
            if (seen >= kBinaryWindow) break;
        }
    }
    ::close(fd);
    // A file truncated after fstat can yield no bytes; it counts as empty, as above.
    if (seen == 0) return MapLook::LooksLikeMap;
    return sawBrace ? MapLook::LooksLikeMap : MapLook::NotAMap;
}

}  // namespace zd
