#include "loading/map_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "document/map_reader.h"
#include "document/parallel_work.h"
#include "geometry/brush_rebuild.h"
#include "geometry/entity_refresh.h"

namespace zd {
namespace {

// The longest file whose length plus the terminating zero byte still fits the scan's 32-bit count.
constexpr int64_t kLongestFile = std::numeric_limits<int32_t>::max() - 1;

const FileResult kCancelled{false, "", true};

FileResult failure(const std::string& what, const std::string& path, int error) {
    return FileResult{false, what + " \"" + path + "\": " + std::strerror(error)};
}

// Below this a file is read in one pass: the threads would cost more than they share.
constexpr int64_t kPiecewiseReadFrom = int64_t{16} << 20;
constexpr int32_t kReadPiece = 4 << 20;

enum class PiecewiseRead { Whole, LengthChanged, Failed };

// Fills `to` with the first `size` bytes of the file, in pieces on up to `threads` threads; Whole when they
// were all there and the file ends right after them, LengthChanged when it does not (shorter or longer than
// it was), Failed with the error when a read failed.
PiecewiseRead readInPieces(int fd, char* to, int32_t size, int32_t threads, int& error) {
    std::atomic<bool> shortened{false};
    std::atomic<int> failed{0};
    parallelFor(size, kReadPiece, threads, [&](int32_t begin, int32_t end) {
        int32_t at = begin;
        while (at < end && failed.load(std::memory_order_relaxed) == 0) {
            const ssize_t got = ::pread(fd, to + at, static_cast<size_t>(end - at), at);
            if (got < 0) {
                if (errno == EINTR) continue;
                failed.store(errno);
                return;
            }
            if (got == 0) {
                shortened.store(true);
                return;
            }
            at += static_cast<int32_t>(got);
        }
    });
    if (failed.load() != 0) {
        error = failed.load();
        return PiecewiseRead::Failed;
    }
    if (shortened.load()) return PiecewiseRead::LengthChanged;
    char past = 0;
    while (true) {
        const ssize_t got = ::pread(fd, &past, 1, size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            return PiecewiseRead::Failed;
        }
        return got == 0 ? PiecewiseRead::Whole : PiecewiseRead::LengthChanged;
    }
}

}  // namespace

MapDocument loadMapText(const char* text, int32_t length, ReadReport* report) {
    return loadMapTextOn(text, length, report, usableCores());
}

MapDocument loadMapTextOn(const char* text, int32_t length, ReadReport* report, int32_t threads, int32_t grain,
                          WorkProgress* progress) {
    const auto cancelled = [progress] { return progress != nullptr && progress->cancel.load(); };
    if (progress != nullptr) progress->whole.store(length);
    // The outline is read in stretches too, a few for each thread so that a slow one holds up little; on one
    // thread it is the one pass.
    MapOutline outline = threads > 1 ? outlineMapTextAt(text, length, outlineSplits(text, length, threads * 4), threads)
                                     : outlineMapText(text, length);
    if (cancelled()) return MapDocument{};
    MapDocument& document = outline.document;
    const auto brushes = static_cast<int32_t>(outline.brushes.size());
    // Where the text of brush i begins (the end of the text past the last): the pieces share the text out.
    const auto textBefore = [&](int32_t i) {
        return i < brushes ? static_cast<int64_t>(outline.brushes[static_cast<std::size_t>(i)].start) : int64_t{length};
    };
    if (progress != nullptr) progress->done.fetch_add(textBefore(0));
    std::vector<std::vector<ScanProblem>> brushProblems(report != nullptr ? outline.brushes.size() : 0);
    // An entity is refreshed once its brushes are rebuilt (one without an origin key stands at their minimum
    // corner), by the thread that rebuilds its last one, so that no step waits for the slowest brush before
    // the entities begin; those without brushes are the pieces after the brushes.
    const int32_t entities = document.entityCount;
    std::unique_ptr<std::atomic<int32_t>[]> brushesLeft(new std::atomic<int32_t>[static_cast<std::size_t>(entities)]);
    for (int32_t e = 0; e < entities; ++e)
        brushesLeft[static_cast<std::size_t>(e)].store(document.entities[static_cast<std::size_t>(e)].brushCount,
                                                       std::memory_order_relaxed);
    // Each brush is read and rebuilt on its own: both touch nothing but its record.
    parallelFor(brushes + entities, grain, threads, [&](int32_t begin, int32_t end) {
        const int32_t brushEnd = std::min(end, brushes);
        for (int32_t i = begin; i < brushEnd; ++i) {
            // Looked at for each brush: one brush of hundreds of planes can take a good part of a second.
            if (cancelled()) return;
            const BrushSpan& span = outline.brushes[static_cast<std::size_t>(i)];
            Brush& brush = document.entities[static_cast<std::size_t>(span.entity)]
                               .brushes[static_cast<std::size_t>(span.brush)];
            scanBrushBody(text, length, span, brush,
                          report != nullptr ? &brushProblems[static_cast<std::size_t>(i)] : nullptr);
            rebuildBrush(document, span.entity, span.brush);
            // The last of its entity's brushes: the others' records are seen whole through this count.
            if (brushesLeft[static_cast<std::size_t>(span.entity)].fetch_sub(1, std::memory_order_acq_rel) == 1)
                refreshEntity(document, span.entity);
        }
        if (progress != nullptr && begin < brushEnd)
            progress->done.fetch_add(textBefore(brushEnd) - textBefore(begin));
        for (int32_t e = std::max(begin, brushes) - brushes; e < end - brushes; ++e)
            if (document.entities[static_cast<std::size_t>(e)].brushCount == 0) refreshEntity(document, e);
    });
    if (cancelled()) return MapDocument{};
    if (report != nullptr) reportScan(text, outline, brushProblems, *report);
    return std::move(document);
}

FileResult readMapFile(const std::string& path, MapDocument& document, ReadReport* report, WorkProgress* progress) {
    // Opened without blocking, so that a FIFO is refused below instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure("cannot open", path, errno);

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
    // Loaded apart and handed over only once it is known not to be cancelled, so that a Cancel that comes
    // after the load's last check still leaves the caller's document and report as they were.
    const auto loadAndHandOver = [&](const char* text, int32_t length) {
        ReadReport loadedReport;
        MapDocument loaded = loadMapTextOn(text, length, report != nullptr ? &loadedReport : nullptr, usableCores(),
                                           kBrushPieceGrain, progress);
        if (progress != nullptr && progress->cancel.load()) return kCancelled;
        document = std::move(loaded);
        if (report != nullptr) *report = std::move(loadedReport);
        return FileResult{};
    };
    // A large file is read in pieces on every core, each thread taking the page faults of the part it fills.
    if (info.st_size >= kPiecewiseReadFrom && usableCores() > 1) {
        const auto size = static_cast<int32_t>(info.st_size);
        std::unique_ptr<char[]> whole(new char[static_cast<size_t>(size) + 1]);
        int error = 0;
        const PiecewiseRead read = readInPieces(fd, whole.get(), size, usableCores(), error);
        if (read == PiecewiseRead::Failed) {
            ::close(fd);
            return failure("cannot read", path, error);
        }
        if (read == PiecewiseRead::Whole) {
            ::close(fd);
            if (progress != nullptr && progress->cancel.load()) return kCancelled;
            // The scan counts the terminating zero byte as part of the text.
            whole[static_cast<size_t>(size)] = '\0';
            return loadAndHandOver(whole.get(), size + 1);
        }
        // The file changed its length meanwhile: read from the start in one pass instead (the pieces' reads
        // did not move the file's offset).
    }

    std::string text;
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
        if (progress != nullptr && progress->cancel.load()) {
            ::close(fd);
            return kCancelled;
        }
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
    return loadAndHandOver(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace zd
