#pragma once

#include <cstddef>

namespace sorrel {

// Readies the process's heap for a translation of an input of `input_bytes`:
// for a large input, the heap is grown once to about what the translation
// will take and that range is offered to the kernel for huge pages. A run
// over 10,000 files touches some 14 MB of fresh heap; in 4 KiB pages that
// is 3,600 page faults, about a tenth of the run, in 2 MiB pages seven.
// Small inputs are left alone: a huge page costs more to clear than the
// few small pages they touch. Nothing is touched here, so memory that the
// translation does not use never becomes resident; where the heap cannot
// grow or the kernel offers no huge pages, the heap stays as it was.
// Changes the process-wide allocator settings: for the program, not the
// library.
void PrepareHeapFor(size_t input_bytes);

}  // namespace sorrel
