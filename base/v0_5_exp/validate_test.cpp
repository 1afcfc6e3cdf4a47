/*
 * Runs short YAML documents through decoding and the default validator, and compares the whole
 * printed report with literal text. The table test reaches the source-side checks this way, so a
 * row fails on a changed path, wording, order or number of findings. Two further tests look at the
 * schema itself: one holds Config against a golden dump, the other decodes two files and checks
 * which optional fields end up set.
 */
#include <gtest/gtest.h>

#include "base/v0_5_exp/schema.hpp"
#include "base/v0_5_exp/testing/decode.hpp"
#include "base/v0_5_exp/testing/versions.hpp"
#include "context/validate/validate.hpp"

namespace sorrel::base::v0_5_exp {
namespace {

// Decodes first, then validates the resulting records, so a row's text has to decode before its
// findings mean anything. Each finding is rendered as one line ending in a newline, and several
// are joined in report order.
std::string Findings(std::string_view yaml) {
  Config c = testing::DecodeYAML<Config>(yaml);
  return context::ValidateWith(c, "yaml", context::DefaultValidator).String();
}

// The mode 1777 stands in both a file row and a directory row, and only the directory is expected
// to warn: Directory::Validate passes true for the directory flag, which changes the verdict on
// the same number.
TEST(BaseValidate, Checks) {
  struct Case {
    const char* yaml;
    const char* findings;
  } cases[] = {
      // Contents come from one place only; the key named is source, else inline.
      {"storage: {files: [{path: /a, contents: {inline: x, local: y}}]}",
       "error at $.storage.files.0.contents.inline: only one of the following can be set: inline, local, source\n"},
      {"storage: {files: [{path: /a, append: [{inline: x, local: y, source: 'data:,'}]}]}",
       "error at $.storage.files.0.append.0.source: only one of the following can be set: inline, local, source\n"},
      {"plinth: {config: {replace: {inline: '', source: ''}}}",
       "error at $.plinth.config.replace.source: only one of the following can be set: inline, local, source\n"},
      {"storage: {luks: [{name: a, key_file: {local: a, inline: b}}]}",
       "error at $.storage.luks.0.key_file.inline: only one of the following can be set: inline, local, source\n"},
      // Mount units need a format, and a mount point unless swap.
      {"storage: {filesystems: [{device: /dev/a, with_mount_unit: false}]}", ""},
      {"storage: {filesystems: [{device: /dev/a, with_mount_unit: true, format: swap}]}", ""},
      {"storage: {filesystems: [{device: /dev/a, with_mount_unit: true, format: ext4}]}",
       "error at $.storage.filesystems.0.path: path is required if with_mount_unit is true and format is not swap\n"},
      {"storage: {filesystems: [{device: /dev/a, with_mount_unit: true, format: '', path: ''}]}",
       "error at $.storage.filesystems.0.format: format is required if with_mount_unit is true\n"},
      {"storage: {filesystems: [{device: /dev/a, with_mount_unit: true, format: ext4, path: ''}]}",
       "error at $.storage.filesystems.0.path: path is required if with_mount_unit is true and format is not swap\n"},
      // Decimal-looking modes warn; octal ones and atypical ones do not.
      {"storage: {files: [{path: /a, mode: 644}, {path: /b, mode: 0644}, {path: /c, mode: 684}, "
       "{path: /d, mode: 0}, {path: /e, mode: 744}, {path: /f, mode: 1777}]}",
       "warning at $.storage.files.0.mode: unreasonable mode would be reasonable if specified in "
       "octal; remember to add a leading zero\n"},
      {"storage: {directories: [{path: /a, mode: 1777}, {path: /b, mode: 755}]}",
       "warning at $.storage.directories.0.mode: unreasonable mode would be reasonable if specified "
       "in octal; remember to add a leading zero\n"
       "warning at $.storage.directories.1.mode: unreasonable mode would be reasonable if specified "
       "in octal; remember to add a leading zero\n"},
      // A tree needs its local directory; the entry itself is named.
      {"storage: {trees: [{local: ''}, {local: x}]}", "error at $.storage.trees.0: local is required\n"},
      {"storage: {trees: [{path: /opt}]}", "error at $.storage.trees.0: local is required\n"},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed YAML tells which row
  // failed.
  for (const Case& c : cases) EXPECT_EQ(Findings(c.yaml), c.findings) << c.yaml;
}

TEST(BaseSchema, MatchesTheGoldenDump) { testing::ExpectSchemaMatchesGolden<Config>(); }

TEST(BaseSchema, AbsentStaysAbsent) {
  Config c = testing::DecodeYAML<Config>(
      "storage: {files: [{path: /a, mode: 0644, contents: {inline: '', compression: ''}}, {path: /b, mode: 420}]}");
  // ASSERT ends the test here on a wrong count, since the lines below index both entries.
  ASSERT_EQ(c.Storage.Files.size(), 2u);
  // 0644 is read as octal, 6*64 + 4*8 + 4 = 420, so both spellings give the same mode.
  EXPECT_EQ(c.Storage.Files[0].Mode, c.Storage.Files[1].Mode);
  EXPECT_EQ(c.Storage.Files[0].Contents.Inline, std::optional<std::string>(""));
  EXPECT_EQ(c.Storage.Files[0].Contents.Compression, std::optional<std::string>(""));
  // The second file has no contents key, yet its Contents record can still be read; absence shows
  // only in the optional fields inside it.
  EXPECT_FALSE(c.Storage.Files[1].Contents.Inline.has_value());
  EXPECT_FALSE(c.Storage.Files[1].Overwrite.has_value());
}

}  // namespace
}  // namespace sorrel::base::v0_5_exp
