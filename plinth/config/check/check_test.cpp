/*
 * Tests Check on whole JSON configs given as text, comparing its complete output character for
 * character, so wording, order and line and column are all pinned. A call ends in one of two ways:
 * a Result holding a report of findings, which may themselves be errors, or a failed Result
 * holding an error text and a list of problems. The table tests go through Checked, which flattens
 * both outcomes into one string, while the first two call Check directly because they need the
 * report itself. One test also runs the Sorrel translator and holds its report against Check's
 * report on the translated output.
 */
#include "plinth/config/check/check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.hpp"
#include "config/util/pipeline.hpp"

namespace sorrel::plinth::check {
namespace {

// The report's lines, or the error line and its problems, each as
// "line:column path: message".
std::string Checked(std::string_view json, bool strict = false) {
  // An empty return means the config was read and nothing was found. A failed read can't be
  // mistaken for that, since its text starts with "error: ", while a finding starts with its kind
  // and "at".
  Result<context::Report> r = Check(json, {.strict = strict});
  if (r) return r->String();
  std::string out = "error: " + r.error().text + "\n";
  // Problems are indented by two spaces under the error line. A problem without a path still
  // prints its separator, which is why some expected texts contain "1:1 : ".
  for (const Problem& p : r.error().problems) {
    out += "  " + std::to_string(p.line) + ":" + std::to_string(p.column) + " " + p.path + ": " +
           p.message + "\n";
  }
  return out;
}

TEST(CheckTest, FindingsDeepInTheConfigAtTheirJSONPlace) {
  const std::string json = R"({
  "plinth": {"version": "3.4.0-experimental"},
  "storage": {
    "files": [
      {"path": "/etc/a", "contents": {"source": "data:,%zz"}},
      {"path": "/etc/a"}
    ]
  },
  "systemd": {
    "units": [
      {
        "name": "a.service",
        "enabled": true,
        "contents": "[Unit]\nDescription=a\n",
        "dropins": [{"name": "b.conf", "contents": "[Service"}]
      }
    ]
  }
})";
  Result<context::Report> r = Check(json);
  // Errors found in the config don't make the call fail: the Result is ok although the report is
  // fatal. The assertion has to stop the test here, as the lines below read the report.
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_TRUE(r->IsFatal());
  // Duplicates first, then the records' checks, as in Sorrel's own runs;
  // a contents source is decoded as a URL.
  EXPECT_EQ(r->String(),
            "error at $.storage.files.1, line 6 col 7: duplicate entry defined\n"
            "error at $.storage.files.0.contents.source, line 5 col 49: unable to parse url\n"
            "warning at $.systemd.units.0.contents, line 14 col 21: unit \"a.service\" is enabled, "
            "but has no install section so enable does nothing\n"
            "error at $.systemd.units.0.dropins.0.contents, line 15 col 52: invalid unit content: "
            "unable to find end of section\n");
}

// A config written as a Sorrel config and translated, then its output
// checked as a Plinth config: the output checks find the same.
TEST(CheckTest, SameFindingsAsTheTranslationOfTheSameConfig) {
  // Built to give two warnings in a fixed order: a plaintext proxy for HTTPS, and an enabled unit
  // whose contents have no install section.
  const std::string yaml = R"(variant: skua
version: 1.5.0-experimental
plinth:
  proxy:
    https_proxy: http://proxy.example:3128
systemd:
  units:
    - name: a.service
      enabled: true
      contents: |
        [Unit]
        Description=a
)";
  config::common::TranslateBytesOptions options;
  config::common::BytesResult translated = config::TranslateBytes(yaml, options);
  ASSERT_FALSE(translated.error) << translated.error->text;
  Result<context::Report> checked = Check(translated.output);
  ASSERT_TRUE(checked.ok()) << checked.error().text;
  // The loop below indexes both lists by the size of the first, so a difference in length must end
  // the test before it.
  ASSERT_EQ(checked->Entries.size(), translated.report.Entries.size()) << checked->String();
  // Two empty reports would agree without comparing anything.
  ASSERT_FALSE(checked->Entries.empty());
  for (size_t i = 0; i < checked->Entries.size(); ++i) {
    const context::Entry& mine = checked->Entries[i];
    const context::Entry& theirs = translated.report.Entries[i];
    SCOPED_TRACE(theirs.String());
    EXPECT_EQ(mine.kind, theirs.kind);
    // Kind, message and path are compared, but not line and column, since one report refers to the
    // YAML and the other to the JSON. The path $.plinth.proxy.httpsProxy becomes
    // $.plinth.proxy.https_proxy before the comparison.
    EXPECT_EQ(mine.Message, theirs.Message);
    // The translation names the source's keys, snake-cased.
    EXPECT_EQ(config::util::SnakeCase(mine.Context.String()), theirs.Context.String());
  }
  // At the JSON's places (compact: one line).
  EXPECT_EQ(checked->String(),
            "warning at $.plinth.proxy.httpsProxy, line 1 col 34: insecure plaintext HTTP proxy "
            "specified for HTTPS resources\n"
            "warning at $.systemd.units.0.contents, line 1 col 127: unit \"a.service\" is enabled, "
            "but has no install section so enable does nothing\n");
}

TEST(CheckTest, TheSpecVersionPicksRecordsAndRules) {
  // `rest` follows the closing brace of the plinth object, so it must be empty or begin with a
  // comma. With a five-character version such as 3.0.0, that comma is column 32 and the next key
  // starts at column 34, the place expected for kernelArguments.
  auto config = [](std::string version, std::string rest) {
    return "{\"plinth\": {\"version\": \"" + version + "\"}" + rest + "}";
  };
  const std::string kernel = R"(, "kernelArguments": {"shouldExist": ["quiet"]})";
  const std::string headers =
      R"(, "storage": {"files": [{"path": "/a", "contents": {"source": "https://e.com/a", "httpHeaders": [{"name": "A", "value": "b"}]}}]})";
  // Unlike the two texts above, this one has no key that 3.0.0 rejects; what differs by version is
  // whether the hash function is accepted, so the finding is an error at the value instead of an
  // unused key warning.
  const std::string sha256 =
      R"(, "storage": {"files": [{"path": "/a", "contents": {"source": "https://e.com/a", "verification": {"hash": "sha256-0000000000000000000000000000000000000000000000000000000000000000"}}}]})";
  // The same unknown key is a warning in a report by default, but with `strict` it fails the whole
  // call, and the message then adds the first version that knows the key.
  struct Case {
    std::string name, json;
    bool strict;
    std::string want;
  } cases[] = {
      {"kernel arguments known", config("3.4.0-experimental", kernel), false, ""},
      {"kernel arguments known in 3.3.0", config("3.3.0", kernel), false, ""},
      {"kernel arguments unknown in 3.0.0", config("3.0.0", kernel), false,
       "warning at $.kernelArguments, line 1 col 34: Unused key kernelArguments\n"},
      {"headers unknown in 3.0.0, known in 3.1.0", config("3.0.0", headers), false,
       "warning at $.storage.files.0.contents.httpHeaders, line 1 col 113: Unused key httpHeaders\n"},
      {"headers known in 3.1.0", config("3.1.0", headers), false, ""},
      {"strict", config("3.2.0", kernel), true,
       "error: line 1 col 34: unknown key \"kernelArguments\" at $; known from Plinth 3.3.0\n"
       "  1:34 $.kernelArguments: unknown key \"kernelArguments\" at $; known from Plinth 3.3.0\n"},
      {"sha256 unknown in 3.0.0", config("3.0.0", sha256), false,
       "error at $.storage.files.0.contents.verification.hash, line 1 col 138: unrecognized hash "
       "function\n"},
      {"sha256 known in 3.1.0", config("3.1.0", sha256), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Checked(c.json, c.strict), c.want);
  }
}

// These fail even without strict. Something missing is placed at the object that should hold it,
// so {"plinth": {}} gives column 12, the inner brace, while a wrong value is placed at the value
// itself. A repeated key is placed at its second occurrence, and the message names the first.
TEST(CheckTest, ConfigsThatCannotBeRead) {
  struct Case {
    std::string name, json, want;
  } cases[] = {
      {"not JSON", "{\"plinth\": {\"version\": \"3.0.0\"},\n \"storage\" {}}", 
       "error: line 2 col 12: expected ':' after the key \"storage\", found '{'\n  2:12 : expected ':' after the key \"storage\", found '{'\n"},
      {"not an object", "[1]", 
       "error: line 1 col 1: a Plinth config is a JSON object, not an array\n  1:1 : a Plinth config is a JSON object, not an array\n"},
      {"no plinth", "{}", 
       "error: line 1 col 1: plinth.version is missing: a Plinth config names its spec version there (3.0.0 to 3.4.0-experimental)\n  1:1 : plinth.version is missing: a Plinth config names its spec version there (3.0.0 to 3.4.0-experimental)\n"},
      {"plinth not an object", "{\"plinth\": \"3.0.0\"}", 
       "error: line 1 col 12: plinth must be an object naming the spec version, not a string\n  1:12 $.plinth: plinth must be an object naming the spec version, not a string\n"},
      {"no version", "{\"plinth\": {}}", 
       "error: line 1 col 12: plinth.version is missing: a Plinth config names its spec version there (3.0.0 to 3.4.0-experimental)\n  1:12 $.plinth: plinth.version is missing: a Plinth config names its spec version there (3.0.0 to 3.4.0-experimental)\n"},
      {"version a number", "{\"plinth\": {\"version\": 3}}", 
       "error: line 1 col 24: plinth.version must be a string naming the spec version (3.0.0 to 3.4.0-experimental), not a number\n  1:24 $.plinth.version: plinth.version must be a string naming the spec version (3.0.0 to 3.4.0-experimental), not a number\n"},
      {"unknown version", "{\"plinth\": {\"version\": \"3.9.0\"}}", 
       "error: line 1 col 24: plinth.version \"3.9.0\" is not a spec version Sorrel checks (3.0.0 to 3.4.0-experimental)\n  1:24 $.plinth.version: plinth.version \"3.9.0\" is not a spec version Sorrel checks (3.0.0 to 3.4.0-experimental)\n"},
      {"not a version", "{\"plinth\": {\"version\": \"three\"}}", 
       "error: line 1 col 24: plinth.version \"three\" is not a spec version Sorrel checks (3.0.0 to 3.4.0-experimental)\n  1:24 $.plinth.version: plinth.version \"three\" is not a spec version Sorrel checks (3.0.0 to 3.4.0-experimental)\n"},
      {"string for an integer", R"({"plinth": {"version": "3.0.0"}, "storage": {"files": [{"path": "/a", "mode": "420"}]}})", 
       "error: line 1 col 79: $.storage.files.0.mode: \"420\" is a text, not an integer (write it without quotes)\n"
       "  1:79 $.storage.files.0.mode: \"420\" is a text, not an integer (write it without quotes)\n"},
      {"number for a text", R"({"plinth": {"version": "3.0.0"}, "storage": {"files": [{"path": 5}]}})", 
       "error: line 1 col 65: $.storage.files.0.path: expected a text, found \"5\"\n"
       "  1:65 $.storage.files.0.path: expected a text, found \"5\"\n"},
      {"string for a boolean", R"({"plinth": {"version": "3.0.0"}, "storage": {"files": [{"path": "/a", "overwrite": "true"}]}})", 
       "error: line 1 col 84: $.storage.files.0.overwrite: \"true\" is a text, not a boolean (write true or false without quotes)\n"
       "  1:84 $.storage.files.0.overwrite: \"true\" is a text, not a boolean (write true or false without quotes)\n"},
      {"fraction for an integer", R"({"plinth": {"version": "3.0.0"}, "storage": {"files": [{"path": "/a", "mode": 420.0}]}})", 
       "error: line 1 col 79: $.storage.files.0.mode: \"420.0\" is not an integer\n"
       "  1:79 $.storage.files.0.mode: \"420.0\" is not an integer\n"},
      {"repeated key", R"({"plinth": {"version": "3.0.0"}, "plinth": {}})", 
       "error: line 1 col 34: mapping key \"plinth\" already defined at line 1 col 2\n  1:34 : mapping key \"plinth\" already defined at line 1 col 2\n"},
  };
  for (const auto& c : cases) {
    // The expectation doesn't stop the loop, so the trace is what tells which case a failure
    // belongs to.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Checked(c.json), c.want);
  }
}

// A null for an integer or a boolean gives no finding, whereas a quoted "420" or "true" in the
// same fields makes the config unreadable.
TEST(CheckTest, NullIsAbsent) {
  EXPECT_EQ(Checked(R"({"plinth": {"version": "3.4.0-experimental"}, "storage": {"files": [{"path": "/a", "mode": null, "overwrite": null}]}})"), "");
}

}  // namespace
}  // namespace sorrel::plinth::check
