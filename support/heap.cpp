#include "support/heap.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace sorrel {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// A translation holds about fifteen times its input at its peak (the node
// table, source and output records, the path table, the output text).
constexpr size_t kBytesPerInputByte = 16;
// Below two huge pages of expected heap the small pages are cheaper.
constexpr size_t kLeastHeap = 2 * kHugePage;
// glibc's largest mmap threshold on 64-bit: blocks up to it stay in the
// heap, so the node table and the output text grow inside the huge pages.
constexpr size_t kHeapBlockMax = size_t{32} << 20;
// The allocator takes its padding as an int.
constexpr size_t kTopPadMax = size_t{1} << 30;

}  // namespace

void PrepareHeapFor(size_t input_bytes) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
  if (input_bytes > SIZE_MAX / kBytesPerInputByte) return;
  const size_t heap = std::min(input_bytes * kBytesPerInputByte, kTopPadMax);
  if (heap < kLeastHeap) return;
  // Freed memory at the top stays, so the range is not given back and
  // asked for again while the translation runs; blocks up to the largest
  // threshold come from it rather than from mappings of their own.
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlockMax));
  // The next growth of the heap takes the whole size at once: a block just
  // larger than the free space at the top forces it. Volatile, so that the
  // pair is not optimised away; freed, the block joins the free top the
  // translation's allocations are carved from.
  mallopt(M_TOP_PAD, static_cast<int>(heap));
  const size_t top_free = mallinfo2().keepcost;
  void* volatile block = top_free < kHeapBlockMax / 2 ? std::malloc(top_free + kHugePage) : nullptr;
  mallopt(M_TOP_PAD, static_cast<int>(kHugePage));
  if (block == nullptr) return;
  const auto start = reinterpret_cast<uintptr_t>(static_cast<void*>(block));
  std::free(block);
  const auto top = reinterpret_cast<uintptr_t>(::sbrk(0));
  if (top < start) return;  // the heap is not where the block was
  const uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t to = top & ~(kHugePage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)input_bytes;
#endif
}

}  // namespace sorrel
