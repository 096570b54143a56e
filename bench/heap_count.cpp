/*
 * Replaces global new and delete so that heapBytes gains each block's usable size and loses it on
 * release.
 */
#include "heap_count.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

std::atomic<int64_t> heapBytes{0};

void* operator new(std::size_t size) {
    // malloc(0) may return null, which would be mistaken for exhaustion and throw.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    heapBytes += static_cast<int64_t>(malloc_usable_size(block));
    return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    // The size must be read while the block is still allocated.
    heapBytes -= static_cast<int64_t>(malloc_usable_size(block));
    std::free(block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
// The passed size is ignored, as the usable size counted by new can be larger.
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }
