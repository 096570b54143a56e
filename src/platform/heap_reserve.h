#pragma once

#include <cstddef>

namespace zd {

// The heap a document is built in, made ready once at start. A fresh process would otherwise take a page
// fault for every 4 KB of a map's tables the first time it opens one, where a later Open reuses the pages
// the previous document left: together those faults cost as much as half the read. Here the heap is grown
// at once by `bytes` (still untouched, so costing no memory yet) and that stretch is offered to the kernel
// for 2 MB pages, and large blocks (a map's text) are taken from it too instead of from pages mapped for
// them alone. Returns whether the heap could be prepared; on a C library or kernel without these controls
// it does nothing and the editor works as before. A second call changes nothing.
bool reserveDocumentHeap(std::size_t bytes = std::size_t{64} << 20);

// Hands back to the kernel the free pages the heaps hold, such as those a replaced document or the scratch
// tables of a read left in the middle of a heap, where the C library keeps them for later blocks. Cheap
// against a read; done once a map is open, so that a large map's process holds little beyond the map.
void returnFreeHeapPages();

// The threads that read a map build most of the document in heaps of their own, which the reserve above
// does not reach, and the C library offers those to the kernel for 2 MB pages only when told so as the
// program starts (its glibc.malloc.hugetlb setting); without it a large map's first read takes a page fault
// for every 4 KB, as long as the read itself. So this starts the program again at once (the same binary
// and `argv`), once, with that setting added to GLIBC_TUNABLES; in the restarted program it puts the
// environment back as it was, so that the programs the editor starts see what it saw. It does nothing, and
// returns, when the kernel offers no 2 MB pages, when the environment already names the setting, or when
// the start fails; on another C library it does nothing.
void restartWithLargePages(char** argv);

}  // namespace zd
