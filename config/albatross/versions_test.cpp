// What the versions of the cluster variant do alike and differently: the
// support checks their agents make, the spec version inside the resource,
// raw mode.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "config/albatross/v4_10_exp/albatross.hpp"
#include "config/albatross/v4_8/albatross.hpp"
#include "config/albatross/v4_9/albatross.hpp"

namespace sorrel::config::albatross {
namespace {

// The parts of a translation that the tests compare, as plain text. An empty `error` stands for
// success.
struct Outcome {
  std::string output, report, error;
};

constexpr std::string_view kMetadata =
    "metadata: {name: worker, labels: {machineconfig.sorrel.dev/role: worker}}\n";

// Calls a version's translator directly, without the dispatch or its registry: the source carries
// no node table, so the translator loads the bytes itself, and it has no newer versions to name.
Outcome Translate(const common::VariantTranslator& translator, std::string_view version,
                  std::string_view body, bool raw = false) {
  const std::string doc = "variant: albatross\nversion: " + std::string(version) + "\n" +
                          std::string(kMetadata) + std::string(body);
  common::TranslateBytesOptions options;
  options.Raw = raw;
  common::BytesResult r = translator(common::Source{doc}, options);
  return {r.output, r.report.String(), r.error ? r.error->text : ""};
}

// 4.8.0's agent has no check of its own on the format "none"; only the
// Plinth 3.2.0 checks, which do not know that format, refuse it.
TEST(AlbatrossVersions, FormatNoneCheckedOnlyBy4_10) {
  // Both versions point at the value `none`, at column 52 of the body line. What differs is the
  // error text: "config generated was invalid" comes from the checks on the output, "source config
  // is invalid" from those on the source.
  const std::string_view body = "storage: {filesystems: [{device: /dev/vdb, format: none}]}\n";
  const Outcome older = Translate(v4_8::ToConfigBytes, "4.8.0", body);
  EXPECT_EQ(older.error, "config generated was invalid");
  EXPECT_EQ(older.report,
            "error at $.storage.filesystems.0.format, line 4 col 52: invalid filesystem format\n");
  const Outcome newest = Translate(v4_10_exp::ToConfigBytes, "4.10.0-experimental", body);
  EXPECT_EQ(newest.error, "source config is invalid");
  EXPECT_EQ(
      newest.report,
      "error at $.storage.filesystems.0.format, line 4 col 52: format \"none\" is not supported "
      "in this spec version\n");
}

TEST(AlbatrossVersions, DirectoriesRefusedBy4_9) {
  const Outcome r =
      Translate(v4_9::ToConfigBytes, "4.9.0", "storage: {directories: [{path: /srv}]}\n");
  EXPECT_EQ(r.error, "source config is invalid");
  // The finding is placed at the list's first item, whose opening brace is at column 25, not at
  // the `directories` key or at `path`.
  EXPECT_EQ(
      r.report,
      "error at $.storage.directories.0, line 4 col 25: directories are not supported in this "
      "spec version\n");
}

TEST(AlbatrossVersions, RawModeWritesBare3_2) {
  const Outcome r = Translate(v4_8::ToConfigBytes, "4.8.0",
                              "storage: {luks: [{name: data, device: /dev/vdc}]}\n"
                              "albatross: {fips: true}\n",
                              /*raw=*/true);
  EXPECT_EQ(r.error, "");
  // The source sets no LUKS options, so the cipher pair is added by the translation, and it stays
  // here although the fips field is reported as ignored. The metadata leaves no trace in the
  // output.
  EXPECT_EQ(r.output,
            "{\"plinth\":{\"version\":\"3.2.0\"},\"storage\":{\"luks\":[{\"device\":\"/dev/vdc\","
            "\"name\":\"data\",\"options\":[\"--cipher\",\"aes-cbc-essiv:sha256\"]}]}}");
  EXPECT_EQ(r.report, "warning at $.albatross.fips, line 5 col 19: field ignored in raw mode\n");
}

// 4.9.0 is 4.8.0 under another name: the same resource, findings and
// errors, in both modes.
TEST(AlbatrossVersions, Version4_9TranslatesAs4_8) {
  const std::string_view bodies[] = {
      "boot_device: {luks: {tpm2: true}}\n"
      "passwd: {users: [{name: core, ssh_authorized_keys: [key]}]}\n"
      "albatross: {fips: true, kernel_arguments: [nosmt], extensions: [usbguard]}\n",
      "passwd: {users: [{name: core, password_hash: x}, {name: other}]}\n"
      "storage: {links: [{path: /a, target: /b}], files: [{path: /f, append: [{inline: x}]}]}\n",
      "storage: {filesystems: [{device: /dev/vdb, format: btrfs}]}\n",
  };
  for (std::string_view body : bodies) {
    for (bool raw : {false, true}) {
      SCOPED_TRACE(std::string(body) + (raw ? " (raw)" : ""));
      const Outcome older = Translate(v4_8::ToConfigBytes, "4.8.0", body, raw);
      const Outcome r = Translate(v4_9::ToConfigBytes, "4.9.0", body, raw);
      EXPECT_EQ(r.output, older.output);
      EXPECT_EQ(r.report, older.report);
      EXPECT_EQ(r.error, older.error);
      // Two empty outcomes would also compare equal; asking for an output or an error makes sure
      // the three checks above compare something.
      EXPECT_NE(older.output + older.error, "");
    }
  }
}

}  // namespace
}  // namespace sorrel::config::albatross
