#include "document/parallel_work.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zd {
namespace {

// Every record of [0, count) is handed out once, in pieces of `grain` that start on a multiple of it.
void expectEveryRecordOnce(int32_t count, int32_t grain, int32_t threads) {
    std::vector<std::atomic<int32_t>> seen(static_cast<std::size_t>(std::max(count, 0)));
    std::atomic<int32_t> badPieces{0};
    const int32_t step = std::max(grain, 1);
    parallelFor(count, grain, threads, [&](int32_t begin, int32_t end) {
        if (begin % step != 0 || end <= begin || (end - begin != step && end != count)) badPieces.fetch_add(1);
        for (int32_t i = begin; i < end; ++i)
            if (i >= 0 && i < count) seen[static_cast<std::size_t>(i)].fetch_add(1);
    });
    EXPECT_EQ(badPieces.load(), 0);
    for (int32_t i = 0; i < count; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)].load(), 1) << "record " << i;
}

TEST(ParallelWork, EveryRecordIsHandedOutOnceWhateverTheCountGrainAndThreads) {
    struct Case {
        int32_t count, grain, threads;
    };
    const Case cases[] = {
        {1, 1, 1},   {10, 3, 1},   {10, 3, 4},    {10, 10, 8},     {10, 64, 8}, {1000, 7, 3},
        {1000, 1, 16}, {1000, 0, 4}, {1000, -5, 4}, {4096, 64, 64}, {5, 1, 0},   {5, 1, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " records, grain " << c.grain << ", " << c.threads << " threads");
        expectEveryRecordOnce(c.count, c.grain, c.threads);
    }
    for (const int32_t none : {0, -1}) {
        bool called = false;
        parallelFor(none, 4, 4, [&](int32_t, int32_t) { called = true; });
        EXPECT_FALSE(called);
    }
}

// Each piece waits for a piece on another thread to begin, so the call only ends when helpers really come;
// the wait is bounded, so a call that runs on its caller alone fails instead of hanging.
bool piecesMeetOnAnotherThread(int32_t threads) {
    std::mutex lock;
    std::condition_variable arrived;
    std::set<std::thread::id> running;
    std::atomic<bool> met{true};
    parallelFor(threads, 1, threads, [&](int32_t, int32_t) {
        std::unique_lock<std::mutex> hold(lock);
        running.insert(std::this_thread::get_id());
        arrived.notify_all();
        if (!arrived.wait_for(hold, std::chrono::seconds(10), [&] { return running.size() >= 2; })) met = false;
    });
    return met.load();
}

TEST(ParallelWork, PiecesRunOnSeveralThreadsCallAfterCallAndHelpersAreKept) {
    for (int32_t call = 0; call < 3; ++call) EXPECT_TRUE(piecesMeetOnAnotherThread(4)) << "call " << call;

    // The threads that help one call are those of the next: over many calls the helpers' thread ids stay
    // among the threads the process holds, where threads started for each call would each get a new id.
    const pid_t caller = gettid();
    std::mutex lock;
    std::set<pid_t> helpers;
    for (int32_t call = 0; call < 50; ++call)
        parallelFor(64, 1, 4, [&](int32_t, int32_t) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            const pid_t self = gettid();
            const std::lock_guard<std::mutex> hold(lock);
            if (self != caller) helpers.insert(self);
        });
    EXPECT_GE(helpers.size(), 1u);
    std::set<pid_t> alive;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        alive.insert(static_cast<pid_t>(std::stol(task.path().filename().string())));
    for (const pid_t helper : helpers) EXPECT_EQ(alive.count(helper), 1u) << "helper thread " << helper << " is gone";
}

TEST(ParallelWork, AThrowingPieceStopsTheCallAndTheNextCallStillRunsWhole) {
    std::atomic<int32_t> ran{0};
    EXPECT_THROW(parallelFor(100000, 1, 4,
                             [&](int32_t begin, int32_t) {
                                 ran.fetch_add(1);
                                 if (begin == 10) throw std::runtime_error("piece 10");
                             }),
                 std::runtime_error);
    // The others stop taking pieces once one has thrown.
    EXPECT_LT(ran.load(), 100000);
    expectEveryRecordOnce(1000, 3, 4);
    EXPECT_TRUE(piecesMeetOnAnotherThread(4));
}

TEST(ParallelWork, CallsFromWithinAPieceAndFromSeveralThreadsAtOnceAllEnd) {
    // A piece that calls again: every helper may be busy in the outer call, and the inner one must still end.
    std::atomic<int64_t> inner{0};
    parallelFor(16, 1, 4, [&](int32_t, int32_t) {
        parallelFor(100, 7, 4, [&](int32_t begin, int32_t end) { inner.fetch_add(end - begin); });
    });
    EXPECT_EQ(inner.load(), 16 * 100);

    // Several callers share the helpers; each call still covers its own records once.
    std::atomic<int32_t> wrong{0};
    std::vector<std::thread> callers;
    for (int32_t t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            for (int32_t call = 0; call < 200; ++call) {
                const int32_t count = 50 + 13 * t + call;
                std::vector<std::atomic<int32_t>> seen(static_cast<std::size_t>(count));
                parallelFor(count, 1 + call % 5, 3, [&](int32_t begin, int32_t end) {
                    for (int32_t i = begin; i < end; ++i) seen[static_cast<std::size_t>(i)].fetch_add(1);
                });
                for (const auto& once : seen)
                    if (once.load() != 1) wrong.fetch_add(1);
            }
        });
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace zd
