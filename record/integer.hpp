// The record layer's optional integer, in one word.
//
//   record::Optional<int64_t> mode;   // absent
//   mode = 0644;                      // present
//   if (mode) Use(*mode);             // read by value
//
// A config of 100,000 files holds hundreds of thousands of optional
// integers (a file's mode, its owner's and group's ids), nearly all absent
// or small. A std::optional<int64_t> takes 16 bytes for them. This one takes
// 8: the word 0 is "absent"; a word with its low bit set holds a value of
// 63 bits (shifted up by one); any other word is the address of a 64-bit
// value in the translation's arena, for the few values that do not fit in
// 63 bits. Every int64 value is kept exactly, INT64_MIN and INT64_MAX
// included. Copying the optional copies the word, as copying a text does,
// so it must not outlive the arena scope it was set in (see text.hpp).
//
// The value is not an object in memory, so there is no reference to it:
// `*opt` and `value()` return the value, and it is changed by assigning.
// Generic code reads and writes it through a slot (TypeDesc::opt_load and
// opt_store in record.hpp).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "record/text.hpp"

namespace sorrel::record {

template <>
class Optional<int64_t> {
 public:
  using value_type = int64_t;

  constexpr Optional() noexcept = default;
  constexpr Optional(std::nullopt_t) noexcept {}  // NOLINT: implicit by design
  Optional(int64_t v) : w_(Pack(v)) {}           // NOLINT
  Optional(const std::optional<int64_t>& o) : w_(o ? Pack(*o) : 0) {}  // NOLINT

  Optional& operator=(std::nullopt_t) noexcept {
    w_ = 0;
    return *this;
  }
  Optional& operator=(int64_t v) {
    w_ = Pack(v);
    return *this;
  }
  Optional& operator=(const std::optional<int64_t>& o) { return *this = Optional(o); }

  bool has_value() const noexcept { return w_ != 0; }
  explicit operator bool() const noexcept { return has_value(); }
  int64_t operator*() const noexcept {
    return (w_ & 1) ? static_cast<int64_t>(w_) >> 1 : *reinterpret_cast<const int64_t*>(w_);
  }
  int64_t value() const {
    if (!has_value()) throw std::bad_optional_access();
    return **this;
  }
  int64_t value_or(int64_t other) const noexcept { return has_value() ? **this : other; }
  int64_t emplace(int64_t v = 0) {
    w_ = Pack(v);
    return v;
  }
  void reset() noexcept { w_ = 0; }

  // By value: nothing can refer into the word.
  operator std::optional<int64_t>() const {  // NOLINT: implicit by design
    if (!has_value()) return std::nullopt;
    return **this;
  }

  friend bool operator==(const Optional& a, const Optional& b) noexcept {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }
  friend bool operator==(const Optional& a, std::nullopt_t) noexcept { return !a.has_value(); }
  friend bool operator==(const Optional& a, int64_t b) noexcept { return a.has_value() && *a == b; }
  // Without it, std::optional's own comparison with any value would take
  // this optional as a value and find two absent ones unequal.
  friend bool operator==(const Optional& a, const std::optional<int64_t>& b) noexcept {
    return a.has_value() == b.has_value() && (!b || *a == *b);
  }
  // Ordered as std::optional orders: absent before every value.
  friend std::strong_ordering operator<=>(const Optional& a, const Optional& b) noexcept {
    if (a.has_value() != b.has_value()) return a.has_value() <=> b.has_value();
    return a.has_value() ? *a <=> *b : std::strong_ordering::equal;
  }
  friend std::strong_ordering operator<=>(const Optional& a, int64_t b) noexcept {
    return a.has_value() ? *a <=> b : std::strong_ordering::less;
  }

 private:
  static constexpr int64_t kInlineMin = INT64_MIN / 2;
  static constexpr int64_t kInlineMax = INT64_MAX / 2;

  static uint64_t Pack(int64_t v) {
    if (v >= kInlineMin && v <= kInlineMax) return (static_cast<uint64_t>(v) << 1) | 1;
    // Arena blocks are 8-aligned here, so the word's low bit is clear and
    // the address is never 0.
    auto* held = static_cast<int64_t*>(Arena::Current().Allocate(sizeof(int64_t), alignof(int64_t)));
    *held = v;
    return reinterpret_cast<uint64_t>(held);
  }

  uint64_t w_ = 0;
};
static_assert(sizeof(Optional<int64_t>) == 8);

}  // namespace sorrel::record
