/*
 * Runs whole documents through `TranslateBytes` and questions the registry behind it, with the
 * program's own translators registered. The dispatch tests cover what is refused before a
 * translator runs, plus the limit on alias expansion met while decoding; the registry tests cover
 * which keys exist, what each translates to and which newer versions it knows. The registry is one
 * per process and is filled by the first look-up, so the tests that register something do so in a
 * child process. The expected lists depend on registration order.
 */
#include "config/config.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/albatross/v4_8/albatross.hpp"
#include "config/heron/v0_1/heron.hpp"
#include "config/registry.hpp"
#include "config/skua/v1_0/skua.hpp"
#include "config/skua/v1_1/skua.hpp"
#include "config/skua/v1_4/skua.hpp"
#include "decode/suggest.hpp"

namespace sorrel::config {
namespace {

// Also checks that a failed run leaves no report and no output, as every failure of the dispatch
// itself does. A run that succeeds yields a placeholder text, so it shows up as a mismatch in the
// caller's comparison.
std::string ErrorOf(const std::string& input) {
  common::BytesResult r = TranslateBytes(input, {});
  EXPECT_TRUE(r.report.empty());
  EXPECT_EQ(r.output, "");
  return r.error ? r.error->text : "<no error>";
}

TEST(DispatchTest, HeaderErrors) {
  const std::string kMissing = "error parsing variant; must be specified";
  const std::string kInvalid = "error parsing version; must be a valid semver";
  // The cases follow the order of the dispatch: load the YAML, decode the two header keys, test
  // the variant, parse the version, look up the pair. A build suffix stays part of the look-up
  // key, so 1.4.0+build1 is not found. In the nesting case the top mapping is level 1, so the
  // 100th bracket opens level 101; after the three characters of "x: " it stands at column 103.
  // The text with NUL bytes needs its explicit length, or it would end at the first NUL.
  struct Case {
    std::string input, want;
  } cases[] = {
      {"", kMissing},
      {"~\n", kMissing},
      {"variant: skua\n", kInvalid},
      {"version: 1.4.0\n", kMissing},
      {"version: x\nvariant: \"\"\n", kMissing},  // the variant is tested first
      {"variant: skua\nversion: 1.4\n", kInvalid},
      {"variant: skua\nversion: v1.4.0\n", kInvalid},
      {"variant: skua\nversion: 1.4.0.1\n", kInvalid},
      {"variant: skua\nversion: 1.5.0\n", "No translator exists for variant skua with version 1.5.0"},
      {"variant: Skua\nversion: 1.4.0\n", "No translator exists for variant Skua with version 1.4.0"},
      {"variant: skua\nversion: 1.4.0+build1\n",
       "No translator exists for variant skua with version 1.4.0+build1"},
      // Below the top level nothing is the dispatch's concern.
      {"version: 1.4.0\nstorage:\n  a: 1\n  a: 2\n", kMissing},
      {"variant: nope\nversion: 1.4.0\nfoo:\n  ? [a]\n  : 1\n",
       "No translator exists for variant nope with version 1.4.0"},
      {"variant: skua\nvariant: skua\n",
       "Error unmarshaling yaml: line 2 col 1: $.variant: key \"variant\" is repeated (first at line 1 "
       "col 1)"},
      {"variant: {a: b}\n",
       "Error unmarshaling yaml: line 1 col 10: $.variant: expected a text, found a mapping"},
      {"- variant\n", "Error unmarshaling yaml: line 1 col 1: $: expected a mapping, found a list"},
      // Every problem of the header at once, each on its line.
      {"variant: [skua]\nversion: {a: 1}\n",
       "Error unmarshaling yaml: line 1 col 10: $.variant: expected a text, found a list\n"
       "line 2 col 10: $.version: expected a text, found a mapping"},
      {"variant: skua\nversion: 1.4.0\nstorage: [\n",
       "Error unmarshaling yaml: line 4 col 1: did not find expected node content (the \"[\" at line 3 "
       "col 10 is never closed)"},
      {"\x89PNG\r\n\x1a\n", "Error unmarshaling yaml: line 1 col 1: invalid leading UTF-8 octet #89"},
      {std::string("v\0a\0r\0", 6),
       "Error unmarshaling yaml: line 1 col 1: the document is not UTF-8 (it looks like UTF-16LE "
       "without a byte order mark); write it as UTF-8, or as UTF-16 with a byte order mark"},
      {"variant: skua\nversion: 1.4.0\nx: " + std::string(101, '[') + std::string(101, ']') + "\n",
       "Error unmarshaling yaml: line 3 col 103: document is nested deeper than 100 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(ErrorOf(c.input), c.want);
  }
}

// A header error keeps its text and places its one problem at the value of
// the key it is about, when the document has the key; a load error keeps
// the loader's problem beneath the prefix.
TEST(DispatchTest, HeaderErrorsArePlaced) {
  const std::string kMissing = "error parsing variant; must be specified";
  const std::string kInvalid = "error parsing version; must be a valid semver";
  struct Case {
    std::string input;
    Problem want;
  } cases[] = {
      {"version: 1.4.0\n", {0, 0, "", kMissing}},
      {"version: 1.4.0\nvariant: ~\n", {2, 10, "$.variant", kMissing}},
      {"variant: skua\n", {0, 0, "", kInvalid}},
      {"variant: skua\nversion:   v1.4.0\n", {2, 12, "$.version", kInvalid}},
      {"variant: skua\nversion: 1.5.0\n",
       {2, 10, "$.version", "No translator exists for variant skua with version 1.5.0"}},
      {"version: 1.4.0\nvariant: Skua\n",
       {2, 10, "$.variant", "No translator exists for variant Skua with version 1.4.0"}},
      {"variant: skua\nversion: 1.4.0\nstorage:\n  files: [\n",
       {5, 1, "$.storage.files",
        "did not find expected node content (the \"[\" at line 4 col 10 is never closed)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    common::BytesResult r = TranslateBytes(c.input, {});
    // Fatal, since the next line reads through the error.
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->problems, std::vector<Problem>{c.want});
  }
}

// A large text aliased many times is refused while decoding, before any
// translation copies it further: label values of the cluster variant and
// unit contents, at the alias that passes ten times the document's size
// plus 1 MiB.
TEST(DispatchTest, AliasesExpandingTextsAreRefused) {
  // Each added line is 93 bytes, so the text stops at 1,000,036 bytes: 7 for the heading and
  // 10,753 lines.
  std::string unit = "[Unit]\n";
  while (unit.size() < 1000000) unit += "Description=" + std::string(80, 'x') + "\n";
  std::string indented;
  // Indents each line by eight spaces, deeper than the `contents` key, as the block text requires;
  // the parser strips them, so the decoded value is `unit` again. The loop relies on the text
  // ending in a newline: otherwise `find` would return npos, `end` would wrap to 0 and the loop
  // would start over.
  for (size_t at = 0; at < unit.size();) {
    const size_t end = unit.find('\n', at) + 1;
    indented += "        " + unit.substr(at, end - at);
    at = end;
  }
  struct Case {
    std::string name, anchored, alias_line;
    // `added` is the number of bytes one alias expands to. It is the decoded size, so the unit
    // case uses `unit` rather than the longer indented text.
    size_t added, alias_column;
    std::string path;  // where the bound is crossed, for the index of the value
    // It is 0 for labels, whose keys are numbered from l000, and 1 for units, because the unit
    // that holds the anchor is item 0 of the list.
    size_t first_index;  // of the first alias's value among its siblings
  } cases[] = {
      {"labels",
       "variant: albatross\nversion: 4.10.0-experimental\nmetadata:\n  name: w\n  labels:\n"
       "    machineconfig.sorrel.dev/role: &b " +
           std::string(1000000, 'x') + "\n",
       "    l%03d: *b\n", 1000000, 11, "$.metadata.labels.l%03zu", 0},
      {"unit contents",
       "variant: skua\nversion: 1.5.0-experimental\nsystemd:\n  units:\n    - name: u.service\n"
       "      contents: &b |\n" +
           indented,
       "    - {name: u%03d.service, contents: *b}\n", unit.size(), 38, "$.systemd.units.%zu.contents",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.anchored;
    char line[64];
    // 800 aliases are far more than it takes to pass the bound, and would expand to about 800 MB.
    // They count towards the document's size too, so the bound is worked out only after they are
    // added.
    for (int i = 0; i < 800; ++i) {
      std::snprintf(line, sizeof line, c.alias_line.c_str(), i);
      text += line;
    }
    const size_t bound = 10 * text.size() + (1 << 20);
    const size_t first_alias_line = std::count(c.anchored.begin(), c.anchored.end(), '\n') + 1;
    char path[64];
    // The division gives how many aliases still fit, which is also the zero-based index of the one
    // that crosses. For labels the document has 1,010,517 bytes and the bound is 11,153,746, so 11
    // aliases of 1,000,000 bytes fit and the twelfth, l011, is refused. Its line is the first
    // alias line, 7, plus 11.
    std::snprintf(path, sizeof path, c.path.c_str(), c.first_index + bound / c.added);
    EXPECT_EQ(ErrorOf(text), "line " + std::to_string(first_alias_line + bound / c.added) +
                                 " col " + std::to_string(c.alias_column) + ": " + path +
                                 ": document expands through aliases beyond " +
                                 std::to_string(bound) + " bytes (ten times its size plus 1 MiB)");
  }
}

// The key is built from the version's normal form; keys other than the
// header are the variant's business (here, an unused key).
TEST(DispatchTest, NormalFormFindsTheTranslator) {
  // The leading zero is dropped when the parsed version is written back as 1.4.0, the form the
  // registry keys use. The unknown key gives only a warning because `Strict` is off by default.
  common::BytesResult r = TranslateBytes("variant: skua\nversion: 01.4.0\nextra: [1, 2]\n", {});
  ASSERT_FALSE(r.error) << r.error->text;
  EXPECT_EQ(r.output, R"({"plinth":{"version":"3.3.0"}})");
  EXPECT_EQ(r.report.String(), "warning at $.extra, line 3 col 1: Unused key extra\n");
}

TEST(RegistryTest, TenKeysInRegistrationOrder) {
  // The order matters beyond this list: an entry's newer versions are the later ones of its
  // variant. It is not the order of the texts, where 4.10.0 would come before 4.8.0.
  EXPECT_EQ(RegisteredKeys(),
            (std::vector<std::string>{"skua+1.0.0", "skua+1.1.0", "skua+1.2.0", "skua+1.3.0",
                                      "skua+1.4.0", "skua+1.5.0-experimental", "albatross+4.8.0",
                                      "albatross+4.9.0", "albatross+4.10.0-experimental",
                                      "heron+0.1.0"}));
  auto v = semver::NewVersion("4.10.0-experimental");
  ASSERT_TRUE(v.ok());
  EXPECT_TRUE(getTranslator("albatross", *v).ok());
  // The same version exists for albatross, so this shows that the look-up goes by the pair and not
  // by the version alone.
  EXPECT_EQ(getTranslator("heron", *v).error().text,
            "No translator exists for variant heron with version 4.10.0-experimental");
}

// Each key reaches a translator of its own spec version; the cluster
// versions in raw mode, where that config is the whole output.
TEST(RegistryTest, EveryKeyTranslates) {
  struct Case {
    const char* key;
    const char* spec;
  } cases[] = {
      {"skua 1.0.0", "3.0.0"},
      {"skua 1.1.0", "3.1.0"},
      {"skua 1.2.0", "3.2.0"},
      {"skua 1.3.0", "3.2.0"},
      {"skua 1.4.0", "3.3.0"},
      {"skua 1.5.0-experimental", "3.4.0-experimental"},
      {"albatross 4.8.0", "3.2.0"},
      {"albatross 4.9.0", "3.2.0"},
      {"albatross 4.10.0-experimental", "3.4.0-experimental"},
      {"heron 0.1.0", "3.2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string key = c.key;
    // The metadata goes into every document, whatever its variant. Only the error and the output
    // are checked below, so a warning about it would not fail a case.
    const std::string doc =
        "variant: " + key.substr(0, key.find(' ')) + "\nversion: " + key.substr(key.find(' ') + 1) +
        "\nmetadata: {name: a, labels: {machineconfig.sorrel.dev/role: worker}}\n";
    common::TranslateBytesOptions options;
    options.Raw = true;
    common::BytesResult r = TranslateBytes(doc, options);
    ASSERT_FALSE(r.error) << r.error->text;
    EXPECT_EQ(r.output, "{\"plinth\":{\"version\":\"" + std::string(c.spec) + "\"}}");
  }
}

// Joins the versions as "variant version" with commas between them, and gives an empty text for an
// empty span.
std::string Listed(std::span<const decode::OtherVersion> versions) {
  std::string text;
  for (const decode::OtherVersion& v : versions) {
    if (!text.empty()) text += ", ";
    text.append(v.variant).append(" ").append(v.version);
  }
  return text;
}

// Each entry's newer versions are the later entries of its variant.
TEST(RegistryTest, NewerVersionsOfEachEntry) {
  // An empty `newer` covers two situations: the last version of a variant, and a pair that is not
  // registered, such as skua 9.9.9, for which `NewerVersions` returns an empty span rather than an
  // error. An entry never lists itself, since its span starts after its own place in the run.
  struct Case {
    const char* variant;
    const char* version;
    const char* newer;
  } cases[] = {
      {"skua", "1.0.0", "skua 1.1.0, skua 1.2.0, skua 1.3.0, skua 1.4.0, skua 1.5.0-experimental"},
      {"skua", "1.4.0", "skua 1.5.0-experimental"},
      {"skua", "1.5.0-experimental", ""},
      {"albatross", "4.8.0", "albatross 4.9.0, albatross 4.10.0-experimental"},
      {"albatross", "4.10.0-experimental", ""},
      {"heron", "0.1.0", ""},
      {"skua", "9.9.9", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " " + c.version);
    EXPECT_EQ(Listed(NewerVersions(c.variant, c.version)), c.newer);
  }
}

// What an older version's unknown key is told, against the registered
// roots: the first version whose record at that place reads the key, else
// the nearest key of its own record.
TEST(RegistryTest, KeysOfNewerVersions) {
  using record::TypeOf;
  // `path` names fields only, without list indexes, and an empty one means the root record. For
  // the top-level `kernel_arguments`, albatross 4.8.0 is sent to 4.10.0-experimental and not to
  // 4.9.0, whose record only embeds that of 4.8.0. Heron has no newer version, so only its own
  // keys can be suggested.
  struct Case {
    const record::TypeDesc* root;
    const char* at;    // "variant version"
    const char* path;  // the fields' keys, dotted
    const char* key;
    const char* want;
  } cases[] = {
      {TypeOf<skua::v1_0::Config>(), "skua 1.0.0", "storage.filesystems", "with_mount_unit",
       "known from skua 1.1.0"},
      {TypeOf<skua::v1_0::Config>(), "skua 1.0.0", "storage.files.contents", "local",
       "known from skua 1.1.0"},
      {TypeOf<skua::v1_0::Config>(), "skua 1.0.0", "plinth", "proxy", "known from skua 1.1.0"},
      {TypeOf<skua::v1_1::Config>(), "skua 1.1.0", "storage", "luks", "known from skua 1.2.0"},
      {TypeOf<skua::v1_1::Config>(), "skua 1.1.0", "storage.disks.partitions", "resize",
       "known from skua 1.2.0"},
      {TypeOf<skua::v1_0::Config>(), "skua 1.0.0", "", "boot_device", "known from skua 1.3.0"},
      {TypeOf<skua::v1_0::Config>(), "skua 1.0.0", "", "kernel_arguments", "known from skua 1.4.0"},
      {TypeOf<skua::v1_4::Config>(), "skua 1.4.0", "storage.filesystems", "with_mount_unti",
       "did you mean \"with_mount_unit\"?"},
      {TypeOf<albatross::v4_8::Config>(), "albatross 4.8.0", "", "kernel_arguments",
       "known from albatross 4.10.0-experimental"},
      {TypeOf<albatross::v4_8::Config>(), "albatross 4.8.0", "albatross", "kernel_argument",
       "did you mean \"kernel_arguments\"?"},
      {TypeOf<heron::v0_1::Config>(), "heron 0.1.0", "", "boot_devic",
       "did you mean \"boot_device\"?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.at) + " " + c.path + " " + c.key);
    std::vector<std::string_view> fields;
    // Splits the path at its dots. The last field has no dot after it, so both ends are clamped to
    // what remains, as `remove_prefix` must not go past the end. "storage.disks.partitions" gives
    // three fields, and an empty path gives none.
    for (std::string_view rest = c.path; !rest.empty();) {
      const size_t dot = std::min(rest.find('.'), rest.size());
      fields.push_back(rest.substr(0, dot));
      rest.remove_prefix(std::min(dot + 1, rest.size()));
    }
    const std::string_view at = c.at;
    const size_t space = at.find(' ');
    const record::RecordDesc* record = decode::RecordAt(*c.root, "yaml", fields);
    // A path that leads to no record would be a mistake in the table; stopping here keeps the next
    // check from reading through a null pointer.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(decode::SuggestKey(*record, "yaml", c.key, fields,
                                 NewerVersions(at.substr(0, space), at.substr(space + 1))),
              c.want);
  }
}

// The dispatch hands each translator its entry's newer versions: the later
// entries of the same variant, however the variants interleave, those
// registered without a root left out. In a child, so that the other tests
// see the program's registry.
TEST(RegistryDeathTest, DispatchHandsOnTheNewerVersions) {
  // The pattern is matched against the child's standard error. wren 1.1.0 has no root, so wren
  // 1.0.0 does not list it, yet it still gets 2.0.0 as its own newer version. finch, registered
  // between the wrens, does not break their run. The outcome is the same whether the registry was
  // filled before these registrations or is filled by the first translation.
  EXPECT_EXIT(
      {
        auto seen = [](const char* name) {
          // Stands in for a translator: it prints the newer versions it was handed and returns an
          // empty result without an error.
          return [name](const common::Source& input, const common::TranslateBytesOptions&) {
            std::fprintf(stderr, "%s: %s\n", name, Listed(input.newer).c_str());
            return common::BytesResult{};
          };
        };
        const record::TypeDesc* root = record::TypeOf<skua::v1_0::Config>();
        RegisterTranslator("wren", "1.0.0", seen("wren 1.0.0"), root);
        RegisterTranslator("finch", "1.0.0", seen("finch 1.0.0"), root);
        RegisterTranslator("wren", "1.1.0", seen("wren 1.1.0"));
        RegisterTranslator("wren", "2.0.0", seen("wren 2.0.0"), root);
        for (const char* key : {"wren 1.0.0", "wren 1.1.0", "wren 2.0.0", "finch 1.0.0"}) {
          const std::string k = key;
          TranslateBytes("variant: " + k.substr(0, k.find(' ')) +
                             "\nversion: " + k.substr(k.find(' ') + 1) + "\n",
                         {});
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "wren 1.0.0: wren 2.0.0\nwren 1.1.0: wren 2.0.0\nwren 2.0.0: \nfinch 1.0.0: \n");
}

TEST(RegistryDeathTest, ReregisteringPanics) {
  // Registering does not fill the registry by itself. Without this look-up the key could still be
  // free when the test runs alone, and the registration would go through instead of panicking.
  RegisteredKeys();  // fill first
  // The null translator is never called or stored, because the key is looked up before the entry
  // is added.
  EXPECT_EXIT(RegisterTranslator("skua", "1.0.0", nullptr), ::testing::ExitedWithCode(2),
              "panic: tried to reregister existing translator");
}

}  // namespace
}  // namespace sorrel::config
