#include "config/albatross/v4_10_exp/albatross.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/v0_5_exp/testing/decode.hpp"
#include "config/albatross/v4_10_exp/support.hpp"
#include "context/validate/validate.hpp"
#include "encoding/json/json_write.hpp"

namespace sorrel::config::albatross::v4_10_exp {
namespace {

namespace out = plinth::v3_4_experimental;
using base::testing::DecodeYAML;
using context::PathElement;
using translate::TranslationSet;

constexpr std::string_view kHeader =
    "variant: albatross\n"
    "version: 4.10.0-experimental\n";
constexpr std::string_view kMetadata =
    "metadata: {name: worker, labels: {machineconfig.sorrel.dev/role: worker}}\n";

Config Doc(std::string_view body, std::string_view metadata = kMetadata) {
  return DecodeYAML<Config>(std::string(kHeader) + std::string(metadata) + std::string(body));
}

ContextPath J(std::vector<PathElement> e) { return ContextPath("json", std::move(e)); }

std::string SourceOf(const TranslationSet& set, std::vector<PathElement> to) {
  auto t = set.Lookup(J(std::move(to)));
  return t ? t->From.String() : "none";
}

TEST(AlbatrossValidate, MetadataAndKernelType) {
  struct Case {
    const char* yaml;
    const char* report;
  };
  const char* const kName = "error at $.metadata.name: metadata.name is required\n";
  const char* const kRole =
      "error at $.metadata.labels.machineconfig.sorrel.dev/role: machineconfig.sorrel.dev/role label "
      "is required\n";
  const char* const kType =
      "error at $.albatross.kernel_type: must be empty, \"default\", or \"realtime\"\n";
  const std::string both = std::string(kName) + kRole;
  const Case cases[] = {
      {"metadata: {name: a, labels: {machineconfig.sorrel.dev/role: worker}}", ""},
      // Any value names a role, the empty one too.
      {"metadata: {name: a, labels: {machineconfig.sorrel.dev/role: ''}}", ""},
      {"metadata: {labels: {machineconfig.sorrel.dev/role: worker}}", kName},
      {"metadata: {name: a, labels: {role: worker}}", kRole},
      {"metadata: {name: a}", kRole},
      {"{}", both.c_str()},
      {"{metadata: {name: a, labels: {machineconfig.sorrel.dev/role: w}}, albatross: {kernel_type: ''}}",
       ""},
      {"{metadata: {name: a, labels: {machineconfig.sorrel.dev/role: w}}, albatross: {kernel_type: "
       "default}}",
       ""},
      {"{metadata: {name: a, labels: {machineconfig.sorrel.dev/role: w}}, albatross: {kernel_type: "
       "realtime}}",
       ""},
      {"{metadata: {name: a, labels: {machineconfig.sorrel.dev/role: w}}, albatross: {kernel_type: rt}}",
       kType},
      {"{metadata: {name: a, labels: {machineconfig.sorrel.dev/role: w}}, albatross: {kernel_type: "
       "Default}}",
       kType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    Config doc = DecodeYAML<Config>(c.yaml);
    EXPECT_EQ(context::ValidateWith(doc, "yaml", context::DefaultValidator).String(), c.report);
  }
}

// One encrypted volume with `options`, FIPS mode as given.
MachineConfig WithVolume(std::optional<bool> fips, record::List<out::LuksOption> options) {
  MachineConfig mc;
  mc.Spec.FIPS = fips;
  out::Luks volume;
  volume.Name = "data";
  volume.Options = std::move(options);
  mc.Spec.Config.Storage.Luks.push_back(volume);
  return mc;
}

TEST(AddLuksFipsOptions, CipherAddedWhereNoneIsNamed) {
  const std::vector<out::LuksOption> kAdded = {"--cipher", "aes-cbc-essiv:sha256"};
  struct Case {
    const char* name;
    std::optional<bool> fips;
    std::vector<out::LuksOption> options;
    bool added;
  };
  const Case cases[] = {
      {"fips absent", std::nullopt, {}, false},
      {"fips false", false, {"--perf"}, false},
      {"no options", true, {}, true},
      {"an unrelated option", true, {"--perf"}, true},
      {"-c names a cipher", true, {"-c", "aes"}, false},
      {"--cipher= names one", true, {"--cipher=aes-xts-plain64"}, false},
      {"--cipher names one", true, {"--perf", "--cipher", "aes"}, false},
      {"--ciphers is another option", true, {"--ciphers"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record::List<out::LuksOption> given;
    for (const auto& o : c.options) given.push_back(o);
    MachineConfig mc = WithVolume(c.fips, given);
    TranslationSet set = addLuksFipsOptions(mc);
    std::vector<out::LuksOption> want = c.options;
    if (c.added) want.insert(want.end(), kAdded.begin(), kAdded.end());
    std::vector<out::LuksOption> got(mc.Spec.Config.Storage.Luks[0].Options.begin(),
                                     mc.Spec.Config.Storage.Luks[0].Options.end());
    EXPECT_EQ(got, want);
    const int64_t n = static_cast<int64_t>(c.options.size());
    const std::vector<PathElement> at = {"spec", "config", "storage", "luks", int64_t{0}, "options"};
    auto below = [&](int64_t i) {
      std::vector<PathElement> p = at;
      p.push_back(i);
      return p;
    };
    if (!c.added) {
      EXPECT_TRUE(set.empty());
      continue;
    }
    EXPECT_EQ(SourceOf(set, below(n)), "$.albatross.fips");
    EXPECT_EQ(SourceOf(set, below(n + 1)), "$.albatross.fips");
    // A list the cipher starts is attributed whole; one the user wrote keeps
    // its own source.
    EXPECT_EQ(SourceOf(set, at), n == 0 ? "$.albatross.fips" : "none");
    EXPECT_EQ(set.size(), n == 0 ? 3u : 2u);
  }
}

TEST(ToMachineConfig, ResourceAndItsTranslations) {
  Config doc = Doc(
      "storage:\n"
      "  files:\n"
      "    - path: /etc/motd\n"
      "      contents: {inline: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa}\n"
      "albatross: {extensions: [usbguard], fips: true, kernel_arguments: [nosmt], kernel_type: ''}\n",
      "metadata: {name: worker, labels: {machineconfig.sorrel.dev/role: worker, b: '1'}}\n");
  auto r = doc.ToMachineConfig4_10Unvalidated(common::TranslateOptions{});
  EXPECT_EQ(r.report.String(), "");
  // Never compressed, whatever the options say.
  EXPECT_EQ(encoding::WriteJSON(r.config, false),
            "{\"apiVersion\":\"machineconfig.sorrel.dev/v1\",\"kind\":\"MachineConfig\","
            "\"metadata\":{\"name\":\"worker\",\"labels\":{\"b\":\"1\","
            "\"machineconfig.sorrel.dev/role\":\"worker\"}},"
            "\"spec\":{\"config\":{\"plinth\":{\"version\":\"3.4.0-experimental\"},"
            "\"storage\":{\"files\":[{\"path\":\"/etc/motd\",\"contents\":{\"source\":\"data:,"
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"}}]}},"
            "\"kernelArguments\":[\"nosmt\"],\"extensions\":[\"usbguard\"],\"fips\":true,"
            "\"kernelType\":\"\"}}");
  const TranslationSet& set = r.set;
  EXPECT_EQ(SourceOf(set, {"apiVersion"}), "$.version");
  EXPECT_EQ(SourceOf(set, {"kind"}), "$.version");
  EXPECT_EQ(SourceOf(set, {"spec"}), "$.version");
  EXPECT_EQ(SourceOf(set, {"spec", "config"}), "$");
  EXPECT_EQ(SourceOf(set, {"spec", "config", "plinth", "version"}), "$.version");
  EXPECT_EQ(SourceOf(set, {"spec", "config", "storage", "files", int64_t{0}, "contents", "source"}),
            "$.storage.files.0.contents.inline");
  EXPECT_EQ(SourceOf(set, {"metadata", "labels", "machineconfig.sorrel.dev/role"}),
            "$.metadata.labels.machineconfig.sorrel.dev/role");
  EXPECT_EQ(SourceOf(set, {"spec", "kernelArguments", int64_t{0}}), "$.albatross.kernel_arguments.0");
  EXPECT_EQ(SourceOf(set, {"spec", "extensions"}), "$.albatross.extensions");
  EXPECT_EQ(SourceOf(set, {"spec", "kernelType"}), "$.albatross.kernel_type");
  EXPECT_FALSE(set.DebugVerifyCoverage(record::Ref(r.config)).has_value());
  EXPECT_EQ(SourceOf(set, {"storage"}), "none");  // every output path moved under spec.config
}

TEST(ToMachineConfig, FailedInnerTranslationLeavesAnEmptyResource) {
  Config doc = Doc("storage: {files: [{path: /a, contents: {local: x}}]}\n");
  auto r = doc.ToMachineConfig4_10Unvalidated(common::TranslateOptions{});
  EXPECT_TRUE(r.report.IsFatal());
  EXPECT_EQ(encoding::WriteJSON(r.config, false),
            "{\"apiVersion\":\"\",\"kind\":\"\",\"metadata\":{\"name\":\"\"},\"spec\":{\"config\":{"
            "\"plinth\":{}}}}");
}

// Every check on one config, in the order the agent makes them, each entry
// at the source place of what it is about.
TEST(ValidateMachineConfigSupport, EveryCheckInOrderAtItsSource) {
  Config doc = Doc(
      "kernel_arguments: {should_exist: [a], should_not_exist: [b]}\n"
      "passwd:\n"
      "  users:\n"
      "    - {name: core, uid: 0, system: false, groups: [], ssh_authorized_keys: [k], gecos: ''}\n"
      "    - {name: alice}\n"
      "  groups: [{name: wheel}]\n"
      "storage:\n"
      "  filesystems: [{device: /dev/a, format: none}, {device: /dev/b, format: btrfs}]\n"
      "  directories: [{path: /d}]\n"
      "  links: [{path: /l, target: /t}]\n"
      "  files:\n"
      "    - {path: /f, append: [{inline: x}], contents: {compression: gzip, source: 'data:,x'}}\n"
      "    - {path: /g, contents: {compression: '', source: 'data:,x'}}\n");
  auto r = doc.ToMachineConfig4_10Unvalidated(common::TranslateOptions{});
  const char* const kUser =
      "fields other than \"name\" and \"ssh_authorized_keys\" are not supported in this spec version\n";
  const char* const kArgs =
      "this field cannot be used for kernel arguments in this spec version; use "
      "albatross.kernel_arguments instead\n";
  EXPECT_EQ(r.report.String(),
            std::string("error at $.storage.filesystems.1.format: btrfs is not supported in this spec "
                        "version\n"
                        "error at $.storage.filesystems.0.format: format \"none\" is not supported in "
                        "this spec version\n"
                        "error at $.storage.directories.0: directories are not supported in this spec "
                        "version\n"
                        "error at $.storage.files.0.append: appending to files is not supported in this "
                        "spec version\n"
                        "error at $.storage.files.0.contents.compression: file compression is not "
                        "supported in this spec version\n"
                        "error at $.storage.links.0: links are not supported in this spec version\n"
                        "error at $.passwd.groups.0: groups are not supported in this spec version\n") +
                "error at $.passwd.users.0.gecos: " + kUser +
                "error at $.passwd.users.0.groups: " + kUser +
                "error at $.passwd.users.0.system: " + kUser + "error at $.passwd.users.0.uid: " + kUser +
                "error at $.passwd.users.1: users other than \"core\" are not supported in this spec "
                "version\n"
                "error at $.kernel_arguments.should_exist.0: " +
                kArgs + "error at $.kernel_arguments.should_not_exist.0: " + kArgs);

  // What older agents do not check is left out when asked.
  Report without = validateMachineConfigSupport(
      r.config, r.set, SupportChecks{.format_none = false, .kernel_arguments = false});
  EXPECT_EQ(without.String().find("format \"none\""), std::string::npos);
  EXPECT_EQ(without.String().find("kernel arguments"), std::string::npos);
  EXPECT_EQ(without.Entries.size(), r.report.Entries.size() - 1 /*btrfs*/ - 1 - 2);
}

TEST(ValidateMachineConfigSupport, UntranslatedPlacesKeepTheirOutputPath) {
  MachineConfig mc;
  mc.Spec.Config.Storage.Links.push_back(out::Link{});
  TranslationSet empty("yaml", "json");
  EXPECT_EQ(validateMachineConfigSupport(mc, empty, SupportChecks{}).String(),
            "error at $.spec.config.storage.links.0: links are not supported in this spec version\n");
}

TEST(ToPlinthRaw, BarePlinthConfigWithElidedFieldWarnings) {
  Config doc = Doc(
      "storage: {luks: [{name: data, device: /dev/sdb}]}\n"
      "albatross: {kernel_arguments: [nosmt], extensions: [], fips: false, kernel_type: realtime}\n");
  auto r = doc.ToPlinth3_4Unvalidated(common::TranslateOptions{});
  EXPECT_EQ(encoding::WriteJSON(r.config, false),
            "{\"plinth\":{\"version\":\"3.4.0-experimental\"},"
            "\"storage\":{\"luks\":[{\"device\":\"/dev/sdb\",\"name\":\"data\"}]}}");
  // Present is set, false and empty included.
  EXPECT_EQ(r.report.String(),
            "warning at $.albatross.kernel_arguments: field ignored in raw mode\n"
            "warning at $.albatross.extensions: field ignored in raw mode\n"
            "warning at $.albatross.fips: field ignored in raw mode\n"
            "warning at $.albatross.kernel_type: field ignored in raw mode\n");
  // The set describes the bare config.
  EXPECT_EQ(SourceOf(r.set, {"storage", "luks", int64_t{0}, "name"}), "$.storage.luks.0.name");
  EXPECT_EQ(SourceOf(r.set, {"plinth", "version"}), "$.version");
  EXPECT_EQ(SourceOf(r.set, {"spec", "config"}), "none");
  EXPECT_FALSE(r.set.DebugVerifyCoverage(record::Ref(r.config)).has_value());

  // Nothing cluster-only written: nothing to warn about.
  auto plain = Doc("").ToPlinth3_4Unvalidated(common::TranslateOptions{});
  EXPECT_EQ(plain.report.String(), "");
}

TEST(ToConfigBytes, ResourceAsYAMLOrBareJSON) {
  const std::string yaml = std::string(kHeader) + std::string(kMetadata) + "albatross: {fips: false}\n";
  common::TranslateBytesOptions options;
  common::BytesResult resource = ToConfigBytes(common::Source{yaml}, options);
  ASSERT_FALSE(resource.error) << resource.error->text;
  EXPECT_EQ(resource.output,
            "# Generated by Sorrel; do not edit\n"
            "apiVersion: machineconfig.sorrel.dev/v1\n"
            "kind: MachineConfig\n"
            "metadata:\n"
            "  labels:\n"
            "    machineconfig.sorrel.dev/role: worker\n"
            "  name: worker\n"
            "spec:\n"
            "  config:\n"
            "    plinth:\n"
            "      version: 3.4.0-experimental\n"
            "  fips: false");
  EXPECT_EQ(resource.report.String(), "");

  options.Raw = true;
  common::BytesResult raw = ToConfigBytes(common::Source{yaml}, options);
  ASSERT_FALSE(raw.error) << raw.error->text;
  EXPECT_EQ(raw.output, "{\"plinth\":{\"version\":\"3.4.0-experimental\"}}");
  EXPECT_EQ(raw.report.String(), "warning at $.albatross.fips, line 4 col 19: field ignored in raw mode\n");
}

}  // namespace
}  // namespace sorrel::config::albatross::v4_10_exp
