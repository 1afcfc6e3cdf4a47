#include "encoding/value/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>

namespace sorrel::encoding {
namespace {

// A pointer must not slip into a tree as a boolean.
static_assert(!std::is_constructible_v<Value, const int*>);

std::vector<std::string> Keys(const Object& o) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : o) keys.push_back(k);
  return keys;
}

TEST(ObjectTest, LaterRepeatedKeyWinsInFirstPlace) {
  Object small({{"a", 1}, {"b", 2}, {"a", 3}, {"c", 4}, {"b", 5}, {"a", 6}});
  EXPECT_EQ(Keys(small), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(*small.Find("a"), Value(6));
  EXPECT_EQ(*small.Find("b"), Value(5));
  EXPECT_EQ(small.Find("d"), nullptr);

  // Large enough for the hashed path: k0..k29, then k0..k29 again with new values.
  std::vector<Object::Member> members;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 30; ++i) members.emplace_back("k" + std::to_string(i), round * 100 + i);
  }
  Object large(std::move(members));
  ASSERT_EQ(large.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(large.members()[i].first, "k" + std::to_string(i));
    EXPECT_EQ(large.members()[i].second, Value(100 + i));
  }
}

TEST(ObjectTest, SetReplacesInPlaceOrAppends) {
  Object o{{"x", 1}, {"y", 2}};
  o.Set("x", "one");
  o.Set("z", true);
  EXPECT_EQ(Keys(o), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(*o.Find("x"), Value("one"));
  EXPECT_EQ(*o.Find("z"), Value(true));
}

TEST(ValueTest, Equality) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    Value a, b;
    bool equal;
  } cases[] = {
      {"null", Value(), Value(nullptr), true},
      {"kinds differ", Value(0), Value(false), false},
      {"text vs null", Value(""), Value(), false},
      {"int and double", Value(2), Value(2.0), true},
      {"nan", Value(nan), Value(nan), true},
      {"nan vs number", Value(nan), Value(0), false},
      {"member order is free", Value(Object{{"a", 1}, {"b", Value(Value::Array{1, "x"})}}),
       Value(Object{{"b", Value(Value::Array{1, "x"})}, {"a", 1}}), true},
      {"element order counts", Value(Value::Array{1, 2}), Value(Value::Array{2, 1}), false},
      {"missing member", Value(Object{{"a", 1}}), Value(Object{{"b", 1}}), false},
      {"nested difference", Value(Object{{"a", Value(Object{{"b", true}})}}),
       Value(Object{{"a", Value(Object{{"b", false}})}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
  }
}

TEST(ValueTest, DestroysDeepTreesWithoutRecursion) {
  // Far deeper than any stack would allow one frame per level.
  Value v = "leaf";
  for (int i = 0; i < 200000; ++i) {
    if (i % 2 == 0) {
      Value::Array a;
      a.push_back(std::move(v));
      a.push_back(i);
      v = std::move(a);
    } else {
      std::vector<Object::Member> m;
      m.emplace_back("k", std::move(v));
      v = Object(std::move(m));
    }
  }
  v = nullptr;
  EXPECT_TRUE(v.is_null());
}

TEST(ValueDeathTest, WrongKindPanics) {
  EXPECT_EXIT(Value("x").number(), testing::ExitedWithCode(2), "panic: value is text, not number");
}

}  // namespace
}  // namespace sorrel::encoding
