#include "config/heron/v0_1/heron.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sorrel::config::heron::v0_1 {
namespace {

struct Outcome {
  std::string output, report, error;
};

Outcome Translate(const common::VariantTranslator& translator, std::string_view header,
                  std::string_view body, const common::TranslateBytesOptions& options) {
  const std::string doc = std::string(header) + std::string(body);
  common::BytesResult r = translator(common::Source{doc}, options);
  return {r.output, r.report.String(), r.error ? r.error->text : ""};
}

// Whatever the document, heron 0.1.0 gives skua 1.3.0's bytes, findings
// (lines included) and error: the boot device, a finding of the output
// checks carried back to its source, an unused key, a source error, and a
// strict decoding error.
TEST(Heron, TranslatesAsSkua1_3) {
  const std::string_view bodies[] = {
      "boot_device: {luks: {tpm2: true}, mirror: {devices: [/dev/vda, /dev/vdb]}}\n"
      "storage:\n  files: [{path: /etc/motd, contents: {inline: hello}}]\n",
      "storage:\n  disks: [{device: vdc}]\n",
      "kernel_arguments: {should_exist: [quiet]}\n",
      "boot_device: {mirror: {devices: [/dev/vda]}}\n",
      "metadata: {name: worker}\n",
  };
  for (std::string_view body : bodies) {
    for (bool strict : {false, true}) {
      SCOPED_TRACE(std::string(body) + (strict ? " (strict)" : ""));
      common::TranslateBytesOptions options;
      options.Strict = strict;
      const Outcome skua =
          Translate(skua::v1_3::ToPlinth3_2Bytes, "variant: skua\nversion: 1.3.0\n", body, options);
      const Outcome heron =
          Translate(ToPlinth3_2Bytes, "variant: heron\nversion: 0.1.0\n", body, options);
      EXPECT_EQ(heron.output, skua.output);
      EXPECT_EQ(heron.report, skua.report);
      EXPECT_EQ(heron.error, skua.error);
      EXPECT_NE(skua.output + skua.report + skua.error, "");
    }
  }
}

}  // namespace
}  // namespace sorrel::config::heron::v0_1
