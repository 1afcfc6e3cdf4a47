/*
 * Exercises ParseJSON from outside, through the values it yields and the messages it fails with.
 * Accepted texts are compared with values built by hand, and rejected ones with the full error
 * text, offset included. The nesting limit is tested on both sides, with generated arrays and
 * objects.
 */
#include "encoding/json/json_parse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace sorrel::encoding {
namespace {

using namespace std::string_literals;
using Array = Value::Array;

TEST(ParseJSONTest, Values) {
  struct Case {
    std::string in;
    Value want;
  } cases[] = {
      {"null", Value()},
      {"true", true},
      {" false ", false},
      {"0", 0},
      {"-0", -0.0},
      {"42", 42},
      {"-12.25E-2", -0.1225},
      {"1.5e3", 1500},
      {"1E+2", 100},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"5e-324", std::numeric_limits<double>::denorm_min()},
      // Below the smallest double: rounds to zero rather than failing.
      {"1e-400", 0},
      {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
      {R"("\u00e9\u65E5 é")", "\u00e9\u65e5 é"},
      {R"("\u0000")", "\0"s},
      {R"("\ud83d\ude00")", "😀"},
      {R"("\ud800")", "\ufffd"},
      {R"("\udc00x")", "\ufffdx"},
      {R"("\ud800\u0041")", "\ufffdA"},
      {R"("\ud800\ud800\udc00")", "\ufffd\U00010000"},
      {"[]", Array{}},
      {"{}", Object{}},
      {"\t\r\n [ 1 , \"x\" ] \n", Array{1, "x"}},
      {R"([1,[2,[]],{}])", Array{1, Array{2, Array{}}, Object{}}},
      {R"({"a":1,"b":{"c":[true,null]}})",
       Object{{"a", 1}, {"b", Object{{"c", Array{true, Value()}}}}}},
      {R"({"a":1,"b":2,"a":3})", Object{{"a", 3}, {"b", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto v = ParseJSON(c.in);
    ASSERT_TRUE(v.ok()) << v.error().text;
    EXPECT_EQ(*v, c.want);
  }
  // In floating point -0.0 equals 0.0, so the sign bit has to be asked for directly.
  EXPECT_TRUE(std::signbit(ParseJSON("-0")->number()));
}

// A repeated name takes the last value but stays where it first appeared: "b" becomes 3 and still
// comes before "a".
TEST(ParseJSONTest, RepeatedNameKeepsFirstPlace) {
  auto v = ParseJSON(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(v.ok()) << v.error().text;
  const auto& members = v->object().members();
  // Guards the indexing below.
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].first, "b");
  EXPECT_EQ(members[0].second, Value(3));
  EXPECT_EQ(members[1].first, "a");
}

TEST(ParseJSONTest, Errors) {
  struct Case {
    // A std::string, so that the input with a zero byte keeps its full length.
    std::string in, want;
  } cases[] = {
      {"", "offset 0: expected a value, found end of input"},
      {"  ", "offset 2: expected a value, found end of input"},
      {"nul", R"(offset 0: expected "null", found "nul")"},
      {"True", R"(offset 0: expected a value, found "T")"},
      {"NaN", R"(offset 0: expected a value, found "N")"},
      {"[1,]", R"(offset 3: expected a value, found "]")"},
      {"[1 2]", R"(offset 3: expected "," or "]", found "2")"},
      {"[1", R"(offset 2: expected "," or "]", found end of input)"},
      {"[1}", R"(offset 2: expected "," or "]", found "}")"},
      {R"({"a" 1})", R"(offset 5: expected ":", found "1")"},
      {R"({"a":1,})", R"(offset 7: expected a member name, found "}")"},
      {"{1:2}", R"(offset 1: expected a member name, found "1")"},
      {R"({"a":1)", R"(offset 6: expected "," or "}", found end of input)"},
      {"[] x", R"(offset 3: expected end of input, found "x")"},
      {"01", R"(offset 1: expected end of input, found "1")"},
      {"-", "offset 1: expected a digit, found end of input"},
      {"-a", R"(offset 1: expected a digit, found "a")"},
      {"1.", "offset 2: expected a digit, found end of input"},
      {"1.e5", R"(offset 2: expected a digit, found "e")"},
      {"1e+", "offset 3: expected a digit, found end of input"},
      {".5", R"(offset 0: expected a value, found ".")"},
      {"+1", R"(offset 0: expected a value, found "+")"},
      {"[1e400]", "offset 1: number 1e400 out of range"},
      {"-1e400", "offset 0: number -1e400 out of range"},
      {R"("abc)", "offset 0: unterminated string"},
      {R"(["a\)", "offset 1: unterminated string"},
      {"\"a\nb\"", R"(offset 2: unescaped control character "\n" in string)"},
      {"\"a\tb\"", R"(offset 2: unescaped control character "\t" in string)"},
      {R"("\q")", R"(offset 2: invalid escape character "q")"},
      {R"("\x41")", R"(offset 2: invalid escape character "x")"},
      {R"("ab\u12g4")", R"(offset 3: invalid \u escape, expected four hexadecimal digits)"},
      {R"("\u12")", R"(offset 1: invalid \u escape, expected four hexadecimal digits)"},
      {"\"\xff\"", "offset 1: invalid UTF-8 in string"},
      {"\"a\xed\xa0\x80\"", "offset 2: invalid UTF-8 in string"},
      {"\xef\xbb\xbf{}", R"(offset 0: expected a value, found "\xef")"},
      {"[\0]"s, R"(offset 1: expected a value, found "\x00")"},
      {"\"\xc3\xa9\"\xc3\xa9", R"(offset 4: expected end of input, found "\xc3")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto v = ParseJSON(c.in);
    ASSERT_FALSE(v.ok());
    // Drops the seven characters of "offset " from the table entry, as the prefix here already
    // ends with them.
    EXPECT_EQ(v.error().text, "invalid JSON at offset " + c.want.substr(7));
  }
}

TEST(ParseJSONTest, NestingIsBounded) {
  // A depth of 2 gives "[[]]", so the innermost array is empty.
  auto arrays = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // A depth of 2 gives {"k":{"k":1}}; here the innermost container holds a number.
  auto objects = [](size_t depth) {
    std::string s;
    for (size_t i = 0; i < depth; ++i) s += R"({"k":)";
    return s + "1" + std::string(depth, '}');
  };
  // The deepest accepted trees read, and tear down, without exhausting the stack.
  for (const std::string& in : {arrays(kMaxJSONDepth), objects(kMaxJSONDepth)}) {
    // The tree is destroyed at the end of each pass, so tearing it down is part of the test.
    auto v = ParseJSON(in);
    ASSERT_TRUE(v.ok()) << v.error().text;
    size_t depth = 0;
    // Walks down with a pointer instead of recursing, counting containers. Objects end the walk at
    // the number 1, arrays at the empty innermost one, which has been counted by then.
    for (const Value* p = &*v;
         p->kind() == Value::Kind::kArray || p->kind() == Value::Kind::kObject;) {
      ++depth;
      if (p->kind() == Value::Kind::kObject) {
        p = p->object().Find("k");
      } else if (p->array().empty()) {
        break;
      } else {
        p = &p->array()[0];
      }
    }
    EXPECT_EQ(depth, kMaxJSONDepth);
  }

  // The offset is that of the first bracket past the limit: 10000 one-byte "[" or 10000 five-byte
  // {"k": come before it. A million brackets fail at the same place, since parsing stops there.
  struct Case {
    std::string in, want;
  } cases[] = {
      {arrays(kMaxJSONDepth + 1), "offset 10000"},
      {arrays(1000000), "offset 10000"},
      {objects(kMaxJSONDepth + 1), "offset 50000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    auto v = ParseJSON(c.in);
    ASSERT_FALSE(v.ok());
    // The limit is spelled out here and in the offsets above, so a change to kMaxJSONDepth needs
    // these updated too.
    EXPECT_EQ(v.error().text, "invalid JSON at " + c.want + ": nesting deeper than 10000 levels");
  }
}

}  // namespace
}  // namespace sorrel::encoding
