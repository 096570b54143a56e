#include "loading/map_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "document/map_reader.h"
#include "geometry/brush_rebuild.h"
#include "geometry/entity_refresh.h"

namespace zd {
namespace {

// The longest file whose length plus the terminating zero byte still fits the scan's 32-bit count.
constexpr int64_t kLongestFile = std::numeric_limits<int32_t>::max() - 1;

FileResult failure(const std::string& what, const std::string& path, int error) {
    return FileResult{false, what + " \"" + path + "\": " + std::strerror(error)};
}

}  // namespace

MapDocument loadMapText(const char* text, int32_t length, ReadReport* report) {
    MapDocument document = scanMapText(text, length, report);
    // Entity by entity, as a map is read: its brushes first, since an entity without an origin key stands at
    // their minimum corner.
    for (int32_t e = 0; e < document.entityCount; ++e) {
        for (int32_t b = 0; b < document.entities[e].brushCount; ++b) rebuildBrush(document, e, b);
        refreshEntity(document, e);
    }
    return document;
}

FileResult readMapFile(const std::string& path, MapDocument& document, ReadReport* report) {
    // Opened without blocking, so that a FIFO is refused below instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure("cannot open", path, errno);

    std::string text;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return failure("cannot open", path, error);
    }
    // A device, FIFO or folder is refused at once: /dev/zero would be read until memory runs out.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileResult{false, "cannot open \"" + path + "\": it is not a regular file"};
    }
    if (info.st_size > kLongestFile) {
        ::close(fd);
        return FileResult{false, "cannot open \"" + path + "\": the file is " + std::to_string(info.st_size) +
                                     " bytes long, and maps of at most " + std::to_string(kLongestFile) +
                                     " bytes can be read"};
    }
    text.reserve(static_cast<size_t>(info.st_size) + 2);

    // Read to the end rather than trusting the size, which a file that changes meanwhile would make wrong.
    char chunk[1 << 16];
    while (true) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return failure("cannot read", path, error);
        }
        if (got == 0) break;
        if (static_cast<int64_t>(text.size()) + got > kLongestFile) {
            ::close(fd);
            return FileResult{false, "cannot open \"" + path + "\": the file is longer than " +
                                         std::to_string(kLongestFile) + " bytes, the most a map can have"};
        }
        text.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);

    // The scan counts the terminating zero byte as part of the text.
    text.push_back('\0');
    document = loadMapText(text.data(), static_cast<int32_t>(text.size()), report);
    return FileResult{};
}

}  // namespace zd
