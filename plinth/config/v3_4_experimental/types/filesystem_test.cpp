// Filesystems: mount path, device, format and label, through the validator
// walk, and the format list taken from the rules of the version checked.
#include <gtest/gtest.h>

#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "plinth/config/v3_4_experimental/types/validation_testing.hpp"

namespace sorrel::plinth::v3_4_experimental {
namespace {

// A filesystem on /dev/sda with only the fields a case names.
struct F {
  // The one setting the device check insists on, so a case that leaves it out gets no device
  // finding; "every field empty" must override it with "". Cases name their fields in declaration
  // order, as designated initializers require, so a new field has to go where the existing tables
  // still compile.
  std::string Device = "/dev/sda";
  // Optional fields keep absent apart from present but empty. The table uses both: no format and
  // the format "" each draw the format finding beside a mount path.
  std::optional<std::string> Format = {};
  std::optional<std::string> Label = {};
  std::vector<std::string> MountOptions = {};
  std::vector<std::string> Options = {};
  std::optional<std::string> Path = {};
  std::optional<std::string> UUID = {};
  std::optional<bool> WipeFilesystem = {};

  // The two lists are filled with assign because the record keeps its own list type rather than a
  // std::vector; the other fields are assigned directly, so an absent optional stays absent.
  operator Filesystem() const {  // NOLINT: implicit, so that tables read as records
    Filesystem f;
    f.Device = Device;
    f.Format = Format;
    f.Label = Label;
    f.MountOptions.assign(MountOptions.begin(), MountOptions.end());
    f.Options.assign(Options.begin(), Options.end());
    f.Path = Path;
    f.UUID = UUID;
    f.WipeFilesystem = WipeFilesystem;
    return f;
  }
};

// The filesystem is put into an otherwise valid config as the sole entry of its list. Its findings
// therefore carry index 0, and an empty result means the whole walk found nothing.
std::string Walk(const F& f) {
  Config c = testing::ValidConfig();
  c.Storage.Filesystems = {Filesystem(f)};
  return testing::Validated(c);
}

// Defined ahead of the constants built from it: globals of one source file are initialized in
// order of definition, so moving it below them would have them read an unconstructed string.
const std::string kAt = "error at $.storage.filesystems.0";
// One text serves whichever setting made the format necessary, so several settings at once still
// give one such finding. Like the other expected findings it ends in a newline, which lets cases
// join them with +.
const std::string kFormatRequired =
    kAt +
    ".format: format cannot be empty when path, label, uuid, wipeFilesystem, options, or "
    "mountOptions is specified\n";
// A label without a format draws this finding in addition to kFormatRequired, not instead of it.
const std::string kLabelWithoutFormat =
    kAt + ".label: filesystem must specify format if label is specified\n";

// The last case fixes the order of the findings: mount path, device, format, label. Texts are
// compared whole, so a reordered or additional finding fails a case just as a missing one does.
TEST(FilesystemTest, PathDeviceAndFormat) {
  struct Case {
    std::string name;
    F f;
    std::string want;
  } cases[] = {
      {"a device alone", {}, ""},
      {"mounted", {.Format = "ext4", .Path = "/var"}, ""},
      {"every field empty", {.Device = ""}, kAt + ".device: path not specified\n"},
      {"a relative device", {.Device = "sda"}, kAt + ".device: path not absolute\n"},
      {"an empty mount path is not tested", {.Format = "xfs", .Path = ""}, ""},
      {"a mount path not simplified",
       {.Format = "xfs", .Path = "/var/"},
       kAt + ".path: path is not fully simplified\n"},
      {"none is a format", {.Format = "none"}, ""},
      {"formats are case-sensitive",
       {.Format = "EXT4"},
       kAt + ".format: invalid filesystem format\n"},
      {"an unknown format", {.Format = "ntfs"}, kAt + ".format: invalid filesystem format\n"},
      {"arbitrary bytes as format",
       {.Format = std::string("ext4\0", 5)},
       kAt + ".format: invalid filesystem format\n"},
      {"an empty format alone", {.Format = ""}, ""},
      {"no format with a mount path", {.Path = "/var"}, kFormatRequired},
      {"no format with a uuid", {.UUID = "u"}, kFormatRequired},
      {"no format with wiping", {.WipeFilesystem = true}, kFormatRequired},
      {"no format with options", {.Options = {"-m"}}, kFormatRequired},
      {"no format with mount options", {.MountOptions = {"ro"}}, kFormatRequired},
      {"an empty format with a mount path", {.Format = "", .Path = "/var"}, kFormatRequired},
      {"no format, settings present but empty",
       {.Label = "", .Path = "", .UUID = "", .WipeFilesystem = false},
       ""},
      {"no format with a label", {.Label = "data"}, kFormatRequired + kLabelWithoutFormat},
      {"every check in order",
       {.Device = "dev", .Label = "data", .Path = "var"},
       kAt + ".path: path not absolute\n" + kAt + ".device: path not absolute\n" + kFormatRequired +
           kLabelWithoutFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.f), c.want);
  }
}

// Each limit is tried from both sides. For vfat a label of 11 bytes passes and one of 12 is
// reported, so a comparison that is off by one in either direction fails.
TEST(FilesystemTest, LabelLengthByFormat) {
  struct Case {
    std::string format;
    size_t limit;
  } cases[] = {{"vfat", 11}, {"xfs", 12}, {"swap", 15}, {"ext4", 16}, {"btrfs", 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Walk({.Format = c.format, .Label = std::string(c.limit, 'x')}), "");
    EXPECT_EQ(Walk({.Format = c.format, .Label = std::string(c.limit + 1, 'x')}),
              kAt + ".label: filesystem labels cannot be longer than " + std::to_string(c.limit) +
                  " characters when using " + c.format + "\n");
  }
  // Bytes are counted, not characters: six two-byte characters are 12 bytes.
  EXPECT_EQ(
      Walk({.Format = "vfat", .Label = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"}),
      kAt + ".label: filesystem labels cannot be longer than 11 characters when using vfat\n");
  // Formats without a limit of their own, valid or not, take any label.
  EXPECT_EQ(Walk({.Format = "none", .Label = std::string(4096, 'x')}), "");
  // The long label draws no finding of its own, because an unknown format has no limit to compare
  // it with; the format finding stands alone.
  EXPECT_EQ(Walk({.Format = "ntfs", .Label = std::string(4096, 'x')}),
            kAt + ".format: invalid filesystem format\n");
}

// A version that knows fewer formats brings its own list; nothing of the
// newest version's list is built into the check.
TEST(FilesystemTest, FormatsComeFromTheRules) {
  // A copy, so that replacing the list below leaves the rules used by the other tests as they are.
  util::Rules rules = ValidationRules();
  rules.FilesystemFormats = {"xfs", "ext4"};
  Config c = testing::ValidConfig();
  // "none" passes under the default rules, as the first test shows, but is not in this list. It is
  // reported at index 0, while "xfs" at index 1 adds nothing, which shows that the list is really
  // consulted for each entry.
  c.Storage.Filesystems = {F{.Format = "none"}, F{.Format = "xfs"}};
  EXPECT_EQ(testing::Validated(c, rules), kAt + ".format: invalid filesystem format\n");
}

}  // namespace
}  // namespace sorrel::plinth::v3_4_experimental
