#include "platform/heap_reserve.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#ifndef __has_feature
#define __has_feature(x) 0
#endif

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

bool heapIsTheCLibrarys() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !__has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
}

// The start and end of the process's heap, or zeros. Advice given to a part of it splits its mapping, so
// the heap may be shown as several.
std::pair<std::uintptr_t, std::uintptr_t> heapMapping() {
    std::ifstream maps("/proc/self/maps");
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.find("[heap]") == std::string::npos) continue;
        unsigned long long low = 0;
        unsigned long long high = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx", &low, &high) != 2) continue;
        if (start == 0 || low < start) start = low;
        if (high > end) end = high;
    }
    return {start, end};
}

// The THPeligible line of the mapping that holds the address, or -1 when the kernel shows none.
int largePagesEligibleAt(std::uintptr_t address) {
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long long low = 0;
        unsigned long long high = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> low >> dash >> high && dash == '-') {
            inside = address >= low && address < high;
            continue;
        }
        int eligible = 0;
        if (inside && std::sscanf(line.c_str(), "THPeligible: %d", &eligible) == 1) return eligible;
    }
    return -1;
}

bool kernelOffersLargePages() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(setting, text);
    return !text.empty() && text.find("[never]") == std::string::npos;
}

}  // namespace

// Each test runs in a process of its own, so every one starts from a young heap.
TEST(HeapReserve, LargeBlocksComeFromTheReservedHeapOnLargePages) {
    if (!heapIsTheCLibrarys()) {
        GTEST_SKIP() << "the heap is not the C library's own";
    }
    ASSERT_TRUE(zd::reserveDocumentHeap(std::size_t{64} << 20));
    const void* const breakBefore = sbrk(0);
    // Larger than the C library's usual threshold for blocks of their own, as a map's text is; taken before
    // anything else, so that it is the next block of the heap.
    char* const text = static_cast<char*>(std::malloc(std::size_t{4} << 20));
    ASSERT_NE(text, nullptr);
    const auto [low, high] = heapMapping();
    ASSERT_GT(high - low, std::uintptr_t{64} << 20) << "the heap grew by the reserve at once";
    std::memset(text, 1, std::size_t{4} << 20);
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    EXPECT_GE(address, low);
    EXPECT_LT(address + (std::size_t{4} << 20), high);
    EXPECT_EQ(sbrk(0), breakBefore) << "the block fits in the reserve";
    // The block starts at a 2 MB boundary, give or take its header.
    const std::uintptr_t boundary = (address + kLargePage - 1) & ~(kLargePage - 1);
    EXPECT_LT(boundary - address, std::uintptr_t{4096});
    if (kernelOffersLargePages()) {
        EXPECT_EQ(largePagesEligibleAt(boundary + 4096), 1);
    }
    std::free(text);
    EXPECT_EQ(sbrk(0), breakBefore) << "a freed block at the heap's end is kept for the next document";
}

TEST(HeapReserve, ASecondCallChangesNothing) {
    if (!heapIsTheCLibrarys()) {
        GTEST_SKIP() << "the heap is not the C library's own";
    }
    ASSERT_TRUE(zd::reserveDocumentHeap(std::size_t{16} << 20));
    const void* const breakAfterFirst = sbrk(0);
    EXPECT_TRUE(zd::reserveDocumentHeap(std::size_t{16} << 20));
    EXPECT_EQ(sbrk(0), breakAfterFirst);
}
