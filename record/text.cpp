#include "record/text.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace sorrel::record {

struct Arena::Chunk {
  Chunk* next;
  size_t size;  // bytes after the header
};

namespace {

// Chunks grow with the arena, so that a small translation takes one page and
// a large one a few dozen chunks; a block larger than a quarter of the next
// chunk gets a chunk of its own.
constexpr size_t kFirstChunk = 4096 - sizeof(void*) * 2;
constexpr size_t kLargestChunk = size_t{1} << 20;

thread_local Arena* current = nullptr;

Arena& ThreadArena() {
  thread_local Arena own;
  return own;
}

}  // namespace

Arena::~Arena() {
  for (Chunk* c = chunks_; c;) std::free(std::exchange(c, c->next));
}

void* Arena::Allocate(size_t n, size_t align) {
  auto at = reinterpret_cast<uintptr_t>(next_);
  uintptr_t aligned = (at + align - 1) & ~(uintptr_t{align} - 1);
  if (next_ && aligned + n <= reinterpret_cast<uintptr_t>(end_)) {
    next_ = reinterpret_cast<char*>(aligned + n);
    return reinterpret_cast<void*>(aligned);
  }
  return AllocateSlow(n, align);
}

void Arena::Adopt(void* block, size_t size) {
  static_assert(sizeof(Chunk) <= kAdoptedHeader);
  auto* c = static_cast<Chunk*>(block);
  c->size = size - sizeof(Chunk);
  held_ += size;
  // With no chunk yet, the next block starts a chunk of its own.
  Link(c, /*current=*/false);
}

void Arena::Link(Chunk* c, bool current) {
  if (!current && chunks_) {
    // Behind the current chunk, whose free room stays in use.
    c->next = chunks_->next;
    chunks_->next = c;
  } else {
    c->next = chunks_;
    chunks_ = c;
  }
}

void* Arena::AllocateSlow(size_t n, size_t align) {
  size_t grown = chunks_ ? std::min(kLargestChunk, held_) : kFirstChunk;
  bool alone = n + align > grown / 4;
  size_t size = alone ? n + align : grown;
  if (size > SIZE_MAX - sizeof(Chunk) - 16) throw std::bad_alloc();
  auto* c = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + size));
  if (!c) throw std::bad_alloc();
  held_ += sizeof(Chunk) + size;
  char* begin = reinterpret_cast<char*>(c + 1);
  auto at = reinterpret_cast<uintptr_t>(begin);
  char* block = reinterpret_cast<char*>((at + align - 1) & ~(uintptr_t{align} - 1));
  const bool current = !(alone && chunks_);
  Link(c, current);
  if (current) {
    next_ = block + n;
    end_ = begin + size;
  }
  c->size = size;
  return block;
}

Arena& Arena::Current() { return current ? *current : ThreadArena(); }

Arena* Arena::Scoped() { return current; }

ArenaScope::ArenaScope() : previous_(current) { current = &arena_; }

ArenaScope::~ArenaScope() { current = previous_; }

namespace {

[[noreturn]] void Unaddressable() {
  // Texts keep 48 bits of address, what every 64-bit system Sorrel runs on
  // gives a program's data.
  std::fputs("panic: a text's bytes lie beyond 48 bits of address\n", stderr);
  std::abort();
}

}  // namespace

uint64_t Text::Refer(std::string_view s) {
  if (s.empty()) return 0;
  const Long* target = nullptr;
  const char* p = s.data();
  uint64_t length = s.size();
  if (s.size() >= kLong) {
    auto* l = static_cast<Long*>(Arena::Current().Allocate(sizeof(Long), alignof(Long)));
    l->data = s.data();
    l->size = s.size();
    target = l;
    p = reinterpret_cast<const char*>(target);
    length = kLong;
  }
  auto address = reinterpret_cast<uintptr_t>(p);
  if (address & ~kPointerMask) Unaddressable();
  return address | length << kLengthShift;
}

uint64_t Text::Copy(std::string_view s) {
  if (s.empty()) return 0;
  auto* bytes = static_cast<char*>(Arena::Current().Allocate(s.size()));
  std::memcpy(bytes, s.data(), s.size());
  return Refer({bytes, s.size()});
}

Text& Text::operator+=(std::string_view s) {
  if (s.empty()) return *this;
  std::string_view a = view();
  if (a.size() > SIZE_MAX - s.size()) throw std::length_error("text too long");
  auto* bytes = static_cast<char*>(Arena::Current().Allocate(a.size() + s.size()));
  std::memcpy(bytes, a.data(), a.size());
  std::memcpy(bytes + a.size(), s.data(), s.size());
  w_ = Refer({bytes, a.size() + s.size()});
  return *this;
}

}  // namespace sorrel::record
