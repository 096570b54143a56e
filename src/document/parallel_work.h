#pragma once

// Work over the document's tables on several cores: a range of records split into pieces that threads take
// one after the other, so a slow piece holds up only its own thread.

#include <cstdint>
#include <functional>

namespace zd {

// The cores this process may run on (its affinity, so a process pinned to one core counts one), at least 1.
int32_t usableCores();

// Runs work(begin, end) over [0, count) in pieces of `grain` records (the last one shorter), on up to
// `threads` threads, the calling one among them, and returns when every piece is done. With one thread, or
// a single piece, the pieces run in order on the calling thread. A piece that throws ends the others' work
// and its exception is thrown again here. The threads that help are kept waiting for the next call, and one
// busy in another call (a piece calling this again, or another thread) is not waited for: the calling
// thread takes whatever pieces are left.
void parallelFor(int32_t count, int32_t grain, int32_t threads, const std::function<void(int32_t, int32_t)>& work);

}  // namespace zd
