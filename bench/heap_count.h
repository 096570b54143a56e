#pragma once

// The bytes of every heap block the benchmark binary holds, counted as the blocks come and go, so a memory row
// reports real heap use. Link heap_count.cpp into a benchmark to count its heap (bench/CMakeLists.txt).

#include <atomic>
#include <cstdint>

extern std::atomic<int64_t> heapBytes;
