// How the programs' heap gives memory back, and how large blocks are
// faulted in.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sorrel {

// Large blocks (a big document's node table, its records, the output) are
// mapped apart from the heap and unmapped when freed, so that what one step
// of a translation frees is gone before the next step allocates. Left to
// itself, the allocator raises that bound to the largest block freed so
// far, and the blocks of the later steps then come from a heap that keeps
// the earlier steps' pages: 100,000 files peaked 4 MB higher. A program's
// choice, not the library's: called first thing in main.
inline void ReturnLargeBlocksAtOnce() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

// Faults in the whole pages of [p, p + n), every one of which the caller
// is about to write, in one call instead of one fault a page (each costs
// a couple of microseconds): a list of 10,000 records resized at once is
// 250 pages. Pages that would not be written must not be given, or they
// would count as resident for nothing. Does nothing where the system
// cannot do it (kernels before 5.14).
inline void PrefaultForWriting(void* p, size_t n) {
#if defined(__linux__)
  constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, which older headers lack
  const uintptr_t page = 4096;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(page - 1);
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, kPopulateWrite);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace sorrel
