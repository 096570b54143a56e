// Save on every core this process may use (scripts/bench pins the *_cores_* benchmarks to several cores):
// e3m4.map alone and copied 16 and 64 times side by side (made at run time), writeMapFile against its floor,
// the same bytes written to a new file, fsync and rename, in the same rounds. scale_bench has the one-core row.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench_maps.h"
#include "document/map_writer.h"
#include "document/parallel_work.h"
#include "paired_rounds.h"
#include "save_floor.h"

namespace {

const std::filesystem::path& scratchFolder() { return zd::bench::scratchFolder("save-cores-bench"); }

void BM_SaveOnAllCores(benchmark::State& state) {
    const std::string& source = zd::bench::largestMapText();
    if (source.empty()) {
        state.SkipWithError("e3m4.map not found in ../shared/maps");
        return;
    }
    const auto side = static_cast<int32_t>(state.range(0));
    const zd::MapDocument document = side == 1 ? zd::bench::parseText(source) : zd::bench::gridOfCopies(source, side);
    const std::string text = zd::formatMapText(document);
    const std::string saved = (scratchFolder() / "saved.map").string();
    const std::string floorTarget = (scratchFolder() / "floor.map").string();
    const int32_t cores = zd::usableCores();
    zd::bench::PairedRounds rounds;
    for (auto _ : state) {
        rounds.figure([&] {
            if (!zd::writeMapFile(document, saved).ok) state.SkipWithError("the save failed");
        });
        rounds.floor([&] {
            if (!zd::bench::writeFlushRename(text, floorTarget)) state.SkipWithError("the floor's write failed");
        });
        // The safe writer alone, with the text formatted already: what a save costs beyond the floor's calls.
        rounds.reference("safe_write", [&] { zd::writeMapText(text, saved); });
        // The formatting alone on the same cores, the pieces handed to nothing.
        rounds.reference("format", [&] {
            zd::formatMapPieces(document, zd::SaveSplit{cores, 256, 0}, [](const std::string& piece) {
                benchmark::DoNotOptimize(piece.data());
                return true;
            });
        });
    }
    rounds.report(state);
    state.counters["cores"] = cores;
    state.counters["copies"] = side * side;
    state.counters["file_mb"] = static_cast<double>(text.size()) / (1 << 20);
    std::filesystem::remove(saved);
    std::filesystem::remove(floorTarget);
}
BENCHMARK(BM_SaveOnAllCores)->Arg(1)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOnAllCores)->Arg(4)->Iterations(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOnAllCores)->Arg(8)->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(scratchFolder(), ec);
    return 0;
}
