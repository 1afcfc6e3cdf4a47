// ReserveFor: room for `more` bytes at the end of an output buffer, grown
// fourfold rather than by std::string's doubling.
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

namespace sorrel {

inline void ReserveFor(std::string& out, size_t more) {
  if (out.capacity() - out.size() < more) out.reserve(std::max(4 * out.capacity(), out.size() + more));
}

}  // namespace sorrel
