// Document: the first YAML document of a byte stream, loaded once with
// libyaml into a compact node table. Both readers of a Sorrel document work
// from it: the record decoder (decode/) and the source position tree
// (context/tree/).
//
//   Result<Document> doc = Document::Load(bytes);
//   if (!doc) return doc.error();       // "line 2 col 5: mapping values are not allowed ..."
//   DocNodeRef root = doc->Root();      // absent for an empty stream
//
// Loading rejects what no reader could use: malformed YAML, a mapping that
// repeats a key (at any depth, or only at the top with LoadOptions, or
// nowhere for the position tree), a mapping key that is not a scalar, an
// alias to an unknown anchor, nesting deeper than kMaxDepth, and input that
// is not UTF-8 (nor UTF-16 with a byte order mark, which libyaml reads too):
// UTF-32, or UTF-16 without its mark, would otherwise fail on its first NUL
// as a control character. Anchors are registered when their node is
// complete, so a node can never contain an alias to itself. The merge key
// "<<" is an ordinary key.
//
// Nodes are 12 bytes each; scalar texts point into the input where libyaml's
// value equals the bytes written there, and are copied to a pool otherwise.
// The input must outlive the Document.
//
// A JSON text (a Plinth config) loads into the same table with LoadJSON,
// which reads JSON itself rather than as YAML: strings are quoted scalars,
// and numbers, true, false and null plain scalars tagged as what they are,
// so that a reader that follows the tags takes a string for a text only and
// a number for a number only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "record/text.hpp"
#include "support/error.hpp"

namespace sorrel::context::yaml {

enum class NodeKind : uint8_t { Scalar, Mapping, Sequence, Alias };

// No Sorrel config nests deeper than about ten levels. The bound is low
// because of libyaml's cost of deep flow nesting: every token it scans
// looks at the possible simple key of each open flow level, so a nest of
// depth d costs d squared, and a document of nests d deep costs its size
// times d (1 MB of nests 5,000 deep took 6 s). At 100 levels the worst
// megabyte parses in a third of a second. The check is made as each
// collection opens, when libyaml has read at most about 1,024 characters
// past it.
inline constexpr int kMaxDepth = 100;

// Where a Document keeps the texts that differ from their bytes in the
// input (escapes, folding).
enum class Pool : uint8_t {
  kOwn,  // a pool of its own, which goes with the document
  // The arena of the translation (record::ArenaScope) when one is installed,
  // else its own: a reader may then keep views of every text for as long
  // as the scope lasts, after the document is gone. Only for a document
  // that ends within the scope it was loaded in.
  kArena,
};

struct LoadOptions {
  // Check keys (no repeats, scalars only) in every mapping, or only in the
  // root mapping, for a reader that looks at nothing below the top level.
  bool check_nested_keys = true;
  // Accept a key repeated in one mapping, for the position tree, where a
  // later pair replaces an earlier one (find_key finds the last). The
  // decoder then refuses the repeats itself (see Document::keys_unique).
  bool allow_repeated_keys = false;
  Pool pool = Pool::kOwn;
};

class Document;

namespace detail {

// A growable array of plain values in one malloc'd block, for the document's
// tables. The loader reserves more than most documents need and gives the
// rest back at the end; realloc does both without copying where it can (glibc
// remaps large blocks and splits small ones), where a vector would copy the
// whole table on every growth and once more to shrink.
template <typename T>
class Table {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Table() = default;
  Table(const Table& o) { *this = o; }
  Table(Table&& o) noexcept { swap(o); }
  Table& operator=(const Table& o) {
    if (this != &o) {
      size_ = 0;
      append(o.data_, o.size_);
    }
    return *this;
  }
  Table& operator=(Table&& o) noexcept {
    swap(o);
    return *this;
  }
  ~Table() { std::free(data_); }

  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }

  void push_back(const T& v) {
    if (size_ == capacity_) Grow(1);
    data_[size_++] = v;
  }
  void append(const T* values, size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    if (n) std::memcpy(data_ + size_, values, n * sizeof(T));
    size_ += n;
  }
  // Room for n values in all; a reservation that is only a guess is simply
  // not made when memory is short.
  void reserve_hint(size_t n) {
    if (n > capacity_) Resize(n);
  }
  // The block, now the caller's to free.
  T* release() {
    size_ = capacity_ = 0;
    return std::exchange(data_, nullptr);
  }
  void shrink_to_fit() {
    if (size_ == 0) {
      std::free(std::exchange(data_, nullptr));
      capacity_ = 0;
    } else if (size_ < capacity_) {
      Resize(size_);
    }
  }

 private:
  void swap(Table& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
  }
  void Grow(size_t more) {
    if (more > std::numeric_limits<size_t>::max() / sizeof(T) - size_ ||
        !Resize(std::max({size_ + more, capacity_ * 2, size_t{16}}))) {
      throw std::bad_alloc();
    }
  }
  bool Resize(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) return false;
    void* p = std::realloc(data_, n * sizeof(T));
    if (!p) return false;
    data_ = static_cast<T*>(p);
    capacity_ = n;
    return true;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace detail

// A read-only view of one node.
class DocNodeRef {
 public:
  DocNodeRef() = default;
  DocNodeRef(const Document* doc, uint32_t index) : doc_(doc), index_(index) {}

  explicit operator bool() const { return doc_ != nullptr; }
  uint32_t index() const { return index_; }
  NodeKind kind() const;
  // Where the node starts (from 1; columns in characters). Anchors and tags
  // do not move a collection: a block mapping is at its first key, a flow
  // collection at its "{" or "[".
  int64_t line() const;
  int64_t column() const;

  // Scalars.
  std::string_view text() const;
  bool plain() const;              // written without quotes or block indicator
  // Whether text() lies in the input or in the translation's arena (see
  // Pool), so that it outlives the document; else it lies in the
  // document's own pool, which goes with it.
  bool lasting() const;
  std::string_view tag() const;    // explicit tag as resolved by libyaml ("" when none)
  // Mappings: number of pairs and each key and value. Sequences: items.
  size_t size() const;
  DocNodeRef key(size_t i) const;    // always a scalar (aliases to scalars resolved)
  DocNodeRef key_as_written(size_t i) const;  // the key node itself, alias or scalar
  // The index of the last pair with this key, or nothing. Large mappings
  // are looked up through an index made on first use.
  std::optional<size_t> find_key(std::string_view key) const;
  DocNodeRef value(size_t i) const;
  DocNodeRef item(size_t i) const;
  // Aliases: the anchored node.
  DocNodeRef target() const;

 private:
  std::string_view stored_tag() const;  // of a tagged node

  const Document* doc_ = nullptr;
  uint32_t index_ = 0;
};

class Document {
 public:
  // A failed load's text leads with the place ("line 4 col 1: ..."), and
  // its one Problem holds that place apart, with the path of the node
  // where the loader knows it: exactly for the load-time checks, the
  // innermost open collection for the parser's errors, none for the
  // scanner's and the reader's, which run ahead of what has been built.
  static Result<Document> Load(std::string_view input, const LoadOptions& options = {});
  // A JSON text (RFC 8259) with the same checks as Load's (repeated keys,
  // depth), each error located and put into Error::problems as well
  // (json_load.cpp).
  static Result<Document> LoadJSON(std::string_view input, Pool pool = Pool::kOwn);

  DocNodeRef Root() const { return has_root_ ? DocNodeRef(this, root_) : DocNodeRef(); }
  // Whether loading refused repeated keys in every mapping; when not, a
  // reader that must refuse them checks with CheckKeysOf.
  bool keys_unique() const { return keys_unique_; }
  size_t node_count() const { return nodes_.size(); }
  // The size of the input in bytes.
  size_t input_size() const { return input_.size(); }
  // Bytes held besides the input (for the benchmarks' memory figures).
  size_t MemoryBytes() const;

 private:
  friend class DocNodeRef;
  friend class Loader;
  friend class JSONLoader;

  // 12 bytes: the line shares its word with the kind and the flags, which
  // leaves 2^27 lines, more than any input Sorrel reads has, and the column
  // its word with the count. A column or count of 0xffff or more (a long
  // line, a long scalar, a large collection) moves both to wide_, which
  // 100,000-file configs hold a handful of: the table is the largest part
  // of the memory a translation takes while it decodes.
  struct Node {
    uint32_t line_kind;
    uint32_t first;   // scalar: text offset; collection: index in links_; alias: target
    uint32_t narrow;  // the column, and the count above it (kWide: both in wide_)
    // count: scalar: text length; mapping: pairs; sequence: items

    static constexpr uint32_t kNarrowLimit = 0xffff;
    static constexpr uint32_t kWide = 0xffffffff;

    static constexpr uint32_t kLineMask = (1u << 27) - 1;
    uint32_t line() const { return line_kind & kLineMask; }
    NodeKind kind() const { return static_cast<NodeKind>((line_kind >> 27) & 3); }
    uint8_t flags() const { return static_cast<uint8_t>(line_kind >> 29); }
    void add_flags(uint8_t f) { line_kind |= static_cast<uint32_t>(f) << 29; }
  };
  static constexpr uint8_t kPlain = 1;
  static constexpr uint8_t kInInput = 2;
  static constexpr uint8_t kTagged = 4;
  // Closes the collection `node`: the children pending from `first` on
  // become its links (a mapping's keys only, each value being the node
  // after its key) and leave `pending`. Both loaders close collections so.
  // False, with nothing changed, when the links would not fit.
  bool Link(uint32_t node, std::vector<uint32_t>& pending, size_t first);
  // The tables live as long as the translation: each loader gives back
  // their slack once it is done.
  // Both loaders start the pool so: with Pool::kArena and a scope
  // installed, its block is made to be handed to the scope's arena (by
  // Trim, without a copy).
  void StartPool(Pool pool);
  void Trim();
  const char* pool() const { return arena_pool_ ? arena_pool_ : pool_.data(); }
  // The tag of a tagged scalar of a JSON document, told by its text:
  // tags of JSON scalars are not stored.
  static std::string_view JSONTag(std::string_view text);

  std::string_view input_;
  detail::Table<char> pool_;
  record::Arena* pool_arena_ = nullptr;  // where the pool goes once loaded
  const char* arena_pool_ = nullptr;     // its bytes there
  detail::Table<Node> nodes_;
  // Children: a mapping lists its keys (each value is the node right after
  // its key), a sequence its items.
  detail::Table<uint32_t> links_;
  std::unordered_map<uint32_t, std::string> tags_;
  struct Wide {
    uint32_t column, count;
  };
  std::unordered_map<uint32_t, Wide> wide_;  // by node
  [[gnu::always_inline]] uint32_t Column(uint32_t node) const {
    const uint32_t w = nodes_[node].narrow;
    return w != Node::kWide ? (w & 0xffff) : WideOf(node).column;
  }
  [[gnu::always_inline]] uint32_t Count(uint32_t node) const {
    const uint32_t w = nodes_[node].narrow;
    return w != Node::kWide ? (w >> 16) : WideOf(node).count;
  }
  // Out of line: the readers inline Column and Count, and hardly a node is wide.
  [[gnu::cold]] const Wide& WideOf(uint32_t node) const;
  void SetColumnCount(uint32_t node, uint32_t column, uint32_t count) {
    Node& n = nodes_[node];
    if (column < Node::kNarrowLimit && count < Node::kNarrowLimit) {
      if (n.narrow == Node::kWide) wide_.erase(node);
      n.narrow = column | (count << 16);
    } else {
      n.narrow = Node::kWide;
      wide_[node] = Wide{column, count};
    }
  }
  void SetCount(uint32_t node, uint32_t count) { SetColumnCount(node, Column(node), count); }
  // Key indexes of large mappings, by node; keys are copied, so that the
  // index stays valid however the document is moved.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using KeyIndex = std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>>;
  mutable std::unordered_map<uint32_t, KeyIndex> key_index_;
  uint32_t root_ = 0;
  bool has_root_ = false;
  bool keys_unique_ = false;
  bool json_ = false;  // loaded by LoadJSON
};

// The loader's own error for the first key of a mapping that is not a
// scalar or that repeats an earlier one ("line 3 col 1: mapping key \"a\"
// already defined at line 1 col 1"), or nothing.
Status CheckKeysOf(DocNodeRef mapping);

// The readers ask these for every node they visit: defined here, and
// always inlined (each is a load or two), so that they fold into the walk.
[[gnu::always_inline]] inline NodeKind DocNodeRef::kind() const { return doc_->nodes_[index_].kind(); }
[[gnu::always_inline]] inline int64_t DocNodeRef::line() const { return doc_->nodes_[index_].line(); }
[[gnu::always_inline]] inline int64_t DocNodeRef::column() const { return doc_->Column(index_); }
[[gnu::always_inline]] inline std::string_view DocNodeRef::text() const {
  const Document::Node& n = doc_->nodes_[index_];
  if (n.kind() != NodeKind::Scalar) return {};
  const char* base = (n.flags() & Document::kInInput) ? doc_->input_.data() : doc_->pool();
  return std::string_view(base + n.first, doc_->Count(index_));
}
[[gnu::always_inline]] inline bool DocNodeRef::plain() const { return doc_->nodes_[index_].flags() & Document::kPlain; }
[[gnu::always_inline]] inline std::string_view DocNodeRef::tag() const {
  if (!(doc_->nodes_[index_].flags() & Document::kTagged)) return {};
  return stored_tag();
}
[[gnu::always_inline]] inline size_t DocNodeRef::size() const {
  const auto& n = doc_->nodes_[index_];
  return n.kind() == NodeKind::Mapping || n.kind() == NodeKind::Sequence ? doc_->Count(index_) : 0;
}
[[gnu::always_inline]] inline DocNodeRef DocNodeRef::key_as_written(size_t i) const {
  return DocNodeRef(doc_, doc_->links_[doc_->nodes_[index_].first + i]);
}
[[gnu::always_inline]] inline DocNodeRef DocNodeRef::target() const {
  return DocNodeRef(doc_, doc_->nodes_[index_].first);
}
[[gnu::always_inline]] inline DocNodeRef DocNodeRef::key(size_t i) const {
  DocNodeRef k = key_as_written(i);
  return k.kind() == NodeKind::Alias ? k.target() : k;
}
[[gnu::always_inline]] inline DocNodeRef DocNodeRef::value(size_t i) const {
  // A value's first event always follows its key's, so it is the next node.
  return DocNodeRef(doc_, doc_->links_[doc_->nodes_[index_].first + i] + 1);
}
[[gnu::always_inline]] inline DocNodeRef DocNodeRef::item(size_t i) const {
  return DocNodeRef(doc_, doc_->links_[doc_->nodes_[index_].first + i]);
}

}  // namespace sorrel::context::yaml
