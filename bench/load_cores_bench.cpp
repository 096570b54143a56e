// Reading on every core this process may use (scripts/bench pins the *_cores_* benchmarks to several cores):
// the map itself and the map copied 8 x 8 times written out as one text, read on all of them, against the
// one-core floor of the one-core rows, fast_float over every number of the text, timed on each of those cores in
// turn.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_maps.h"
#include "document/parallel_work.h"
#include "loading/map_loader.h"
#include "number_floor.h"
#include "paired_rounds.h"
#include "platform/heap_reserve.h"

namespace {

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
    for (auto _ : state) {
        zd::MapDocument document;
        rounds.figure([&] {
            document = zd::loadMapTextOn(text.c_str(), static_cast<int32_t>(text.size() + 1), nullptr, cores);
            benchmark::DoNotOptimize(document.entityCount);
        });
        rounds.floorOnNextCore([&] { benchmark::DoNotOptimize(zd::bench::fastFloatFloor(text)); });
    }
    rounds.report(state);
    state.counters["cores"] = cores;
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
