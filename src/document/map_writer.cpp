#include "document/map_writer.h"

#include "document/number_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zd {
namespace {

// A face without a texture name would be written with two blanks in a row, and the reader would then take
// the x offset for the name; a placeholder keeps every field of the line where it belongs.
constexpr const char* kMissingTexture = "NOTEX";

void appendPoint(std::string& out, const Vec3& point) {
    out += "( ";
    appendReal(out, point.x);
    out += ' ';
    appendReal(out, point.y);
    out += ' ';
    appendReal(out, point.z);
    out += " )";
}

void appendPlane(std::string& out, const Plane& plane) {
    out += "  ";
    appendPoint(out, plane.points[0]);
    out += ' ';
    appendPoint(out, plane.points[1]);
    out += ' ';
    appendPoint(out, plane.points[2]);
    out += ' ';
    out += plane.texture.empty() ? kMissingTexture : plane.texture;
    out += ' ';
    appendInteger(out, plane.xOffset);
    out += ' ';
    appendInteger(out, plane.yOffset);
    out += ' ';
    appendInteger(out, plane.rotation);
    out += ' ';
    appendReal(out, plane.xScale);
    out += ' ';
    appendReal(out, plane.yScale);
    out += '\n';
}

// An upper bound of the text's size, so the whole map is built in one allocation.
size_t estimateSize(const MapDocument& document) {
    // Nine coordinates and two scales of at most 13 characters, three integers of at most 11, fixed text.
    constexpr size_t kPlaneLineMax = 11 * 13 + 3 * 11 + 40;
    size_t size = 0;
    for (const Entity& entity : document.entities) {
        size += 4;
        for (const KeyValue& pair : entity.keyValues) size += pair.key.size() + pair.value.size() + 7;
        for (const Brush& brush : entity.brushes) {
            size += 6;
            for (const Plane& plane : brush.planes)
                size += kPlaneLineMax + std::max(plane.texture.size(), std::strlen(kMissingTexture));
        }
    }
    return size;
}

std::string systemReason(int error) { return std::strerror(error); }

// Writes every byte, going on after short writes and interrupted calls.
bool writeAll(int fd, const std::string& text, int& error) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// A fresh file beside the target, created exclusively so that no other file is ever overwritten by it.
int createTemporary(const std::string& folder, const std::string& name, std::string& tempPath, int& error) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

// Makes the rename itself durable; a failure here no longer puts the saved map at risk, so it is ignored.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The file a save through `path` writes: `path` itself, or the name at the end of its chain of symbolic links,
// followed one link at a time so that a link to a file that does not exist yet (a dangling link) is kept and
// the file it names is made. A loop or a link that cannot be read leaves the path as given.
std::string linkTarget(const std::string& path) {
    constexpr int kMostLinks = 40;  // the kernel's own limit on a chain of links
    std::filesystem::path current = path;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current.string();
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(current, ec);
        if (ec) return path;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return path;
}

}  // namespace

std::string formatMapText(const MapDocument& document) {
    std::string out;
    out.reserve(estimateSize(document));
    for (const Entity& entity : document.entities) {
        out += "{\n";
        for (const KeyValue& pair : entity.keyValues) {
            out += " \"";
            out += pair.key;
            out += "\" \"";
            out += pair.value;
            out += "\"\n";
        }
        for (const Brush& brush : entity.brushes) {
            out += " {\n";
            for (const Plane& plane : brush.planes) appendPlane(out, plane);
            out += " }\n";
        }
        out += "}\n";
    }
    return out;
}

FileResult writeMapFile(const MapDocument& document, const std::string& path) {
    // "cannot save "<path>": <step>: <the system's reason>"
    const auto fail = [&](const std::string& step, int error) {
        return FileResult{false,
                          "cannot save \"" + path + "\": " + (step.empty() ? "" : step + ": ") + systemReason(error)};
    };

    // Saving through a symbolic link replaces the file it points to and keeps the link.
    const std::string target = linkTarget(path);

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return fail("", EISDIR);

    struct stat oldInfo {};
    const bool existed = ::stat(target.c_str(), &oldInfo) == 0;
    // A device or a pipe must never be replaced by a plain file, which renaming over it would do.
    if (existed && !S_ISREG(oldInfo.st_mode) && !S_ISDIR(oldInfo.st_mode))
        return FileResult{false, "cannot save \"" + path + "\": it is not a regular file"};
    // Renaming would replace even a file that its owner made read-only; refuse it, as emptying it would fail.
    if (existed && S_ISREG(oldInfo.st_mode) && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return fail("", errno);

    const std::string text = formatMapText(document);

    int error = 0;
    std::string tempPath;
    const int fd = createTemporary(folder, name, tempPath, error);
    if (fd < 0) return fail("cannot create a file in its folder", error);

    const auto abandon = [&](const std::string& what, int reason) {
        ::unlink(tempPath.c_str());
        return fail(what, reason);
    };

    if (existed && S_ISREG(oldInfo.st_mode) && ::fchmod(fd, oldInfo.st_mode & 07777) != 0) {
        const int reason = errno;
        ::close(fd);
        return abandon("cannot give the new file the old one's permissions", reason);
    }
    if (!writeAll(fd, text, error)) {
        ::close(fd);
        return abandon("writing failed", error);
    }
    if (::fsync(fd) != 0) {
        const int reason = errno;
        ::close(fd);
        return abandon("flushing to disk failed", reason);
    }
    if (::close(fd) != 0) return abandon("writing failed", errno);
    if (::rename(tempPath.c_str(), target.c_str()) != 0) return abandon("cannot replace the old file", errno);
    syncFolder(folder);
    return FileResult{};
}

}  // namespace zd
