#include "decode/decode.hpp"

#include <gtest/gtest.h>

#include "context/tree/tree.hpp"
#include "decode/suggest.hpp"
#include "decode/testing/unused_walk.hpp"
#include "record/testing/test_records.hpp"
#include "support/quote.hpp"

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
      {"00", 0},          {"999999999999999999", 999999999999999999},
      {"077777777777777777", (int64_t{1} << 51) - 1}, {"0777777777777777777", (int64_t{1} << 54) - 1},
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

// A text written as it reads stays in the input only when the caller says
// the input outlives the records; one the loader had to rewrite (an escape)
// is always the record's own.
TEST(DecodeTest, TextsReferToTheInputOnlyWhenItIsShared) {
  const std::string yaml = "storage:\n  files:\n    - path: /plain\n      contents: {source: \"a\\tb\"}\n";
  auto doc = Document::Load(yaml);
  ASSERT_TRUE(doc.ok());
  auto in_input = [&](const record::Text& t) {
    return t.data() >= yaml.data() && t.data() < yaml.data() + yaml.size();
  };
  for (bool share : {false, true}) {
    SCOPED_TRACE(share);
    Root root;
    ASSERT_FALSE(Decode(*doc, root, {.share_input = share}));
    const File& f = root.Storage.Files.at(0);
    EXPECT_EQ(f.Path, "/plain");
    EXPECT_EQ(in_input(f.Path), share);
    EXPECT_EQ(*f.Contents.Source, "a\tb");
    EXPECT_FALSE(in_input(*f.Contents.Source));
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

// Records of one kind read alike key by key; one that differs at a
// position reads its own keys all the same.
TEST(DecodeTest, RecordsOfAListNeedNotWriteTheirKeysAlike) {
  Root root;
  ASSERT_EQ(DecodeText("storage:\n"
                       "  files:\n"
                       "    - {path: /a, mode: 0644}\n"
                       "    - {mode: 0600, path: /b}\n"
                       "    - {path: /c, moed: 1}\n"
                       "    - {\"\": x, path: /d, mode: 1}\n",
                       root),
            "");
  const std::pair<std::string_view, std::optional<int64_t>> want[] = {
      {"/a", 0644}, {"/b", 0600}, {"/c", std::nullopt}, {"/d", 1}};
  ASSERT_EQ(root.Storage.Files.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(root.Storage.Files[i].Path, want[i].first) << i;
    EXPECT_EQ(root.Storage.Files[i].Mode, want[i].second) << i;
  }
}

// Optional integers keep their whole range, packed in their word or not.
TEST(DecodeTest, OptionalIntegersKeepTheWholeRange) {
  record::ArenaScope scope;
  for (const char* v : {"0", "-1", "4611686018427387903", "4611686018427387904", "-4611686018427387904",
                        "-4611686018427387905", "9223372036854775807", "-9223372036854775808"}) {
    SCOPED_TRACE(v);
    File f;
    ASSERT_EQ(DecodeText(std::string("mode: ") + v + "\nuser: {id: " + v + "}\n", f), "");
    EXPECT_EQ(f.Mode, std::stoll(v));
    EXPECT_EQ(f.User.ID, std::stoll(v));
  }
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

// The strict-mode message for `key` in a record of kind `T` at `at`, with
// whatever SuggestKey makes of it after "; ".
template <typename T>
std::string UnknownKey(std::string_view key, const std::string& at,
                       std::vector<std::string_view> fields = {}) {
  std::string hint = SuggestKey(record::TypeOf<T>()->Record(), "yaml", key, fields, {});
  return "unknown key " + Quote(key) + " at " + at + (hint.empty() ? "" : "; " + hint);
}

TEST(DecodeTest, StrictRefusesUnknownKeysAtAnyDepth) {
  const std::string text = "variant: x\nstorage:\n  files:\n    - path: /a\n      moed: 0644\n";
  Root lenient;
  EXPECT_EQ(DecodeText(text, lenient), "");
  EXPECT_EQ(lenient.Storage.Files.at(0).Path, "/a");
  Root strict;
  EXPECT_EQ(DecodeText(text, strict, true),
            "line 5 col 7: " +
                UnknownKey<File>("moed", "$.storage.files.0", {"storage", "files"}));
  VariantRoot v;
  EXPECT_EQ(DecodeText("bogus: 1\n", v, true),
            "line 1 col 1: " + UnknownKey<VariantRoot>("bogus", "$"));
}

// A record with a field that only the JSON side names.
struct Mixed {
  record::Text Name;
  record::Text Output;
  SORREL_RECORD(Mixed);
};
SORREL_DESCRIBE(Mixed, SORREL_YAML(Name, "name"), SORREL_JSON(Output, "output,omitempty"))

TEST(DecodeTest, AnEmptyKeyReachesNoFieldWithoutAYAMLKey) {
  const std::string text = "name: n\n\"\": b\n";
  Mixed lenient;
  EXPECT_EQ(DecodeText(text, lenient), "");
  EXPECT_EQ(lenient.Name, "n");
  EXPECT_EQ(lenient.Output, "");
  const std::string unknown = UnknownKey<Mixed>("", "$");
  Mixed strict;
  EXPECT_EQ(DecodeText(text, strict, true), "line 2 col 1: " + unknown);
  EXPECT_EQ(strict.Output, "");
  // Nor does an empty key written as a null or through an alias.
  Mixed other;
  EXPECT_EQ(DecodeText("? \n: b\n", other, true), "line 1 col 2: " + unknown);
  EXPECT_EQ(DecodeText("name: &e ''\n*e : b\n", other, true), "line 2 col 1: " + unknown);
  EXPECT_EQ(other.Output, "");
}

TEST(DecodeTest, RepeatedKeysFailEvenWhenLoadingAllowedThem) {
  struct Case {
    std::string text, loader, decoder;
  } cases[] = {
      {"variant: a\nstorage:\n  files:\n    - path: /a\n      path: /b\n",
       "line 5 col 7: mapping key \"path\" already defined at line 4 col 7",
       "line 5 col 7: $.storage.files.0.path: key \"path\" is repeated (first at line 4 col 7)"},
      {"meta:\n  labels: {a: 1, a: 2}\n",
       "line 2 col 18: mapping key \"a\" already defined at line 2 col 12",
       "line 2 col 18: $.meta.labels.a: key \"a\" is repeated (first at line 2 col 12)"},
      {"version: 1\nversion: 2\n",
       "line 2 col 1: mapping key \"version\" already defined at line 1 col 1",
       "line 2 col 1: $.version: key \"version\" is repeated (first at line 1 col 1)"},
      // Every repeat, and the problems of the values beside them.
      {"meta: {labels: {a: 1, a: 2, a: 3, b: [5]}}\n",
       "line 1 col 23: mapping key \"a\" already defined at line 1 col 17",
       "line 1 col 23: $.meta.labels.a: key \"a\" is repeated (first at line 1 col 17)\n"
       "line 1 col 29: $.meta.labels.a: key \"a\" is repeated (first at line 1 col 17)\n"
       "line 1 col 38: $.meta.labels.b: expected a text, found a list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Refused while loading, as usual ...
    auto checked = Document::Load(c.text);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().text, c.loader);
    // ... and by the decoder, with the path, when loading let them
    // through, or checked the top mapping only.
    for (context::yaml::LoadOptions options : {context::yaml::LoadOptions{.allow_repeated_keys = true},
                                               context::yaml::LoadOptions{.check_nested_keys = false}}) {
      auto doc = Document::Load(c.text, options);
      if (!doc) {
        EXPECT_EQ(doc.error().text, c.loader);  // a repeat at the top
        continue;
      }
      Root root;
      Status s = Decode(*doc, root);
      ASSERT_TRUE(s);
      EXPECT_EQ(s->text, c.decoder);
    }
  }
  // A key that is not a text, let through when only the top was checked.
  auto unchecked = Document::Load("meta: {labels: {[x]: 4, b: c}, name: [n]}\n",
                                  {.check_nested_keys = false});
  ASSERT_TRUE(unchecked.ok());
  Root other;
  Status s = Decode(*unchecked, other);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text,
            "line 1 col 17: $.meta.labels: expected a text as a key, found a list\n"
            "line 1 col 38: $.meta.name: expected a text, found a list");
  // So in a record, whose keys all name fields otherwise.
  auto in_record = Document::Load("meta: {[y]: 1, name: n, name: m}\n", {.check_nested_keys = false});
  ASSERT_TRUE(in_record.ok());
  Root third;
  s = Decode(*in_record, third);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text,
            "line 1 col 8: $.meta: expected a text as a key, found a list\n"
            "line 1 col 25: $.meta.name: key \"name\" is repeated (first at line 1 col 16)");
  // Mappings the decoding never enters are not its business.
  auto doc = Document::Load("variant: a\nother: {x: 1, x: 2}\n", {.allow_repeated_keys = true});
  ASSERT_TRUE(doc.ok());
  Root root;
  EXPECT_FALSE(Decode(*doc, root));
  EXPECT_EQ(root.Variant, "a");
}

TEST(DecodeTest, WrongValuesFailWithTheirPlaceAndPath) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"- a\n", "line 1 col 1: $: expected a mapping, found a list"},
      {"just text\n", "line 1 col 1: $: expected a mapping, found \"just text\""},
      {"version: [1]\n", "line 1 col 10: $.version: expected a text, found a list"},
      {"version: {a: 1}\n", "line 1 col 10: $.version: expected a text, found a mapping"},
      {"count: 1.5\n", "line 1 col 8: $.count: \"1.5\" is not an integer"},
      {"count: 12x\n", "line 1 col 8: $.count: \"12x\" is not an integer"},
      {"count: '12'\n",
       "line 1 col 8: $.count: \"12\" is a text, not an integer (write it without quotes)"},
      {"count: 99999999999999999999\n",
       "line 1 col 8: $.count: integer \"99999999999999999999\" is out of range"},
      {"count: [1]\n", "line 1 col 8: $.count: expected an integer, found a list"},
      {"enabled: maybe\n",
       "line 1 col 10: $.enabled: \"maybe\" is not a boolean (write true or false)"},
      {"enabled: \"yes\"\n",
       "line 1 col 10: $.enabled: \"yes\" is a text, not a boolean (write true or false without "
       "quotes)"},
      {"enabled: !!str true\n",
       "line 1 col 10: $.enabled: \"true\" is a text, not a boolean (write true or false without "
       "quotes)"},
      {"enabled: {}\n", "line 1 col 10: $.enabled: expected a boolean, found a mapping"},
      {"storage: [a]\n", "line 1 col 10: $.storage: expected a mapping, found a list"},
      {"storage: {files: {path: /a}}\n",
       "line 1 col 18: $.storage.files: expected a list, found a mapping"},
      {"storage: {files: [{path: /a}, x]}\n",
       "line 1 col 31: $.storage.files.1: expected a mapping, found \"x\""},
      {"storage: {files: [{user: {id: x}}]}\n",
       "line 1 col 31: $.storage.files.0.user.id: \"x\" is not an integer"},
      {"meta: {labels: {a: [b]}}\n", "line 1 col 20: $.meta.labels.a: expected a text, found a list"},
      {"meta: {labels: [a]}\n",
       "line 1 col 16: $.meta.labels: expected a mapping of texts, found a list"},
      {"count: " + std::string(60, '9') + "x\n",
       "line 1 col 8: $.count: \"" + std::string(40, '9') + "\"... is not an integer"},
      {"count: " + std::string(60, '9') + "\n",
       "line 1 col 8: $.count: integer \"" + std::string(40, '9') + "\"... is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Root root;
    EXPECT_EQ(DecodeText(c.text, root), c.want);
  }
}

TEST(DecodeTest, EveryProblemIsReportedInDocumentOrder) {
  // A wrong value does not stop its siblings; a value of the wrong kind is
  // not looked into (the file written as a list hides its bad mode); the
  // problems of an anchored value count once, however often it is aliased;
  // an unknown key inside a record that comes later sorts by its place.
  const std::string text =
      "storage:\n"
      "  files:\n"
      "    - &f {path: /a, mode: x, overwrite: maybe}\n"
      "    - [{mode: y}]\n"
      "    - *f\n"
      "    - {path: /b, mode: 1, bogus: 2}\n"
      "count: z\n"
      "enabled: true\n"
      "version: [2]\n";
  auto doc = Document::Load(text);
  ASSERT_TRUE(doc.ok());
  Root root;
  Status s = Decode(*doc, root, {.strict = true});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text,
            "line 3 col 27: $.storage.files.0.mode: \"x\" is not an integer\n"
            "line 3 col 41: $.storage.files.0.overwrite: \"maybe\" is not a boolean (write true or "
            "false)\n"
            "line 4 col 7: $.storage.files.1: expected a mapping, found a list\n"
            "line 6 col 27: " +
                UnknownKey<File>("bogus", "$.storage.files.3", {"storage", "files"}) +
                "\n"
                "line 7 col 8: $.count: \"z\" is not an integer\n"
                "line 9 col 10: $.version: expected a text, found a list");
  // The problems are the same, taken apart.
  ASSERT_EQ(s->problems.size(), 6u);
  EXPECT_EQ(s->problems[0], (Problem{3, 27, "$.storage.files.0.mode", "\"x\" is not an integer"}));
  std::string joined;
  for (const Problem& p : s->problems) {
    // An unknown key's message names its record's path itself.
    const std::string place = p.message.starts_with("unknown key ") ? "" : p.path + ": ";
    joined += (joined.empty() ? "" : "\n") + ("line " + std::to_string(p.line) + " col " +
                                              std::to_string(p.column) + ": " + place + p.message);
  }
  EXPECT_EQ(s->text, joined);
  // The siblings around the problems were decoded all the same.
  EXPECT_TRUE(root.Enabled);
  EXPECT_EQ(root.Storage.Files.at(3).Path, "/b");
}

TEST(DecodeTest, BooleansTakeTheOldSpellingsOnlyWhereABooleanIsExpected) {
  for (std::string yes : {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON", "true", "True", "TRUE",
                          "!!bool yes", "!!bool 'on'"}) {
    SCOPED_TRACE(yes);
    Root root;
    ASSERT_EQ(DecodeText("enabled: " + yes + "\n", root), "");
    EXPECT_TRUE(root.Enabled);
  }
  for (std::string no : {"n", "N", "no", "No", "NO", "off", "Off", "OFF", "false", "False", "FALSE"}) {
    SCOPED_TRACE(no);
    Root root;
    root.Enabled = true;
    ASSERT_EQ(DecodeText("enabled: " + no + "\n", root), "");
    EXPECT_FALSE(root.Enabled);
  }
  for (std::string other : {"yES", "oN", "nO", "0", "1", "yess", "t", "+"}) {
    SCOPED_TRACE(other);
    Root root;
    EXPECT_EQ(DecodeText("enabled: " + other + "\n", root),
              "line 1 col 10: $.enabled: \"" + other + "\" is not a boolean (write true or false)");
  }
  // Texts stay as written, and so do the keys of a text map.
  Root root;
  ASSERT_EQ(DecodeText("version: yes\nvariant: off\nmeta: {name: N, labels: {on: y}}\n", root), "");
  EXPECT_EQ(root.Version, "yes");
  EXPECT_EQ(root.Variant, "off");
  EXPECT_EQ(root.Meta->Name, "N");
  EXPECT_EQ(root.Meta->Labels, (record::StringMap{{"on", "y"}}));
}

TEST(DecodeTest, MergeKeysFillTheMappingTheyAreWrittenIn) {
  // The mapping's own keys win over merged ones, an earlier source over a
  // later one, and a merged source's own keys over what it merges itself.
  Root root;
  ASSERT_EQ(DecodeText("x: &base {path: /base, mode: 0600, overwrite: true}\n"
                       "y: &user {user: {id: 7}, mode: 0700}\n"
                       "z: &nested {<<: *base, path: /nested}\n"
                       "storage:\n"
                       "  files:\n"
                       "    - <<: *base\n"
                       "      path: /a\n"
                       "    - <<: [*user, *base]\n"
                       "    - {path: /c, <<: *nested}\n"
                       "    - {<<: {mode: 0644}}\n"
                       "meta:\n"
                       "  labels: {a: own, <<: [{a: merged, b: first}, {b: second, c: last}]}\n",
                       root),
            "");
  const auto& files = root.Storage.Files;
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].Path, "/a");
  EXPECT_EQ(files[0].Mode, 0600);
  EXPECT_EQ(files[0].Overwrite, true);
  EXPECT_EQ(files[1].Path, "/base");
  EXPECT_EQ(files[1].Mode, 0700);
  EXPECT_EQ(files[1].User.ID, 7);
  EXPECT_EQ(files[2].Path, "/c");
  EXPECT_EQ(files[2].Mode, 0600);
  EXPECT_EQ(files[3].Mode, 0644);
  EXPECT_EQ(root.Meta->Labels,
            (record::StringMap{{"a", "own"}, {"b", "first"}, {"c", "last"}}));
  // A key written in the mapping and in a source is no repeat; a merge key
  // quoted, or one of the wrong shape, is not merged.
  auto doc = Document::Load("storage: {files: [{path: /a, <<: {path: /b}}]}\n",
                            {.check_nested_keys = false});
  ASSERT_TRUE(doc.ok());
  Root again;
  EXPECT_FALSE(Decode(*doc, again));
  EXPECT_EQ(again.Storage.Files.at(0).Path, "/a");
}

TEST(DecodeTest, MergeProblems) {
  struct Case {
    std::string text;
    bool strict;
    std::string want;
  } cases[] = {
      {"storage: {files: [{<<: x}]}\n", false,
       "line 1 col 24: $.storage.files.0.<<: merge value must be a mapping or a list of mappings"},
      {"storage: {files: [{<<: [{mode: 1}, [x], ~]}]}\n", false,
       "line 1 col 36: $.storage.files.0.<<.1: merge value must be a mapping or a list of mappings\n"
       "line 1 col 41: $.storage.files.0.<<.2: merge value must be a mapping or a list of mappings"},
      {"meta: {labels: {<<: [a]}}\n", false,
       "line 1 col 22: $.meta.labels.<<.0: merge value must be a mapping or a list of mappings"},
      // A merged value is checked as if it were written in the mapping.
      {"d: &d {mode: x}\nstorage: {files: [{<<: *d}, {<<: *d}]}\n", false,
       "line 1 col 14: $.storage.files.0.mode: \"x\" is not an integer"},
      // A value a key of the mapping overrides is not read.
      {"storage: {files: [{mode: 1, <<: {mode: x}}]}\n", false, ""},
      // In strict mode, the merge key is not refused, an unknown key in a
      // source is, at its own place, and a repeat inside one source too.
      {"storage: {files: [{path: /a, <<: {path: /b}}]}\n", true, ""},
      {"meta: {labels: &d {moed: '1'}}\nstorage:\n  files:\n    - <<: *d\n", true,
       "line 1 col 20: " +
           UnknownKey<File>("moed", "$.storage.files.0", {"storage", "files"})},
      {"storage: {files: [{<<: {path: /a, path: /b}}]}\n", false,
       "line 1 col 35: $.storage.files.0.path: key \"path\" is repeated (first at line 1 col 25)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = Document::Load(c.text, {.check_nested_keys = false});
    ASSERT_TRUE(doc.ok()) << doc.error().text;
    Root root;
    Status s = Decode(*doc, root, {.strict = c.strict});
    EXPECT_EQ(s ? s->text : "", c.want);
  }
  // Merges of merges double what each alias brings: the node budget stops
  // them as it stops aliases.
  std::string bomb = "a0: &a0 {mode: 1}\n";
  for (int i = 1; i < 40; ++i) {
    bomb += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " {<<: [*a" +
            std::to_string(i - 1) + ", *a" + std::to_string(i - 1) + "]}\n";
  }
  bomb += "storage: {files: [{<<: *a39}]}\n";
  Root root;
  std::string err = DecodeText(bomb, root);
  EXPECT_NE(err.find("document expands through aliases beyond"), std::string::npos) << err;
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
    std::string path;  // of the value where the bound is crossed, for the alias's index
  } cases[] = {
      {"label values", "meta:\n  labels:\n    big: &b " + big + "\n", "    l%03d: *b\n", big.size(),
       4, 11, "$.meta.labels.l%03zu"},
      {"records holding the text",
       "x: &f {path: /p, contents: {inline: " + big + "}}\nstorage:\n  files:\n",
       "    - *f #%03d\n", big.size() + 20, 4, 7, "$.storage.files.%zu.contents.inline"},
      {"keys", "x: &k " + big + "\nstorage:\n  files:\n", "    - {*k : %03d}\n", big.size(), 4, 8,
       "$.storage.files.%zu"},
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
    char path[64];
    std::snprintf(path, sizeof path, c.path.c_str(), crossing);
    Root root;
    EXPECT_EQ(DecodeText(text, root),
              "line " + std::to_string(c.first_alias_line + crossing) + " col " +
                  std::to_string(c.alias_column) + ": " + path + ": document expands through aliases beyond " +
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
            "line 2 col 1: " + UnknownKey<VariantRoot>("bogus", "$"));
  EXPECT_EQ(Unused("bogus: 1\nstorage: [1]\n"),
            "line 2 col 10: $.storage: expected a mapping, found a list");
}

TEST(DecodeUnusedTest, MergeKeysAreUnusedKeysOfThePositionTree) {
  // The tree knows "<<" as a key like any other and never looks into what
  // it merges: neither the unknown keys there nor the null record.
  const std::string text =
      "d: &d {path: /a, bogus: 1, user: {nmae: x}}\n"
      "storage:\n"
      "  files:\n"
      "    - <<: [*d, {oops: 1, user: ~}]\n"
      "      moed: 1\n";
  EXPECT_EQ(Unused(text),
            "warning at $.d, line 1 col 1: Unused key d\n"
            "warning at $.storage.files.0.<<, line 4 col 7: Unused key <<\n"
            "warning at $.storage.files.0.moed, line 5 col 7: Unused key moed\n");
  // Strict mode refuses the unknown keys, the merged ones too, but not the
  // merge key, which the tree still reports.
  EXPECT_NE(Unused(text, true).find("\nline 1 col 18: unknown key"),
            std::string::npos);
  EXPECT_EQ(Unused("storage:\n  files:\n    - <<: {path: /a}\n", true),
            "warning at $.storage.files.0.<<, line 3 col 7: Unused key <<\n");
}

}  // namespace
}  // namespace sorrel::decode
