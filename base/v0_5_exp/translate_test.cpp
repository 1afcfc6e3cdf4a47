/*
 * Runs YAML documents through the newest base version's translation and checks what comes out. The
 * tests compare up to three results of one run: the output JSON, the text of the report, and the
 * place in the document that an output path is recorded as coming from. Contents given inline need
 * only strings, while local files are read from a temporary directory that a fixture builds and
 * whose inner directory is passed as FilesDir. One test goes on to validate the translated config,
 * since translation copies a URL the user wrote without judging it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/util/url.hpp"
#include "context/validate/validate.hpp"
#include "base/v0_5_exp/schema.hpp"
#include "base/v0_5_exp/testing/versions.hpp"

namespace sorrel::base::v0_5_exp {
namespace {

using config::common::TranslateOptions;

using Translated = testing::Translated<plinth::v3_4_experimental::Config>;

// The method pointer ties these tests to one output version. Most documents below leave out the
// header: the output's version comes from the description's kSpecVersion, not from the document,
// so the JSON carries it all the same.
Translated TranslateYAML(std::string_view yaml, const TranslateOptions& options = {}) {
  return testing::TranslateYAML(yaml, &Config::ToPlinth3_4Unvalidated, options);
}

// `to` is a path in the output, with the JSON names and list indexes; the answer is a path in the
// YAML document, with its names, starting at `$`.
std::string SourceOf(const Translated& t, std::vector<context::PathElement> to) {
  return t.SourceOf(std::move(to));
}

// The document has no plinth section, yet both output places have a source: TranslateBase records
// `version` for the version and `plinth` for the section by hand, after the section's own
// translator has run.
TEST(BaseTranslate, HeaderOnlyGivesTheSpecVersion) {
  Translated t = TranslateYAML("variant: skua\nversion: 1.5.0-experimental\n");
  EXPECT_EQ(t.json, R"({"plinth":{"version":"3.4.0-experimental"}})");
  EXPECT_EQ(t.report, "");
  EXPECT_EQ(SourceOf(t, {"plinth", "version"}), "$.version");
  EXPECT_EQ(SourceOf(t, {"plinth"}), "$.plinth");
}

// Each kind of node is split into the output's shared and own parts, and
// every field lands under its JSON key with its own source.
TEST(BaseTranslate, NodesUsersUnitsAndTheRest) {
  // The modes are octal here and decimal in the JSON: 0600 becomes 384 and 0755 becomes 493. The
  // filesystem turns its mount unit off and the tree list is empty, so neither step adds a unit or
  // a node to the expected output.
  Translated t = TranslateYAML(R"(
plinth:
  proxy: {http_proxy: 'http://p', no_proxy: [a]}
  timeouts: {http_total: 5}
kernel_arguments: {should_exist: [quiet], should_not_exist: [debug]}
passwd:
  users:
    - {name: core, should_exist: true, ssh_authorized_keys: [k1], uid: 7}
storage:
  files:
    - {path: /f, mode: 0600, overwrite: true, user: {name: u}, group: {id: 3}, append: [{source: 'https://x/a'}]}
  directories: [{path: /d, mode: 0755}]
  links: [{path: /l, target: /f, hard: false}]
  filesystems: [{device: /dev/a, format: xfs, with_mount_unit: false, mount_options: [ro]}]
  luks: [{name: v, key_file: {inline: secret}, clevis: {tpm2: true}}]
  trees: []
systemd:
  units: [{name: a.service, enabled: true, dropins: [{name: x.conf, contents: ''}]}]
)");
  EXPECT_EQ(t.report, "");
  EXPECT_EQ(t.json,
            R"({"plinth":{"proxy":{"httpProxy":"http://p","noProxy":["a"]},"timeouts":{"httpTotal":5},)"
            R"("version":"3.4.0-experimental"},)"
            R"("kernelArguments":{"shouldExist":["quiet"],"shouldNotExist":["debug"]},)"
            R"("passwd":{"users":[{"name":"core","sshAuthorizedKeys":["k1"],"shouldExist":true,"uid":7}]},)"
            R"("storage":{"directories":[{"path":"/d","mode":493}],)"
            R"("files":[{"group":{"id":3},"overwrite":true,"path":"/f","user":{"name":"u"},)"
            R"("append":[{"source":"https://x/a"}],"mode":384}],)"
            R"("filesystems":[{"device":"/dev/a","format":"xfs","mountOptions":["ro"]}],)"
            R"("links":[{"path":"/l","hard":false,"target":"/f"}],)"
            R"("luks":[{"clevis":{"tpm2":true},"keyFile":{"source":"data:,secret"},"name":"v"}]},)"
            R"("systemd":{"units":[{"dropins":[{"contents":"","name":"x.conf"}],"enabled":true,"name":"a.service"}]}})");
  // Pairs of output path and document path, picked where the key is renamed, sits in a list or is
  // nested. The key file's source maps to `inline`, because EmbedContents records the key the
  // bytes were given under.
  struct {
    std::vector<context::PathElement> to;
    const char* from;
  } sources[] = {
      {{"kernelArguments", "shouldExist", 0}, "$.kernel_arguments.should_exist.0"},
      {{"passwd", "users", 0, "sshAuthorizedKeys", 0}, "$.passwd.users.0.ssh_authorized_keys.0"},
      {{"passwd", "users", 0, "shouldExist"}, "$.passwd.users.0.should_exist"},
      {{"storage", "files", 0, "group", "id"}, "$.storage.files.0.group.id"},
      {{"storage", "files", 0, "append", 0, "source"}, "$.storage.files.0.append.0.source"},
      {{"storage", "files", 0, "mode"}, "$.storage.files.0.mode"},
      {{"storage", "links", 0, "target"}, "$.storage.links.0.target"},
      {{"storage", "luks", 0, "keyFile", "source"}, "$.storage.luks.0.key_file.inline"},
      {{"plinth", "proxy", "noProxy", 0}, "$.plinth.proxy.no_proxy.0"},
      {{"systemd", "units", 0, "dropins", 0, "contents"}, "$.systemd.units.0.dropins.0.contents"},
  };
  for (const auto& s : sources) EXPECT_EQ(SourceOf(t, s.to), s.from) << s.from;
}

TEST(BaseTranslate, InlineContentsAsDataURLs) {
  // Long and uniform, so that compressing it pays; the short strings in the cases stay as they
  // are.
  const std::string repetitive(2000, 'a');
  // The compressed form itself is the encoder's; its choice is what is tested here.
  const std::string gzipped = util::MakeDataURL(repetitive, std::nullopt, true)->url.str();
  // Makes sure the encoder did choose compression here; otherwise the gzip cases below would
  // compare against a plain URL.
  ASSERT_EQ(gzipped.rfind("data:;base64,H4sI", 0), 0u);
  // A YAML \x escape names a character, not a byte, so the six escapes become twelve UTF-8 bytes
  // and sixteen base64 digits without padding. A compression the user names is copied first and
  // means the contents are already encoded, so the long text stays plain beside `gzip`. An empty
  // compression counts as none, and the encoder chooses again.
  struct Case {
    std::string resource;  // flow mapping of the file's contents
    bool noCompression;
    std::string contents;  // expected JSON of the output contents
  } cases[] = {
      {"{inline: ''}", false, R"({"source":"data:,"})"},
      {"{inline: hello world}", false, R"({"source":"data:,hello%20world"})"},
      {"{inline: \"\\xff\\xfe\\xfd\\xfc\\xfb\\xfa\"}", false, R"({"source":"data:;base64,w7/DvsO9w7zDu8O6"})"},
      {"{inline: " + repetitive + "}", false,
       R"({"compression":"gzip","source":")" + gzipped + R"("})"},
      {"{inline: " + repetitive + "}", true, R"({"source":"data:,)" + repetitive + R"("})"},
      {"{inline: " + repetitive + ", compression: gzip}", false,
       R"({"compression":"gzip","source":"data:,)" + repetitive + R"("})"},
      {"{inline: " + repetitive + ", compression: ''}", false,
       R"({"compression":"gzip","source":")" + gzipped + R"("})"},
  };
  for (const Case& c : cases) {
    TranslateOptions options;
    options.NoResourceAutoCompression = c.noCompression;
    Translated t = TranslateYAML("storage: {files: [{path: /f, contents: " + c.resource + "}]}", options);
    EXPECT_EQ(t.report, "") << c.resource;
    EXPECT_EQ(t.json, R"({"plinth":{"version":"3.4.0-experimental"},"storage":{"files":[{"path":"/f","contents":)" +
                          c.contents + "}]}}")
        << c.resource;
    // Holds for the compressed forms too: the source is recorded from `inline` whichever encoding
    // was chosen.
    EXPECT_EQ(SourceOf(t, {"storage", "files", 0, "contents", "source"}), "$.storage.files.0.contents.inline");
    EXPECT_TRUE(t.result.config.Storage.Files[0].Contents.SourceEncoded) << c.resource;
  }
  // The document has no compression key here, so the encoder's own choice has to be traced back to
  // the contents that led to it.
  Translated gz = TranslateYAML("storage: {files: [{path: /f, contents: {inline: " + repetitive + "}}]}");
  EXPECT_EQ(SourceOf(gz, {"storage", "files", 0, "contents", "compression"}),
            "$.storage.files.0.contents.inline");
}

// Only the sources the translator encodes are spared the URL check; one
// the user wrote is checked, also beside encoded ones in the same file.
TEST(BaseTranslate, UserWrittenSourcesAreStillCheckedAsURLs) {
  Translated t = TranslateYAML(
      "storage: {files: [{path: /f, contents: {source: 'data:;base64,!!'},"
      " append: [{inline: x}, {source: 'ftp://x'}]}]}");
  // Stops the test on a finding: a fatal one resets the config, and Files[0] below would then not
  // exist.
  ASSERT_EQ(t.report, "");
  const auto& file = t.result.config.Storage.Files[0];
  // translateResource clears the flag on each resource it starts, and EmbedContents sets it again
  // only for contents it encoded itself.
  EXPECT_FALSE(file.Contents.SourceEncoded);
  EXPECT_TRUE(file.Append[0].SourceEncoded);
  EXPECT_FALSE(file.Append[1].SourceEncoded);
  // Validates the output config, so the findings carry the JSON paths. The encoded `append.0`
  // gives none, while both URLs the user wrote are refused.
  context::Report found = context::ValidateWith(
      t.result.config, "json",
      context::DefaultValidatorFor(plinth::v3_4_experimental::ValidationRules()));
  EXPECT_EQ(found.String(),
            "error at $.storage.files.0.append.1.source: invalid url scheme\n"
            "error at $.storage.files.0.contents.source: illegal base64 data at input byte 0\n");
}

// Gives each test its own directory tree: a files directory with a file, a subdirectory and a pipe
// in it, and one file beside it that a local path must not reach.
class LocalContents : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the unique suffix in place of the X's.
    char tmpl[] = "/tmp/sorrel-local-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    files_ = root_ + "/files";
    mkdir(files_.c_str(), 0755);
    mkdir((files_ + "/dir").c_str(), 0755);
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // a test reads it.
    std::ofstream(files_ + "/motd") << "hi there\n";
    std::ofstream(root_ + "/outside.txt") << "secret\n";
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
    // rather than fail.
    ASSERT_EQ(mkfifo((files_ + "/pipe").c_str(), 0600), 0);
  }
  void TearDown() override {
    const std::string cmd = "rm -rf " + root_;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string root_, files_;
};

TEST_F(LocalContents, EmbeddedFromTheFilesDirectory) {
  TranslateOptions options;
  options.FilesDir = files_;
  // A leading slash does not mean the machine's root: the path is joined onto FilesDir, so `motd`
  // and `/motd` give the same file.
  Translated t = TranslateYAML("storage: {files: [{path: /etc/motd, contents: {local: motd}}, "
                     "{path: /etc/abs, contents: {local: /motd}}]}",
                     options);
  EXPECT_EQ(t.report, "");
  EXPECT_EQ(t.json, R"({"plinth":{"version":"3.4.0-experimental"},"storage":{"files":[)"
                    R"({"path":"/etc/motd","contents":{"source":"data:,hi%20there%0A"}},)"
                    R"({"path":"/etc/abs","contents":{"source":"data:,hi%20there%0A"}}]}})");
  EXPECT_EQ(SourceOf(t, {"storage", "files", 0, "contents", "source"}), "$.storage.files.0.contents.local");
}

// `..` leads to a file that exists, so the refusal is for its place and not for its absence; `.`
// is the files directory itself and gets the same answer.
TEST_F(LocalContents, FindingsAtTheLocalKeyAndNoOutput) {
  struct Case {
    std::string local, filesDir, error;
  } cases[] = {
      // Without a files directory nothing is looked at, not even whether the file exists.
      {"nowhere", "", "local file paths are relative to a files directory that must be specified with -d/--files-dir"},
      {"../outside.txt", files_, "local file path traverses outside the files directory"},
      {".", files_, "local file path traverses outside the files directory"},
      {"missing", files_, "open " + files_ + "/missing: No such file or directory"},
      {"dir", files_, "read " + files_ + "/dir: Is a directory"},
      {"pipe", files_, "read " + files_ + "/pipe: not a regular file"},
  };
  for (const Case& c : cases) {
    TranslateOptions options;
    options.FilesDir = c.filesDir;
    Translated t = TranslateYAML("storage: {files: [{path: /a, contents: {local: '" + c.local + "'}}]}", options);
    EXPECT_EQ(t.report, "error at $.storage.files.0.contents.local: " + c.error + "\n") << c.local;
    // Even the version is gone: a fatal report makes TranslateBase reset the whole config and
    // replace the translation set with an empty one.
    EXPECT_EQ(t.json, "{\"plinth\":{}}") << c.local;
    EXPECT_TRUE(t.result.set.empty());
  }
}

// Both given (validation refuses that): inline wins over a local file that
// was read, and a local file that fails ends the resource there.
TEST_F(LocalContents, InlineAfterLocal) {
  TranslateOptions options;
  options.FilesDir = files_;
  // EmbedContents runs twice, for `local` and then for `inline`; the second run overwrites the
  // source and its recorded origin.
  Translated read = TranslateYAML("storage: {files: [{path: /a, contents: {local: motd, inline: x}}]}", options);
  EXPECT_EQ(read.report, "");
  EXPECT_EQ(SourceOf(read, {"storage", "files", 0, "contents", "source"}), "$.storage.files.0.contents.inline");
  Translated failed = TranslateYAML("storage: {files: [{path: /a, contents: {local: nope, inline: x}}]}", options);
  EXPECT_EQ(failed.report, "error at $.storage.files.0.contents.local: open " + files_ +
                               "/nope: No such file or directory\n");
}

// Every step runs, so one translation reports each of its problems.
TEST_F(LocalContents, EveryProblemReported) {
  // No FilesDir is set, so three separate steps fail alike: the plinth section, a file's contents
  // and the trees. The tree's finding is at the tree itself, not at its `local` key.
  Translated t = TranslateYAML("plinth: {config: {replace: {local: a}}}\n"
                     "storage: {files: [{path: /a, contents: {local: b}}], trees: [{local: t}]}");
  const std::string missing =
      "local file paths are relative to a files directory that must be specified with -d/--files-dir\n";
  EXPECT_EQ(t.report, "error at $.plinth.config.replace.local: " + missing +
                          "error at $.storage.files.0.contents.local: " + missing +
                          "error at $.storage.trees.0: " + missing);
}

}  // namespace
}  // namespace sorrel::base::v0_5_exp
