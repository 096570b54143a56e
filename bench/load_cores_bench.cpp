// Reading on every core this process may use (scripts/bench pins the *_cores_* benchmarks to several cores):
// the map itself and the map copied 8 x 8 times written out as one text, read on all of them, against the
// one-core floor of the one-core rows, fast_float over every number of the text, timed on each of those cores in
// turn, with the fewest and the most page faults a read round took.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>

#include "bench_maps.h"
#include "document/parallel_work.h"
#include "loading/map_loader.h"
#include "number_floor.h"
#include "paired_rounds.h"
#include "platform/heap_reserve.h"

namespace {

// The page faults this process has taken so far, on every thread.
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void BM_ReadOnAllCores(benchmark::State& state) {
    if (zd::bench::largestMapText().empty()) {
        state.SkipWithError("e3m4.map not found in ../shared/maps");
        return;
    }
    const auto side = static_cast<int32_t>(state.range(0));
    static const std::string grid = zd::bench::textOfGrid(8);
    const std::string& text = side == 1 ? zd::bench::largestMapText() : grid;
    const int32_t cores = zd::usableCores();
    zd::bench::PairedRounds rounds;
    // The fewest and the most page faults a read round took (the first rounds grow the heaps of the threads that
    // read, later ones mostly find the pages the previous document left): a fault on a fresh page zeroes it.
    long fewestFaults = -1;
    long mostFaults = 0;
    for (auto _ : state) {
        zd::MapDocument document;
        const long faultsBefore = pageFaults();
        rounds.figure([&] {
            document = zd::loadMapTextOn(text.c_str(), static_cast<int32_t>(text.size() + 1), nullptr, cores);
            benchmark::DoNotOptimize(document.entityCount);
        });
        const long faults = pageFaults() - faultsBefore;
        fewestFaults = fewestFaults < 0 ? faults : std::min(fewestFaults, faults);
        mostFaults = std::max(mostFaults, faults);
        rounds.floorOnNextCore([&] { benchmark::DoNotOptimize(zd::bench::fastFloatFloor(text)); });
    }
    rounds.report(state);
    state.counters["cores"] = cores;
    state.counters["faults"] = static_cast<double>(fewestFaults);
    state.counters["most_faults"] = static_cast<double>(mostFaults);
    state.counters["text_mb"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadOnAllCores)->ArgName("side")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(4.0);

}  // namespace

int main(int argc, char** argv) {
    zd::restartWithLargePages(argv);
    zd::reserveDocumentHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
