#include "platform/heap_reserve.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Set for the restarted program alone: '=' and the GLIBC_TUNABLES it was started with, or "-" for none.
constexpr const char* kRestartMark = "ZD_LARGE_PAGES_RESTART";
constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kLargePagesTunable = "glibc.malloc.hugetlb";

void putTunablesBack(const char* mark) {
    if (mark[0] == '=')
        setenv(kTunables, mark + 1, 1);
    else
        unsetenv(kTunables);
    unsetenv(kRestartMark);
}

bool kernelOffersLargePages() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(setting, text);
    return !text.empty() && text.find("[never]") == std::string::npos;
}

}  // namespace
#endif

namespace zd {

void returnFreeHeapPages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool reserveDocumentHeap(std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && defined(M_TOP_PAD) && defined(M_MMAP_THRESHOLD)
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    // The largest threshold the C library takes: blocks below it come from the heap, whose pages stay with
    // the process when the block is freed.
    constexpr int kLargestHeapBlock = 32 << 20;
    static bool reserved = false;
    if (reserved) return true;
    if (bytes > (std::size_t{1} << 30)) bytes = std::size_t{1} << 30;
    if (mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) == 0) return false;
    // The heap grows by this much beyond each request and keeps as much when blocks at its end are freed.
    if (mallopt(M_TOP_PAD, static_cast<int>(bytes)) == 0) return false;
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // One block larger than any free space a young heap has makes it grow now, by the block and the pad.
    // Read through a volatile, so that the compiler cannot drop the unused block.
    void* volatile probe = std::malloc(kLargePage);
    if (probe == nullptr) return false;
    std::free(probe);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t from = (before + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t to = after & ~(kLargePage - 1);
    if (to <= from) return false;
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0) return false;
    // The stretch below the first 2 MB boundary can only have small pages, so a block that is never freed
    // and never touched past its header fills it: the tables that come next start on large pages. It costs
    // address space, not memory.
    const auto next = reinterpret_cast<std::uintptr_t>(static_cast<void*>(probe));
    constexpr std::uintptr_t kChunkHeaders = 64;
    if (next < from && from - next > kChunkHeaders) {
        [[maybe_unused]] static void* volatile spacer = nullptr;
        spacer = std::malloc(from - next - kChunkHeaders);
    }
    reserved = true;
    return true;
#else
    (void)bytes;
    return false;
#endif
}

void restartWithLargePages(char** argv) {
#if defined(__GLIBC__)
    if (const char* mark = std::getenv(kRestartMark)) {
        putTunablesBack(mark);
        return;
    }
    const char* tunables = std::getenv(kTunables);
    if (argv == nullptr || argv[0] == nullptr || (tunables != nullptr && std::strstr(tunables, kLargePagesTunable)))
        return;
    if (!kernelOffersLargePages()) return;
    std::string mark = "-";
    std::string wanted;
    if (tunables != nullptr) {
        mark.assign("=").append(tunables);
        if (tunables[0] != '\0') wanted.append(tunables).append(":");
    }
    // 1: offered with madvise, as the reserve above does, so a kernel that gives 2 MB pages on request only
    // gives them here too.
    wanted.append(kLargePagesTunable).append("=1");
    if (setenv(kRestartMark, mark.c_str(), 1) != 0 || setenv(kTunables, wanted.c_str(), 1) != 0) {
        putTunablesBack(mark.c_str());
        return;
    }
    execv("/proc/self/exe", argv);
    putTunablesBack(mark.c_str());
#else
    (void)argv;
#endif
}

}  // namespace zd
