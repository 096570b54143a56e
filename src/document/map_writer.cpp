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
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>

#include "document/change_journal.h"
#include "document/parallel_work.h"
#include "document/record_ops.h"

namespace zd {
namespace {

// A face without a texture name would be written with two blanks in a row, and the reader would then take
// the x offset for the name; a placeholder keeps every field of the line where it belongs.
constexpr const char* kMissingTexture = "NOTEX";

// The shortest text that reads back to the same double, as std::to_chars writes it (which guarantees the round
// trip), at p; at most 25 characters. A whole number below 10^15, most numbers of a map, is written from its
// digits, the way to_chars writes it wherever its digits are no longer than its exponent form ("64",
// "40000", but "1e+05"), at a fraction of the cost.
char* putExact(char* p, double value) {
    if (value > -1e15 && value < 1e15) {
        const auto whole = static_cast<int64_t>(value);
        if (static_cast<double>(whole) == value && !(whole == 0 && std::signbit(value))) {
            uint64_t rest = whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
            char digits[20];
            int32_t count = 0;
            do {
                digits[count++] = static_cast<char>('0' + rest % 10);
                rest /= 10;
            } while (rest != 0);
            int32_t zeros = 0;
            while (zeros < count - 1 && digits[zeros] == '0') ++zeros;
            // "d.ddde+XX": the significant digits, a point when there are several, and four for the exponent.
            const int32_t significant = count - zeros;
            if (count <= significant + (significant > 1 ? 1 : 0) + 4) {
                if (whole < 0) *p++ = '-';
                while (count > 0) *p++ = digits[--count];
                return p;
            }
        }
    }
    return std::to_chars(p, p + 32, value).ptr;
}

void appendExact(std::string& out, double value) {
    char buffer[40];
    out.append(buffer, putExact(buffer, value));
}

// The texts of the numbers written last, by their bits: a map repeats its fractions (0.5, -2.22045e-16, the
// axes of faces turned alike) over and over, and a look-up here costs a fraction of a new conversion.
struct ShortestTexts {
    static constexpr std::size_t kSlots = 1024;
    struct Slot {
        uint64_t bits = 0;
        uint8_t length = 0;  // 0: empty
        char text[27];
    };
    Slot slots[kSlots];
};

char* putExact(char* p, double value, ShortestTexts& texts) {
    // Small whole numbers need no look-up: their digits are their text.
    if (value > -1e4 && value < 1e4) {
        const auto whole = static_cast<int32_t>(value);
        if (static_cast<double>(whole) == value && !(whole == 0 && std::signbit(value))) {
            uint32_t rest = whole < 0 ? 0u - static_cast<uint32_t>(whole) : static_cast<uint32_t>(whole);
            if (whole < 0) *p++ = '-';
            char digits[4];
            int32_t count = 0;
            do {
                digits[count++] = static_cast<char>('0' + rest % 10);
                rest /= 10;
            } while (rest != 0);
            while (count > 0) *p++ = digits[--count];
            return p;
        }
    }
    const auto bits = std::bit_cast<uint64_t>(value);
    ShortestTexts::Slot& slot = texts.slots[(bits ^ (bits >> 29) ^ (bits >> 47)) % ShortestTexts::kSlots];
    if (slot.length == 0 || slot.bits != bits) {
        slot.bits = bits;
        slot.length = static_cast<uint8_t>(putExact(slot.text, value) - slot.text);
    }
    std::memcpy(p, slot.text, sizeof slot.text);
    return p + slot.length;
}

char* putText(char* p, const char* text) {
    while (*text != '\0') *p++ = *text++;
    return p;
}

char* putExactTriple(char* p, const Vec3& v, ShortestTexts& texts) {
    p = putExact(p, v.x, texts);
    *p++ = ' ';
    p = putExact(p, v.y, texts);
    *p++ = ' ';
    return putExact(p, v.z, texts);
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

// A Valve face: every number exact, each part of the line put together in a buffer and appended at once.
void appendValvePlane(std::string& out, const Plane& plane, ShortestTexts& texts) {
    char line[384];
    char* p = putText(line, "  ( ");
    p = putExactTriple(p, plane.points[0], texts);
    p = putText(p, " ) ( ");
    p = putExactTriple(p, plane.points[1], texts);
    p = putText(p, " ) ( ");
    p = putExactTriple(p, plane.points[2], texts);
    p = putText(p, " ) ");
    out.append(line, p);
    out += plane.texture.empty() ? std::string_view(kMissingTexture) : plane.texture.view();
    p = putText(line, " [ ");
    p = putExactTriple(p, uAxisOf(plane), texts);
    *p++ = ' ';
    p = putExact(p, plane.xOffset.real(), texts);
    p = putText(p, " ] [ ");
    p = putExactTriple(p, vAxisOf(plane), texts);
    *p++ = ' ';
    p = putExact(p, plane.yOffset.real(), texts);
    p = putText(p, " ] ");
    p = putExact(p, plane.rotation.real(), texts);
    *p++ = ' ';
    p = putExact(p, plane.xScale, texts);
    *p++ = ' ';
    p = putExact(p, plane.yScale, texts);
    out.append(line, p);
    out += plane.tail.view();
    out += '\n';
}

// A face in the form it was read in. Every number of a Valve face is written in the shortest text that reads
// back, and so are the points of every face of a Valve map; the other numbers of a classic face keep their
// classic text wherever it reads back the same.
void appendPlane(std::string& out, const Plane& plane, bool valveMap, ShortestTexts& texts) {
    if (plane.form == FormValve) {
        appendValvePlane(out, plane, texts);
        return;
    }
    out += "  ";
    appendPoint(out, plane.points[0], valveMap);
    out += ' ';
    appendPoint(out, plane.points[1], valveMap);
    out += ' ';
    appendPoint(out, plane.points[2], valveMap);
    out += ' ';
    out += plane.texture.empty() ? std::string_view(kMissingTexture) : plane.texture.view();
    out += ' ';
    appendClassicNumber(out, plane.xOffset);
    out += ' ';
    appendClassicNumber(out, plane.yOffset);
    out += ' ';
    appendClassicNumber(out, plane.rotation);
    out += ' ';
    appendClassicReal(out, plane.xScale);
    out += ' ';
    appendClassicReal(out, plane.yScale);
    // The rest of the line as read (Quake 2's contents, flags and value), with its own leading blanks.
    out += plane.tail.view();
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
void appendBrush(std::string& out, const Brush& brush, bool valveMap, const char* indent, ShortestTexts& texts) {
    out += indent;
    out += "{\n";
    for (const Plane& plane : brush.planes) appendPlane(out, plane, valveMap, texts);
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
    const auto texts = std::make_unique<ShortestTexts>();
    appendHeader(out, document);
    for (const Entity& entity : document.entities) {
        appendEntityStart(out, entity);
        for (const Brush& brush : entity.brushes) appendBrush(out, brush, valveMap, " ", *texts);
        out += "}\n";
    }
    return out;
}

std::string formatMapObjects(const MapDocument& document, const std::vector<ObjectChoice>& choices) {
    const bool valveMap = isValveMap(document);
    std::string out;
    const auto texts = std::make_unique<ShortestTexts>();
    for (const ObjectChoice& choice : choices) {
        if (choice.entityIndex < 0 || choice.entityIndex >= static_cast<int32_t>(document.entities.size())) continue;
        const Entity& entity = document.entities[static_cast<std::size_t>(choice.entityIndex)];
        const auto hasBrush = [&entity](int32_t b) { return b >= 0 && b < static_cast<int32_t>(entity.brushes.size()); };
        if (choice.entityIndex == 0) {
            for (int32_t b : choice.brushIndices)
                if (hasBrush(b)) appendBrush(out, entity.brushes[static_cast<std::size_t>(b)], valveMap, "", *texts);
            continue;
        }
        appendEntityStart(out, entity);
        for (int32_t b : choice.brushIndices)
            if (hasBrush(b)) appendBrush(out, entity.brushes[static_cast<std::size_t>(b)], valveMap, " ", *texts);
        out += "}\n";
    }
    return out;
}

// The size of each part of a job's text.
constexpr std::size_t kJobPart = std::size_t{1} << 20;

void startMapText(MapDocument& document, MapTextJob& job) {
    job = MapTextJob{};
    job.generation = freezeDocument(document);
    job.valveMap = isValveMap(document);
    job.parts.emplace_back();
    appendHeader(job.parts.back(), document);
}

bool continueMapText(MapDocument& document, MapTextJob& job, std::chrono::steady_clock::duration budget) {
    FrozenSlots& frozen = document.journal.frozen;
    if (!frozen.active || frozen.generation != job.generation) return false;
    if (job.done) return true;
    const auto end = std::chrono::steady_clock::now() + budget;
    thread_local ShortestTexts texts;
    while (frozen.readerEntity < frozen.entityCount) {
        const int32_t e = frozen.readerEntity;
        if (job.parts.back().size() >= kJobPart) {
            job.size += job.parts.back().size();
            job.parts.emplace_back().reserve(kJobPart + (kJobPart >> 2));
        }
        std::string& text = job.parts.back();
        if (frozen.readerBrush < 0) {
            const Entity& record = frozenEntityRecord(document, e);
            appendEntityStart(text, record);
            job.brushCount = record.brushCount;
            frozen.readerBrush = 0;
        } else if (frozen.readerBrush < job.brushCount) {
            appendBrush(text, frozenBrush(document, e, frozen.readerBrush), job.valveMap, " ", texts);
            ++frozen.readerBrush;
        } else {
            text += "}\n";
            ++frozen.readerEntity;
            frozen.readerBrush = -1;
        }
        if (std::chrono::steady_clock::now() >= end) return true;
    }
    job.size += job.parts.back().size();
    job.done = true;
    thawDocument(document);
    return true;
}

std::string mapTextOf(const MapTextJob& job) {
    std::string text;
    for (const std::string& part : job.parts) text += part;
    return text;
}

namespace {

// Where a piece of the save's text begins or ends: an entity and a step of it (0: its pairs, 1 + b: its brush b,
// brushes + 1: its closing brace). The end of the text is the step 0 of the entity past the last.
struct TextPlace {
    int32_t entity = 0;
    int32_t step = 0;
};

bool before(TextPlace a, TextPlace b) { return a.entity < b.entity || (a.entity == b.entity && a.step < b.step); }

// Where each piece begins, every `grain` steps (a brush is one step, an entity's pairs and its brace one each),
// so the large world entity is shared out by ranges of its brushes and small entities go many to a piece. Found
// from the brush counts alone, without reading a brush.
std::vector<TextPlace> pieceStarts(const MapDocument& document, int32_t grain) {
    std::vector<TextPlace> starts{TextPlace{}};
    const auto entities = static_cast<int32_t>(document.entities.size());
    int64_t filled = 0;
    for (int32_t e = 0; e < entities; ++e) {
        const int64_t steps = static_cast<int64_t>(document.entities[static_cast<std::size_t>(e)].brushes.size()) + 2;
        int64_t step = 0;
        while (step < steps) {
            const int64_t take = std::min(steps - step, grain - filled);
            step += take;
            filled += take;
            if (filled < grain) continue;
            filled = 0;
            starts.push_back(step == steps ? TextPlace{e + 1, 0} : TextPlace{e, static_cast<int32_t>(step)});
        }
    }
    // A last start at the very end would begin an empty piece.
    if (starts.size() > 1 && starts.back().entity == entities) starts.pop_back();
    return starts;
}

// The text from `from` to `to`; the first piece carries the header lines.
void formatPiece(std::string& out, const MapDocument& document, bool valveMap, TextPlace from, TextPlace to,
                 ShortestTexts& texts) {
    if (from.entity == 0 && from.step == 0) appendHeader(out, document);
    for (TextPlace at = from; before(at, to); at = TextPlace{at.entity + 1, 0}) {
        const Entity& entity = document.entities[static_cast<std::size_t>(at.entity)];
        const auto brushes = static_cast<int32_t>(entity.brushes.size());
        const int32_t stop = at.entity == to.entity ? to.step : brushes + 2;
        for (int32_t step = at.step; step < stop; ++step) {
            if (step == 0)
                appendEntityStart(out, entity);
            else if (step <= brushes)
                appendBrush(out, entity.brushes[static_cast<std::size_t>(step - 1)], valveMap, " ", texts);
            else
                out += "}\n";
        }
    }
}

// The pieces of one save on their way from the formatting threads to the one that writes them. A piece is
// formatted into the buffer of its place in a ring of `window` buffers, which it may take only once the piece
// `window` before it has been written, so at most a window of text is held however large the map.
struct PieceLine {
    const MapDocument& document;
    bool valveMap = false;
    std::vector<TextPlace> starts;
    TextPlace end;
    int32_t count = 0;
    int32_t window = 1;
    std::vector<std::string> buffers;
    std::vector<int32_t> finished;  // per buffer, the piece formatted in it last (-1: none yet)

    std::mutex lock;
    std::condition_variable changed;
    int32_t nextPiece = 0;  // the next piece no thread has taken yet
    int32_t written = 0;    // the pieces handed on so far, in order
    bool stopped = false;   // a write or a format failed: nothing more is taken
    std::exception_ptr failure;

    PieceLine(const MapDocument& doc, int32_t grain, int32_t windowSize)
        : document(doc), valveMap(isValveMap(doc)), starts(pieceStarts(doc, grain)),
          end{static_cast<int32_t>(doc.entities.size()), 0}, count(static_cast<int32_t>(starts.size())),
          window(std::max(windowSize, 1)), buffers(static_cast<std::size_t>(window)),
          finished(static_cast<std::size_t>(window), -1) {}

    // Under the lock: a piece that may be taken now, or -1.
    int32_t takePiece() {
        if (stopped || nextPiece >= count || nextPiece >= written + window) return -1;
        return nextPiece++;
    }

    // Formats the piece without the lock (no other thread touches its buffer meanwhile) and marks it done;
    // a failure stops the line and is kept to be thrown again by the writing thread.
    void format(int32_t piece, ShortestTexts& texts) {
        std::string& out = buffers[static_cast<std::size_t>(piece % window)];
        out.clear();
        const TextPlace to = piece + 1 < count ? starts[static_cast<std::size_t>(piece + 1)] : end;
        bool ok = true;
        try {
            formatPiece(out, document, valveMap, starts[static_cast<std::size_t>(piece)], to, texts);
        } catch (...) {
            ok = false;
            const std::lock_guard<std::mutex> hold(lock);
            if (!failure) failure = std::current_exception();
            stopped = true;
        }
        if (ok) {
            const std::lock_guard<std::mutex> hold(lock);
            finished[static_cast<std::size_t>(piece % window)] = piece;
        }
        changed.notify_all();
    }

    void help() {
        std::unique_ptr<ShortestTexts> texts;
        try {
            texts = std::make_unique<ShortestTexts>();
        } catch (const std::bad_alloc&) {
            return;  // the other threads format this one's share
        }
        for (;;) {
            int32_t piece = -1;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return stopped || nextPiece >= count || nextPiece < written + window; });
                piece = takePiece();
            }
            if (piece < 0) return;
            format(piece, *texts);
        }
    }
};

}  // namespace

bool formatMapPieces(const MapDocument& document, const SaveSplit& split,
                     const std::function<bool(const std::string&)>& take) {
    const int32_t threads = std::max(split.threads, 1);
    PieceLine line(document, std::max(split.stepsPerPiece, 1), split.window > 0 ? split.window : 2 * threads);
    const auto texts = std::make_unique<ShortestTexts>();
    std::vector<std::thread> helpers;
    const int32_t wanted = std::min(threads, line.count) - 1;
    try {
        helpers.reserve(static_cast<std::size_t>(std::max(wanted, 0)));
        for (int32_t i = 0; i < wanted; ++i) helpers.emplace_back([&line] { line.help(); });
    } catch (...) {
        // No thread to be had: the pieces are formatted by those there are, this one at least.
    }
    // This thread hands the pieces on in order; when no thread has taken the next one yet it formats that one
    // itself, so with no helper it formats and writes each piece in turn.
    bool ok = true;
    std::unique_lock<std::mutex> hold(line.lock);
    while (line.written < line.count && !line.stopped) {
        const auto slot = static_cast<std::size_t>(line.written % line.window);
        if (line.finished[slot] == line.written) {
            hold.unlock();
            std::exception_ptr thrown;
            try {
                ok = take(line.buffers[slot]);
            } catch (...) {
                // Thrown again once the helpers have stopped, as a thread still running may not be left.
                thrown = std::current_exception();
                ok = false;
            }
            hold.lock();
            if (thrown && !line.failure) line.failure = thrown;
            if (!ok) {
                line.stopped = true;
                break;
            }
            ++line.written;
            line.changed.notify_all();
            continue;
        }
        // Only the piece due next: one further on would keep the pieces before it from the file meanwhile.
        const int32_t piece = line.nextPiece == line.written ? line.takePiece() : -1;
        if (piece >= 0) {
            hold.unlock();
            line.format(piece, *texts);
            hold.lock();
            continue;
        }
        line.changed.wait(hold);
    }
    line.stopped = true;
    hold.unlock();
    line.changed.notify_all();
    for (std::thread& helper : helpers) helper.join();
    if (line.failure) std::rethrow_exception(line.failure);
    return ok;
}

namespace {

// The safe write: a temporary beside the target, filled by `body` (false with the error when a write fails),
// flushed, given the old file's permissions and renamed into place.
template <typename Body>
FileResult writeSafely(const std::string& path, Body&& body) {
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
    if (!body(fd, error)) {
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

// Writes the pieces of a text one after the other and starts the disk on what they hold once a span of it is
// written, so that the disk works while the rest is formatted and the flush at the end has little left to do.
// The span is a megabyte at first, so a small map's file is under way early, and grows with the file to eight,
// since a call for every megabyte of a large map costs more than the larger writes save.
struct PieceWriter {
    static constexpr off_t kFirstSpan = off_t{1} << 20;
    static constexpr off_t kLongestSpan = off_t{8} << 20;
    int fd = -1;
    off_t written = 0;
    off_t started = 0;  // the disk has been started on the text before this

    bool put(const std::string& piece, int& error) {
        if (!writeAll(fd, piece, error)) return false;
        written += static_cast<off_t>(piece.size());
        if (written - started >= std::clamp(started / 4, kFirstSpan, kLongestSpan)) {
            ::sync_file_range(fd, started, written - started, SYNC_FILE_RANGE_WRITE);
            started = written;
        }
        return true;
    }
};

// The pieces of a save: a brush is a step, so a piece holds a few hundred kilobytes of text.
constexpr int32_t kSaveSteps = 256;

}  // namespace

FileResult writeMapFile(const MapDocument& document, const std::string& path) {
    return writeMapFile(document, path, SaveSplit{usableCores(), kSaveSteps, 0});
}

FileResult writeMapFile(const MapDocument& document, const std::string& path, const SaveSplit& split) {
    return writeSafely(path, [&](int fd, int& error) {
        PieceWriter writer{fd};
        try {
            return formatMapPieces(document, split, [&](const std::string& piece) { return writer.put(piece, error); });
        } catch (const std::bad_alloc&) {
            // Reported as the failed write it is, so the temporary is removed and the old file kept.
            error = ENOMEM;
            return false;
        }
    });
}

FileResult writeMapText(const std::string& text, const std::string& path) {
    return writeSafely(path, [&](int fd, int& error) { return writeAll(fd, text, error); });
}

FileResult writeMapText(const std::vector<std::string>& parts, const std::string& path) {
    return writeSafely(path, [&](int fd, int& error) {
        PieceWriter writer{fd};
        for (const std::string& part : parts)
            if (!writer.put(part, error)) return false;
        return true;
    });
}

}  // namespace zd
