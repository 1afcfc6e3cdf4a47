// ReserveFor: room for `more` bytes at the end of an output buffer, grown
// fourfold rather than by std::string's doubling. FaultAhead: the pages of a
// large output buffer faulted in ahead of the writing.
//
//   ReserveFor(out, text.size() + 64);
//   out.append(text);
//
// A writer of a large output then moves what it wrote, and touches fresh
// pages for it, far less often than it writes (with doubling, growing costs
// as much as writing). The space reserved beyond the end is never written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "support/heap.hpp"

namespace sorrel {

inline void ReserveFor(std::string& out, size_t more) {
  if (out.capacity() - out.size() < more) out.reserve(std::max(4 * out.capacity(), out.size() + more));
}

// The pages of a large output buffer faulted in a window at a time just
// ahead of the writing: one call a window instead of a fault a page, and
// never more than a window beyond what gets written. A writer calls Before
// ahead of writing up to `more` bytes at the end of its buffer (room for
// them already reserved); a buffer that moved gets a window of its own.
class FaultAhead {
 public:
  void Before(const std::string& out, size_t more) {
    Before(out.data(), out.size(), out.capacity(), more);
  }
  // ReserveFor, then Before.
  void Room(std::string& out, size_t more) {
    ReserveFor(out, more);
    Before(out, more);
  }
  // The same for any buffer, its extents in bytes.
  void Before(const void* data, size_t size, size_t capacity, size_t more) {
    if (data != base_ || size + more > end_) [[unlikely]] Move(data, size, capacity);
  }

 private:
  static constexpr size_t kWindow = size_t{64} << 10;
  static constexpr size_t kLarge = size_t{256} << 10;  // smaller buffers fault too few pages to matter

  [[gnu::noinline]] void Move(const void* data, size_t size, size_t capacity) {
    base_ = data;
    end_ = std::min(capacity, size + kWindow);
    if (capacity >= kLarge) PrefaultForWriting(static_cast<char*>(const_cast<void*>(data)) + size, end_ - size);
  }

  const void* base_ = nullptr;  // the buffer the window lies in
  size_t end_ = 0;
};

}  // namespace sorrel
