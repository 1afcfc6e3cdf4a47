/*
 * Loads JSON texts and compares whole results, trees or error messages, as single strings. Shape()
 * turns a tree into one line, so one comparison covers kinds, texts, tags and places. The first
 * two tests run tables, one of inputs that load and one of inputs that fail. The other two give
 * the same text to the YAML loader and expect the same error or the same tree, so a change to how
 * either loader counts places can break them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/yaml/document.hpp"

namespace sorrel::context::yaml {
namespace {

// The node tree as text: a scalar as its text, quoted when it was written
// quoted, with its tag's last word ("!int"); collections in brackets; every
// node followed by @line:column.
std::string Shape(DocNodeRef n, bool tags = true) {
  std::string out;
  switch (n.kind()) {
    case NodeKind::Scalar: {
      // The text is put between the quotes as it is, without escaping, so a quote inside it
      // appears bare in the expected string.
      out = n.plain() ? std::string(n.text()) : "'" + std::string(n.text()) + "'";
      std::string_view tag = n.tag();
      // "tag:yaml.org,2002:int" is cut after its last colon to "int". A tag without a colon is
      // kept whole, since npos + 1 is 0.
      if (tags && !tag.empty()) out += "!" + std::string(tag.substr(tag.rfind(':') + 1));
      break;
    }
    case NodeKind::Mapping:
      out = "{";
      for (size_t i = 0; i < n.size(); ++i) {
        if (i) out += ", ";
        out += Shape(n.key(i), tags) + ": " + Shape(n.value(i), tags);
      }
      out += "}";
      break;
    case NodeKind::Sequence:
      out = "[";
      for (size_t i = 0; i < n.size(); ++i) {
        if (i) out += ", ";
        out += Shape(n.item(i), tags);
      }
      out += "]";
      break;
    case NodeKind::Alias:
      // The target is not followed. JSON has no aliases, so no row here expects one.
      out = "*";
      break;
  }
  // The place comes after the closing bracket, so a collection's own position stands behind those
  // of its children: "[1!int@1:2]@1:1".
  return out + "@" + std::to_string(n.line()) + ":" + std::to_string(n.column());
}

TEST(JSONLoadTest, NodesTextsTagsAndPlaces) {
  struct Case {
    std::string name, input, want;
  } cases[] = {
      {"scalars", R"([1, -0.5e+3, true, false, null, "x"])",
       "[1!int@1:2, -0.5e+3!float@1:5, true!bool@1:14, false!bool@1:20, null!null@1:27, "
       "'x'@1:33]@1:1"},
      {"nested, lines", "{\n  \"a\": {\"b\": []},\n\t\"c\": [{}]\n}",
       "{'a'@2:3: {'b'@2:9: []@2:14}@2:8, 'c'@3:2: [{}@3:8]@3:7}@1:1"},
      {"escapes", R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u20AC\ud83d\ude00", "\u0041x"])",
       "['a\"b\\c/d\b\f\n\r\t'@1:2, '\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80'@1:26, 'Ax'@1:54]@1:1"},
      // Columns count characters; a string's own characters count too.
      {"columns in characters", "{\"\xc3\xa9\xe2\x82\xac\": \"\xf0\x9f\x98\x80\", \"k\": 1}",
       "{'\xc3\xa9\xe2\x82\xac'@1:2: '\xf0\x9f\x98\x80'@1:8, 'k'@1:13: 1!int@1:18}@1:1"},
      {"crlf and cr", "[\r\n1,\r2]", "[1!int@2:1, 2!int@3:1]@1:1"},
      {"byte order mark", "\xef\xbb\xbf{\"a\": 1}", "{'a'@1:2: 1!int@1:7}@1:1"},
      {"bare scalar", "  \"top\"  ", "'top'@1:3"},
      {"empty key", R"({"": 0})", "{''@1:2: 0!int@1:6}@1:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = Document::LoadJSON(c.input);
    // An ASSERT leaves the test at the first input that fails to load, as there is no tree to look
    // at then. A wrong tree is only an EXPECT, and the remaining rows still run.
    ASSERT_TRUE(doc.ok()) << doc.error().text;
    EXPECT_EQ(Shape(doc->Root()), c.want);
    // The loader sets this flag before it reads anything, so it is checked on each document that
    // loads.
    EXPECT_TRUE(doc->keys_unique());
  }
}

TEST(JSONLoadTest, ErrorsAreLocated) {
  // The places follow two rules. A token wrong as a whole is reported at its start, as 0644 at
  // column 10; something missing is reported where it was expected, as the digit after '-' at
  // column 3. In the "invalid utf-8" row the bad byte is the fifth byte but the fourth character,
  // hence column 4. The "utf-16" row gives its length because the text holds zero bytes, at which
  // a plain literal would end.
  struct Case {
    std::string name, input, want;
  } cases[] = {
      {"empty", " \n", "line 2 col 1: expected a value, found the end of the input"},
      {"missing comma", "{\"a\": 1\n \"b\": 2}",
       "line 2 col 2: expected ',' or '}' after an object member, found '\"'"},
      {"array", "[1 2]", "line 1 col 4: expected ',' or ']' after an array item, found '2'"},
      {"trailing comma in object", "{\"a\": 1,}", "line 1 col 9: expected a string key after ',', found '}'"},
      {"trailing comma in array", "[1,]", "line 1 col 4: expected a value, found ']'"},
      {"unquoted key", "{a: 1}", "line 1 col 2: expected a string key or '}', found 'a'"},
      {"no colon", "{\"mode\" 420}", "line 1 col 9: expected ':' after the key \"mode\", found '4'"},
      {"unterminated string", "{\"a\": [\n  \"abc", "line 2 col 7: unterminated string (opened at line 2 col 3)"},
      {"unclosed", "{\"a\": [1", "line 1 col 9: expected ',' or ']' after an array item, found the end of the input"},
      {"leading zero", "{\"mode\": 0644}",
       "line 1 col 10: invalid number 0644: JSON numbers have no leading zeros (a mode is written in decimal)"},
      {"minus alone", "[-]", "line 1 col 3: invalid number: expected a digit after '-', found ']'"},
      {"fraction", "[1.]", "line 1 col 4: invalid number: expected a digit after '.', found ']'"},
      {"exponent", "[1e+]", "line 1 col 5: invalid number: expected a digit in the exponent, found ']'"},
      {"bare word", "{\"format\": xfs}",
       "line 1 col 12: expected a value, found \"xfs\" (a text is written in double quotes)"},
      {"capital literal", "[True]", "line 1 col 2: expected a value, found \"True\" (a text is written in double quotes)"},
      {"single quotes", "['a']", "line 1 col 2: expected a value, found '''"},
      {"bad escape", R"(["a\qb"])",
       "line 1 col 4: invalid escape in a string: a backslash followed by 'q' (escapes are \\\" \\\\ "
       "\\/ \\b \\f \\n \\r \\t \\uXXXX)"},
      {"short \\u", R"(["\u12"])",
       "line 1 col 7: invalid \\u escape: expected four hexadecimal digits, found '\"'"},
      {"lone high surrogate", R"(["x\ud83dy"])",
       "line 1 col 4: lone surrogate \\uD83D in a string: a high surrogate must be followed by a low one"},
      {"high then not low", R"(["\ud83d\u0041"])",
       "line 1 col 3: lone surrogate \\uD83D in a string: a high surrogate must be followed by a low one"},
      {"lone low surrogate", R"(["\ude00"])",
       "line 1 col 3: lone surrogate \\uDE00 in a string: a low surrogate must follow a high one"},
      {"raw newline in string", "[\"a\nb\"]",
       "line 1 col 4: control character U+000A in a string: write it as an escape (\\n, \\t, \\u000A)"},
      {"invalid utf-8", "[\"\xc3\xa9\xff\"]", "line 1 col 4: invalid UTF-8 in a string: the byte 0xFF, which is not UTF-8"},
      {"stray non-ascii", "[1, \xc3\xa9]", "line 1 col 5: expected a value, found '\xc3\xa9'"},
      {"control outside", "[\x01]", "line 1 col 2: expected a value, found the character U+0001"},
      {"second value", "{} {}", "line 1 col 4: expected the end of the input after the JSON value, found '{'"},
      {"repeated key", "{\"a\": 1,\n \"b\": {\"c\": 1, \"c\": 2}}",
       "line 2 col 16: mapping key \"c\" already defined at line 2 col 8"},
      {"utf-16", std::string("\xff\xfe{\0}\0", 6), "line 1 col 1: the document is not UTF-8, which JSON is written in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = Document::LoadJSON(c.input);
    // The tree is rendered only when the assertion fails, that is when the document did load, so
    // there is a root to show.
    ASSERT_FALSE(doc.ok()) << Shape(doc->Root());
    EXPECT_EQ(doc.error().text, c.want);
    // The same problem taken apart: its place and its text.
    ASSERT_EQ(doc.error().problems.size(), 1u);
    // Putting the parts together again must give the same line as the text, so the two forms of an
    // error cannot drift apart.
    const Problem& p = doc.error().problems[0];
    EXPECT_EQ("line " + std::to_string(p.line) + " col " + std::to_string(p.column) + ": " + p.message,
              c.want);
  }
}

TEST(JSONLoadTest, DepthIsBoundAsForYAML) {
  // nest(2) is "[[]]": every bracket is one level and one column.
  auto nest = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The limit itself is still allowed; the next test takes one level more.
  EXPECT_TRUE(Document::LoadJSON(nest(kMaxDepth)).ok());
  auto deep = Document::LoadJSON(nest(kMaxDepth + 1));
  ASSERT_FALSE(deep.ok());
  // The numbers are written out here, so a change of kMaxDepth needs this line changed too. Column
  // 101 is the first bracket past the limit.
  EXPECT_EQ(deep.error().text, "line 1 col 101: document is nested deeper than 100 levels");
  auto yaml = Document::Load(nest(kMaxDepth + 1));
  ASSERT_FALSE(yaml.ok());
  EXPECT_EQ(deep.error().text, yaml.error().text);
}

// libyaml reads JSON as flow YAML: both loaders must see the same nodes,
// texts and places (tags aside: the YAML loader keeps explicit tags only).
TEST(JSONLoadTest, SameNodesAsTheYAMLLoader) {
  // The texts differ in what they put at risk: one compact line, then an indented text with
  // escapes and a key outside ASCII, then characters of three and four bytes ahead of other nodes
  // on the same line, where counting bytes would shift the columns.
  const std::string documents[] = {
      R"({"plinth": {"version": "3.4.0-experimental"}, "storage": {"files": [{"path": "/etc/a", "mode": 420, "overwrite": true, "contents": {"source": "data:,x"}}]}})",
      "{\n  \"passwd\": {\n    \"users\": [\n      {\n        \"name\": \"r\\u00e9mi\",\n"
      "        \"sshAuthorizedKeys\": [\"ssh-ed25519 A\", \"k\\\"q\"]\n      }\n    ]\n  },\n"
      "  \"n\": null, \"x\": -1.5e3, \"\xc3\xa9t\xc3\xa9\": [[], {}, false]\n}\n",
      "[\"\xe2\x82\xac\", {\"k\": \"\xf0\x9f\x98\x80 v\"}, 0, \"\\t\"]",
  };
  for (const std::string& text : documents) {
    SCOPED_TRACE(text);
    auto json = Document::LoadJSON(text);
    auto yaml = Document::Load(text);
    ASSERT_TRUE(json.ok()) << json.error().text;
    ASSERT_TRUE(yaml.ok()) << yaml.error().text;
    // Tags are left out because the JSON loader tags its numbers and literals, while the YAML
    // loader gives none for the same text.
    EXPECT_EQ(Shape(json->Root(), false), Shape(yaml->Root(), false));
    // Shape() sees only nodes reachable from the root; the count also catches a node that was made
    // but never linked.
    EXPECT_EQ(json->node_count(), yaml->node_count());
  }
}

}  // namespace
}  // namespace sorrel::context::yaml
