// Test help: value trees written out in a test as nested literals.
//
//   Tree t = Build(Object{{"name", "web"}, {"ports", Array{80, 443}}, {"tls", Literal()}});
//
// An int is written as an integer, a double by its shortest digits, a text
// as it is (any bytes); Literal() is null.
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "encoding/value/value.hpp"

namespace sorrel::encoding::testing {

class Literal;

struct Array {
  Array(std::initializer_list<Literal> e);
  Array() = default;
  std::vector<Literal> elements;
};

struct Object {
  Object(std::initializer_list<std::pair<std::string, Literal>> m);
  Object() = default;
  std::vector<std::pair<std::string, Literal>> members;
};

class Literal {
 public:
  Literal() = default;
  Literal(std::nullptr_t) {}  // NOLINT: implicit so that tables read naturally
  template <typename B>
  requires std::same_as<B, bool> Literal(B b) : v_(b) {}  // NOLINT
  Literal(int n) : v_(static_cast<long long>(n)) {}      // NOLINT
  Literal(long long n) : v_(n) {}                         // NOLINT
  Literal(double n) : v_(n) {}                            // NOLINT
  Literal(const char* t) : v_(std::string(t)) {}          // NOLINT
  Literal(std::string t) : v_(std::move(t)) {}            // NOLINT
  Literal(std::string_view t) : v_(std::string(t)) {}     // NOLINT
  Literal(Array a) : v_(std::move(a)) {}                  // NOLINT
  Literal(Object o) : v_(std::move(o)) {}                 // NOLINT

  bool is_text() const { return std::holds_alternative<std::string>(v_); }
  const std::string& text() const { return std::get<std::string>(v_); }

 private:
  friend void Add(TreeBuilder& b, const Literal& l);
  std::variant<std::monostate, bool, long long, double, std::string, Array, Object> v_;
};

Tree Build(const Literal& literal);

}  // namespace sorrel::encoding::testing
