// record::List<T>: the record layer's list kind, one word in its record.
//
// An ordered list that also knows whether it was given at all: an absent
// list and a present list with no elements are different values (the first
// is omitted and untranslated, the second is copied as an empty list). A
// list with elements is always present.
//
// Most lists of a large config are absent or empty (a file's `append`, its
// contents' `http_headers`), so the list is a pointer to one block holding
// its size, its room and its elements, or null, with the presence of an
// empty list in the pointer's low bit. It reads like a std::vector.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/heap.hpp"

namespace sorrel::record {

// Stores elements in a heap block and hands out plain pointers as iterators, so a step that
// reallocates leaves earlier iterators and references dangling. Appending is the core operation:
// emplace_back constructs past the end and Bump then counts the element, while insert and emplace
// append first and rotate the new elements into place. clear, erase and a smaller resize go
// through Shrink, which keeps the block and the presence bit. Copy assignment and assign build a
// second list and swap words, so the old value stands until the new one is complete.
template <typename T>
class List {
 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  List() noexcept = default;
  explicit List(size_t n) { resize(n); }
  List(size_t n, const T& v) { assign(n, v); }
  List(std::initializer_list<T> values) { append(values.begin(), values.end()); }
  // The constraint keeps List<int>(3, 4) on the count-and-value constructor, since an int is no
  // iterator.
  template <std::input_iterator It>
  List(It first, It last) {
    append(first, last);
  }
  List(const std::vector<T>& v) { append(v.begin(), v.end()); }  // NOLINT: implicit by design
  // Moves the elements one by one: the vector's buffer has no room for the Block header in front,
  // so it cannot be taken over.
  List(std::vector<T>&& v) {                                      // NOLINT
    append(std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
  }
  List(const List& o) {
    append(o.begin(), o.end());
    set_present(o.present());
  }
  List(List&& o) noexcept : w_(std::exchange(o.w_, 0)) {}
  List& operator=(const List& o) {
    if (this != &o) {
      List copy(o);
      swap(copy);
    }
    return *this;
  }
  List& operator=(List&& o) noexcept {
    if (this != &o) {
      // Holds the old elements until return. `o` may be a list inside one of them, and its word
      // has to be read before they are destroyed.
      List gone(std::move(*this));
      w_ = std::exchange(o.w_, 0);
    }
    return *this;
  }
  List& operator=(std::initializer_list<T> values) {
    List copy(values);
    // Presence is kept from before: assigning no values to {1, 2} leaves a present empty list, and
    // an absent list stays absent.
    copy.set_present(present());
    swap(copy);
    return *this;
  }
  ~List() { Release(); }

  // The bit decides only for a list without elements. {1, 2} is present with the bit clear, and
  // after clear() it reads as absent unless the bit was set.
  bool present() const noexcept { return (w_ & kPresent) || !empty(); }
  void set_present(bool p = true) noexcept { w_ = p ? (w_ | kPresent) : (w_ & ~kPresent); }

  size_t size() const noexcept { return block() ? block()->size : 0; }
  bool empty() const noexcept { return size() == 0; }
  size_t capacity() const noexcept { return block() ? block()->capacity : 0; }
  T* data() noexcept { return block() ? Elements(block()) : nullptr; }
  const T* data() const noexcept { return block() ? Elements(block()) : nullptr; }

  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size(); }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size(); }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

  T& operator[](size_t i) noexcept { return data()[i]; }
  const T& operator[](size_t i) const noexcept { return data()[i]; }
  T& at(size_t i) {
    if (i >= size()) throw std::out_of_range("list index");
    return data()[i];
  }
  const T& at(size_t i) const {
    if (i >= size()) throw std::out_of_range("list index");
    return data()[i];
  }
  // front, back and pop_back need a non-empty list: without a block, data() is null.
  T& front() noexcept { return *data(); }
  const T& front() const noexcept { return *data(); }
  T& back() noexcept { return data()[size() - 1]; }
  const T& back() const noexcept { return data()[size() - 1]; }

  // Allocates exactly `n`, without the spare room Grown adds, and never gives room back.
  void reserve(size_t n) {
    if (n > capacity()) Reallocate(n);
  }
  template <typename... A>
  T& emplace_back(A&&... a) {
    if (size() == capacity()) {
      // The new element may be made from one of the old ones: make it first.
      T value(std::forward<A>(a)...);
      Reallocate(Grown(size() + 1));
      ::new (end()) T(std::move(value));
      return Bump(1);
    }
    ::new (end()) T(std::forward<A>(a)...);
    // Counted only once constructed: if the constructor throws, the size still covers live
    // elements alone, which is what the destructor relies on.
    return Bump(1);
  }
  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }
  void pop_back() noexcept {
    back().~T();
    --block()->size;
  }
  void resize(size_t n) {
    if (n <= size()) {
      Shrink(n);
      return;
    }
    reserve(n);
    // Every new element is written next: a large list's pages are faulted
    // in together.
    if ((n - size()) * sizeof(T) >= kPrefaultBytes) PrefaultForWriting(end(), (n - size()) * sizeof(T));
    while (size() < n) {
      ::new (end()) T();
      Bump(1);
    }
  }
  void resize(size_t n, const T& v) {
    if (n <= size()) {
      Shrink(n);
      return;
    }
    // `v` may be an element of this list, which the reserve below would move away.
    T copy(v);
    reserve(n);
    while (size() < n) {
      ::new (end()) T(copy);
      Bump(1);
    }
  }
  void clear() noexcept { Shrink(0); }
  void assign(size_t n, const T& v) {
    List copy;
    copy.resize(n, v);
    copy.set_present(present());
    swap(copy);
  }
  template <std::input_iterator It>
  void assign(It first, It last) {
    List copy(first, last);
    copy.set_present(present());
    swap(copy);
  }

  iterator insert(const_iterator pos, const T& v) { return emplace(pos, v); }
  iterator insert(const_iterator pos, T&& v) { return emplace(pos, std::move(v)); }
  template <std::input_iterator It>
  iterator insert(const_iterator pos, It first, It last) {
    // Kept as an index because append may reallocate and leave `pos` dangling. Inserting x, y at 1
    // into a, b, c appends to a, b, c, x, y, and the rotation gives a, x, y, b, c.
    size_t at = pos - begin();
    size_t before = size();
    append(first, last);
    std::rotate(begin() + at, begin() + before, end());
    return begin() + at;
  }
  iterator insert(const_iterator pos, std::initializer_list<T> values) {
    return insert(pos, values.begin(), values.end());
  }
  template <typename... A>
  iterator emplace(const_iterator pos, A&&... a) {
    size_t at = pos - begin();
    emplace_back(std::forward<A>(a)...);
    std::rotate(begin() + at, end() - 1, end());
    return begin() + at;
  }
  iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    size_t at = first - begin();
    size_t n = last - first;
    // An empty range would otherwise move each later element onto itself. Erasing [1, 3) from a,
    // b, c, d, e moves d and e down to 1 and 2, then destroys the last two slots.
    if (n) {
      std::move(begin() + at + n, end(), begin() + at);
      Shrink(size() - n);
    }
    return begin() + at;
  }

  void swap(List& o) noexcept { std::swap(w_, o.w_); }
  friend void swap(List& a, List& b) noexcept { a.swap(b); }

  bool operator==(const List& o) const {
    // Compares present() and not the raw bit, so two lists with equal elements are equal even if
    // only one had set_present called.
    return present() == o.present() && std::equal(begin(), end(), o.begin(), o.end());
  }

 private:
  // The alignment pads the header to a multiple of 16 bytes, so the elements right behind it are
  // aligned as the block is. It also leaves the address's low bit free for kPresent.
  struct alignas(alignof(T) > 16 ? alignof(T) : 16) Block {
    size_t size;
    size_t capacity;
  };
  // Evaluated when List<T> is instantiated, so T must be complete by then: a record cannot hold a
  // list of its own kind as a member.
  static_assert(alignof(T) <= 16, "a list element of unusual alignment");
  static constexpr uintptr_t kPresent = 1;
  // 262144 bytes, reached by 32768 new elements of 8 bytes each.
  static constexpr size_t kPrefaultBytes = size_t{256} << 10;

  Block* block() const noexcept { return reinterpret_cast<Block*>(w_ & ~kPresent); }
  static T* Elements(Block* b) noexcept { return reinterpret_cast<T*>(b + 1); }
  // One and a half times `needed`, rounded up, and at least 4. Pushing one at a time gives
  // capacities 4, 8 (needed 5: 10 - 2), 14 and 23.
  static size_t Grown(size_t needed) { return std::max({needed, size_t{4}, 2 * needed - needed / 2}); }
  T& Bump(size_t n) noexcept {
    block()->size += n;
    return back();
  }

  template <typename It>
  void append(It first, It last) {
    // Only a range that can be walked twice is measured first; measuring a single-pass one would
    // consume it, so that grows through emplace_back.
    if constexpr (std::forward_iterator<It>) reserve(size() + static_cast<size_t>(std::distance(first, last)));
    for (; first != last; ++first) emplace_back(*first);
  }

  void Reallocate(size_t n) {
    // Past this limit the byte count below would wrap around and a block too small would be
    // allocated.
    if (n > (SIZE_MAX - sizeof(Block)) / sizeof(T)) throw std::bad_alloc();
    Block* old = block();
    size_t count = size();
    void* raw;
    if constexpr (std::is_trivially_copyable_v<T>) {
      // Trivially copyable elements may move as bytes, and a null `old` makes this a plain
      // allocation. On failure the old block and w_ are untouched.
      raw = std::realloc(old, sizeof(Block) + n * sizeof(T));
      if (!raw) throw std::bad_alloc();
    } else {
      raw = std::malloc(sizeof(Block) + n * sizeof(T));
      if (!raw) throw std::bad_alloc();
      if (old) {
        std::uninitialized_move(Elements(old), Elements(old) + count, Elements(static_cast<Block*>(raw)));
        std::destroy(Elements(old), Elements(old) + count);
        std::free(old);
      }
    }
    auto* b = static_cast<Block*>(raw);
    b->size = count;
    b->capacity = n;
    w_ = reinterpret_cast<uintptr_t>(b) | (w_ & kPresent);
  }

  void Shrink(size_t n) noexcept {
    // Also covers a list with no block, whose size is 0, so block() is not null below.
    if (n >= size()) return;
    std::destroy(begin() + n, end());
    block()->size = n;
  }

  void Release() noexcept {
    if (Block* b = block()) {
      std::destroy(Elements(b), Elements(b) + b->size);
      std::free(b);
    }
    w_ = 0;
  }

  uintptr_t w_ = 0;  // the block's address, with kPresent
};

}  // namespace sorrel::record
