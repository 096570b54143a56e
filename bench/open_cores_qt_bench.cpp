// File > Open in a fresh process from the command to the first frame shown, as the Open row of
// repaint_qt_bench times it (that binary, started beside this one with --open FILE), but on every core this
// process may use (scripts/bench pins the *_cores_* benchmarks to several cores), against the read alone in
// the same process: the map itself and copied 8 x 8 times (made at run time and written to a scratch folder).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_maps.h"
#include "document/map_writer.h"
#include "document/parallel_work.h"
#include "fresh_open.h"

namespace {

std::string freshOpenBinary;

std::string mapFileOf(int32_t side) {
    if (side == 1) return zd::bench::kLargestMap;
    const std::filesystem::path& folder = zd::bench::scratchFolder("open-cores-bench");
    const std::string path = (folder / ("e3m4-" + std::to_string(side * side) + "x.map")).string();
    if (!std::filesystem::exists(path)) zd::writeMapFile(zd::bench::gridOfCopies(zd::bench::largestMapText(), side), path);
    return path;
}

void BM_OpenToFirstFrameOnAllCores(benchmark::State& state) {
    if (zd::bench::largestMapText().empty()) {
        state.SkipWithError("e3m4.map not found in ../shared/maps");
        return;
    }
    if (!std::filesystem::exists(freshOpenBinary)) {
        state.SkipWithError("repaint_qt_bench is not built beside this benchmark");
        return;
    }
    const auto side = static_cast<int32_t>(state.range(0));
    const std::string map = mapFileOf(side);
    double open = 1e30;
    double slowest = 0;
    double read = 1e30;
    for (auto _ : state) {
        double figures[4];
        if (!zd::bench::runFreshOpen(freshOpenBinary, map, figures)) {
            state.SkipWithError("the fresh process could not open the map");
            break;
        }
        open = std::min(open, figures[0]);
        slowest = std::max(slowest, figures[0]);
        read = std::min(read, figures[1]);
    }
    if (side != 1) std::filesystem::remove_all(std::filesystem::path(map).parent_path());
    state.counters["best_ms"] = open;
    // A fresh process's first Open varies much more than a read does (the kernel's fresh pages), so the
    // slowest of the processes is shown beside the best.
    state.counters["slowest_ms"] = slowest;
    state.counters["floor_ms"] = read;
    state.counters["x_floor"] = open / read;
    state.counters["cores"] = zd::usableCores();
    state.counters["copies"] = side * side;
}
BENCHMARK(BM_OpenToFirstFrameOnAllCores)->ArgName("side")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::filesystem::path here =
        length > 0 ? std::filesystem::path(std::string(self, static_cast<size_t>(length))) : std::filesystem::path(argv[0]);
    freshOpenBinary = (here.parent_path() / "repaint_qt_bench").string();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
