/*
 * Turns nested test literals into a Tree: Build runs Add over the root literal and finishes the
 * builder, while Add picks the builder call for the variant's alternative and recurses between
 * Open and Close for arrays and objects.
 */
#include "encoding/value/testing/literal.hpp"

namespace sorrel::encoding::testing {

Array::Array(std::initializer_list<Literal> e) : elements(e) {}

Object::Object(std::initializer_list<std::pair<std::string, Literal>> m) : members(m) {}

void Add(TreeBuilder& b, const Literal& l) {
  std::visit(
      [&b](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          b.Null();
        } else if constexpr (std::is_same_v<T, bool>) {
          b.Bool(v);
        } else if constexpr (std::is_same_v<T, long long>) {
          b.Integer(std::to_string(v));
        } else if constexpr (std::is_same_v<T, double>) {
          b.Number(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          b.Text(v);
        } else if constexpr (std::is_same_v<T, Array>) {
          b.Open(Value::Kind::kArray);
          for (const Literal& e : v.elements) Add(b, e);
          b.Close();
        } else {
          b.Open(Value::Kind::kObject);
          for (const auto& [key, value] : v.members) {
            // The key goes in as a text node just before its value; Close counts both and halves
            // the total, so this pairing has to hold.
            b.Text(key);
            Add(b, value);
          }
          b.Close();
        }
      },
      l.v_);
}

Tree Build(const Literal& literal) {
  TreeBuilder b;
  Add(b, literal);
  return std::move(b).Finish();
}

}  // namespace sorrel::encoding::testing
