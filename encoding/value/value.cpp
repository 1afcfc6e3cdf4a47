/*
 * Builds and reads a tree held as one flat node array plus one byte buffer. TreeBuilder appends
 * nodes in document order through Add, and Close then fills in where an array's or object's
 * subtree ends. A Value is an index into that array; its typed accessors check the node's kind
 * through NodeOf and panic on a mismatch. Iteration starts at the node after the parent and hops
 * from subtree end to subtree end, so it relies on Close having run. Equality settles repeated
 * keys before it compares objects.
 */
#include "encoding/value/value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "support/panic.hpp"
#include "support/utf8.hpp"

namespace sorrel::encoding {

uint8_t RuneFacts(uint32_t r) {
  // Line feed and tab are tested first because the range below 0x20 would otherwise report them as
  // special; a carriage return does fall through to it.
  if (r == '\n') return kTextLineFeed;
  if (r == '\t') return kTextTab;
  if (r < 0x20 || r == 0x7f) return kTextSpecial;
  if (r < 0x80) return 0;
  if (r <= 0x9f || r == 0xfeff || r == 0xfffe || r == 0xffff || r == 0x2028 || r == 0x2029) {
    return kTextNonASCII | kTextSpecial;  // U+0085 is among the C1 controls
  }
  return kTextNonASCII;
}

uint8_t FactsOf(std::string_view text) {
  uint8_t facts = 0;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      ++i;
      continue;
    }
    uint32_t r;
    const size_t n = DecodeRune(text, i, &r);
    // Scanning stops at the first bad byte, so facts further on are not recorded: "\xff\n" yields
    // kTextInvalidUTF8 without kTextLineFeed.
    if (n == 0) return facts | kTextInvalidUTF8;
    facts |= RuneFacts(r);
    i += n;
  }
  return facts;
}

std::string_view KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::kNull:
      return "null";
    case Value::Kind::kBool:
      return "boolean";
    case Value::Kind::kNumber:
      return "number";
    case Value::Kind::kText:
      return "text";
    case Value::Kind::kArray:
      return "array";
    case Value::Kind::kObject:
      return "object";
  }
  Panic("unknown value kind");
}

namespace {

[[noreturn]] void WrongKind(Value::Kind have, std::string_view want) {
  Panic("value is " + std::string(KindName(have)) + ", not " + std::string(want));
}

}  // namespace

Value::Kind Value::kind() const { return tree_->nodes_[index_].kind; }

const Tree::Node& Tree::NodeOf(uint32_t i, Value::Kind want, Value::Kind other,
                               std::string_view what) const {
  const Node& n = nodes_[i];
  if (n.kind != want && n.kind != other) WrongKind(n.kind, what);
  return n;
}

bool Value::boolean() const {
  const Tree::Node& n = tree_->NodeOf(index_, Kind::kBool, Kind::kBool, "boolean");
  return n.flags != 0;
}

std::string_view Value::number_text() const {
  return tree_->BytesOf(tree_->NodeOf(index_, Kind::kNumber, Kind::kNumber, "number"));
}

bool Value::is_integer() const {
  const Tree::Node& n = tree_->NodeOf(index_, Kind::kNumber, Kind::kNumber, "number");
  return n.flags != 0;
}

double Value::number() const {
  const std::string_view literal = number_text();
  if (literal == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (literal == "inf") return HUGE_VAL;
  if (literal == "-inf") return -HUGE_VAL;
  double d = 0;
  auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), d);
  // from_chars leaves d at 0 for overflow and underflow alike, so strtod decides: 1e400 becomes
  // infinity. The copy supplies the terminating null that strtod needs.
  if (ec == std::errc::result_out_of_range) {
    // Too small rounds to zero, as arithmetic would; a parser refuses too large.
    d = std::strtod(std::string(literal).c_str(), nullptr);
  }
  return d;
}

std::string_view Value::text() const {
  return tree_->BytesOf(tree_->NodeOf(index_, Kind::kText, Kind::kText, "text"));
}

uint8_t Value::text_facts() const {
  const Tree::Node& n = tree_->NodeOf(index_, Kind::kText, Kind::kText, "text");
  return n.flags;
}

size_t Value::size() const {
  const Tree::Node& n = tree_->NodeOf(index_, Kind::kArray, Kind::kObject, "array or object");
  return n.length;
}

Value::Range<Value> Value::elements() const {
  const Tree::Node& n = tree_->NodeOf(index_, Kind::kArray, Kind::kArray, "array");
  // Children start right after their parent. An empty array at index 5 has end 6, so first equals
  // end and the range is empty.
  return Range<Value>(tree_, index_ + 1, n.end);
}

Value::Range<Value::Member> Value::members() const {
  const Tree::Node& n = tree_->NodeOf(index_, Kind::kObject, Kind::kObject, "object");
  return Range<Member>(tree_, index_ + 1, n.end);
}

std::optional<Value> Value::Find(std::string_view key) const {
  std::optional<Value> found;
  for (const Member& m : members()) {
    if (m.key == key) found = m.value;
  }
  return found;
}

namespace {

// An object's members as a map: sorted by key, the last of a repeated key
// kept.
std::vector<Value::Member> Settled(const Value& object) {
  std::vector<Value::Member> members(object.members().begin(), object.members().end());
  // The sort must be stable so that equal keys stay in document order. With a=1, b=2, a=3 it gives
  // a=1, a=3, b=2; the loop below then drops a=1, because the next key is the same, and keeps a=3,
  // b=2.
  std::stable_sort(members.begin(), members.end(),
                   [](const Value::Member& a, const Value::Member& b) { return a.key < b.key; });
  size_t kept = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
    members[kept++] = members[i];
  }
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
  return members;
}

// Integers are compared by their digits because doubles would merge large ones: 9007199254740993
// and 9007199254740992 read as the same double. If either side is not written as an integer, both
// go through number().
bool NumbersEqual(const Value& a, const Value& b) {
  if (a.is_integer() && b.is_integer()) return a.number_text() == b.number_text();
  const double x = a.number(), y = b.number();
  return x == y || (std::isnan(x) && std::isnan(y));
}

}  // namespace

bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::kNull:
      return true;
    case Value::Kind::kBool:
      return a.boolean() == b.boolean();
    case Value::Kind::kNumber:
      return NumbersEqual(a, b);
    case Value::Kind::kText:
      return a.text() == b.text();
    case Value::Kind::kArray:
      // The size check comes first because this form of std::equal does not know where b ends.
      // Nested values recurse through this operator.
      return a.size() == b.size() &&
             std::equal(a.elements().begin(), a.elements().end(), b.elements().begin());
    case Value::Kind::kObject: {
      const std::vector<Value::Member> x = Settled(a), y = Settled(b);
      return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                        [](const Value::Member& m, const Value::Member& n) {
                          return m.key == n.key && m.value == n.value;
                        });
    }
  }
  return false;
}

Tree::Tree() { nodes_.push_back(Node{Value::Kind::kNull, 0, 1, 0, 0}); }

size_t Tree::MemoryBytes() const { return bytes_.capacity() + nodes_.capacity() * sizeof(Node); }

// Tree() starts with a null node; left in place, it would count as the root and Add would panic on
// the first value.
TreeBuilder::TreeBuilder() { tree_.nodes_.clear(); }

TreeBuilder::TreeBuilder(std::string bytes) : TreeBuilder() { tree_.bytes_ = std::move(bytes); }

void TreeBuilder::Add(Value::Kind kind, uint8_t flags, size_t offset, size_t length) {
  constexpr size_t kMax = std::numeric_limits<uint32_t>::max();
  // Offsets are 32 bits wide: a text beyond 4 GiB of them marks the tree as
  // too large (the tree stays well formed, its caller gives up on it). Four
  // billion nodes would take 64 GiB before they were reached.
  if (offset > kMax || length > kMax - offset) {
    too_large_ = true;
    offset = length = 0;
  }
  if (tree_.nodes_.size() >= kMax) Panic("value tree of more than 4 billion nodes");
  if (open_.empty() && !tree_.nodes_.empty()) Panic("value tree with more than one root");
  // Counts direct children only, as just the innermost open node is touched. In an object, keys
  // and values both count until Close halves the total.
  if (!open_.empty()) ++tree_.nodes_[open_.back()].length;
  // An end of at + 1 is final for a scalar and provisional for an array or object, whose Close
  // overwrites it.
  const auto at = static_cast<uint32_t>(tree_.nodes_.size());
  tree_.nodes_.push_back(Tree::Node{kind, flags, at + 1, static_cast<uint32_t>(offset),
                                    static_cast<uint32_t>(length)});
  // For the nodes to come.
  nodes_ahead_.Before(tree_.nodes_.data(), tree_.nodes_.size() * sizeof(Tree::Node),
                      tree_.nodes_.capacity() * sizeof(Tree::Node), sizeof(Tree::Node));
}

void TreeBuilder::Null() { Add(Value::Kind::kNull, 0, 0, 0); }

void TreeBuilder::Bool(bool b) { Add(Value::Kind::kBool, b ? 1 : 0, 0, 0); }

void TreeBuilder::Number(double n) {
  char buf[32];
  std::string_view literal;
  if (std::isnan(n)) {
    literal = "nan";
  } else if (std::isinf(n)) {
    literal = n > 0 ? "inf" : "-inf";
  } else {
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    literal = std::string_view(buf, static_cast<size_t>(end - buf));
  }
  const size_t offset = tree_.bytes_.size();
  tree_.bytes_.append(literal);
  // Not flagged as an integer even when the digits look like one: 2.0 is stored as "2", yet
  // is_integer() is false.
  NumberAt(offset, literal.size(), false);
}

void TreeBuilder::Integer(std::string_view digits) {
  const std::string_view unsigned_part = digits.starts_with('-') ? digits.substr(1) : digits;
  if (unsigned_part.empty() ||
      !std::all_of(unsigned_part.begin(), unsigned_part.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    Panic("not an integer: " + std::string(digits));
  }
  const size_t offset = tree_.bytes_.size();
  tree_.bytes_.append(digits);
  NumberAt(offset, digits.size(), true);
}

void TreeBuilder::Integer(int64_t n) {
  char buf[24];  // INT64_MIN takes 20
  auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  const size_t offset = tree_.bytes_.size();
  tree_.bytes_.append(buf, end);
  NumberAt(offset, static_cast<size_t>(end - buf), true);
}

void TreeBuilder::Text(std::string_view text) {
  ahead_.Room(tree_.bytes_, text.size());
  const size_t offset = tree_.bytes_.size();
  tree_.bytes_.append(text);
  // FactsOf reads the text after the append, so the text must not point into this builder's own
  // buffer, which the append may move.
  TextAt(offset, text.size(), FactsOf(text));
}

void TreeBuilder::ValidText(std::string_view text) {
  ahead_.Room(tree_.bytes_, text.size());
  const size_t offset = tree_.bytes_.size();
  tree_.bytes_.append(text);
  uint8_t facts = FactsOf(text);
  // Valid text, the common path, is scanned once. Otherwise the raw copy is cut off again and
  // rewritten with replacements, and both facts and length are taken from the new bytes: a lone
  // "\xff" grows from one byte to three.
  if (facts & kTextInvalidUTF8) {
    tree_.bytes_.resize(offset);
    AppendValidUTF8(tree_.bytes_, text);
    facts = FactsOf(std::string_view(tree_.bytes_).substr(offset));
  }
  TextAt(offset, tree_.bytes_.size() - offset, facts);
}

void TreeBuilder::TextAt(size_t offset, size_t length, uint8_t facts) {
  Add(Value::Kind::kText, facts, offset, length);
}

void TreeBuilder::NumberAt(size_t offset, size_t length, bool integer) {
  Add(Value::Kind::kNumber, integer ? 1 : 0, offset, length);
}

void TreeBuilder::Open(Value::Kind kind) {
  if (kind != Value::Kind::kArray && kind != Value::Kind::kObject) {
    Panic("only an array or an object is opened");
  }
  // Add runs before the push so that the new node counts as a child of its parent, not of itself.
  // The stack holds indices because growing the node array may move it.
  Add(kind, 0, 0, 0);
  open_.push_back(static_cast<uint32_t>(tree_.nodes_.size() - 1));
}

void TreeBuilder::Close() {
  if (open_.empty()) Panic("nothing open to close");
  // For {"ports": [80]} the nodes are object 0, key 1, array 2 and number 3. Closing the array
  // sets its end to 4; closing the object halves its count of 2 to one member and sets its end to
  // 4 as well.
  Tree::Node& n = tree_.nodes_[open_.back()];
  if (n.kind == Value::Kind::kObject) {
    if (n.length % 2 != 0) Panic("an object closed after a key without its value");
    n.length /= 2;
  }
  n.end = static_cast<uint32_t>(tree_.nodes_.size());
  open_.pop_back();
}

// Moves the tree out, so the builder is spent afterwards. An unclosed node would still carry its
// provisional end, hence the first check.
Tree TreeBuilder::Finish() && {
  if (!open_.empty()) Panic("value tree finished with an array or object open");
  if (tree_.nodes_.empty()) Panic("value tree finished without a value");
  return std::move(tree_);
}

}  // namespace sorrel::encoding
