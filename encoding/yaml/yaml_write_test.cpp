/*
 * Checks the YAML writer in two ways: small trees are compared byte for byte with the expected
 * document, and larger sets of values are written, read back and compared as trees. Inputs are
 * mostly Literal trees, which pass through Write to WriteYAML; one test drives TreeBuilder
 * directly, because it needs objects that share the storage of their keys. The texts of StyleTexts
 * feed both readers, ReadYAML and PyYAML, so a style that only one of them accepts is caught.
 * Documents are mostly trimmed of their final line breaks before reading, which is what puts the
 * quoting of a closing text to the test.
 */
#include "encoding/yaml/yaml_write.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "encoding/value/testing/literal.hpp"
#include "encoding/yaml/testing/read_pyyaml.hpp"
#include "encoding/yaml/testing/read_yaml.hpp"

namespace sorrel::encoding {
namespace {

using namespace std::string_literals;
using testing::Array;
using testing::Build;
using testing::Literal;
using testing::Object;
using testing::ReadYAML;

// The tree is a temporary that lives until the end of the full expression, which covers the whole
// WriteYAML call. On success the result holds a string of its own, so nothing refers to the tree
// afterwards.
Result<std::string> Write(const Literal& l) { return WriteYAML(Build(l).root()); }

// Calls the formatter directly, so integral values show its exponent rule too: 1e6 gives 1e+06
// here, while the writer prints the same double as 1000000, since it sends integral doubles below
// 2^63 down another path. For 123456.789 the scientific form is 1.23456789e+05; the exponent 5
// puts the point after six digits. 999999 and 1e6, and 0.0001 and 0.000015, lie on either side of
// the two switches to exponent form.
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

// Compares exact bytes, since reading back would not notice a change of style or indentation. Many
// cases end with a number under "d" or "z": without it the block before it would close the
// document, and one ending in a line break would be rewritten in double quotes. The key of 129
// bytes is one over the limit for simple keys.
TEST(WriteYAMLTest, Layout) {
  struct Case {
    const char* name;
    Literal in;
    std::string want;
  } cases[] = {
      {"keys sorted, nested mapping, flow empties",
       Object{{"spec", Object{{"b", Array{1, "x"}}, {"a", Object{}}, {"c", Array{}}}},
              {"kind", "MachineConfig"},
              {"apiVersion", "v1"}},
       "apiVersion: v1\nkind: MachineConfig\nspec:\n  a: {}\n  b:\n  - 1\n  - x\n  c: []\n"},
      {"sequences of collections",
       Array{Object{{"name", "a"}, {"e", Array{}}}, Array{true, Literal()}},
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
      {"scalar root", "x", "x\n"},
      {"empty root", Object{}, "{}\n"},
      // What a unit file holds: tabs, trailing spaces, indented lines.
      {"tabs and trailing spaces in a block",
       Object{{"a", "[Service]\nExecStart=/bin/echo\thi \n\tcontinued\n"}, {"z", 0}},
       "a: |\n  [Service]\n  ExecStart=/bin/echo\thi \n  \tcontinued\nz: 0\n"},
      {"first line indented", Object{{"a", "  x\ny\n"}, {"b", "\tx\n"}, {"c", "\nx"}, {"z", 0}},
       "a: |2\n    x\n  y\nb: |2\n  \tx\nc: |2-\n\n  x\nz: 0\n"},
      {"line breaks alone", Object{{"a", "\n"}, {"b", "\n\n"}, {"z", 0}},
       "a: |2+\n\nb: |2+\n\n\nz: 0\n"},
      {"blocks in lists and nested lists", Array{Array{"a\nb"}, Object{{"k", "c\nd"}}},
       "- - |-\n    a\n    b\n- k: |-\n    c\n    d\n"},
      {"what a block cannot carry", Array{"a\r\nb\n", "a\u2028b\n", "\ufeffa\nb", "a\x01\nb"},
       "- \"a\\r\\nb\\n\"\n- \"a\\Lb\\n\"\n- \"\\uFEFFa\\nb\"\n- \"a\\x01\\nb\"\n"},
      {"characters beyond U+FFFF as they are", Object{{"path", "/é中😀"}, {"q", "\t😀"}},
       "path: /é中😀\nq: \"\\t😀\"\n"},
      {"a block at the root", "a\nb", "|-\n  a\n  b\n"},
      {"explicit keys", Object{{"k\nl", 1}, {std::string(129, 'k'), Array{1}}},
       "? |-\n  k\n  l\n: 1\n? " + std::string(129, 'k') + "\n: - 1\n"},
      {"a repeated key once, with its last value", Object{{"b", 1}, {"a", 2}, {"b", 3}},
       "a: 2\nb: 3\n"},
      {"integers digit for digit", Array{1000000, 1048576, 9007199254740993LL, 1e6, 1.5e6, 1500000.5, 1e300, 0.5},
       "- 1000000\n- 1048576\n- 9007199254740993\n- 1000000\n- 1500000\n- 1.5000005e+06\n- 1e+300\n- 0.5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = Write(c.in);
    // Stops the test here on failure, as the next line reads the string out of the result.
    ASSERT_TRUE(out.ok()) << out.error().text;
    EXPECT_EQ(*out, c.want);
  }
}

// Texts that test every choice of style.
std::vector<Literal> StyleTexts() {
  // clang-format off
  return {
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
      "\ta\nb", "a\n...\nb", "a\n---\nb", "😀\nb", "a\t\nb \n", " \n", "\t\n", "\n \n",
      "a\n  \n", "x\n\n\t\n", "a\nb\u00a0\n", "a\uffff\nb", "\x7f\n",
  };
  // clang-format on
}

// The writer keeps sort orders in slots picked by the address of an object's first key and the
// number of members. The five objects here that start with zeta and have three members therefore
// meet in one slot. The fourth and fifth replace the order kept there, so the last object must
// have its order worked out again although it equals the first.
TEST(WriteYAMLTest, ObjectsSharingTheirKeysAreEachPutInTheirOwnOrder) {
  // Keys stored once and referred to by every object, as in a tree built
  // from records; the same keys in another sequence, a repeat and a subset
  // must not take another object's order.
  TreeBuilder b(std::string("zetaalphamid"));
  // Offset and length of each key within "zetaalphamid": alpha, for example, is the five bytes
  // from offset 4.
  const std::pair<size_t, size_t> zeta{0, 4}, alpha{4, 5}, mid{9, 3};
  using Keys = std::vector<std::pair<size_t, size_t>>;
  // The fifth object repeats alpha at the same address, so its keys differ from the first object's
  // only in the third place. Its members are numbered 13, 14 and 15, and only the last alpha, 15,
  // is written.
  const Keys objects[] = {{zeta, alpha, mid}, {zeta, alpha, mid}, {mid, zeta, alpha},
                          {zeta, mid, alpha}, {zeta, alpha, alpha}, {zeta, alpha},
                          {zeta, alpha, mid}};
  b.Open(Value::Kind::kArray);
  int n = 0;
  for (const Keys& keys : objects) {
    b.Open(Value::Kind::kObject);
    for (auto [offset, length] : keys) {
      // The facts are computed from a second copy of the text, so that literal must stay the same
      // as the one given to the builder.
      b.TextAt(offset, length, FactsOf(std::string_view("zetaalphamid").substr(offset, length)));
      // The counter runs on across objects, so every member has a value of its own and a member
      // taken from the wrong place or object shows in the output.
      b.Integer(int64_t{++n});
    }
    b.Close();
  }
  b.Close();
  const Tree tree = std::move(b).Finish();
  const Result<std::string> written = WriteYAML(tree.root());
  ASSERT_TRUE(written);
  EXPECT_EQ(*written,
            "- alpha: 2\n  mid: 3\n  zeta: 1\n"
            "- alpha: 5\n  mid: 6\n  zeta: 4\n"
            "- alpha: 9\n  mid: 7\n  zeta: 8\n"
            "- alpha: 12\n  mid: 11\n  zeta: 10\n"
            "- alpha: 15\n  zeta: 13\n"
            "- alpha: 17\n  zeta: 16\n"
            "- alpha: 19\n  mid: 20\n  zeta: 18\n");
}

TEST(WriteYAMLTest, ReadsBackAsTheSameTree) {
  // clang-format off
  std::vector<Literal> values = StyleTexts();
  // These reach each path for numbers: 1e6 is written as an integer, 1.5e-5 in exponent form, and
  // -12345678901234567890.0 is integral but beyond 2^63 in magnitude, so it goes to
  // FormatYAMLNumber.
  const std::vector<Literal> others = {
      // Numbers and the rest.
      0, -0.5, 420, 1e6, 1.5e-5, -2e10, 123456.789, 1e300, 5e-324, HUGE_VAL, -HUGE_VAL,
      std::nan(""), true, false, Literal(), Array{}, Object{}, 1000000, 9007199254740993LL,
      -12345678901234567890.0,
      Array{Array{Array{}}, Object{{"a", Array{"\n"}}}},
  };
  values.insert(values.end(), others.begin(), others.end());
  // clang-format on
  for (const Literal& v : values) {
    // In the first tree "z" follows the value, so a block may keep its final line break. In the
    // other three the value ends the document, at different depths, and must survive the trimming
    // below.
    std::vector<Literal> trees = {Object{{"k", v}, {"z", 1}}, Array{v, v}, v,
                                  Object{{"a", Array{Object{{"b", v}}}}}};
    if (v.is_text()) {
      trees.push_back(Object{{v.text(), 1}, {"other", v}});
      // 130 more bytes take even the empty text past the 128 allowed for a simple key, so this key
      // is always explicit and its list starts on the line of the ":".
      trees.push_back(Object{{v.text() + std::string(130, 'x'), Array{1}}});
    }
    for (const Literal& tree : trees) {
      auto out = Write(tree);
      ASSERT_TRUE(out.ok()) << out.error().text;
      SCOPED_TRACE("emitted:\n" + *out);
      // The text "---" is itself one of the roots; it starts with an indicator, so it is written
      // in quotes.
      EXPECT_FALSE(out->starts_with("---"));
      // As the cluster output is written: trimmed of line breaks at both ends.
      std::string trimmed = *out;
      trimmed.erase(0, trimmed.find_first_not_of('\n'));
      // A root "a\n" left as a literal block would lose its line break here and read back as "a".
      // Written as "a\n" in quotes with the break escaped, it is untouched.
      trimmed.erase(trimmed.find_last_not_of('\n') + 1);
      auto back = ReadYAML(trimmed);
      ASSERT_TRUE(back.ok()) << back.error().text;
      // The values include NaN, so this relies on tree equality taking two NaNs as equal, unlike
      // == on doubles.
      EXPECT_TRUE(back->root() == Build(tree).root());
    }
  }
}

// PyYAML, a YAML 1.1 reader independent of libyaml, reads every text in
// every place alike: a mapping value, a list element, a key, an explicit key,
// and integers of any size.
TEST(WriteYAMLTest, ASecondReaderReadsTheSame) {
  if (!testing::PyYAMLAvailable()) GTEST_SKIP() << "no python3 with its yaml module";
  // All texts go into one document, so the second reader is called once.
  Array batch;
  for (const Literal& t : StyleTexts()) {
    batch.elements.push_back(Object{{"k", t}, {t.text(), Array{t}}});
    batch.elements.push_back(Object{{t.text() + std::string(130, 'x'), t}});
  }
  // The smallest int64 is spelled as a subtraction because 9223372036854775808 does not fit a long
  // long literal.
  batch.elements.push_back(Array{0, -7, 420, 1000000, 1048576, 9007199254740993LL,
                                 -9223372036854775807LL - 1, true, false, Literal()});
  // The document's final text ends in a line break.
  batch.elements.push_back(Object{{"last", "x\n"}});
  auto out = Write(batch);
  ASSERT_TRUE(out.ok()) << out.error().text;
  std::string trimmed = *out;
  trimmed.erase(trimmed.find_last_not_of('\n') + 1);
  auto back = testing::ReadWithPyYAML(trimmed);
  ASSERT_TRUE(back.ok()) << back.error().text << "\n" << trimmed;
  EXPECT_TRUE(back->root() == Build(batch).root()) << trimmed;
}

// Short texts over an alphabet of everything that decides a style, in every
// place, read back by both readers.
TEST(WriteYAMLTest, RandomTextsReadBack) {
  const std::vector<std::string> alphabet = {"a", " ", "\t", "\n", "\n", "#", ":", "-", "\"",
                                             "'", "é", "😀", "\r", "\u2028", "0", "."};
  // The seed is fixed and the sequence of mt19937 is set by the standard, so a failing text comes
  // up again on the next run.
  std::mt19937 rng(20261221);
  Array batch;
  for (int i = 0; i < 3000; ++i) {
    std::string t;
    // Joins zero to eight pieces, so the empty text occurs too. The line break is listed twice in
    // the alphabet to make it twice as likely as the others.
    for (int n = static_cast<int>(rng() % 9); n > 0; --n) t += alphabet[rng() % alphabet.size()];
    // The alphabet has no "k", so the random key can never repeat the first one and drop its
    // value.
    Literal tree = Object{{"k", t}, {t, Array{t}}};
    batch.elements.push_back(tree);
    auto out = Write(tree);
    ASSERT_TRUE(out.ok()) << out.error().text;
    std::string trimmed = *out;
    trimmed.erase(trimmed.find_last_not_of('\n') + 1);
    auto back = ReadYAML(trimmed);
    ASSERT_TRUE(back.ok()) << back.error().text << "\n" << trimmed;
    EXPECT_TRUE(back->root() == Build(tree).root()) << trimmed;
  }
  // ReadYAML has checked each tree by now; skipping leaves out only the second reader, though the
  // whole test is then reported as skipped.
  if (!testing::PyYAMLAvailable()) GTEST_SKIP() << "no python3 with its yaml module";
  auto out = Write(batch);
  ASSERT_TRUE(out.ok()) << out.error().text;
  auto back = testing::ReadWithPyYAML(*out);
  ASSERT_TRUE(back.ok()) << back.error().text;
  EXPECT_TRUE(back->root() == Build(batch).root());
}

TEST(WriteYAMLTest, Errors) {
  // Wraps a number in `depth` arrays. Each array takes one frame of the writer's stack and the
  // number takes none, so 1000 levels just fit and the next one is refused. Moving the value
  // inward spares a copy of the whole nest at every step.
  auto nested = [](size_t depth) {
    Literal v = 1;
    for (size_t i = 0; i < depth; ++i) {
      Array a;
      a.elements.push_back(std::move(v));
      v = std::move(a);
    }
    return v;
  };
  EXPECT_TRUE(Write(nested(kMaxYAMLDepth)).ok());
  struct Case {
    const char* name;
    Literal in;
    std::string want;
  } cases[] = {
      {"invalid text", Array{"ok", "a\xff"}, "YAML writer error: text is not valid UTF-8"},
      {"invalid key", Object{{"\xc3", 1}}, "YAML writer error: key is not valid UTF-8"},
      {"too deep", nested(kMaxYAMLDepth + 1),
       "YAML writer error: value nested deeper than 1000 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the first case "- ok" is already in the buffer when the bad text is met; WriteYAML then
    // returns the error alone.
    auto out = Write(c.in);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().text, c.want);
  }
}

}  // namespace
}  // namespace sorrel::encoding
