// How the programs' heap gives memory back.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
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

}  // namespace sorrel
