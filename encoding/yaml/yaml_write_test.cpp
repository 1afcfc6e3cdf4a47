#include "encoding/yaml/yaml_emit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "encoding/yaml/testing/read_yaml.hpp"

namespace sorrel::encoding {
namespace {

using namespace std::string_literals;
using Array = Value::Array;
using testing::ReadYAML;

TEST(FormatYAMLNumberTest, ShortestFormAndExponentRange) {
  struct Case {
    double in;
    const char* want;
  } cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {420, "420"},
      {-7, "-7"},
      {0.5, "0.5"},
      {123456.789, "123456.789"},
      {999999, "999999"},
      {1e6, "1e+06"},
      {1234567, "1.234567e+06"},
      {-2e10, "-2e+10"},
      {1e21, "1e+21"},
      {1e100, "1e+100"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.000015, "1.5e-05"},
      {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {9007199254740993.0, "9.007199254740992e+15"},
      {HUGE_VAL, ".inf"},
      {-HUGE_VAL, "-.inf"},
      {std::nan(""), ".nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(FormatYAMLNumber(c.in), c.want);
  }
}

TEST(EmitYAMLTest, Layout) {
  struct Case {
    const char* name;
    Value in;
    std::string want;
  } cases[] = {
      {"keys sorted, nested mapping, flow empties",
       Object{{"spec", Object{{"b", Array{1, "x"}}, {"a", Object{}}, {"c", Array{}}}},
              {"kind", "MachineConfig"},
              {"apiVersion", "v1"}},
       "apiVersion: v1\nkind: MachineConfig\nspec:\n  a: {}\n  b:\n  - 1\n  - x\n  c: []\n"},
      {"sequences of collections",
       Array{Object{{"name", "a"}, {"e", Array{}}}, Array{true, Value()}},
       "- e: []\n  name: a\n- - true\n  - null\n"},
      {"natural key order", Object{{"a10", 1}, {"a9", 2}, {"B", 3}, {"_", 4}},
       "_: 4\nB: 3\na9: 2\na10: 1\n"},
      {"quoted texts",
       Object{{"a", "true"}, {"b", ""}, {"c", "é日本"}, {"d", " x"}, {"e", "1e3"}, {"f", "- x"}},
       "a: \"true\"\nb: \"\"\nc: é日本\nd: \" x\"\ne: \"1e3\"\nf: \"- x\"\n"},
      {"literal blocks", Object{{"a", "one\ntwo\n"}, {"b", "a\nb"}, {"c", "a\n\n"}, {"d", 0}},
       "a: |\n  one\n  two\nb: |-\n  a\n  b\nc: |+\n  a\n\nd: 0\n"},
      // A trimmed document would lose the final line break of a block.
      {"no block at the very end", Object{{"a", "x\n"}, {"b", Array{"y\n\n"}}},
       "a: |\n  x\nb:\n- \"y\\n\\n\"\n"},
      // ... unless it ends without one, which trimming cannot take away.
      {"a stripped block may end it", Object{{"a", "y\nz"}}, "a: |-\n  y\n  z\n"},
      {"no folding", Object{{"a", std::string(300, 'x') + " " + std::string(300, 'y')}},
       "a: " + std::string(300, 'x') + " " + std::string(300, 'y') + "\n"},
      {"scalar root", Value("x"), "x\n"},
      {"empty root", Object{}, "{}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = EmitYAML(c.in);
    ASSERT_TRUE(out.ok()) << out.error().text;
    EXPECT_EQ(*out, c.want);
  }
}

TEST(EmitYAMLTest, ReadsBackAsTheSameTree) {
  // clang-format off
  const std::vector<Value> values = {
      // Texts that plain would turn into another kind.
      "", "~", "null", "Null", "NULL", "true", "True", "TRUE", "false", "FALSE", "yes", "Yes",
      "YES", "no", "No", "NO", "on", "On", "ON", "off", "Off", "OFF", "y", "Y", "n", "N", "<<",
      "=", "0", "-1", "+1", "017", "0o17", "0x1F", "0b101", "1_000", "1e3", "1E+3", ".5", "1.",
      "1.0.0", "190:20:30", "1:20.5", ".inf", "-.Inf", "+.INF", ".nan", ".NaN", "2001-12-14",
      "2001-12-14t21:59:43.10-05:00", "2001-12-14 21:59:43.10 -5",
      // Texts that cannot stand plain.
      " ", " a", "a ", "- a", "-a", "? a", ":a", "a:", "a: b", "a #b", "#a", "&a", "*a", "!a",
      "|a", ">a", "'a", "\"a", "%a", "@a", "`a", "[a", "]a", "{a", "}a", ",a", "...", "---",
      "...x", "a\tb", "\t", "\x01", "\x7f", "\u0085", "\u2028", "a\u2029b", "\ufeffa", "a\rb",
      "\0"s, "😀",
      // Texts that can.
      "a", "a#b", "a:b", "a,b", "a-b", "é", "日本語", "1a", "a1", "0x", "1e", "12-34",
      "v1.2.3", "Yess", "nil", "a'b\"c\\d",
      // Texts with line breaks: literal where it reads back, quoted where not.
      "a\nb", "a\n", "a\n\n", "a\n\n\n", "\n", "\n\n", "\na", "\n\na\n", "  a\nb", " a\n",
      "a \nb", "a\n b", "a\nb ", "a\n\tb", "a\r\nb", "a\n\u2028", "- a\nb", "# a\nb", "a\n\n b\n",
      "\ta\nb", "a\n...\nb", "a\n---\nb", "😀\nb",
      // Numbers and the rest.
      0, -0.5, 420, 1e6, 1.5e-5, -2e10, 123456.789, 1e300, 5e-324, HUGE_VAL, -HUGE_VAL,
      std::nan(""), true, false, Value(), Array{}, Object{},
      Array{Array{Array{}}, Object{{"a", Array{"\n"}}}},
  };
  // clang-format on
  for (const Value& v : values) {
    std::vector<Value> trees = {Object{{"k", v}, {"z", 1}}, Array{v, v}, v};
    if (v.kind() == Value::Kind::kText) {
      trees.push_back(Object{{v.text(), 1}, {"other", v}});
      trees.push_back(Object{{v.text() + std::string(130, 'x'), Array{1}}});
    }
    for (const Value& tree : trees) {
      auto out = EmitYAML(tree);
      ASSERT_TRUE(out.ok()) << out.error().text;
      SCOPED_TRACE("emitted:\n" + *out);
      EXPECT_FALSE(out->starts_with("---"));
      // As the cluster output is written: trimmed of line breaks at both ends.
      std::string trimmed = *out;
      trimmed.erase(0, trimmed.find_first_not_of('\n'));
      trimmed.erase(trimmed.find_last_not_of('\n') + 1);
      auto back = ReadYAML(trimmed);
      ASSERT_TRUE(back.ok()) << back.error().text;
      EXPECT_TRUE(*back == tree);
    }
  }
}

TEST(EmitYAMLTest, Errors) {
  auto nested = [](size_t depth) {
    Value v = 1;
    for (size_t i = 0; i < depth; ++i) {
      Array a;
      a.push_back(std::move(v));
      v = std::move(a);
    }
    return v;
  };
  EXPECT_TRUE(EmitYAML(nested(kMaxYAMLDepth)).ok());
  struct Case {
    const char* name;
    Value in;
    std::string want;
  } cases[] = {
      {"invalid text", Array{"ok", "a\xff"}, "YAML emitter error: text is not valid UTF-8"},
      {"invalid key", Object{{"\xc3", 1}}, "YAML emitter error: text is not valid UTF-8"},
      {"too deep", nested(kMaxYAMLDepth + 1),
       "YAML emitter error: value nested deeper than 1000 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = EmitYAML(c.in);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().text, c.want);
  }
}

}  // namespace
}  // namespace sorrel::encoding
