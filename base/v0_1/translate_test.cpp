#include <gtest/gtest.h>

#include <string>

#include "base/v0_1/schema.hpp"
#include "base/v0_5_exp/testing/versions.hpp"

namespace sorrel::base::v0_1 {
namespace {

auto Translate(std::string_view yaml) {
  return testing::TranslateYAML(yaml, &Config::ToPlinth3_0Unvalidated);
}

TEST(Base01Schema, MatchesTheGoldenDump) { testing::ExpectSchemaMatchesGolden<Config>(); }

// What later versions added is not read: each key is refused by a strict
// reading (and reported as unused by a lenient one).
TEST(Base01, KeysOfLaterVersionsAreUnknown) {
  struct Case {
    const char* yaml;
    const char* error;
  } cases[] = {
      {"plinth: {proxy: {}}", "line 1 col 10: unknown key \"proxy\" at $.plinth"},
      {"storage: {files: [{path: /a, contents: {local: a}}]}",
       "line 1 col 41: unknown key \"local\" at "
       "$.storage.files.0.contents"},
      {"storage: {files: [{path: /a, append: [{http_headers: []}]}]}",
       "line 1 col 40: unknown key \"http_headers\" at "
       "$.storage.files.0.append.0"},
      {"plinth: {config: {replace: {http_headers: []}}}",
       "line 1 col 29: unknown key \"http_headers\" at "
       "$.plinth.config.replace"},
      {"storage: {trees: []}", "line 1 col 11: unknown key \"trees\" at $.storage"},
      {"storage: {filesystems: [{device: /dev/a, with_mount_unit: true}]}",
       "line 1 col 42: unknown key \"with_mount_unit\" at "
       "$.storage.filesystems.0"},
      {"storage: {filesystems: [{device: /dev/a, mount_options: [ro]}]}",
       "line 1 col 42: unknown key \"mount_options\" at "
       "$.storage.filesystems.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(testing::StrictDecodeError<Config>(c.yaml), c.error);
}

// Contents come from one place; the message is the later versions' one.
// Modes are checked as later; nothing else of 0.1 checks itself.
TEST(Base01, Checks) {
  struct Case {
    const char* yaml;
    const char* findings;
  } cases[] = {
      {"storage: {files: [{path: /a, contents: {inline: x, source: 'data:,y'}}]}",
       "error at $.storage.files.0.contents.inline: only one of the following can be set: "
       "inline, local, source\n"},
      {"storage: {files: [{path: /a, append: [{inline: x}, {inline: '', source: ''}]}]}",
       "error at $.storage.files.0.append.1.inline: only one of the following can be set: "
       "inline, local, source\n"},
      {"storage: {files: [{path: /a, mode: 644}], directories: [{path: /d, mode: 755}]}",
       "warning at $.storage.directories.0.mode: unreasonable mode would be reasonable if "
       "specified in octal; remember to add a leading zero\n"
       "warning at $.storage.files.0.mode: unreasonable mode would be reasonable if specified in "
       "octal; remember to add a leading zero\n"},
      {"plinth: {config: {merge: [{}], replace: {}}, security: {tls: {certificate_authorities: "
       "[{}]}}}",
       ""},
  };
  for (const Case& c : cases) EXPECT_EQ(testing::Findings<Config>(c.yaml), c.findings) << c.yaml;
}

// Inline contents are always written percent-escaped and never compressed,
// however long and repetitive; a compression the user names is kept as it is.
TEST(Base01, InlineContentsStayPercentEscaped) {
  const std::string repetitive(2000, 'a');
  struct Case {
    std::string contents;  // flow mapping of the file's contents
    std::string json;      // expected JSON of the output contents
  } cases[] = {
      {"{inline: hello world}", R"({"source":"data:,hello%20world"})"},
      {"{inline: ''}", R"({"source":"data:,"})"},
      {"{inline: " + repetitive + "}", R"({"source":"data:,)" + repetitive + R"("})"},
      {"{inline: \"\\xff\", compression: gzip}", R"({"compression":"gzip","source":"data:,%C3%BF"})"},
      {"{source: 'https://x/a', verification: {hash: h}}",
       R"({"source":"https://x/a","verification":{"hash":"h"}})"},
  };
  for (const Case& c : cases) {
    auto t = Translate("storage: {files: [{path: /f, contents: " + c.contents + "}]}");
    EXPECT_EQ(t.report, "");
    EXPECT_EQ(t.json, R"({"plinth":{"version":"3.0.0"},"storage":{"files":[{"path":"/f","contents":)" +
                          c.json + "}]}}")
        << c.contents;
  }
  auto t = Translate("storage: {files: [{path: /f, append: [{inline: a b}]}]}");
  EXPECT_EQ(t.SourceOf({"storage", "files", 0, "append", 0, "source"}),
            "$.storage.files.0.append.0.inline");
}

// The references of 3.0.0 (a config to merge without source is written
// with a null one), and filesystems without generated units.
TEST(Base01, TranslatesIntoSpec300) {
  auto t = Translate(R"(
plinth:
  config: {merge: [{verification: {hash: h}}], replace: {source: 'https://x/c'}}
  security: {tls: {certificate_authorities: [{source: 'https://x/ca'}]}}
  timeouts: {http_total: 5}
storage:
  filesystems: [{device: /dev/a, format: ext4, path: /a, options: [-b, '4096']}]
)");
  EXPECT_EQ(t.report, "");
  EXPECT_EQ(t.json,
            R"({"plinth":{"config":{"merge":[{"source":null,"verification":{"hash":"h"}}],)"
            R"("replace":{"source":"https://x/c"}},)"
            R"("security":{"tls":{"certificateAuthorities":[{"source":"https://x/ca"}]}},)"
            R"("timeouts":{"httpTotal":5},"version":"3.0.0"},)"
            R"("storage":{"filesystems":[{"device":"/dev/a","format":"ext4",)"
            R"("options":["-b","4096"],"path":"/a"}]}})");
  EXPECT_EQ(t.SourceOf({"plinth", "security", "tls", "certificateAuthorities", 0, "source"}),
            "$.plinth.security.tls.certificate_authorities.0.source");
  EXPECT_EQ(t.SourceOf({"plinth", "version"}), "$.version");
}

}  // namespace
}  // namespace sorrel::base::v0_1
