#include "document/parallel_work.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zd {

int32_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

void parallelFor(int32_t count, int32_t grain, int32_t threads, const std::function<void(int32_t, int32_t)>& work) {
    if (count <= 0) return;
    grain = std::max(grain, 1);
    const int64_t pieces = (int64_t{count} + grain - 1) / grain;
    const int32_t helpers = static_cast<int32_t>(std::min<int64_t>(std::max(threads, 1), pieces)) - 1;
    if (helpers <= 0) {
        for (int32_t begin = 0; begin < count; begin += std::min(grain, count - begin))
            work(begin, begin + std::min(grain, count - begin));
        return;
    }
    std::atomic<int64_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&] {
        try {
            while (!failed.load(std::memory_order_relaxed)) {
                const int64_t piece = next.fetch_add(1, std::memory_order_relaxed);
                if (piece >= pieces) return;
                const auto begin = static_cast<int32_t>(piece * grain);
                work(begin, static_cast<int32_t>(std::min<int64_t>(int64_t{begin} + grain, count)));
            }
        } catch (...) {
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) failure = std::current_exception();
            failed.store(true);
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(helpers));
    for (int32_t i = 0; i < helpers; ++i) workers.emplace_back(run);
    run();
    for (std::thread& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace zd
