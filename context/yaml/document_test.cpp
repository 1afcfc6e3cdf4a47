/*
 * Runs texts through the YAML and JSON loaders and compares the resulting nodes, or the one error,
 * with exact expected values. Most tests walk a table of named cases: an input is loaded, the
 * result is checked for success, and then its nodes are read from the root, or its error goes to a
 * shared helper or a direct comparison. Nodes refer back to their document, and a text may point
 * straight into the input string, so both have to outlive what is read from them. Expected lines
 * and columns start at 1, and columns count characters, not bytes.
 */
#include "context/yaml/document.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "record/text.hpp"

namespace sorrel::context::yaml {
namespace {

// Every load error leads with its place, and holds the same place, the
// path of the node it is at (as far as the loader knows it) and the words
// after the place as its one problem.
void ExpectLoadError(const Result<Document>& doc, const std::string& want, const std::string& path) {
  // A failed ASSERT returns from this helper, not from the test that called it, so a case that
  // wrongly loads is reported and the caller's loop moves on to the next one.
  ASSERT_FALSE(doc.ok());
  const Error& e = doc.error();
  EXPECT_EQ(e.text, want);
  // An ASSERT, because the next line indexes the first problem and must not run on an empty list.
  ASSERT_EQ(e.problems.size(), 1u);
  const Problem& p = e.problems[0];
  // Rebuilds the text from the problem's own fields, so a line or column that disagrees with the
  // wording fails here even when the text itself is as wanted.
  EXPECT_EQ("line " + std::to_string(p.line) + " col " + std::to_string(p.column) + ": " + p.message,
            e.text);
  EXPECT_EQ(p.path, path);
}

// Covers syntax errors as well as rules of the loader: repeated keys, keys that are not scalars,
// unknown aliases and depth. Wanted paths start at "$" and add a key or an item's index per level,
// so "$.a.0.b" is key "b" of the first item under "a"; an empty path means that none is reported.
TEST(DocumentTest, RejectsWhatNoReaderCanUse) {
  struct Case {
    // The input is a std::string so that it can hold a NUL. That case passes its length, 5,
    // because a string built from the bare literal would end before the NUL and lose the very byte
    // under test.
    std::string name, input, want, path;
  } cases[] = {
      {"unclosed flow, closed later", "a: [\"x\" \"y\"]\n",
       "line 1 col 9: did not find expected ',' or ']' (while parsing a flow sequence at line 1 col 4)",
       "$.a"},
      {"block structure", "a:\n  - b\n - c\n",
       "line 3 col 2: did not find expected key (while parsing a block mapping at line 1 col 1)", ""},
      {"duplicate at top", "variant: skua\nvariant: heron\n",
       "line 2 col 1: mapping key \"variant\" already defined at line 1 col 1", "$.variant"},
      {"duplicate deep", "a:\n  - b: 1\n    c: 2\n    b: 3\n",
       "line 4 col 5: mapping key \"b\" already defined at line 2 col 5", "$.a.0.b"},
      {"complex key", "? [a]\n: b\n", "line 1 col 3: mapping keys must be scalars", ""},
      {"complex key deep", "a:\n  b:\n    ? {c: d}\n    : e\n",
       "line 3 col 7: mapping keys must be scalars", "$.a.b"},
      {"unknown alias", "a: *nope\n", "line 1 col 4: unknown anchor \"nope\" referenced", "$.a"},
      {"self alias", "a: &x [*x]\n", "line 1 col 8: unknown anchor \"x\" referenced", "$.a.0"},
      {"invalid utf-8", "a: \xff\n", "line 1 col 4: invalid leading UTF-8 octet #FF", ""},
      {"nul byte", std::string("a: b\0", 5), "line 1 col 5: control characters are not allowed #0",
       ""},
      {"too deep", "a:\n  - " + std::string(100, '['), "line 2 col 103: document is nested deeper than 100 levels",
       "$.a.0" + [] {
         std::string p;
         // The mapping and the block sequence take two of the 100 levels, which leaves room for 98
         // brackets. The 99th is refused: brackets start at column 5, so it stands at 5 + 98 =
         // 103. The first bracket is "$.a.0", and 98 more steps of ".0" lead to the refused one.
         for (int i = 0; i < 98; ++i) p += ".0";
         return p;
       }()},
  };
  for (const auto& c : cases) {
    // Puts the case's name on each failure below, including those raised inside the helper, whose
    // own line would not tell which case failed.
    SCOPED_TRACE(c.name);
    ExpectLoadError(Document::Load(c.input), c.want, c.path);
  }
}

// Syntax errors with a usual cause name it after the parser's words, in
// place of what the parser was doing; where none fits, or the place does
// not show that cause, the parser's words stand as they are.
TEST(DocumentTest, SyntaxErrorsHintAtTheirCause) {
  const std::string kTab = " is indented with a tab; YAML indents with spaces)";
  const std::string kValues = "mapping values are not allowed in this context";
  struct Case {
    std::string name, input, want, path;
  } cases[] = {
      {"tab before a key", "a:\n\tb: 1\n",
       "line 2 col 1: found character that cannot start any token (line 2" + kTab, ""},
      {"tab after spaces", "a:\n  \tb: 1\n",
       "line 2 col 3: found character that cannot start any token (line 2" + kTab, ""},
      {"tab below a value", "a:\n  b: 1\n\tc: 2\n",
       "line 3 col 1: found a tab character that violates indentation (line 3" + kTab, ""},
      {"tab on a blank line", "a:\n  b: 1\n\t\nc: 2\n",
       "line 3 col 1: found a tab character that violates indentation (line 3" + kTab, ""},
      {"tab in a block scalar", "a: |\n\tx\n",
       "line 2 col 1: found a tab character where an indentation space is expected (line 2" + kTab,
       ""},
      {"colon in a value", "key: value with: colon\n",
       "line 1 col 16: " + kValues + " (the value of \"key\" holds \": \"; put the value in quotes)",
       ""},
      {"colon in an item's value", "a:\n  - b: x\n    c: y: z\n",
       "line 3 col 9: " + kValues + " (the value of \"c\" holds \": \"; put the value in quotes)",
       ""},
      {"colon after a quoted key", "'it''s': v: w\n",
       "line 1 col 11: " + kValues + " (the value of 'it''s' holds \": \"; put the value in quotes)",
       ""},
      {"key under a value", "a: x\n  c: 1\n",
       "line 2 col 4: " + kValues +
           " (line 1 gives \"a\" a value; indent line 2 to match \"a\", or make the value of \"a\" a "
           "mapping)",
       ""},
      {"key under a value running on", "a:\n  b: x\n\n    y\n    c: 1\n",
       "line 5 col 6: " + kValues +
           " (line 2 gives \"b\" a value; indent line 5 to match \"b\", or make the value of \"b\" a "
           "mapping)",
       ""},
      {"unclosed double quote", "a: \"unclosed\nb: 2\n",
       "line 3 col 1: found unexpected end of stream (the quoted value that starts at line 1 col 4 "
       "is never closed)",
       ""},
      {"unclosed single quote in a flow", "a: [1, 'x\n",
       "line 2 col 1: found unexpected end of stream (the quoted value that starts at line 1 col 8 "
       "is never closed)",
       ""},
      {"unclosed bracket", "a: [1, 2\n",
       "line 2 col 1: did not find expected ',' or ']' (the \"[\" at line 1 col 4 is never closed)",
       "$.a"},
      {"unclosed bracket in a brace", "a: {b: [1\n\n# end\n",
       "line 4 col 1: did not find expected ',' or ']' (the \"[\" at line 1 col 8 is never closed)",
       "$.a.b"},
      {"unclosed brace, nothing in it", "a: &x {\n",
       "line 2 col 1: did not find expected node content (the \"{\" at line 1 col 7 is never closed)",
       "$.a"},
      // Places that look like a cause but are not one.
      {"tab inside quotes", "a: \"x\ty\": z: w\n", "line 1 col 9: " + kValues, ""},
      {"colon inside a quoted value", "url: \"http://x\": y\n", "line 1 col 16: " + kValues, ""},
      {"key under an item", "- x\n  b: 1\n", "line 2 col 4: " + kValues, ""},
      {"comment between", "a: x\n  # c\n  d: 1\n",
       "line 3 col 3: did not find expected key (while parsing a block mapping at line 1 col 1)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectLoadError(Document::Load(c.input), c.want, c.path);
  }
}

// ASCII text in a wider encoding, with or without its byte order mark.
std::string Widened(std::string_view ascii, size_t width, bool big_endian, bool mark) {
  // Writes each character as one unit of the given width in bytes, lowest byte first or, for big
  // endian, highest first: "v" (0x76) at width 2 becomes 76 00 or 00 76.
  std::string out;
  auto unit = [&](uint32_t c) {
    for (size_t b = 0; b < width; ++b) {
      // For width 4 the shifts run 24, 16, 8, 0 in big endian and 0, 8, 16, 24 in little endian.
      const size_t shift = 8 * (big_endian ? width - 1 - b : b);
      out += static_cast<char>((c >> shift) & 0xff);
    }
  };
  // The mark goes through the same function as the text, so it comes out in the encoding's own
  // byte order. At width 4 little endian it is ff fe 00 00, which begins with the two bytes of the
  // UTF-16LE mark; the loader has to tell the two apart.
  if (mark) unit(0xfeff);
  for (char c : ascii) unit(static_cast<unsigned char>(c));
  return out;
}

TEST(DocumentTest, OnlyUTF8AndMarkedUTF16AreRead) {
  const std::string text = "variant: skua\n";
  struct Case {
    std::string name;
    size_t width;
    bool big_endian, mark;
    std::string looks_like;  // empty when the document loads
  } cases[] = {
      {"UTF-16LE", 2, false, false, "UTF-16LE without a byte order mark"},
      {"UTF-16BE", 2, true, false, "UTF-16BE without a byte order mark"},
      {"UTF-32LE", 4, false, false, "UTF-32LE"},
      {"UTF-32BE", 4, true, false, "UTF-32BE"},
      {"UTF-32LE marked", 4, false, true, "UTF-32LE"},
      {"UTF-32BE marked", 4, true, true, "UTF-32BE"},
      {"UTF-16LE marked", 2, false, true, ""},
      {"UTF-16BE marked", 2, true, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The widened input is a temporary that is gone after this statement. Reading the key's text
    // below still works because texts from UTF-16 input are copied into the document.
    auto doc = Document::Load(Widened(text, c.width, c.big_endian, c.mark));
    if (c.looks_like.empty()) {
      // The streamed error is evaluated only when the assertion fails, so error() is not asked of
      // a document that loaded.
      ASSERT_TRUE(doc.ok()) << doc.error().text;
      EXPECT_EQ(doc->Root().key(0).text(), "variant");
      // "variant: " is nine characters, so the value is at column 10. Neither the mark nor the two
      // bytes per character count: in bytes the value starts at offset 20.
      EXPECT_EQ(doc->Root().value(0).column(), 10);
      continue;
    }
    ASSERT_FALSE(doc.ok());
    EXPECT_EQ(doc.error().text, "line 1 col 1: the document is not UTF-8 (it looks like " +
                                    c.looks_like +
                                    "); write it as UTF-8, or as UTF-16 with a byte order mark");
  }
  // A NUL among UTF-8 characters is libyaml's to report, even near the start.
  for (std::string nul :
       {std::string("a\0b: c\n", 7), std::string("\0", 1), std::string("ab\0\0", 4)}) {
    // The sizes 7, 1 and 4 tell the cases apart in a failure, where the strings themselves would
    // print badly because of their NULs.
    SCOPED_TRACE(nul.size());
    auto doc = Document::Load(nul);
    ASSERT_FALSE(doc.ok());
    // Searches for the words alone, since the place in front of them differs from case to case.
    EXPECT_NE(doc.error().text.find("control characters are not allowed #0"), std::string::npos)
        << doc.error().text;
  }
}

// Below the top the option lets through both a repeated key and a key that is a sequence; in the
// top mapping a repeat is still refused.
TEST(DocumentTest, KeysBelowTheTopCanBeLeftUnchecked) {
  const std::string text = "a:\n  b: 1\n  b: 2\n  ? [c]\n  : 3\n";
  EXPECT_FALSE(Document::Load(text).ok());
  auto doc = Document::Load(text, {.check_nested_keys = false});
  ASSERT_TRUE(doc.ok()) << doc.error().text;
  // Both "b" pairs and the pair with the sequence as its key are there; nothing is merged or
  // dropped.
  EXPECT_EQ(doc->Root().value(0).size(), 3u);
  auto top = Document::Load("a: 1\na: 2\n", {.check_nested_keys = false});
  ASSERT_FALSE(top.ok());
  EXPECT_EQ(top.error().text, "line 2 col 1: mapping key \"a\" already defined at line 1 col 1");
}

TEST(DocumentTest, LargeMappingsFindDuplicatesToo) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "k" + std::to_string(i) + ": v\n";
  // Loading the text without the repeat first shows that the refusal below comes from the added
  // line and not from the size of the mapping.
  EXPECT_TRUE(Document::Load(text).ok());
  text += "k42: again\n";
  auto doc = Document::Load(text);
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.error().text, "line 101 col 1: mapping key \"k42\" already defined at line 43 col 1");
}

TEST(DocumentTest, RepeatedKeysCanBeAllowed) {
  const std::string text = "a: 1\nb:\n  c: 2\n  c: 3\na: 4\n";
  auto doc = Document::Load(text, {.allow_repeated_keys = true});
  ASSERT_TRUE(doc.ok()) << doc.error().text;
  // With repeats allowed the document does not vouch for its keys, so a reader that needs them
  // unique has to run CheckKeysOf itself, as below.
  EXPECT_FALSE(doc->keys_unique());
  DocNodeRef root = doc->Root();
  EXPECT_EQ(root.size(), 3u);  // every pair is kept
  // A lookup gives the later of two equal keys: "a" is in pairs 0 and 2, and 2 is found.
  EXPECT_EQ(root.find_key("a"), 2u);
  EXPECT_EQ(root.value(2).text(), "4");
  EXPECT_EQ(root.value(1).find_key("c"), 1u);
  // The loader's own message, for readers that refuse repeats themselves.
  EXPECT_EQ(CheckKeysOf(root)->text,
            "line 5 col 1: mapping key \"a\" already defined at line 1 col 1");
  EXPECT_EQ(CheckKeysOf(root.value(1))->text,
            "line 4 col 3: mapping key \"c\" already defined at line 3 col 3");
  EXPECT_FALSE(CheckKeysOf(root.value(0)));  // not a mapping
  // Keys are still scalars.
  auto complex = Document::Load("? [a]\n: b\n", {.allow_repeated_keys = true});
  // Allowing repeats lifts that one check; a sequence as a key is refused as before.
  ASSERT_FALSE(complex.ok());
  EXPECT_EQ(complex.error().text, "line 1 col 3: mapping keys must be scalars");
  // Which documents had every mapping checked.
  EXPECT_TRUE(Document::Load("a: 1\n")->keys_unique());
  // False although no key repeats here: the flag tells whether the keys of all mappings were
  // checked, not whether a repeat was found.
  EXPECT_FALSE(Document::Load("a: 1\n", {.check_nested_keys = false})->keys_unique());
}

TEST(DocumentTest, RepeatedKeysInLargeMappingsAndThroughAliases) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "k" + std::to_string(i) + ": v\n";
  text += "x: &n k3\n*n : again\n";
  auto doc = Document::Load(text, {.allow_repeated_keys = true});
  ASSERT_TRUE(doc.ok()) << doc.error().text;
  DocNodeRef root = doc->Root();
  ASSERT_EQ(root.size(), 22u);
  EXPECT_EQ(root.find_key("k3"), 21u);  // through the key index, the later pair
  EXPECT_EQ(root.value(21).text(), "again");
  EXPECT_EQ(CheckKeysOf(root)->text,
            "line 22 col 1: mapping key \"k3\" already defined at line 4 col 1");
  auto refused = Document::Load(text);
  ASSERT_FALSE(refused.ok());
  // Loading with the default options and checking afterwards must give the same message, so that
  // readers who refuse repeats themselves report them alike.
  EXPECT_EQ(refused.error().text, CheckKeysOf(root)->text);
}

TEST(DocumentTest, DepthIsBounded) {
  auto repeat = [](std::string_view unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
  };
  // Each shape nested d levels deep; the first level too many is refused
  // where it opens.
  struct Case {
    std::string name;
    std::function<std::string(int)> nest;
    std::string refused_at;
  } cases[] = {
      {"flow sequences", [&](int d) { return repeat("[", d) + repeat("]", d); }, "line 1 col 101"},
      {"flow mappings", [&](int d) { return repeat("{a: ", d) + "1" + repeat("}", d); },
       "line 1 col 401"},
      {"flow on lines of their own", [&](int d) { return repeat("[\n", d) + repeat("]\n", d); },
       "line 101 col 1"},
      {"block sequences", [&](int d) { return repeat("- ", d) + "x\n"; }, "line 1 col 201"},
      {"block mappings",
       [&](int d) {
         std::string s;
         for (int i = 0; i < d; ++i) s += std::string(static_cast<size_t>(i), ' ') + "k:\n";
         return s;
       },
       "line 101 col 101"},
      {"flow in block",
       [&](int d) {
         // Subtracting d / 2 instead of halving twice keeps the sum at d when d is odd. For 101
         // levels that is 50 dashes over 100 columns and then 51 brackets, the last of them at
         // column 151.
         return repeat("- ", d / 2) + repeat("[", d - d / 2) + repeat("]", d - d / 2) + "\n";
       },
       "line 1 col 151"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ok = Document::Load(c.nest(kMaxDepth));
    EXPECT_TRUE(ok.ok()) << ok.error().text;
    // One level more than the case that just loaded, so the two together pin the limit exactly.
    auto deep = Document::Load(c.nest(kMaxDepth + 1));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error().text, c.refused_at + ": document is nested deeper than 100 levels");
  }
  // A megabyte of brackets on one line stops at the same place.
  auto long_line = Document::Load(std::string(1 << 20, '['));
  // The brackets are not closed either, yet the error is about depth: loading stops at level 101,
  // long before the end of the input.
  ASSERT_FALSE(long_line.ok());
  EXPECT_EQ(long_line.error().text, "line 1 col 101: document is nested deeper than 100 levels");
}

TEST(DocumentTest, NodesTextsAndPositions) {
  std::string input =
      "variant: skua\n"
      "files:\n"
      "    - path: \"/a\\tb\"\n"
      "      mode: 0644\n"
      "n\xc3\xa4me: x\n"
      "lit: |\n"
      "  one\n"
      "ref: &r hi\n"
      "again: *r\n";
  auto doc = Document::Load(input);
  ASSERT_TRUE(doc.ok()) << doc.error().text;
  DocNodeRef root = doc->Root();
  ASSERT_EQ(root.kind(), NodeKind::Mapping);
  EXPECT_EQ(root.line(), 1);
  EXPECT_EQ(root.size(), 6u);
  EXPECT_EQ(root.key(0).text(), "variant");
  EXPECT_EQ(root.value(0).column(), 10);
  EXPECT_TRUE(root.value(0).plain());
  DocNodeRef file = root.value(1).item(0);
  EXPECT_EQ(file.kind(), NodeKind::Mapping);
  EXPECT_EQ(file.column(), 7);  // at its first key, not at the dash
  // The input holds a backslash and a "t" inside double quotes; the node's text has the real tab.
  EXPECT_EQ(file.value(0).text(), "/a\tb");
  EXPECT_FALSE(file.value(0).plain());
  // The loader keeps the scalar as written, leading zero included, and leaves it to the reader to
  // take it as a number.
  EXPECT_EQ(file.value(1).text(), "0644");
  EXPECT_EQ(root.key(2).text(), "n\xc3\xa4me");
  // The "ä" in the key takes two bytes; counted in bytes the value would be at column 8.
  EXPECT_EQ(root.value(2).column(), 7);  // columns count characters
  EXPECT_EQ(root.value(3).text(), "one\n");
  // An alias stays a node of its own kind, and the anchored node is reached through target().
  EXPECT_EQ(root.value(5).kind(), NodeKind::Alias);
  EXPECT_EQ(root.value(5).target().text(), "hi");
}

// Every scalar in document order: its text, and whether it points into the
// input rather than into the copies.
using Scalars = std::vector<std::pair<std::string, bool>>;
constexpr bool kInInput = true, kCopied = false;

// Walks the node table by index. Collections and aliases are skipped, so "c: *x" adds its key and
// nothing for its value.
Scalars ScalarsOf(const Document& doc, std::string_view input) {
  Scalars out;
  // std::less orders pointers into unrelated buffers, which the built-in "<" does not promise.
  // That matters here, since a copied text lies outside the input.
  const std::less<const char*> below;
  for (uint32_t i = 0; i < doc.node_count(); ++i) {
    DocNodeRef n(&doc, i);
    if (n.kind() != NodeKind::Scalar) continue;
    const char* at = n.text().data();
    const bool in_input = !below(at, input.data()) && below(at, input.data() + input.size());
    out.emplace_back(std::string(n.text()), in_input);
  }
  return out;
}

// libyaml counts characters where the input is indexed by bytes; after a
// character of two, three or four bytes (ä, 設, 🚀) the texts must stay exact
// and still point into the input wherever they are written as they are.
// Columns and counts past 16 bits are kept beside the node table; both
// loaders read them back exactly, and so do the nodes around them.
TEST(DocumentTest, LongLinesScalarsAndCollectionsKeepTheirPlacesAndSizes) {
  // More than 65535, the largest 16-bit count, so the item count, the length of the big scalar and
  // the columns after the long list all pass that limit.
  const size_t n = 70000;
  std::string items;
  for (size_t i = 0; i < n; ++i) items += "1,";
  const std::string flow = "[" + items + "{k: v}]";  // k at column 2n + 3
  const std::string big(n, 'x');
  for (bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "yaml");
    // JSON needs its keys and strings quoted, so the seven characters "{k: v}]" are cut from the
    // end of the flow text and written again with quotes.
    const std::string input = json ? "{\"a\": " + flow.substr(0, flow.size() - 7) + "{\"k\": \"v\"}], \"b\": \"" +
                                         big + "\", \"c\": 1}"
                                   : "a: " + flow + "\nb: " + big + "\nc: 1\n";
    auto doc = json ? Document::LoadJSON(input) : Document::Load(input);
    ASSERT_TRUE(doc.ok()) << doc.error().text;
    DocNodeRef root = doc->Root();
    DocNodeRef seq = root.value(0);
    ASSERT_EQ(seq.size(), n + 1);
    DocNodeRef last = seq.item(n);
    EXPECT_EQ(last.key(0).text(), "k");
    // "k" is at column 2n + 3 of the flow text; "a: " before it adds 3 in YAML, and the opening
    // brace with its quoted key adds 6 in JSON, where the column is that of the key's opening
    // quote.
    EXPECT_EQ(last.key(0).column(), static_cast<int64_t>(2 * n + (json ? 9 : 6)));
    EXPECT_EQ(last.value(0).text(), "v");
    // The item just before the one with the large column: its own entry must not be disturbed by
    // the values kept beside the table.
    EXPECT_EQ(seq.item(n - 1).text(), "1");
    EXPECT_EQ(root.value(1).text(), big);
    EXPECT_EQ(root.value(1).column(), json ? static_cast<int64_t>(2 * n + 26) : 4);
    EXPECT_EQ(root.value(2).text(), "1");
    EXPECT_EQ(root.key(2).line(), json ? 1 : 3);
  }
}

// In the first case the comment line is 8 characters but 14 bytes long, so "key" starts at byte
// 14; an offset counted in characters would land inside the comment. Texts that differ from what
// is written, through escapes, doubled quotes or folds, cannot point into the input and are
// expected as copies.
TEST(DocumentTest, TextsAfterMultiByteCharactersPointIntoTheInput) {
  struct Case {
    // Some literals are split in two after a hex escape because the next letter, such as the "d"
    // after \x85, is itself a hex digit and would be read as part of the escape.
    std::string name, input;
    Scalars want;
  } cases[] = {
      {"comment before", "# ä 設 🚀\nkey: value\nq: 'single'\nd: \"double\"\n",
       {{"key", kInInput}, {"value", kInInput}, {"q", kInInput}, {"single", kInInput},
        {"d", kInInput}, {"double", kInInput}}},
      {"in keys", "kä: 1\nk設: 2\n'k🚀': 3\nlast: tail\n",
       {{"kä", kInInput}, {"1", kInInput}, {"k設", kInInput}, {"2", kInInput},
        {"k🚀", kInInput}, {"3", kInInput}, {"last", kInInput}, {"tail", kInInput}}},
      {"in values", "a: vä\nb: 'q設'\nc: \"🚀d\"\nd: end\n",
       {{"a", kInInput}, {"vä", kInInput}, {"b", kInInput}, {"q設", kInInput},
        {"c", kInInput}, {"🚀d", kInInput}, {"d", kInInput}, {"end", kInInput}}},
      {"escapes and folds are copied",
       "a: \"\\u00e4\"\nb: 'it''s 設'\nc: plain\n  🚀 folded\nd: after\n",
       {{"a", kInInput}, {"ä", kCopied}, {"b", kInInput}, {"it's 設", kCopied},
        {"c", kInInput}, {"plain 🚀 folded", kCopied}, {"d", kInInput}, {"after", kInInput}}},
      {"block scalars", "lit: |\n  ä 設\nfold: >-\n  🚀\n  x\nafter: plain\n",
       {{"lit", kInInput}, {"ä 設\n", kCopied}, {"fold", kInInput}, {"🚀 x", kCopied},
        {"after", kInInput}, {"plain", kInInput}}},
      {"flow", "{ä: [設, '🚀', \"x\"], b: c}\n",
       {{"ä", kInInput}, {"設", kInInput}, {"🚀", kInInput}, {"x", kInInput},
        {"b", kInInput}, {"c", kInInput}}},
      {"line ends of every kind", "a: ä\r\nb: 設\r\n# c\xc2\x85" "d: 🚀\ne: f\n",
       {{"a", kInInput}, {"ä", kInInput}, {"b", kInInput}, {"設", kInInput},
        {"d", kInInput}, {"🚀", kInInput}, {"e", kInInput}, {"f", kInInput}}},
      {"byte order mark", "\xef\xbb\xbf# ä\na: 設\nb: c\n",
       {{"a", kInInput}, {"設", kInInput}, {"b", kInInput}, {"c", kInInput}}},
      // Read as UTF-16, nothing in it is the UTF-8 of a text: all is copied.
      {"utf-16", std::string("\xff\xfe" "a\0:\0 \0\xe4\0\n\0", 12),
       {{"a", kCopied}, {"ä", kCopied}}},
      // The anchor or tag starts the event: such scalars are copied.
      {"anchors and tags", "a: &x ä\nb: !!str 設\nc: *x\nd: e\n",
       {{"a", kInInput}, {"ä", kCopied}, {"b", kInInput}, {"設", kCopied},
        {"c", kInInput}, {"d", kInInput}, {"e", kInInput}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = Document::Load(c.input);
    ASSERT_TRUE(doc.ok()) << doc.error().text;
    // The comparison needs the very string that was loaded: against a copy of it, every address
    // would lie outside.
    EXPECT_EQ(ScalarsOf(*doc, c.input), c.want);
  }
  // Columns still count characters.
  auto doc = Document::Load("k🚀設: v\n");
  ASSERT_TRUE(doc.ok()) << doc.error().text;
  EXPECT_EQ(doc->Root().value(0).column(), 6);
}

TEST(DocumentTest, CollectionPositionsIgnoreAnchorsAndTags) {
  auto doc = Document::Load(
      "a: &s\n"
      "  b: 1\n"
      "c: !!map\n"
      "  ? d\n"
      "  : 2\n"
      "e: &f {g: 3}\n"
      "h: &i !!seq [4]\n"
      "j: &k\n"
      "  - 5\n");
  ASSERT_TRUE(doc.ok()) << doc.error().text;
  DocNodeRef root = doc->Root();
  struct Case {
    // The index of the pair in the top mapping whose value is checked.
    size_t pair;
    int64_t line, column;
  } cases[] = {
      {0, 2, 3},  // a block mapping: its first key
      {1, 4, 3},  // ... or the "?" of an explicit first key
      {2, 6, 7},  // a flow collection: its bracket
      {3, 7, 13},
      {4, 8, 4},  // a block sequence keeps its anchor's place
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(root.key(c.pair).text());
    EXPECT_EQ(root.value(c.pair).line(), c.line);
    EXPECT_EQ(root.value(c.pair).column(), c.column);
  }
}

TEST(DocumentTest, OnlyTheFirstDocumentIsRead) {
  // The second document holds an unclosed bracket, so a loader that read on past the "---" would
  // fail here.
  auto doc = Document::Load("a: 1\n---\na: [\n");
  ASSERT_TRUE(doc.ok()) << doc.error().text;
  EXPECT_EQ(doc->Root().size(), 1u);
  auto empty = Document::Load("");
  ASSERT_TRUE(empty.ok());
  // Input without a node loads without an error, so a reader has to test the root before using it.
  EXPECT_FALSE(empty->Root());
  auto comment = Document::Load("# nothing\n");
  ASSERT_TRUE(comment.ok());
  EXPECT_FALSE(comment->Root());
}

TEST(DocumentTest, ExplicitTagsAreKept) {
  auto doc = Document::Load("a: !!str 0644\nb: 1\n");
  ASSERT_TRUE(doc.ok());
  // The "!!" shorthand comes back as the full tag, while a scalar without a tag gives an empty
  // one, even where it looks like a number.
  EXPECT_EQ(doc->Root().value(0).tag(), "tag:yaml.org,2002:str");
  EXPECT_EQ(doc->Root().value(1).tag(), "");
}

// A pooled text (here an escape) lasts beyond its document only where the
// pool went to a scope's arena; a document without a scope, or asked to
// keep its pool, owns it, and a text in the input always lasts.
TEST(DocumentTest, PoolGoesToTheScopesArenaWhenAsked) {
  const std::string yaml = "a: \"x\\ty\"\nb: plain\n";
  const std::string json = "{\"a\": \"x\\ty\", \"b\": \"plain\"}";
  using Loader = std::function<Result<Document>(Pool)>;
  // Both loaders go through the same checks: "a" has an escape and needs the pool, "b" is plain
  // and stays in the input.
  const std::pair<const char*, Loader> loaders[] = {
      {"yaml", [&](Pool p) { return Document::Load(yaml, {.pool = p}); }},
      {"json", [&](Pool p) { return Document::LoadJSON(json, p); }},
  };
  for (const auto& [name, load] : loaders) {
    SCOPED_TRACE(name);
    for (bool scoped : {false, true}) {
      for (Pool pool : {Pool::kOwn, Pool::kArena}) {
        // Declared before the document and so destroyed after it: the arena has to be there still
        // when the text is read past the document's end.
        std::optional<record::ArenaScope> scope;
        if (scoped) scope.emplace();
        std::string_view escaped;
        {
          Result<Document> doc = load(pool);
          ASSERT_TRUE(doc.ok()) << doc.error().text;
          DocNodeRef root = doc->Root();
          EXPECT_TRUE(root.value(1).lasting());
          // Of the four combinations, one hands the pool over: a scope is open and the arena was
          // asked for. Asking without a scope leaves the pool with the document.
          const bool arena = scoped && pool == Pool::kArena;
          EXPECT_EQ(root.value(0).lasting(), arena) << scoped << " " << static_cast<int>(pool);
          escaped = root.value(0).text();
          EXPECT_EQ(escaped, "x\ty");
          // Here the pool goes with the document at the end of this block, so the view must not be
          // read after it.
          if (!arena) continue;
        }
        EXPECT_EQ(escaped, "x\ty");  // the document is gone, its pool is not
      }
    }
  }
}

}  // namespace
}  // namespace sorrel::context::yaml
