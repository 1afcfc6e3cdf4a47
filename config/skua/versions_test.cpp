// What the versions of the variant do alike and differently with the
// sections one of them lacks: the boot device above all.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "config/skua/v1_0/skua.hpp"
#include "config/skua/v1_1/skua.hpp"
#include "config/skua/v1_2/skua.hpp"
#include "config/skua/v1_3/skua.hpp"
#include "config/skua/v1_4/skua.hpp"
#include "config/skua/v1_5_exp/skua.hpp"

namespace sorrel::config::skua {
namespace {

struct Version {
  const char* text;
  const char* spec;
  common::VariantTranslator translator;
};

common::BytesResult Translate(const Version& v, std::string_view body) {
  const std::string doc =
      "variant: skua\nversion: " + std::string(v.text) + "\n" + std::string(body);
  return v.translator(common::Source{doc}, common::TranslateBytesOptions{});
}

// The output with its spec version set aside, which is all that may differ.
std::string WithoutVersion(std::string json, std::string_view spec) {
  const std::string version = "\"version\":\"" + std::string(spec) + "\"";
  const size_t at = json.find(version);
  if (at == std::string::npos) return "no " + version + " in " + json;
  return json.replace(at, version.size(), "\"version\":\"\"");
}

// Every layout and request of the boot device, with a user disk, array and
// filesystem merged into the generated ones, comes out the same in each
// version that has it.
TEST(SkuaVersions, BootDeviceExpandsAlike) {
  const Version versions[] = {
      {"1.3.0", "3.2.0", v1_3::ToPlinth3_2Bytes},
      {"1.4.0", "3.3.0", v1_4::ToPlinth3_3Bytes},
      {"1.5.0-experimental", "3.4.0-experimental", v1_5_exp::ToPlinth3_4Bytes},
  };
  const std::string_view bodies[] = {
      "boot_device:\n"
      "  luks: {tang: [{url: 'http://tang.example', thumbprint: abc}], threshold: 2, tpm2: true}\n"
      "  mirror: {devices: [/dev/vda, /dev/vdb]}\n"
      "storage:\n"
      "  disks: [{device: /dev/vda, partitions: [{label: root-1, size_mib: 8192}]}]\n"
      "  raid: [{name: md-boot, spares: 1, level: raid1, devices: [/dev/vdz]}]\n"
      "  filesystems: [{device: /dev/mapper/root, format: ext4}]\n",
      "boot_device: {layout: ppc64le, mirror: {devices: [/dev/vda, /dev/vdb, /dev/vdc]}}\n",
      "boot_device: {layout: aarch64, luks: {tpm2: true}}\n",
  };
  for (std::string_view body : bodies) {
    SCOPED_TRACE(body);
    const common::BytesResult newest = Translate(versions[2], body);
    ASSERT_FALSE(newest.error) << newest.error->text << "\n" << newest.report.String();
    ASSERT_NE(newest.output.find("\"storage\""), std::string::npos);
    for (const Version& v : versions) {
      SCOPED_TRACE(v.text);
      const common::BytesResult r = Translate(v, body);
      ASSERT_FALSE(r.error) << r.error->text << "\n" << r.report.String();
      EXPECT_EQ(WithoutVersion(r.output, v.spec), WithoutVersion(newest.output, versions[2].spec));
      EXPECT_EQ(r.report.String(), newest.report.String());
    }
  }
}

// A finding about a generated record lands on the boot-device entry that
// made it, in the older spec version as in the newest.
TEST(SkuaVersions, GeneratedFindingsAtTheirEntry) {
  for (const Version& v : {Version{"1.3.0", "3.2.0", v1_3::ToPlinth3_2Bytes},
                           Version{"1.4.0", "3.3.0", v1_4::ToPlinth3_3Bytes}}) {
    SCOPED_TRACE(v.text);
    const common::BytesResult r =
        Translate(v,
                  "boot_device:\n  luks: {tang: [{url: 'ftp://tang.example', thumbprint: abc}]}\n"
                  "  mirror: {devices: [/dev/vda, vdb]}\n");
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->text, "config generated was invalid");
    EXPECT_EQ(r.report.String(),
              "error at $.boot_device.mirror.devices.1, line 5 col 32: path not absolute\n"
              "error at $.boot_device.luks.tang.0.url, line 4 col 23: invalid url scheme\n");
  }
}

// Versions without a boot device leave the section alone: an unused key,
// and no storage.
TEST(SkuaVersions, NoBootDeviceBefore1_3) {
  for (const Version& v : {Version{"1.0.0", "3.0.0", v1_0::ToPlinth3_0Bytes},
                           Version{"1.1.0", "3.1.0", v1_1::ToPlinth3_1Bytes},
                           Version{"1.2.0", "3.2.0", v1_2::ToPlinth3_2Bytes}}) {
    SCOPED_TRACE(v.text);
    const common::BytesResult r = Translate(
        v, "boot_device: {luks: {tpm2: true}, mirror: {devices: [/dev/vda, /dev/vdb]}}\n");
    ASSERT_FALSE(r.error) << r.error->text;
    EXPECT_EQ(r.output, "{\"plinth\":{\"version\":\"" + std::string(v.spec) + "\"}}");
    EXPECT_EQ(r.report.String(),
              "warning at $.boot_device, line 3 col 1: Unused key boot_device\n");
  }
}

}  // namespace
}  // namespace sorrel::config::skua
