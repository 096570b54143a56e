#pragma once

// How far a long piece of work on another thread has come, shared with the window's thread that shows it.

#include <atomic>
#include <cstdint>

namespace zd {

// The worker adds to `done` as it goes, up to `whole` (both in the work's own units: bytes of text for a map
// read), and sets `ended` once it is over, whatever the outcome; the window sets `cancel` to ask it to stop
// at its next check. Every field is an atomic, so either side reads it at any time.
struct WorkProgress {
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> whole{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> ended{false};
};

}  // namespace zd
