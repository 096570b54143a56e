#include "document/parallel_work.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zd {

int32_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

// One call's pieces, taken by its caller and by the helpers that join it.
struct Job {
    Job(const std::function<void(int32_t, int32_t)>& work_, int32_t count_, int32_t grain_, int64_t pieces_,
        int32_t seats_)
        : work(work_), count(count_), grain(grain_), pieces(pieces_), seats(seats_) {}

    const std::function<void(int32_t, int32_t)>& work;
    int32_t count;
    int32_t grain;
    int64_t pieces;
    std::atomic<int64_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    // Under the pool's lock: how many more helpers may join, and how many are in it now.
    int32_t seats;
    int32_t inside = 0;
    std::condition_variable helpersLeft;

    void runPieces() {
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
    }
};

// Helper threads kept from one call to the next: a read runs several steps one after the other, and starting
// seven threads for each cost more than some steps themselves. A helper waits for a call with seats left,
// joins it, takes pieces until none are left and waits again. The caller takes pieces too and so never
// depends on a helper coming: a call made while every helper is busy (from within a piece, or from another
// thread) still ends, with fewer threads.
class HelperPool {
public:
    void run(Job& job) {
        // Read before the helpers may take seats.
        const int32_t seats = job.seats;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            try {
                while (static_cast<int32_t>(helpers_.size()) < seats) helpers_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                // No further thread could be started: the call goes on with the helpers there are.
            }
            open_.push_back(&job);
        }
        if (seats == 1)
            wake_.notify_one();
        else
            wake_.notify_all();
        job.runPieces();
        std::unique_lock<std::mutex> hold(lock_);
        // Every piece is taken: no further helper joins, and those in the call finish the pieces they hold.
        const auto listed = std::find(open_.begin(), open_.end(), &job);
        if (listed != open_.end()) open_.erase(listed);
        job.helpersLeft.wait(hold, [&job] { return job.inside == 0; });
    }

private:
    [[noreturn]] void serve() {
        std::unique_lock<std::mutex> hold(lock_);
        while (true) {
            wake_.wait(hold, [this] { return !open_.empty(); });
            Job& job = *open_.front();
            if (--job.seats == 0) open_.erase(open_.begin());
            ++job.inside;
            hold.unlock();
            job.runPieces();
            hold.lock();
            if (--job.inside == 0) job.helpersLeft.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<Job*> open_;  // the calls that still have seats, oldest first
    std::vector<std::thread> helpers_;
};

// Never destroyed: its helpers wait for work until the process ends, and a call made while other statics
// are destroyed at exit still finds it.
HelperPool& helperPool() {
    static HelperPool* const pool = new HelperPool;
    return *pool;
}

}  // namespace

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
    Job job(work, count, grain, pieces, helpers);
    helperPool().run(job);
    if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace zd
