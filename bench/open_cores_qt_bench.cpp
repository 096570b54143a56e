// File > Open in a fresh process from the command to the first frame shown, as the Open row of
// repaint_qt_bench times it (that binary, started beside this one with --open FILE), but on every core this
// process may use (scripts/bench pins the *_cores_* benchmarks to several cores), against the read alone in
// the same process: the map itself and copied 8 x 8 times (made at run time and written to a scratch folder).

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_maps.h"
#include "document/map_writer.h"
#include "document/parallel_work.h"

namespace {

std::string freshOpenBinary;

std::string mapFileOf(int32_t side) {
    if (side == 1) return zd::bench::kLargestMap;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zandrel-open-cores-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / ("e3m4-" + std::to_string(side * side) + "x.map")).string();
    if (!std::filesystem::exists(path)) zd::writeMapFile(zd::bench::gridOfCopies(zd::bench::largestMapText(), side), path);
    return path;
}

// The open and read times the fresh process prints, or false when it failed.
bool runFreshOpen(const std::string& map, double& open, double& read) {
    int out[2];
    if (::pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string flag = "--open";
    std::string binary = freshOpenBinary;
    std::string file = map;
    char* argv[] = {binary.data(), flag.data(), file.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, binary.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string reply;
    char buffer[256];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<size_t>(got));
    ::close(out[0]);
    if (spawned != 0) return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    double memory[2];
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(reply.c_str(), "%lf %lf %lf %lf", &open, &read, &memory[0], &memory[1]) == 4;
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
    double read = 1e30;
    for (auto _ : state) {
        double openOnce = 0;
        double readOnce = 0;
        if (!runFreshOpen(map, openOnce, readOnce)) {
            state.SkipWithError("the fresh process could not open the map");
            break;
        }
        open = std::min(open, openOnce);
        read = std::min(read, readOnce);
    }
    if (side != 1) std::filesystem::remove_all(std::filesystem::path(map).parent_path());
    state.counters["best_ms"] = open;
    state.counters["floor_ms"] = read;
    state.counters["x_floor"] = open / read;
    state.counters["cores"] = zd::usableCores();
    state.counters["copies"] = side * side;
}
BENCHMARK(BM_OpenToFirstFrameOnAllCores)->ArgName("side")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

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
