#include "document/map_writer.h"

#include "document/number_format.h"
#include "document/number_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include "document/change_journal.h"
#include "document/record_ops.h"

namespace zd {
namespace {

// A face without a texture name would be written with two blanks in a row, and the reader would then take
// the x offset for the name; a placeholder keeps every field of the line where it belongs.
constexpr const char* kMissingTexture = "NOTEX";

// The shortest text that reads back to the same double; std::to_chars guarantees the round trip.
void appendExact(std::string& out, double value) {
    char buffer[40];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// A classic offset or rotation: a whole number as "%ld" writes it, any other value exactly, in a text that
// the reader takes as a real (with a point or an exponent): "1e+10" rather than "10000000000", "-0e+00"
// rather than "-0".
void appendClassicNumber(std::string& out, TextureNumber number) {
    if (number.isWhole()) {
        appendInteger(out, number);
        return;
    }
    char buffer[40];
    const double value = number.real();
    char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    if (std::find_if(buffer, end, [](char c) { return c == '.' || c == 'e'; }) == end)
        end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    out.append(buffer, static_cast<size_t>(end - buffer));
}

// A classic point or scale: "%lg" as the classic form has always written it wherever that text reads back as
// the same double (every whole number, most hand-made maps), so such a file keeps its text byte for byte; any
// other value in the shortest text that reads back, since an unedited save must not move a face. A whole number
// of up to six digits is written digit for digit and needs no reading back; a NaN has no better text.
void appendClassicReal(std::string& out, double value) {
    const size_t start = out.size();
    appendReal(out, value);
    if ((value > -1e6 && value < 1e6 && value == std::trunc(value)) || std::isnan(value)) return;
    size_t pos = start;
    double back = 0;
    if (scanDouble(out, pos, back) && pos == out.size() &&
        std::bit_cast<uint64_t>(back) == std::bit_cast<uint64_t>(value))
        return;
    out.resize(start);
    appendExact(out, value);
}

void appendPoint(std::string& out, const Vec3& point, bool exact) {
    const auto append = [exact](std::string& text, double value) {
        if (exact)
            appendExact(text, value);
        else
            appendClassicReal(text, value);
    };
    out += "( ";
    append(out, point.x);
    out += ' ';
    append(out, point.y);
    out += ' ';
    append(out, point.z);
    out += " )";
}

// "[ x y z offset ]" of a Valve face.
void appendAxis(std::string& out, const Vec3& axis, TextureNumber offset) {
    out += "[ ";
    appendExact(out, axis.x);
    out += ' ';
    appendExact(out, axis.y);
    out += ' ';
    appendExact(out, axis.z);
    out += ' ';
    appendExact(out, offset.real());
    out += " ]";
}

// A face in the form it was read in. Every number of a Valve face is written in the shortest text that reads
// back, and so are the points of every face of a Valve map; the other numbers of a classic face keep their
// classic text wherever it reads back the same.
void appendPlane(std::string& out, const Plane& plane, bool valveMap) {
    const bool valve = plane.form == FormValve;
    out += "  ";
    appendPoint(out, plane.points[0], valve || valveMap);
    out += ' ';
    appendPoint(out, plane.points[1], valve || valveMap);
    out += ' ';
    appendPoint(out, plane.points[2], valve || valveMap);
    out += ' ';
    out += plane.texture.empty() ? kMissingTexture : plane.texture;
    out += ' ';
    if (valve) {
        appendAxis(out, plane.uAxis, plane.xOffset);
        out += ' ';
        appendAxis(out, plane.vAxis, plane.yOffset);
        out += ' ';
        appendExact(out, plane.rotation.real());
        out += ' ';
        appendExact(out, plane.xScale);
        out += ' ';
        appendExact(out, plane.yScale);
    } else {
        appendClassicNumber(out, plane.xOffset);
        out += ' ';
        appendClassicNumber(out, plane.yOffset);
        out += ' ';
        appendClassicNumber(out, plane.rotation);
        out += ' ';
        appendClassicReal(out, plane.xScale);
        out += ' ';
        appendClassicReal(out, plane.yScale);
    }
    // The rest of the line as read (Quake 2's contents, flags and value), with its own leading blanks.
    out += plane.tail;
    out += '\n';
}

// An upper bound of the text's size, so the whole map is built in one allocation.
size_t estimateSize(const MapDocument& document) {
    // A number takes at most 24 characters, in its shortest exact text ("-2.2250738585072014e-308") and more
    // than "%lg" ever writes (13): a classic line has nine coordinates, three offsets or rotations and two
    // scales, a Valve line twenty numbers. The brackets and blanks fit in the fixed part; the header may need
    // a line end of its own.
    constexpr size_t kFixed = 48;
    constexpr size_t kClassicLineMax = 14 * 24 + kFixed;
    constexpr size_t kValveLineMax = 20 * 24 + kFixed;
    size_t size = document.headerLines.size() + 1;
    for (const Entity& entity : document.entities) {
        size += 4;
        for (const KeyValue& pair : entity.keyValues) size += pair.key.size() + pair.value.size() + 7;
        for (const Brush& brush : entity.brushes) {
            size += 6;
            for (const Plane& plane : brush.planes)
                size += (plane.form == FormValve ? kValveLineMax : kClassicLineMax) +
                        std::max(plane.texture.size(), std::strlen(kMissingTexture)) + plane.tail.size();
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

// A run of decimal digits as std::to_string writes a non-negative number (no sign, no leading zero), read
// into value; false for anything else or a number beyond the 32-bit range.
bool readPlainNumber(std::string_view text, int64_t& value) {
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= std::numeric_limits<int32_t>::max();
}

// The process id in a temporary's name that createTemporary would have made for this target name
// ("." + name + ".tmp-PID-N"), or 0 when the entry is not exactly such a name.
pid_t temporaryOwner(std::string_view entry, const std::string& name) {
    const std::string prefix = "." + name + ".tmp-";
    if (entry.size() <= prefix.size() || entry.substr(0, prefix.size()) != prefix) return 0;
    const std::string_view rest = entry.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return 0;
    int64_t pid = 0;
    int64_t count = 0;
    if (!readPlainNumber(rest.substr(0, dash), pid) || !readPlainNumber(rest.substr(dash + 1), count)) return 0;
    return static_cast<pid_t>(pid);
}

// Removes the temporaries of this target that a save killed part-way left behind: only regular files named
// exactly as createTemporary names them, and only when the process that made them is gone, so a save
// running in another editor at this moment keeps its file. Failures are ignored; the save goes on.
void removeStaleTemporaries(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = temporaryOwner(entry->d_name, name);
        // Process 0 would ask about the whole process group; it never names a saving process anyway.
        if (owner <= 0 || owner == self) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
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

// The comment lines read before the first entity, as read; the first "{" still starts a line of its own.
void appendHeader(std::string& out, const MapDocument& document) {
    out += document.headerLines;
    if (!out.empty() && out.back() != '\n') out += '\n';
}

// A brush block; `indent` is the blank a brush inside an entity is written with (none for a bare brush).
void appendBrush(std::string& out, const Brush& brush, bool valveMap, const char* indent) {
    out += indent;
    out += "{\n";
    for (const Plane& plane : brush.planes) appendPlane(out, plane, valveMap);
    out += indent;
    out += "}\n";
}

void appendEntityStart(std::string& out, const Entity& entity) {
    out += "{\n";
    for (const KeyValue& pair : entity.keyValues) {
        out += " \"";
        out += pair.key;
        out += "\" \"";
        out += pair.value;
        out += "\"\n";
    }
}

}  // namespace

std::string formatMapText(const MapDocument& document) {
    const bool valveMap = isValveMap(document);
    std::string out;
    out.reserve(estimateSize(document));
    appendHeader(out, document);
    for (const Entity& entity : document.entities) {
        appendEntityStart(out, entity);
        for (const Brush& brush : entity.brushes) appendBrush(out, brush, valveMap, " ");
        out += "}\n";
    }
    return out;
}

std::string formatMapObjects(const MapDocument& document, const std::vector<ObjectChoice>& choices) {
    const bool valveMap = isValveMap(document);
    std::string out;
    for (const ObjectChoice& choice : choices) {
        if (choice.entityIndex < 0 || choice.entityIndex >= static_cast<int32_t>(document.entities.size())) continue;
        const Entity& entity = document.entities[static_cast<std::size_t>(choice.entityIndex)];
        const auto hasBrush = [&entity](int32_t b) { return b >= 0 && b < static_cast<int32_t>(entity.brushes.size()); };
        if (choice.entityIndex == 0) {
            for (int32_t b : choice.brushIndices)
                if (hasBrush(b)) appendBrush(out, entity.brushes[static_cast<std::size_t>(b)], valveMap, "");
            continue;
        }
        appendEntityStart(out, entity);
        for (int32_t b : choice.brushIndices)
            if (hasBrush(b)) appendBrush(out, entity.brushes[static_cast<std::size_t>(b)], valveMap, " ");
        out += "}\n";
    }
    return out;
}

void startMapText(MapDocument& document, MapTextJob& job) {
    job = MapTextJob{};
    job.generation = freezeDocument(document);
    job.valveMap = isValveMap(document);
    appendHeader(job.text, document);
}

bool continueMapText(MapDocument& document, MapTextJob& job, std::chrono::steady_clock::duration budget) {
    FrozenSlots& frozen = document.journal.frozen;
    if (!frozen.active || frozen.generation != job.generation) return false;
    if (job.done) return true;
    const auto end = std::chrono::steady_clock::now() + budget;
    while (frozen.readerEntity < frozen.entityCount) {
        const int32_t e = frozen.readerEntity;
        if (frozen.readerBrush < 0) {
            const Entity& record = frozenEntityRecord(document, e);
            appendEntityStart(job.text, record);
            job.brushCount = record.brushCount;
            frozen.readerBrush = 0;
        } else if (frozen.readerBrush < job.brushCount) {
            appendBrush(job.text, frozenBrush(document, e, frozen.readerBrush), job.valveMap, " ");
            ++frozen.readerBrush;
        } else {
            job.text += "}\n";
            ++frozen.readerEntity;
            frozen.readerBrush = -1;
        }
        if (std::chrono::steady_clock::now() >= end) return true;
    }
    job.done = true;
    thawDocument(document);
    return true;
}

FileResult writeMapFile(const MapDocument& document, const std::string& path) {
    return writeMapText(formatMapText(document), path);
}

FileResult writeMapText(const std::string& text, const std::string& path) {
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

    // Before the new temporary, so that a leftover's space is free for it.
    removeStaleTemporaries(folder, name);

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
