/*
 * Checks how trees are read back and compared, using trees that Build makes from nested literals.
 * The tree tests cover iteration, repeated keys, number literals and text facts; the value tests
 * cover equality and the panics on misuse. The table-driven tests put the current row into
 * SCOPED_TRACE, so a failure points at it.
 */
#include "encoding/value/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "encoding/value/testing/literal.hpp"

namespace sorrel::encoding {
namespace {

using testing::Array;
using testing::Build;
using testing::Literal;
using testing::Object;

std::vector<std::string> Keys(Value o) {
  std::vector<std::string> keys;
  for (const Value::Member& m : o.members()) keys.emplace_back(m.key);
  return keys;
}

TEST(TreeTest, WalksChildrenPastNestedSubtrees) {
  Tree t = Build(Object{{"a", Array{1, Array{2, Object{{"x", 3}}}, "s"}}, {"b", true}, {"c", Object{}}});
  Value root = t.root();
  EXPECT_EQ(root.size(), 3u);
  EXPECT_EQ(Keys(root), (std::vector<std::string>{"a", "b", "c"}));
  std::vector<Value::Kind> kinds;
  for (Value e : root.Find("a")->elements()) kinds.push_back(e.kind());
  EXPECT_EQ(kinds, (std::vector<Value::Kind>{Value::Kind::kNumber, Value::Kind::kArray,
                                              Value::Kind::kText}));
  EXPECT_TRUE(root.Find("b")->boolean());
  EXPECT_TRUE(root.Find("c")->empty());
  EXPECT_FALSE(root.Find("d").has_value());
  // Keys are nodes too: 1 for the root, 9 for "a" with its nested array, 2 for "b" and 2 for "c".
  EXPECT_EQ(t.node_count(), 14u);
  EXPECT_TRUE(Tree().root().is_null());
}

TEST(TreeTest, RepeatedKeysKeepTheirPlacesAndFindTakesTheLast) {
  Tree t = Build(Object{{"a", 1}, {"b", 2}, {"a", 3}});
  EXPECT_EQ(Keys(t.root()), (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_EQ(t.root().Find("a")->number_text(), "3");
  // Equality settles the repeated "a" to 3 on the left, and member order does not matter, so both
  // sides hold the same two members.
  EXPECT_TRUE(t.root() == Build(Object{{"b", 2}, {"a", 3}}).root());
}

TEST(TreeTest, NumbersKeepTheirLiterals) {
  Tree t = Build(Array{9007199254740993LL, 1.5, 1e6});
  std::vector<Value> n(t.root().elements().begin(), t.root().elements().end());
  EXPECT_EQ(n[0].number_text(), "9007199254740993");
  EXPECT_TRUE(n[0].is_integer());
  // 2^53 + 1 has no double of its own and rounds to 2^53, while the literal checked above stays
  // exact.
  EXPECT_EQ(n[0].number(), 9007199254740992.0);
  EXPECT_EQ(n[1].number(), 1.5);
  EXPECT_FALSE(n[1].is_integer());
  EXPECT_EQ(n[2].number(), 1e6);
}

TEST(TreeTest, TextFacts) {
  struct Case {
    std::string text;
    uint8_t want;
  } cases[] = {
      {"plain", 0},
      {"a\nb", kTextLineFeed},
      {"a\tb", kTextTab},
      {"a\rb", kTextSpecial},
      {"\x7f", kTextSpecial},
      {"é😀", kTextNonASCII},
      {"\u0085", kTextNonASCII | kTextSpecial},
      {"\u2028", kTextNonASCII | kTextSpecial},
      {"\ufeff", kTextNonASCII | kTextSpecial},
      {"\uffff", kTextNonASCII | kTextSpecial},
      {"\xff", kTextInvalidUTF8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Build stores strings through TreeBuilder::Text, which keeps invalid bytes. ValidText would
    // replace "\xff", and the last row would see kTextNonASCII instead.
    EXPECT_EQ(Build(c.text).root().text_facts(), c.want);
  }
}

TEST(ValueTest, Equality) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    Literal a, b;
    bool equal;
  } cases[] = {
      {"null", Literal(), Literal(nullptr), true},
      {"kinds differ", 0, false, false},
      {"text vs null", "", Literal(), false},
      {"int and double", 2, 2.0, true},
      {"integers by their digits", 9007199254740993LL, 9007199254740992LL, false},
      {"nan", nan, nan, true},
      {"nan vs number", nan, 0, false},
      {"member order is free", Object{{"a", 1}, {"b", Array{1, "x"}}},
       Object{{"b", Array{1, "x"}}, {"a", 1}}, true},
      {"element order counts", Array{1, 2}, Array{2, 1}, false},
      {"missing member", Object{{"a", 1}}, Object{{"b", 1}}, false},
      {"nested difference", Object{{"a", Object{{"b", true}}}}, Object{{"a", Object{{"b", false}}}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tree a = Build(c.a), b = Build(c.b);
    EXPECT_EQ(a.root() == b.root(), c.equal);
    // Compared both ways, so that rows with mixed operands, such as int and double, are tried with
    // either one first.
    EXPECT_EQ(b.root() == a.root(), c.equal);
  }
}

TEST(ValueDeathTest, WrongKindPanics) {
  Tree t = Build("x");
  // EXPECT_EXIT runs the statement in a child process, so the panic ends only that child. number()
  // reaches the kind check through number_text() and NodeOf.
  EXPECT_EXIT(t.root().number(), ::testing::ExitedWithCode(2), "panic: value is text, not number");
  EXPECT_EXIT(TreeBuilder().Close(), ::testing::ExitedWithCode(2), "panic: nothing open to close");
}

}  // namespace
}  // namespace sorrel::encoding
