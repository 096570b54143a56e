#pragma once

#include <algorithm>
#include <chrono>

namespace zd::bench {

// Seconds per call of f, the best of a few rounds: the floor a benchmark's figure is set against.
template <typename F>
double bestSeconds(F&& f, int rounds = 5) {
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count());
    }
    return best;
}

}  // namespace zd::bench
