// The record layer's text kind and the arena its bytes live in.
//
//   record::ArenaScope scope;               // one per translation
//   record::Text path = "/etc/motd";        // copied into the scope's arena
//   record::Text word = record::Text::View(input.substr(10, 4));  // no copy
//   record::Optional<record::Text> label;   // absent
//   label = path;                           // shares path's bytes
//
// A config of 100,000 files holds a million texts, most of them a few bytes
// long and written plainly in the input. A `Text` is one 8-byte word: a
// view of bytes that outlive it (the input, a literal, or the arena of the
// translation), so copying a text, from a source record into an output
// record say, copies the word and shares the bytes. Texts are never written
// in place: assigning one makes the word refer to other bytes.
//
// Bytes a text is built from are copied into the thread's current arena: the
// one an `ArenaScope` installed (every translation installs one, and frees it with
// everything in it when it ends), or, outside any scope, the thread's own,
// which lives as long as the thread. A text must therefore not outlive the
// scope it was made in; records never do, as they live inside a translation.
//
// `Optional<Text>` is an optional text in the same 8 bytes: a word no text
// uses stands for "absent".
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace sorrel::record {

// A bump allocator: blocks from growing chunks, all given back at once.
class Arena {
 public:
  friend class ArenaScope;
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // Room for n bytes aligned to `align` (a power of two, at most 16).
  void* Allocate(size_t n, size_t align = 1);
  // Takes over a block of `size` bytes from malloc, to be freed with the
  // arena: bytes built elsewhere join the arena without a copy. Its first
  // kAdoptedHeader bytes are the arena's to overwrite.
  static constexpr size_t kAdoptedHeader = 16;
  void Adopt(void* block, size_t size);
  // Bytes taken from the system, chunk headers included (for the memory
  // figures of the benchmarks).
  size_t MemoryBytes() const { return held_; }

  // The arena texts are copied into on this thread.
  static Arena& Current();
  // The arena an ArenaScope installed on this thread, or null outside any
  // scope (where Current() is the thread's own, which is never freed).
  static Arena* Scoped();

 private:
  struct Chunk;
  void* AllocateSlow(size_t n, size_t align);
  // Puts a chunk at the head of the list, as the one to allocate from, or
  // (not current) behind the head.
  void Link(Chunk* c, bool current);

  Chunk* chunks_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  size_t held_ = 0;
};

// Installs a fresh arena as the thread's current one for its lifetime, and
// puts the previous one back when it ends.
class ArenaScope {
 public:
  ArenaScope();
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;
  ~ArenaScope();
  Arena& arena() { return arena_; }

 private:
  Arena arena_;
  Arena* previous_;
};

template <typename T>
class Optional;

class Text {
 public:
  using value_type = char;
  using size_type = size_t;
  using const_iterator = const char*;
  using iterator = const char*;
  static constexpr size_t npos = std::string_view::npos;

  constexpr Text() noexcept = default;
  // Copies the bytes into the current arena.
  Text(std::string_view s) : w_(Copy(s)) {}        // NOLINT: implicit by design
  Text(const std::string& s) : w_(Copy(s)) {}      // NOLINT
  Text(const char* s) : w_(Copy(s)) {}             // NOLINT
  Text(std::nullptr_t) = delete;
  // Refers to bytes that outlive the text (the input of the translation,
  // a literal), without copying them.
  static Text View(std::string_view s) {
    Text t;
    t.w_ = Refer(s);
    return t;
  }

  Text& operator=(std::string_view s) {
    w_ = Copy(s);
    return *this;
  }
  Text& operator=(const std::string& s) { return *this = std::string_view(s); }
  Text& operator=(const char* s) { return *this = std::string_view(s); }
  // The concatenation, in the arena.
  Text& operator+=(std::string_view s);

  std::string_view view() const noexcept {
    if ((w_ >> kLengthShift) != kLong) {
      return {reinterpret_cast<const char*>(w_ & kPointerMask), static_cast<size_t>(w_ >> kLengthShift)};
    }
    const auto* l = reinterpret_cast<const Long*>(w_ & kPointerMask);
    return {l->data, l->size};
  }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: implicit by design
  // Explicit: a std::string made in passing, bound to a reference that
  // outlives the expression, would dangle.
  explicit operator std::string() const { return std::string(view()); }
  std::string str() const { return std::string(view()); }

  const char* data() const noexcept { return view().data(); }
  size_t size() const noexcept { return view().size(); }
  size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return w_ == 0; }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size(); }
  char operator[](size_t i) const { return data()[i]; }
  char front() const { return *data(); }
  char back() const { return data()[size() - 1]; }

  std::string_view substr(size_t pos = 0, size_t n = npos) const { return view().substr(pos, n); }
  bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
  bool starts_with(char c) const noexcept { return view().starts_with(c); }
  bool ends_with(std::string_view s) const noexcept { return view().ends_with(s); }
  bool ends_with(char c) const noexcept { return view().ends_with(c); }
  template <typename... A>
  size_t find(A&&... a) const noexcept {
    return view().find(std::forward<A>(a)...);
  }
  template <typename... A>
  size_t rfind(A&&... a) const noexcept {
    return view().rfind(std::forward<A>(a)...);
  }
  template <typename... A>
  size_t find_first_of(A&&... a) const noexcept {
    return view().find_first_of(std::forward<A>(a)...);
  }
  template <typename... A>
  size_t find_last_of(A&&... a) const noexcept {
    return view().find_last_of(std::forward<A>(a)...);
  }
  template <typename... A>
  size_t find_first_not_of(A&&... a) const noexcept {
    return view().find_first_not_of(std::forward<A>(a)...);
  }
  template <typename... A>
  size_t find_last_not_of(A&&... a) const noexcept {
    return view().find_last_not_of(std::forward<A>(a)...);
  }
  template <typename... A>
  int compare(A&&... a) const noexcept {
    return view().compare(std::forward<A>(a)...);
  }

  friend bool operator==(const Text& a, const Text& b) noexcept {
    return a.w_ == b.w_ || a.view() == b.view();
  }
  friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const Text& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const Text& a, const char* b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const Text& a, std::string_view b) noexcept {
    return a.view() <=> b;
  }
  friend std::strong_ordering operator<=>(const Text& a, const std::string& b) noexcept {
    return a.view() <=> std::string_view(b);
  }
  friend std::strong_ordering operator<=>(const Text& a, const char* b) noexcept {
    return a.view() <=> std::string_view(b);
  }

  friend std::string operator+(const Text& a, std::string_view b) { return Joined(a.view(), b); }
  friend std::string operator+(std::string_view a, const Text& b) { return Joined(a, b.view()); }
  friend std::string operator+(const Text& a, const Text& b) { return Joined(a.view(), b.view()); }
  friend std::string operator+(const Text& a, const char* b) { return Joined(a.view(), b); }
  friend std::string operator+(const char* a, const Text& b) { return Joined(a, b.view()); }
  friend std::string operator+(const Text& a, const std::string& b) { return Joined(a.view(), b); }
  friend std::string operator+(const std::string& a, const Text& b) { return Joined(a, b.view()); }
  friend std::string operator+(std::string&& a, const Text& b) { return std::move(a.append(b.view())); }
  friend std::string operator+(const Text& a, char b) { return Joined(a.view(), {&b, 1}); }
  friend std::ostream& operator<<(std::ostream& os, const Text& t) { return os << t.view(); }

 private:
  template <typename T>
  friend class Optional;

  // A text of kLong bytes or more is a word pointing at a Long in the arena.
  struct Long {
    const char* data;
    size_t size;
  };
  static constexpr int kLengthShift = 48;
  static constexpr uint64_t kPointerMask = (uint64_t{1} << kLengthShift) - 1;
  static constexpr uint64_t kLong = 0xffff;
  // Never the word of a text: a null pointer with a length. Optional<Text>
  // stands for "absent" with it.
  static constexpr uint64_t kAbsent = uint64_t{1} << kLengthShift;

  static uint64_t Copy(std::string_view s);
  static uint64_t Refer(std::string_view s);
  static std::string Joined(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b);
    return out;
  }

  // The empty text is the word 0; a text of n bytes at p is p | n << 48.
  uint64_t w_ = 0;
};
static_assert(sizeof(Text) == 8);

// An optional text kind T (Text or a named text kind) in one word.
template <typename T>
class Optional {
  static_assert(std::is_base_of_v<Text, T> && sizeof(T) == sizeof(Text),
                "record::Optional holds a text kind or an integer (integer.hpp); booleans are std::optional");

 public:
  using value_type = T;

  Optional() noexcept { v_.w_ = Text::kAbsent; }
  Optional(std::nullopt_t) noexcept : Optional() {}  // NOLINT: implicit by design
  Optional(const T& v) : v_(v) {}                  // NOLINT
  Optional(std::string_view s) : v_(s) {}          // NOLINT
  Optional(const std::string& s) : v_(s) {}        // NOLINT
  Optional(const char* s) : v_(s) {}               // NOLINT
  Optional(const std::optional<std::string>& o) : Optional() {  // NOLINT
    if (o) v_ = T(*o);
  }
  Optional(const std::optional<std::string_view>& o) : Optional() {  // NOLINT
    if (o) v_ = T(*o);
  }
  template <typename U>
    requires(!std::is_same_v<U, T> && std::is_base_of_v<Text, U>)
  Optional(const Optional<U>& o) : Optional() {  // NOLINT: a text of one kind read as another
    if (o) v_ = T(Text(*o));
  }

  Optional& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  Optional& operator=(const T& v) {
    v_ = v;
    return *this;
  }
  Optional& operator=(std::string_view s) { return *this = T(s); }
  Optional& operator=(const std::string& s) { return *this = T(s); }
  Optional& operator=(const char* s) { return *this = T(s); }
  Optional& operator=(const std::optional<std::string>& o) { return *this = Optional(o); }

  bool has_value() const noexcept { return v_.w_ != Text::kAbsent; }
  explicit operator bool() const noexcept { return has_value(); }
  T& operator*() noexcept { return v_; }
  const T& operator*() const noexcept { return v_; }
  T* operator->() noexcept { return &v_; }
  const T* operator->() const noexcept { return &v_; }
  T& value() {
    if (!has_value()) throw std::bad_optional_access();
    return v_;
  }
  const T& value() const {
    if (!has_value()) throw std::bad_optional_access();
    return v_;
  }
  T value_or(const T& other) const { return has_value() ? v_ : other; }
  T value_or(std::string_view other) const { return has_value() ? v_ : T(other); }
  T value_or(const char* other) const { return value_or(std::string_view(other)); }
  template <typename... A>
  T& emplace(A&&... a) {
    v_ = T(std::forward<A>(a)...);
    return v_;
  }
  void reset() noexcept { v_.w_ = Text::kAbsent; }

  explicit operator std::optional<std::string>() const {
    if (!has_value()) return std::nullopt;
    return std::string(v_.view());
  }
  // A view is safe to make in passing: it refers to the text's bytes, which
  // outlive the expression, not to this object.
  operator std::optional<std::string_view>() const {  // NOLINT: implicit by design
    return view();
  }
  std::optional<std::string_view> view() const {
    if (!has_value()) return std::nullopt;
    return v_.view();
  }

  friend bool operator==(const Optional& a, const Optional& b) noexcept {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }
  friend bool operator==(const Optional& a, std::nullopt_t) noexcept { return !a.has_value(); }
  template <typename U>
    requires std::is_convertible_v<const U&, std::string_view>
  friend bool operator==(const Optional& a, const U& b) noexcept {
    return a.has_value() && a->view() == std::string_view(b);
  }

 private:
  T v_;
};

}  // namespace sorrel::record

template <>
struct std::hash<sorrel::record::Text> {
  size_t operator()(const sorrel::record::Text& t) const noexcept {
    return std::hash<std::string_view>{}(t.view());
  }
};
