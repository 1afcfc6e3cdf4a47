// Tree and Value: a generic tree of JSON-like data (null, boolean, number,
// text, array, object), the form a document takes between a decoder and an
// encoder that know nothing of its schema.
//
//   Result<Tree> t = ParseJSON(R"({"name": "web", "ports": [80, 443]})");
//   Value root = t->root();
//   root.Find("name")->text();               // "web"
//   for (Value port : root.Find("ports")->elements()) port.number();
//
// A Tree is flat: its nodes lie in one array in document order, 16 bytes
// each, and its texts and number literals in one byte buffer, so that
// building, walking and dropping a tree of any size or depth costs no
// allocation per node and no recursion. A Value is a view of one node: cheap
// to copy, valid while its tree lives unchanged.
//
// Numbers keep the literal they were written with (number_text), so integers
// stay exact however long; number() reads the literal as a double. An object
// keeps its members as they were added, repeated keys included; Find, and
// equality, take the last value of a repeated key, as a decoder into a map
// would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/grow.hpp"
#include "support/pod_vector.hpp"

namespace sorrel::encoding {

class Tree;

// What a text holds, found once when the text enters the tree, so that an
// encoder picks a style for it without reading it again.
enum TextFacts : uint8_t {
  kTextLineFeed = 1,  // "\n"
  kTextTab = 2,       // "\t"
  // A character that YAML carries only as an escape in a double-quoted text:
  // another control character (CR included), DEL, a C1 control, U+FEFF,
  // U+FFFE or U+FFFF, or one of the line breaks U+0085, U+2028, U+2029.
  kTextSpecial = 4,
  kTextNonASCII = 8,
  kTextInvalidUTF8 = 16,  // only from TreeBuilder::Text, never from a parser
};

// The facts of one code point, and of a whole text.
uint8_t RuneFacts(uint32_t rune);
uint8_t FactsOf(std::string_view text);

class Value {
 public:
  enum class Kind : uint8_t { kNull, kBool, kNumber, kText, kArray, kObject };
  struct Member;
  template <typename T>
  class Range;

  Kind kind() const;
  bool is_null() const { return kind() == Kind::kNull; }

  // Typed access. Asking for the wrong kind is a programming error and panics.
  bool boolean() const;
  double number() const;
  // The number as written: a JSON number literal.
  std::string_view number_text() const;
  // Whether the number is written as an integer (an optional "-" and digits).
  bool is_integer() const;
  std::string_view text() const;
  // TextFacts of the text.
  uint8_t text_facts() const;

  // Elements of an array or members of an object.
  size_t size() const;
  bool empty() const { return size() == 0; }
  Range<Value> elements() const;
  Range<Member> members() const;
  // The last member named `key`, if any.
  std::optional<Value> Find(std::string_view key) const;

  // Structural equality: objects compare as maps (any order, the last value of
  // a repeated key), numbers written as integers by their digits and others as
  // doubles (a NaN equals a NaN: the trees hold the same thing).
  friend bool operator==(const Value& a, const Value& b);

  // Where the node lies in its tree (nodes in document order).
  uint32_t index() const { return index_; }

 private:
  friend class Tree;
  friend class TreeBuilder;
  Value(const Tree* tree, uint32_t index) : tree_(tree), index_(index) {}
  // One past the last node of the subtree at `index`.
  static uint32_t EndOf(const Tree* tree, uint32_t index);

  const Tree* tree_;
  uint32_t index_;
};

struct Value::Member {
  std::string_view key;
  Value value;
  uint8_t key_facts;  // TextFacts of the key
};

// Forward iteration over the children of an array or object, skipping each
// child's subtree by its recorded end.
template <typename T>
class Value::Range {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T;

    iterator() = default;
    T operator*() const;
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    friend class Range;
    iterator(const Tree* tree, uint32_t at) : tree_(tree), at_(at) {}
    const Tree* tree_ = nullptr;
    uint32_t at_ = 0;
  };

  iterator begin() const { return iterator(tree_, first_); }
  iterator end() const { return iterator(tree_, end_); }

 private:
  friend class Value;
  Range(const Tree* tree, uint32_t first, uint32_t end) : tree_(tree), first_(first), end_(end) {}
  const Tree* tree_;
  uint32_t first_, end_;
};

class Tree {
 public:
  // The null document.
  Tree();

  Value root() const { return Value(this, 0); }
  size_t node_count() const { return nodes_.size(); }
  // Bytes held: the node array and the byte buffer.
  size_t MemoryBytes() const;

  friend bool operator==(const Tree& a, const Tree& b) { return a.root() == b.root(); }

 private:
  friend class Value;
  friend class TreeBuilder;

  struct Node {
    Value::Kind kind;
    // A boolean's value; a text's TextFacts; 1 for a number written as an
    // integer.
    uint8_t flags;
    uint32_t end;     // one past the last node of this subtree
    uint32_t offset;  // a text or number: where it starts in bytes_
    uint32_t length;  // a text or number: its bytes; an array or object: its children
  };
  static_assert(sizeof(Node) == 16);

  // Node `i`, which must be of kind `want` or `other` (a panic names `what`
  // otherwise), and the bytes of a text or number node.
  const Node& NodeOf(uint32_t i, Value::Kind want, Value::Kind other, std::string_view what) const;
  std::string_view BytesOf(const Node& n) const {
    return std::string_view(bytes_).substr(n.offset, n.length);
  }

  std::string bytes_;
  PodVector<Node> nodes_;  // grown in place: the tree of a large output reaches megabytes
};

// Builds a Tree in document order: scalars, and arrays and objects opened and
// closed around their children; in an object each member is its key (a Text)
// followed by its value.
//
//   TreeBuilder b;
//   b.Open(Value::Kind::kObject);
//   b.Text("ports");
//   b.Open(Value::Kind::kArray);
//   b.Integer("80");
//   b.Close();
//   b.Close();
//   Tree t = std::move(b).Finish();
class TreeBuilder {
 public:
  TreeBuilder();
  // Starts the byte buffer with `bytes`, to which TextAt and NumberAt refer.
  explicit TreeBuilder(std::string bytes);

  void Null();
  void Bool(bool b);
  // Shortest digits that read back as `n`; NaN and the infinities as "nan",
  // "inf" and "-inf".
  void Number(double n);
  // An integer written as an optional "-" and decimal digits.
  void Integer(std::string_view digits);
  void Integer(int64_t n);
  void Text(std::string_view text);
  // The text with each byte that is not part of valid UTF-8 replaced by
  // U+FFFD, as a JSON text holds it.
  void ValidText(std::string_view text);
  void Open(Value::Kind kind);
  void Close();

  // A text or number already in the byte buffer, for decoders that read it in
  // place.
  void TextAt(size_t offset, size_t length, uint8_t facts);
  void NumberAt(size_t offset, size_t length, bool integer);
  std::string& bytes() { return tree_.bytes_; }

  size_t depth() const { return open_.size(); }
  // Whether a text lay beyond the 4 GiB that a tree's offsets reach; its
  // node then holds the empty text.
  bool too_large() const { return too_large_; }
  // The tree; it must hold exactly one complete root value.
  Tree Finish() &&;

 private:
  void Add(Value::Kind kind, uint8_t flags, size_t offset, size_t length);
  Tree tree_;
  FaultAhead ahead_, nodes_ahead_;  // of the texts and of the nodes
  // Nodes of the arrays and objects open now, innermost last.
  std::vector<uint32_t> open_;
  bool too_large_ = false;
};

// The kind's name as messages show it: "null", "boolean", "number", "text",
// "array", "object".
std::string_view KindName(Value::Kind kind);

inline uint32_t Value::EndOf(const Tree* tree, uint32_t index) { return tree->nodes_[index].end; }

template <>
inline Value Value::Range<Value>::iterator::operator*() const {
  return Value(tree_, at_);
}
template <>
inline Value::Member Value::Range<Value::Member>::iterator::operator*() const {
  const Value key(tree_, at_);
  return Member{key.text(), Value(tree_, at_ + 1), key.text_facts()};
}
template <>
inline Value::Range<Value>::iterator& Value::Range<Value>::iterator::operator++() {
  at_ = Value::EndOf(tree_, at_);
  return *this;
}
template <>
inline Value::Range<Value::Member>::iterator& Value::Range<Value::Member>::iterator::operator++() {
  at_ = Value::EndOf(tree_, at_ + 1);
  return *this;
}

}  // namespace sorrel::encoding
