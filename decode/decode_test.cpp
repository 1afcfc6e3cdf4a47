#include "decode/decode.hpp"

#include <gtest/gtest.h>

#include "context/tree/tree.hpp"
#include "decode/testing/unused_walk.hpp"
#include "record/testing/test_records.hpp"

namespace sorrel::decode {
namespace {

using namespace record::testing;
using context::yaml::Document;

// Loads and decodes; returns the error text, or "" on success.
template <typename T>
std::string DecodeText(const std::string& text, T& out, bool strict = false) {
  auto doc = Document::Load(text);
  if (!doc) return doc.error().text;
  Status s = Decode(*doc, out, {.strict = strict});
  return s ? s->text : "";
}

TEST(ParseYAMLIntTest, Spellings) {
  struct Case {
    std::string text;
    std::optional<int64_t> want;
  } cases[] = {
      {"0", 0},           {"420", 420},        {"0644", 420},       {"-0644", -420},
      {"+12", 12},        {"0o17", 15},        {"0x1F", 31},        {"-0x10", -16},
      {"0b101", 5},       {"1_000", 1000},     {"0_644", 420},      {"0_7", 7},     {"0x_1", std::nullopt}, {"1__0", std::nullopt},
      {"_1", std::nullopt}, {"1_", std::nullopt}, {"09", std::nullopt}, {"0x", std::nullopt},
      {"1.0", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},  {"abc", std::nullopt},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = ParseYAMLInt(c.text);
    ASSERT_TRUE(r.ok()) << r.error().text;
    EXPECT_EQ(*r, c.want);
  }
  for (std::string big : {"9223372036854775808", "-9223372036854775809", "0x10000000000000000",
                          "99999999999999999999"}) {
    SCOPED_TRACE(big);
    auto r = ParseYAMLInt(big);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, "integer \"" + big + "\" is out of range");
  }
}

TEST(DecodeTest, FillsRecordsThroughTheirDescriptions) {
  Root root;
  std::string err = DecodeText(
      "version: 1.0.0\n"
      "variant: test\n"
      "storage:\n"
      "  files:\n"
      "    - path: /a\n"
      "      overwrite: True\n"
      "      user: {id: 0}\n"
      "      mode: 0644\n"
      "      append: []\n"
      "      contents: {source: 'x', inline: 123}\n"
      "  devices: [/dev/sda, \"/dev/sdb\"]\n"
      "meta:\n"
      "  name: m\n"
      "  labels: {b: 2, a: ~}\n"
      "labels: ~\n"
      "count: -0x10\n"
      "enabled: false\n",
      root);
  ASSERT_EQ(err, "");
  EXPECT_EQ(root.Version, "1.0.0");
  ASSERT_EQ(root.Storage.Files.size(), 1u);
  const File& f = root.Storage.Files[0];
  EXPECT_EQ(f.Path, "/a");
  EXPECT_EQ(f.Overwrite, true);
  EXPECT_EQ(f.User.ID, 0);
  EXPECT_FALSE(f.User.Name.has_value());
  EXPECT_EQ(f.Mode, 420);
  EXPECT_TRUE(f.Append.present());
  EXPECT_TRUE(f.Append.empty());
  EXPECT_EQ(f.Contents.Source, "x");
  EXPECT_EQ(f.Contents.Inline, "123");  // any scalar is a text
  EXPECT_EQ(root.Storage.Devices, (record::List<Device>{"/dev/sda", "/dev/sdb"}));
  EXPECT_FALSE(root.Storage.Links.present());
  ASSERT_TRUE(root.Meta.has_value());
  EXPECT_EQ(root.Meta->Labels, (record::StringMap{{"a", ""}, {"b", "2"}}));
  EXPECT_FALSE(root.Labels.present());
  EXPECT_EQ(root.Count, -16);
  EXPECT_FALSE(root.Enabled);
}

TEST(DecodeTest, NullsReadAsAbsent) {
  Root root;
  ASSERT_EQ(DecodeText("storage:\nmeta: null\ncount: ~\nversion:\n", root), "");
  EXPECT_TRUE(record::IsEmpty(record::Ref(root)));
  File f;
  ASSERT_EQ(DecodeText("mode: ~\noverwrite: NULL\npath: !!str null\ncontents: {source: ''}\n", f), "");
  EXPECT_FALSE(f.Mode.has_value());
  EXPECT_FALSE(f.Overwrite.has_value());
  EXPECT_EQ(f.Path, "null");
  EXPECT_EQ(f.Contents.Source, "");  // present and empty
}

TEST(DecodeTest, EmbeddedRootsDecodeAtOneLevel) {
  VariantRoot v;
  ASSERT_EQ(DecodeText("variant: x\nextra: {layout: x86_64}\nstorage: {links: [{path: /l}]}\n", v), "");
  EXPECT_EQ(v.Variant, "x");
  EXPECT_EQ(v.Extra.Layout, "x86_64");
  EXPECT_EQ(v.Storage.Links.at(0).Path, "/l");
}

TEST(DecodeTest, StrictRejectsUnknownKeysAtAnyDepth) {
  const std::string text = "variant: x\nstorage:\n  files:\n    - path: /a\n      moed: 0644\n";
  Root lenient;
  EXPECT_EQ(DecodeText(text, lenient), "");
  EXPECT_EQ(lenient.Storage.Files.at(0).Path, "/a");
  Root strict;
  EXPECT_EQ(DecodeText(text, strict, true), "line 5 col 7: key \"moed\" is not a field of File");
  VariantRoot v;
  EXPECT_EQ(DecodeText("bogus: 1\n", v, true), "line 1 col 1: key \"bogus\" is not a field of VariantRoot");
}

// A record with a field that only the JSON side names.
struct Mixed {
  std::string Name;
  std::string Output;
  SORREL_RECORD(Mixed);
};
SORREL_DESCRIBE(Mixed, SORREL_YAML(Name, "name"), SORREL_JSON(Output, "output,omitempty"))

TEST(DecodeTest, AnEmptyKeyReachesNoFieldWithoutAYAMLKey) {
  const std::string text = "name: n\n\"\": b\n";
  Mixed lenient;
  EXPECT_EQ(DecodeText(text, lenient), "");
  EXPECT_EQ(lenient.Name, "n");
  EXPECT_EQ(lenient.Output, "");
  Mixed strict;
  EXPECT_EQ(DecodeText(text, strict, true), "line 2 col 1: key \"\" is not a field of Mixed");
  EXPECT_EQ(strict.Output, "");
  // Nor does an empty key written as a null or through an alias.
  Mixed other;
  EXPECT_EQ(DecodeText("? \n: b\n", other, true), "line 1 col 2: key \"\" is not a field of Mixed");
  EXPECT_EQ(DecodeText("name: &e ''\n*e : b\n", other, true),
            "line 2 col 1: key \"\" is not a field of Mixed");
  EXPECT_EQ(other.Output, "");
}

TEST(DecodeTest, RepeatedKeysFailEvenWhenLoadingAllowedThem) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"variant: a\nstorage:\n  files:\n    - path: /a\n      path: /b\n",
       "line 5 col 7: mapping key \"path\" already defined at line 4 col 7"},
      {"meta:\n  labels: {a: 1, a: 2}\n",
       "line 2 col 18: mapping key \"a\" already defined at line 2 col 12"},
      {"version: 1\nversion: 2\n",
       "line 2 col 1: mapping key \"version\" already defined at line 1 col 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Refused while loading, as usual ...
    auto checked = Document::Load(c.text);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().text, c.want);
    // ... and with the same message by the decoder when loading let them
    // through, or checked the top mapping only.
    for (context::yaml::LoadOptions options : {context::yaml::LoadOptions{.allow_repeated_keys = true},
                                               context::yaml::LoadOptions{.check_nested_keys = false}}) {
      auto doc = Document::Load(c.text, options);
      if (!doc) {
        EXPECT_EQ(doc.error().text, c.want);  // a repeat at the top
        continue;
      }
      Root root;
      Status s = Decode(*doc, root);
      ASSERT_TRUE(s);
      EXPECT_EQ(s->text, c.want);
    }
  }
  // Mappings the decoding never enters are not its business.
  auto doc = Document::Load("variant: a\nother: {x: 1, x: 2}\n", {.allow_repeated_keys = true});
  ASSERT_TRUE(doc.ok());
  Root root;
  EXPECT_FALSE(Decode(*doc, root));
  EXPECT_EQ(root.Variant, "a");
}

TEST(DecodeTest, WrongKindsFailWithTheirPlace) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"- a\n", "line 1 col 1: cannot decode a sequence as a mapping (Root)"},
      {"just text\n", "line 1 col 1: cannot decode \"just text\" as a mapping (Root)"},
      {"version: [1]\n", "line 1 col 10: cannot decode a sequence as a text"},
      {"version: {a: 1}\n", "line 1 col 10: cannot decode a mapping as a text"},
      {"count: 1.5\n", "line 1 col 8: cannot decode \"1.5\" as an integer"},
      {"count: '12'\n", "line 1 col 8: cannot decode \"12\" as an integer"},
      {"count: 99999999999999999999\n",
       "line 1 col 8: integer \"99999999999999999999\" is out of range"},
      {"enabled: yes\n", "line 1 col 10: cannot decode \"yes\" as a boolean"},
      {"enabled: \"true\"\n", "line 1 col 10: cannot decode \"true\" as a boolean"},
      {"storage: [a]\n", "line 1 col 10: cannot decode a sequence as a mapping (Storage)"},
      {"storage: {files: {path: /a}}\n", "line 1 col 18: cannot decode a mapping as a list"},
      {"storage: {files: [x]}\n", "line 1 col 19: cannot decode \"x\" as a mapping (File)"},
      {"meta: {labels: {a: [b]}}\n", "line 1 col 20: cannot decode a sequence as a text"},
      {"meta: {labels: [a]}\n", "line 1 col 16: cannot decode a sequence as a mapping of texts"},
      {"version: " + std::string(60, 'v') + "\nvariant: [x]\n",
       "line 2 col 10: cannot decode a sequence as a text"},
      {"count: " + std::string(60, '9') + "x\n",
       "line 1 col 8: cannot decode \"" + std::string(40, '9') + "\"... as an integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Root root;
    EXPECT_EQ(DecodeText(c.text, root), c.want);
  }
}

TEST(DecodeTest, AliasesAreFollowedWithinABudget) {
  Root root;
  ASSERT_EQ(DecodeText("storage:\n  files:\n    - &f {path: /a, mode: 0600}\n    - *f\n"
                       "version: &v 1.0\nvariant: *v\n",
                       root),
            "");
  ASSERT_EQ(root.Storage.Files.size(), 2u);
  EXPECT_EQ(root.Storage.Files[1].Path, "/a");
  EXPECT_EQ(root.Storage.Files[1].Mode, 0600);
  EXPECT_EQ(root.Variant, "1.0");

  // A few kilobytes asking for two hundred thousand resources: every file
  // alias brings ten appended resources along.
  std::string files = "x: &r {source: s}\ny: &rs [*r, *r, *r, *r, *r, *r, *r, *r, *r, *r]\n"
                      "z: &f {path: /p, append: *rs}\nstorage:\n  files: [";
  for (int i = 0; i < 20000; ++i) files += (i ? ", *f" : "*f");
  files += "]\n";
  Root big;
  std::string err = DecodeText(files, big);
  EXPECT_NE(err.find("document expands through aliases beyond"), std::string::npos) << err;
}

TEST(DecodeTest, AliasedTextsAreBoundedInBytes) {
  // A megabyte-long text, anchored once and aliased on a line of its own
  // `count` times. The bound is ten times the document's size plus 1 MiB.
  const std::string big(1 << 20, 'x');
  struct Case {
    std::string name, anchored, alias_line;
    size_t added;  // bytes each alias adds: the text and, in records, their keys
    int first_alias_line, alias_column;
  } cases[] = {
      {"label values", "meta:\n  labels:\n    big: &b " + big + "\n", "    l%03d: *b\n", big.size(),
       4, 11},
      {"records holding the text",
       "x: &f {path: /p, contents: {inline: " + big + "}}\nstorage:\n  files:\n",
       "    - *f #%03d\n", big.size() + 20, 4, 7},
      {"keys", "x: &k " + big + "\nstorage:\n  files:\n", "    - {*k : %03d}\n", big.size(), 4, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto document = [&](int count) {
      std::string text = c.anchored;
      char line[64];
      for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, c.alias_line.c_str(), i);
        text += line;
      }
      return text;
    };
    // Ten aliases of a megabyte stay within the bound of a megabyte's document.
    Root ten;
    EXPECT_EQ(DecodeText(document(10), ten), "");

    const std::string text = document(800);
    const size_t bound = 10 * text.size() + (1 << 20);
    const size_t crossing = bound / c.added;  // the index of the alias that crosses it
    Root root;
    EXPECT_EQ(DecodeText(text, root),
              "line " + std::to_string(c.first_alias_line + crossing) + " col " +
                  std::to_string(c.alias_column) + ": document expands through aliases beyond " +
                  std::to_string(bound) + " bytes (ten times its size plus 1 MiB)");
  }
}

// Decodes with the passed-over keys collected, holds them against the walk
// over the position tree, and returns them placed, or the decoding's error.
template <typename T = VariantRoot>
std::string Unused(const std::string& text, bool strict = false) {
  auto tree = context::UnmarshalToContext(text);
  if (!tree) return tree.error().text;
  T root;
  context::Report r;
  if (Status s = Decode(*tree->doc, root, {.strict = strict, .unused = &r.Entries})) return s->text;
  EXPECT_EQ(r.Entries, testing::UnusedByWalk(record::Ref(root), tree->Root()));
  context::Correlate(r, tree->Root());
  return r.String();
}

std::string Unfollowed(const std::string& path, const std::string& where) {
  return "warning at " + path + ", " + where + ": context tree does not match content tree at " +
         path + ". Line and column reporting may be inconsistent. Unused keys may not be reported.\n";
}

TEST(DecodeUnusedTest, KeysWithoutAFieldAreWarnedAtTheKeyInTheRecordsOrder) {
  // The record's own keys in document order, then its fields' in the order
  // of its flattened fields (the embedded root's before `extra`; a file's
  // `user` before its `contents`), not the document's.
  EXPECT_EQ(Unused("extra: {layout: a, bogus: 1}\n"
                   "variant: x\n"
                   "storage:\n"
                   "  files:\n"
                   "    - path: /a\n"
                   "      contents: {inlin: x}\n"
                   "      moed: 0644\n"
                   "      user: {nmae: core}\n"
                   "      bad:\n"
                   "zzz: 1\n"
                   "<<: {variant: y}\n"),
            "warning at $.zzz, line 10 col 1: Unused key zzz\n"
            "warning at $.<<, line 11 col 1: Unused key <<\n"
            "warning at $.storage.files.0.moed, line 7 col 7: Unused key moed\n"
            "warning at $.storage.files.0.bad, line 9 col 7: Unused key bad\n"
            "warning at $.storage.files.0.user.nmae, line 8 col 14: Unused key nmae\n"
            "warning at $.storage.files.0.contents.inlin, line 6 col 18: Unused key inlin\n"
            "warning at $.extra.bogus, line 1 col 20: Unused key bogus\n");
  EXPECT_EQ(Unused<Mixed>("name: a\n\"\": b\n"), "warning at $., line 2 col 1: Unused key \n");
  EXPECT_EQ(Unused("variant: x\nmeta: ~\n"), "");
}

TEST(DecodeUnusedTest, RecordsThePositionTreeCannotFollowAreWarnedOnce) {
  // A null record (not an absent optional), and a record where an alias
  // stands: nothing the alias brings is looked at.
  EXPECT_EQ(Unused("storage:\n"), Unfollowed("$.storage", "line 1 col 9"));
  EXPECT_EQ(Unused("storage: {files: [~, {path: /a, user: }]}\n"),
            Unfollowed("$.storage.files.0", "line 1 col 19") +
                Unfollowed("$.storage.files.1.user", "line 1 col 39"));
  EXPECT_EQ(Unused("meta: &m {name: a, bogus: 1}\n"
                   "extra: *m\n"
                   "storage: {files: &f [{path: /a, bad: 1}], links: *f}\n"),
            "warning at $.storage.files.0.bad, line 3 col 33: Unused key bad\n"
            "warning at $.meta.bogus, line 1 col 20: Unused key bogus\n" +
                Unfollowed("$.extra", "line 2 col 8"));
  EXPECT_EQ(Unused("~\n"),
            "warning at line 1 col 1: context tree does not match content tree at $. Line and column "
            "reporting may be inconsistent. Unused keys may not be reported.\n");
  // Strict decoding refuses the keys and still warns about the rest; a
  // failed decoding warns about nothing.
  EXPECT_EQ(Unused("storage:\n", true), Unfollowed("$.storage", "line 1 col 9"));
  EXPECT_EQ(Unused("storage:\nbogus: 1\n", true),
            "line 2 col 1: key \"bogus\" is not a field of VariantRoot");
  EXPECT_EQ(Unused("bogus: 1\nstorage: [1]\n"),
            "line 2 col 10: cannot decode a sequence as a mapping (Storage)");
}

}  // namespace
}  // namespace sorrel::decode
