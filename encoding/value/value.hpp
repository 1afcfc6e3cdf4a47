// Value: a generic tree of JSON-like data (null, boolean, number, text, array,
// object), the form a document takes between a decoder and an encoder that
// know nothing of its schema.
//
//   Value v(Object{{"name", Value("web")}, {"ports", Value(Value::Array{80, 443})}});
//   v.object().Find("name")->text();  // "web"
//
// Numbers are doubles. An object keeps its members in the order they were
// added and its keys unique: a repeated key keeps the place of its first
// occurrence and takes the later value, as a decoder into a map would. Trees
// move cheaply; copying one copies every node. Destruction works at any depth;
// copying and comparing recurse once per level.
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sorrel::encoding {

class Value;

class Object {
 public:
  using Member = std::pair<std::string, Value>;

  Object() = default;
  // Takes the members in order, settling repeated keys as described above, in
  // time linear in their number.
  explicit Object(std::vector<Member> members);
  Object(std::initializer_list<Member> members);

  // Adds `key` at the end, or replaces the value of an existing `key` in
  // place. The lookup is linear: build large objects with the constructor.
  void Set(std::string key, Value value);
  const Value* Find(std::string_view key) const;
  Value* Find(std::string_view key);

  size_t size() const;
  bool empty() const;
  const std::vector<Member>& members() const { return members_; }
  std::vector<Member>::const_iterator begin() const;
  std::vector<Member>::const_iterator end() const;

  // Objects are equal when they hold the same keys with equal values, in any
  // order.
  friend bool operator==(const Object& a, const Object& b);

 private:
  friend class Value;
  void RemoveRepeatedKeys();

  std::vector<Member> members_;
};

class Value {
 public:
  // In the order of the alternatives below.
  enum class Kind { kNull, kBool, kNumber, kText, kArray, kObject };
  using Array = std::vector<Value>;

  Value() = default;        // null
  Value(std::nullptr_t) {}  // NOLINT: implicit so that tables read naturally
  // Only a real bool: a pointer or a number must not turn into one silently.
  template <typename B>
  requires std::same_as<B, bool> Value(B b) : v_(std::in_place_index<1>, b) {}  // NOLINT
  Value(double n) : v_(std::in_place_index<2>, n) {}                            // NOLINT
  Value(int n) : v_(std::in_place_index<2>, n) {}                               // NOLINT
  Value(std::string t) : v_(std::in_place_index<3>, std::move(t)) {}            // NOLINT
  Value(std::string_view t) : v_(std::in_place_index<3>, t) {}                  // NOLINT
  Value(const char* t) : v_(std::in_place_index<3>, t) {}                       // NOLINT
  Value(Array a) : v_(std::in_place_index<4>, std::move(a)) {}                  // NOLINT
  Value(Object o) : v_(std::in_place_index<5>, std::move(o)) {}                 // NOLINT

  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;
  // Tears nested arrays and objects down one by one, so that however deep the
  // tree, destroying it takes constant stack.
  ~Value();

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::kNull; }

  // Typed access. Asking for the wrong kind is a programming error and panics.
  bool boolean() const;
  double number() const;
  const std::string& text() const;
  std::string& text();
  const Array& array() const;
  Array& array();
  const Object& object() const;
  Object& object();

  // Structural equality; a NaN equals a NaN, as the tree holds the same thing.
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, double, std::string, Array, Object> v_;
};

// The kind's name as messages show it: "null", "boolean", "number", "text",
// "array", "object".
std::string_view KindName(Value::Kind kind);

inline size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline std::vector<Object::Member>::const_iterator Object::begin() const {
  return members_.begin();
}
inline std::vector<Object::Member>::const_iterator Object::end() const { return members_.end(); }

}  // namespace sorrel::encoding
