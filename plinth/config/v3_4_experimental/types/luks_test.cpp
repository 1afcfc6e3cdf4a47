// Encrypted volumes and their automatic unlocking, through the validator
// walk: the volume's own checks come before those of its clevis settings.
#include <gtest/gtest.h>

#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "plinth/config/v3_4_experimental/types/validation_testing.hpp"

namespace sorrel::plinth::v3_4_experimental {
namespace {

// The members are positional: thumbprint first, then URL. This server passes both checks of
// Tang::Validate, so cases that use it get no findings from the server itself.
const Tang kTang{"thumb", "http://tang.example.com"};

// A volume "data" on /dev/sdb with only the fields a case names.
struct V {
  // The clevis settings come first and the volume's own fields after them. Designated initializers
  // must follow this order, which is why a case writes .Pin before .Tpm2 and .Name last.
  std::optional<std::string> Config = {};
  std::optional<bool> NeedsNetwork = {};
  std::optional<std::string> Pin = {};
  std::vector<Tang> Tangs = {};
  std::optional<int64_t> Threshold = {};
  std::optional<bool> Tpm2 = {};
  // Optional although a volume needs a device, so that a case can take the default away with
  // std::nullopt and tell that apart from an empty path.
  std::optional<std::string> Device = "/dev/sdb";
  std::optional<std::string> KeyFile = {};
  std::optional<std::string> Label = {};
  std::string Name = "data";

  // The flat fields are spread over the nested records here: the first three go to the custom
  // clevis setting, the next three to the clevis settings and the rest to the volume.
  operator Luks() const {  // NOLINT: implicit, so that tables read as records
    Luks l;
    l.Clevis.Custom.Config = Config;
    l.Clevis.Custom.NeedsNetwork = NeedsNetwork;
    l.Clevis.Custom.Pin = Pin;
    l.Clevis.Tang.assign(Tangs.begin(), Tangs.end());
    l.Clevis.Threshold = Threshold;
    l.Clevis.Tpm2 = Tpm2;
    l.Device = Device;
    // Only the source of the key file is set, so findings below `keyFile` stem from the source
    // alone.
    l.KeyFile.Source = KeyFile;
    l.Label = Label;
    l.Name = Name;
    return l;
  }
};

// With one volume in an otherwise valid config, findings carry index 0 and an empty result means
// that neither the volume nor the records inside it were reported.
std::string Walk(const V& v) {
  Config c = testing::ValidConfig();
  c.Storage.Luks = {Luks(v)};
  return testing::Validated(c);
}

const std::string kAt = "error at $.storage.luks.0";
// Reported by the volume at `clevis`, whereas the two constants below come from
// ClevisCustom::Validate and point one level deeper. That is why a conflict is expected ahead of
// them.
const std::string kConflict =
    kAt + ".clevis: cannot use custom clevis config with tpm2, tang, or threshold\n";
const std::string kPinMissing = kAt + ".clevis.custom.pin: missing required custom clevis pin\n";
const std::string kConfigMissing =
    kAt + ".clevis.custom.config: missing required custom clevis config\n";

// The label limit is tried at 47 and 48 bytes. In the last case the explicit lengths keep the text
// after the zero byte: the name "\0/" still contains a slash, and the device of four bytes is
// absolute but ends in a slash, so it is not simplified. An empty name draws no finding, as
// validateLuks looks only for slashes in it.
TEST(LuksTest, VolumeChecks) {
  struct Case {
    std::string name;
    V v;
    std::string want;
  } cases[] = {
      {"a plain volume", {}, ""},
      {"a slash in the name",
       {.Name = "data/x"},
       kAt + ".name: device names cannot contain slashes\n"},
      {"an empty name", {.Name = ""}, ""},
      {"a label of 47 bytes", {.Label = std::string(47, 'x')}, ""},
      {"a label of 48 bytes",
       {.Label = std::string(48, 'x')},
       kAt + ".label: luks device labels cannot be longer than 47 characters\n"},
      {"no device", {.Device = std::nullopt}, kAt + ".device: disk device is required\n"},
      {"an empty device", {.Device = ""}, kAt + ".device: disk device is required\n"},
      {"a relative device", {.Device = "sdb"}, kAt + ".device: path not absolute\n"},
      {"a key file from a URL", {.KeyFile = "https://example.com/key"}, ""},
      {"a key file inline", {.KeyFile = "data:,secret"}, ""},
      {"every field empty",
       {.Device = std::nullopt, .Name = ""},
       kAt + ".device: disk device is required\n"},
      {"arbitrary bytes",
       {.Device = std::string("/\xff\0/", 4), .Label = "\xfe\xff", .Name = std::string("\0/", 2)},
       kAt + ".name: device names cannot contain slashes\n" + kAt +
           ".device: path is not fully simplified\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.v), c.want);
  }
}

// What decides is a non-empty custom pin beside another way of unlocking. Threshold 0 and a TPM
// set to false do not count as one, while a threshold of -1 does. A config without a pin causes no
// conflict even with the TPM on, but ClevisCustom::Validate still reports the missing pin.
TEST(LuksTest, CustomPinBesideOtherUnlocking) {
  struct Case {
    std::string name;
    V v;
    std::string want;
  } cases[] = {
      {"with the TPM", {.Config = "{}", .Pin = "tpm2", .Tpm2 = true}, kConflict},
      {"with a key server", {.Config = "{}", .Pin = "tang", .Tangs = {kTang}}, kConflict},
      {"with a threshold", {.Config = "{}", .Pin = "sss", .Threshold = 2}, kConflict},
      {"with a negative threshold", {.Config = "{}", .Pin = "sss", .Threshold = -1}, kConflict},
      {"with threshold 0 and the TPM off",
       {.Config = "{}", .Pin = "sss", .Threshold = 0, .Tpm2 = false},
       ""},
      {"a config without pin is no custom unlocking", {.Config = "{}", .Tpm2 = true}, kPinMissing},
      {"an empty pin is no custom unlocking",
       {.Config = "{}", .Pin = "", .Tpm2 = true},
       kPinMissing},
      {"the volume's own findings come first",
       {.Pin = "tang", .Tpm2 = true, .Name = "a/b"},
       kAt + ".name: device names cannot contain slashes\n" + kConflict + kConfigMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.v), c.want);
  }
}

// The key file is a resource too: its own checks report a bad source at
// `keyFile.source`, after the volume's finding at `keyFile`.
TEST(LuksTest, KeyFileSourceByTheVersionsURLRules) {
  // One bad source gives two findings, this one from validateLuks and a second from the resource's
  // own check, which names the exact problem.
  const std::string invalid = kAt + ".keyFile: invalid key-file source\n";
  const std::string scheme = kAt + ".keyFile.source: invalid url scheme\n";
  // Copied from the default rules with a single switch changed, so the differing results for the
  // same gs URL can come only from that switch. Both checks have to see the changed rules, or one
  // of the two findings would be missing.
  util::Rules withoutGS = ValidationRules();
  withoutGS.URLs.AcceptGS = false;
  struct Case {
    std::optional<std::string> source;
    // A reference, so rules made for a case must outlive the table, as withoutGS does.
    const util::Rules& rules;
    std::string want;
  } cases[] = {
      {std::nullopt, ValidationRules(), ""},
      {"", ValidationRules(), ""},
      {"/etc/key", ValidationRules(), invalid + scheme},
      {"ftp://example.com/key", ValidationRules(), invalid + scheme},
      {"http://example.com/%zz", ValidationRules(),
       invalid + kAt + ".keyFile.source: unable to parse url\n"},
      {"s3://bucket/key?versionId=", ValidationRules(),
       invalid + kAt + ".keyFile.source: invalid S3 object VersionId\n"},
      {"gs://bucket/key", ValidationRules(), ""},
      {"gs://bucket/key", withoutGS, invalid + scheme},
  };
  for (const auto& c : cases) {
    // Gives the absent source a text of its own, since an empty trace would look the same as the
    // case with an empty source.
    SCOPED_TRACE(c.source.value_or("(absent)"));
    Config config = testing::ValidConfig();
    config.Storage.Luks = {V{.KeyFile = c.source}};
    EXPECT_EQ(testing::Validated(config, c.rules), c.want);
  }
}

// Once the setting counts as used, pin and config are checked separately, so both can be reported.
// An empty pin is missing and any other unknown one unsupported, never both. The flag for the
// network alone counts as use under the default rules, because they require a pin. The pin of five
// bytes differs from "tang" by its trailing zero byte, which is compared like any other.
TEST(ClevisCustomTest, PinAndConfigOnceAnyIsGiven) {
  const std::string unsupported = kAt + ".clevis.custom.pin: unsupported clevis pin\n";
  struct Case {
    std::string name;
    V v;
    std::string want;
  } cases[] = {
      {"nothing given", {}, ""},
      {"all present but empty or false", {.Config = "", .NeedsNetwork = false, .Pin = ""}, ""},
      {"needing the network alone", {.NeedsNetwork = true}, kPinMissing + kConfigMissing},
      {"a pin without config", {.Pin = "tang"}, kConfigMissing},
      {"a config without pin", {.Config = "{}"}, kPinMissing},
      {"each known pin", {.Config = "{}", .Pin = "sss"}, ""},
      {"pins are case-sensitive", {.Config = "{}", .Pin = "TPM2"}, unsupported},
      {"arbitrary bytes as pin", {.Pin = std::string("tang\0", 5)}, unsupported + kConfigMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.v), c.want);
  }
}

// The URL is checked before the thumbprint and neither check stops the other, so an empty server
// yields two findings. An empty URL is reported for its scheme, not as unparsable, and the scheme
// may be written in capitals.
TEST(TangTest, URLThenThumbprint) {
  const std::string at = kAt + ".clevis.tang.0";
  struct Case {
    std::string name;
    Tang t;
    std::string want;
  } cases[] = {
      {"a key server", kTang, ""},
      {"https", {"thumb", "HTTPS://tang"}, ""},
      {"every field empty",
       {std::nullopt, ""},
       at + ".url: invalid url scheme\n" + at + ".thumbprint: thumbprint is required\n"},
      {"an empty thumbprint", {"", "http://tang"}, at + ".thumbprint: thumbprint is required\n"},
      {"another scheme", {"thumb", "tftp://tang"}, at + ".url: invalid url scheme\n"},
      {"no URL at all", {"thumb", "\x01"}, at + ".url: unable to parse url\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The single server has index 0 in its list, matching `at`. No custom pin is set, so no
    // conflict joins the findings.
    EXPECT_EQ(Walk({.Tangs = {c.t}}), c.want);
  }
}

// Asks the record directly, without the validator. Presence is therefore independent of validity:
// the pin "tpm2" without a config counts as present although validation would report the missing
// config.
TEST(ClevisTest, IsPresent) {
  struct Case {
    std::string name;
    V v;
    bool want;
  } cases[] = {
      {"nothing", {}, false},
      {"a custom config alone", {.Config = "{}"}, false},
      {"needing the network alone", {.NeedsNetwork = true}, false},
      {"an empty pin", {.Pin = ""}, false},
      {"a pin", {.Pin = "tpm2"}, true},
      {"a key server", {.Tangs = {kTang}}, true},
      {"the TPM off", {.Tpm2 = false}, false},
      {"the TPM", {.Tpm2 = true}, true},
      {"threshold 0", {.Threshold = 0}, false},
      {"a negative threshold", {.Threshold = -1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The converted volume is a temporary that lives until the end of the full expression, long
    // enough for the call on its clevis settings.
    EXPECT_EQ(Luks(c.v).Clevis.IsPresent(), c.want);
  }
}

}  // namespace
}  // namespace sorrel::plinth::v3_4_experimental
