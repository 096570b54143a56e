#include "platform/heap_reserve.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

namespace {

// What the restarted test reports by its exit code.
constexpr const char* kChildMark = "ZD_HEAP_TEST_RESTARTED";

}  // namespace

// Run as the restarted program of the test below (skipped otherwise), which calls the restart first as the
// editor's start does: the environment is as it was before the restart, and a block a new thread takes from
// its own heap may have 2 MB pages.
TEST(HeapReserve, TheRestartedProgramReports) {
    const char* expected = std::getenv(kChildMark);
    if (expected == nullptr) GTEST_SKIP() << "only run by the restart below";
    std::string self = "heap_reserve_test";
    char* argv[] = {self.data(), nullptr};
    zd::restartWithLargePages(argv);
    int failed = 0;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (std::strcmp(expected, "-") == 0 ? tunables != nullptr : tunables == nullptr || std::strcmp(tunables, expected) != 0)
        failed |= 1;
    if (std::getenv("ZD_LARGE_PAGES_RESTART") != nullptr) failed |= 2;
    std::uintptr_t block = 0;
    std::thread([&] {
        // Below the threshold for blocks of their own, so from the thread's heap.
        static char* volatile kept = nullptr;
        kept = static_cast<char*>(std::malloc(std::size_t{8} << 20));
        std::memset(kept, 1, std::size_t{8} << 20);
        block = reinterpret_cast<std::uintptr_t>(kept);
    }).join();
    const std::uintptr_t boundary = (block + kLargePage - 1) & ~(kLargePage - 1);
    if (largePagesEligibleAt(boundary + 4096) != 1) failed |= 4;
    std::fflush(stdout);
    std::_Exit(failed);
}

// The program starts again once with the setting, in this case as this test binary running the test above,
// with the tunables it was started with (none, or others of the user's) given back.
TEST(HeapReserve, TheRestartGivesThreadHeapsLargePagesAndPutsTheEnvironmentBack) {
    if (!heapIsTheCLibrarys() || !kernelOffersLargePages()) {
        GTEST_SKIP() << "the heap is not the C library's own, or the kernel offers no 2 MB pages";
    }
    for (const char* before : {"-", "glibc.malloc.tcache_count=7"}) {
        SCOPED_TRACE(before);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (std::strcmp(before, "-") == 0)
                unsetenv("GLIBC_TUNABLES");
            else
                setenv("GLIBC_TUNABLES", before, 1);
            setenv(kChildMark, before, 1);
            std::string self = "heap_reserve_test";
            std::string filter = "--gtest_filter=HeapReserve.TheRestartedProgramReports";
            char* argv[] = {self.data(), filter.data(), nullptr};
            zd::restartWithLargePages(argv);
            std::_Exit(100);  // the restart did not happen
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the tunables were not put back, 2: the mark was left, 4: no 2 MB "
                                              "pages for a thread's heap, 100: no restart";
    }
}

// Where the environment already names the setting (the restarted program itself, or a user's own choice),
// nothing starts again.
TEST(HeapReserve, NoRestartWhereTheSettingIsNamedAlready) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=0", 1);
        std::string self = "heap_reserve_test";
        std::string filter = "--gtest_filter=NoSuchTest";
        char* argv[] = {self.data(), filter.data(), nullptr};
        zd::restartWithLargePages(argv);
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        std::_Exit(tunables != nullptr && std::strcmp(tunables, "glibc.malloc.hugetlb=0") == 0 ? 42 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
}
