#pragma once

// A figure and its floor timed in the same rounds, one right after the other, so that both see the same
// machine and the same number of tries; each keeps its best round. A benchmark runs one round of each per
// iteration of its loop and reports best_ms, floor_ms and their ratio x_floor.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace zd::bench {

class PairedRounds {
public:
    template <typename F>
    void figure(F&& f) {
        figure_ = std::min(figure_, secondsOf(f));
    }
    template <typename F>
    void floor(F&& f) {
        floor_ = std::min(floor_, secondsOf(f));
    }

    // The one-core floor of a figure timed on several cores: each round times it on the next of the cores this
    // process may use, the calling thread pinned there for that round alone, so that it is the best any one
    // of them gives rather than that of whichever core the thread was left on (on a shared machine one core
    // can run at half the speed of another for seconds).
    template <typename F>
    void floorOnNextCore(F&& f) {
        cpu_set_t all;
        CPU_ZERO(&all);
        if (sched_getaffinity(0, sizeof all, &all) != 0) {
            floor(f);
            return;
        }
        std::vector<int> cores;
        for (int core = 0; core < CPU_SETSIZE; ++core)
            if (CPU_ISSET(core, &all)) cores.push_back(core);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cores[static_cast<std::size_t>(floorRounds_++) % cores.size()], &one);
        const bool pinned = sched_setaffinity(0, sizeof one, &one) == 0;
        floor(f);
        if (pinned) sched_setaffinity(0, sizeof all, &all);
    }

    // A further reference timed in the same rounds, reported as <name>_ms.
    template <typename F>
    void reference(const std::string& name, F&& f) {
        const double spent = secondsOf(f);
        auto [slot, added] = references_.emplace(name, spent);
        if (!added) slot->second = std::min(slot->second, spent);
    }

    // A floor that stands for a multiple of what was timed (a paint of the map itself, times the ratio of
    // the segments a larger paint draws); reported as the timed best times the factor.
    void scaleFloor(double factor) { floorFactor_ = factor; }

    void report(benchmark::State& state) const {
        const double floor = floor_ * floorFactor_;
        state.counters["best_ms"] = figure_ * 1e3;
        state.counters["floor_ms"] = floor * 1e3;
        state.counters["x_floor"] = figure_ / floor;
        for (const auto& [name, best] : references_) state.counters[name + "_ms"] = best * 1e3;
    }

private:
    template <typename F>
    static double secondsOf(F& f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        return spent.count();
    }

    double figure_ = 1e30;
    double floor_ = 1e30;
    double floorFactor_ = 1.0;
    int floorRounds_ = 0;
    std::map<std::string, double> references_;
};

}  // namespace zd::bench
