// Loading the largest real map, each row next to a floor from the same rounds:
//  - readMapFile (read, scan, rebuild, refresh) against fast_float over every number of the text, and the
//    same on one core, with the scan alone beside it;
//  - the first readMapFile of a fresh process (this binary started again with --first-open) against a warm
//    readMapFile in this process;
//  - the heap the loaded document holds, against the file's size, and the heap blocks a load allocates;
//  - rebuilding every brush of the map once more, against one pass that copies every polygon side.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench_maps.h"
#include "document/map_reader.h"
#include "geometry/brush_rebuild.h"
#include "loading/map_loader.h"
#include "number_floor.h"
#include "paired_rounds.h"
#include "platform/heap_reserve.h"

extern char** environ;

// The heap blocks of this binary can be counted: how many were handed out and how many bytes are live. Only
// the memory row counts, so the timed rows pay for the heap what the editor pays and nothing more.
namespace {
std::atomic<bool> countingHeap{false};
std::atomic<long long> heapBlocks{0};
std::atomic<long long> liveBytes{0};

void* countedAlloc(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    if (countingHeap.load(std::memory_order_relaxed)) {
        heapBlocks.fetch_add(1, std::memory_order_relaxed);
        liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
    }
    return block;
}

void countedFree(void* block) {
    if (!block) return;
    if (countingHeap.load(std::memory_order_relaxed))
        liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
    std::free(block);
}
}  // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void operator delete(void* block) noexcept { countedFree(block); }
void operator delete[](void* block) noexcept { countedFree(block); }
void operator delete(void* block, std::size_t) noexcept { countedFree(block); }
void operator delete[](void* block, std::size_t) noexcept { countedFree(block); }

namespace {

using zd::bench::PairedRounds;

bool haveMap(benchmark::State& state) {
    if (!zd::bench::largestMapText().empty()) return true;
    state.SkipWithError("e3m4.map not found in ../shared/maps");
    return false;
}

void BM_ReadMapFile(benchmark::State& state) {
    if (!haveMap(state)) return;
    const std::string& text = zd::bench::largestMapText();
    PairedRounds rounds;
    for (auto _ : state) {
        // The document of the round before is released outside the timed part.
        zd::MapDocument document;
        rounds.figure([&] {
            const zd::FileResult result = zd::readMapFile(zd::bench::kLargestMap, document);
            benchmark::DoNotOptimize(result.ok);
            benchmark::DoNotOptimize(document.entityCount);
        });
        rounds.floor([&] { benchmark::DoNotOptimize(zd::bench::fastFloatFloor(text)); });
    }
    rounds.report(state);
}
BENCHMARK(BM_ReadMapFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The map itself, or the map copied 8 x 8 times written out as one text (made once, at run time).
const std::string& textOfCopies(int32_t copies) {
    if (copies == 1) return zd::bench::largestMapText();
    static const std::string text = zd::bench::textOfGrid(8);
    return text;
}

// The text of state.range(0) copies made into a document on one core by `make`, in rounds beside fast_float over
// every number of it.
template <typename Make>
void timeOnOneCore(benchmark::State& state, Make make) {
    if (!haveMap(state)) return;
    const std::string& text = textOfCopies(static_cast<int32_t>(state.range(0)));
    PairedRounds rounds;
    for (auto _ : state) {
        zd::MapDocument document;
        rounds.figure([&] {
            document = make(text.c_str(), static_cast<int32_t>(text.size() + 1));
            benchmark::DoNotOptimize(document.entityCount);
        });
        rounds.floor([&] { benchmark::DoNotOptimize(zd::bench::fastFloatFloor(text)); });
    }
    rounds.report(state);
    state.counters["text_mb"] = static_cast<double>(text.size()) / 1e6;
}

// The text read on one core (scan, rebuild, refresh).
void BM_ReadOnOneCore(benchmark::State& state) {
    timeOnOneCore(state, [](const char* text, int32_t size) { return zd::loadMapTextOn(text, size, nullptr, 1); });
}
BENCHMARK(BM_ReadOnOneCore)->ArgName("copies")->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The scan of that read alone (the outline and every brush body into records, no rebuild): the part of the read
// that reads the text, apart from the geometry built from it.
void BM_ScanOnOneCore(benchmark::State& state) {
    timeOnOneCore(state, [](const char* text, int32_t size) { return zd::scanMapText(text, size); });
}
BENCHMARK(BM_ScanOnOneCore)->ArgName("copies")->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One readMapFile into a new document, timed without the document's release.
double secondsOfOneRead() {
    zd::MapDocument document;
    const auto start = std::chrono::steady_clock::now();
    const zd::FileResult result = zd::readMapFile(zd::bench::kLargestMap, document);
    benchmark::DoNotOptimize(document.entityCount);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return result.ok ? spent.count() : -1.0;
}

// Starts this binary with --first-open and returns the seconds its one read took, or a negative number.
double firstOpenInFreshProcess(const std::string& self) {
    int out[2];
    if (::pipe(out) != 0) return -1.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string flag = "--first-open";
    char* argv[] = {const_cast<char*>(self.c_str()), flag.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string reply;
    char buffer[128];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<size_t>(got));
    ::close(out[0]);
    if (spawned != 0) return -1.0;
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return std::strtod(reply.c_str(), nullptr);
}

std::string selfPath;

void BM_FirstOpen(benchmark::State& state) {
    if (!haveMap(state)) return;
    // The warm reads come after one that has already grown this process's heap, as a second Open does.
    secondsOfOneRead();
    double fresh = 1e30;
    double warm = 1e30;
    for (auto _ : state) {
        const double seconds = firstOpenInFreshProcess(selfPath);
        if (seconds < 0) {
            state.SkipWithError("the fresh process could not read e3m4.map");
            return;
        }
        fresh = std::min(fresh, seconds);
        warm = std::min(warm, secondsOfOneRead());
    }
    state.counters["best_ms"] = fresh * 1e3;
    state.counters["floor_ms"] = warm * 1e3;
    state.counters["x_floor"] = fresh / warm;
}
BENCHMARK(BM_FirstOpen)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_DocumentMemory(benchmark::State& state) {
    if (!haveMap(state)) return;
    const double fileBytes = static_cast<double>(zd::bench::largestMapText().size());
    long long blocks = 0;
    long long bytes = 0;
    for (auto _ : state) {
        // Blocks handed out before counting starts are never subtracted, so the document is released
        // before counting stops.
        {
            zd::MapDocument document;
            const long long blocksBefore = heapBlocks.load();
            const long long bytesBefore = liveBytes.load();
            countingHeap.store(true);
            zd::readMapFile(zd::bench::kLargestMap, document);
            blocks = heapBlocks.load() - blocksBefore;
            bytes = liveBytes.load() - bytesBefore;
            benchmark::DoNotOptimize(document.entityCount);
        }
        countingHeap.store(false);
    }
    state.counters["file_mb"] = fileBytes / 1e6;
    state.counters["document_mb"] = static_cast<double>(bytes) / 1e6;
    state.counters["x_file"] = static_cast<double>(bytes) / fileBytes;
    state.counters["allocations"] = static_cast<double>(blocks);
}
BENCHMARK(BM_DocumentMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every brush rebuilt again, against copying every polygon side of the map into an edge table once: the
// least an edge table built from the polygons must do.
void BM_RebuildAllBrushes(benchmark::State& state) {
    if (!haveMap(state)) return;
    zd::MapDocument document = zd::bench::parseText(zd::bench::largestMapText());
    std::vector<zd::Edge> sides;
    PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] {
            for (int32_t e = 0; e < document.entityCount; ++e)
                for (int32_t b = 0; b < document.entities[e].brushCount; ++b) zd::rebuildBrush(document, e, b);
        });
        rounds.floor([&] {
            for (const zd::Entity& entity : document.entities)
                for (const zd::Brush& brush : entity.brushes) {
                    sides.clear();
                    for (const zd::Plane& plane : brush.planes) {
                        const std::span<const zd::Vec3> polygon = zd::polygonOf(brush, plane);
                        const std::size_t n = polygon.size();
                        for (std::size_t j = 0; j < n; ++j)
                            sides.push_back(zd::Edge{polygon[j], polygon[(j + 1) % n]});
                    }
                    benchmark::DoNotOptimize(sides.data());
                }
        });
    }
    rounds.report(state);
}
BENCHMARK(BM_RebuildAllBrushes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // Both this process and the fresh one start as the editor does.
    zd::restartWithLargePages(argv);
    zd::reserveDocumentHeap();
    if (argc == 2 && std::strcmp(argv[1], "--first-open") == 0) {
        const double seconds = secondsOfOneRead();
        if (seconds < 0) return 1;
        std::printf("%.9f\n", seconds);
        return 0;
    }
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    selfPath = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string(argv[0]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
