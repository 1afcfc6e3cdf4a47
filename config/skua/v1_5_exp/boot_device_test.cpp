/*
 * Exercises the `boot_device` expansion from YAML to storage records, including which source entry
 * each generated place is attributed to. Most tests decode a short section, run it through
 * `Expand` over an empty or hand-built user config, then compare the JSON written, the translation
 * set, or both. Config, set and findings travel together in `Expanded`, because the expansion
 * rewrites the first two in step. Layout and mirror checks are tested separately through the
 * validator walk, since the expansion itself is called here on unvalidated input.
 */
#include "config/skua/v1_5_exp/boot_device.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/v0_5_exp/testing/decode.hpp"
#include "context/validate/validate.hpp"
#include "encoding/json/json_write.hpp"
#include "plinth/config/v3_2/types/config.hpp"

namespace sorrel::config::skua::v1_5_exp {
namespace {

namespace out = plinth::v3_4_experimental;
using base::testing::DecodeYAML;
using context::PathElement;
using translate::TranslationSet;

// The section where the variant's document holds it, so that the validator
// walk reaches both checks at their real paths.
struct Doc {
  // The type is qualified because the member takes the same name, which from here on hides the
  // type inside this class.
  v1_5_exp::BootDevice BootDevice;
  SORREL_RECORD(Doc);
};
SORREL_DESCRIBE(Doc, SORREL_YAML(BootDevice, "boot_device"))

ContextPath Y(std::vector<PathElement> e) { return ContextPath("yaml", std::move(e)); }
ContextPath J(std::vector<PathElement> e) { return ContextPath("json", std::move(e)); }

// The state one expansion works on. Tests that need user storage fill `config` and `set` by hand
// first, and must keep them matching: a record pushed at index 0 needs its translations at index 0
// too.
struct Expanded {
  out::Config config;
  // The two names are the ones `Y` and `J` put on their paths, so source and output paths agree
  // with the set they are added to or looked up in.
  TranslationSet set{"yaml", "json"};
  Report report;

  std::string JSON() const { return encoding::WriteJSON(config, false); }
  // A place without a translation gives "none" instead of dereferencing an empty result, so a
  // missing attribution shows up as a readable mismatch.
  std::string SourceOf(std::vector<PathElement> to) const {
    auto t = set.Lookup(J(std::move(to)));
    return t ? t->From.String() : "none";
  }
};

// Expands the boot device written in `yaml` over the user's translated
// config `e` (empty by default).
Expanded Expand(std::string_view yaml, Expanded e = {}) {
  // The text is the content of the section, without the `boot_device` key; the sources in the set
  // still begin with `$.boot_device`, because the expansion adds that prefix.
  BootDevice boot = DecodeYAML<BootDevice>(yaml);
  // Config and set are replaced in place by their merged versions. As `e` is taken by value, a
  // caller that passes a copy keeps its own state unchanged.
  e.report = processBootDevice(boot, e.config, e.set, common::TranslateOptions{});
  return e;
}

// Runs both `Validate` methods through the walk and compares the whole report, so an extra finding
// fails as surely as a missing one. The accepted layouts are matched with case, which is why
// `X86_64` is refused, and an empty text is not the same as an absent layout. For the mirror, zero
// devices pass, one is refused and two pass.
TEST(BootDeviceValidate, LayoutAndMirrorDevices) {
  struct Case {
    const char* yaml;
    const char* report;
  };
  const char* const kLayout =
      "error at $.boot_device.layout: layout must be one of: aarch64, ppc64le, x86_64\n";
  const char* const kMirror =
      "error at $.boot_device.mirror.devices: mirroring requires at least two devices\n";
  const Case cases[] = {
      {"boot_device: {}", ""},
      {"boot_device: {layout: aarch64}", ""},
      {"boot_device: {layout: ppc64le}", ""},
      {"boot_device: {layout: x86_64}", ""},
      {"boot_device: {layout: X86_64}", kLayout},
      {"boot_device: {layout: armv7}", kLayout},
      {"boot_device: {layout: ''}", kLayout},
      {"boot_device: {mirror: {devices: []}}", ""},
      {"boot_device: {mirror: {devices: [/dev/vda]}}", kMirror},
      {"boot_device: {mirror: {devices: [/dev/vda, /dev/vdb]}}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    Doc doc = DecodeYAML<Doc>(c.yaml);
    EXPECT_EQ(context::ValidateWith(doc, "yaml", context::DefaultValidator).String(), c.report);
  }
  // Two faults in one section: the bad layout does not stop the walk from reaching the mirror, and
  // the layout is reported first.
  Doc both = DecodeYAML<Doc>("boot_device: {layout: Aarch64, mirror: {devices: [/dev/vda]}}");
  EXPECT_EQ(context::ValidateWith(both, "yaml", context::DefaultValidator).String(),
            std::string(kLayout) + kMirror);
}

// Neither encryption nor mirroring: the user's config and set come back as
// they were, whatever else the section says.
TEST(ProcessBootDevice, NothingRequestedChangesNothing) {
  Expanded user;
  user.config.Storage.Filesystems.push_back({});
  user.config.Storage.Filesystems[0].Device = "/dev/vdc";
  user.set.AddTranslation(Y({"storage", "filesystems", 0, "device"}),
                          J({"storage", "filesystems", 0, "device"}));
  // Both texts are taken before any expansion, as the reference that each pass of the loop is held
  // against.
  const std::string json = user.JSON();
  const std::string text = user.set.String();
  // The last case fills in `luks` yet requests nothing: `tpm2` is false and `tang` is empty, and a
  // threshold alone does not ask for encryption.
  for (const char* yaml : {"{}", "layout: aarch64",
                           "layout: ppc64le\nluks: {tpm2: false, threshold: 2, tang: []}"}) {
    SCOPED_TRACE(yaml);
    // `user` is copied, not moved, so every case starts from the same config and set.
    Expanded e = Expand(yaml, user);
    EXPECT_EQ(e.JSON(), json);
    EXPECT_EQ(e.set.String(), text);
    EXPECT_TRUE(e.report.empty());
  }
}

// Pins the full output for an absent layout, which gives the x86_64 partitions. Labels count
// drives from 1, so the device at index 0 gets `bios-1` to `root-1`. Each drive keeps an ESP
// filesystem of its own, while boot and root are joined across drives into raid1 arrays, so two
// drives make 2 + 2 = 4 filesystems. Only the boot array asks for metadata 1.0, which mdadm stores
// at the end of a member, leaving the filesystem at its start.
TEST(ProcessBootDevice, TwoDrivesDefaultLayout) {
  Expanded e = Expand("mirror: {devices: [/dev/vda, /dev/vdb]}");
  EXPECT_EQ(e.JSON(),
            R"({"plinth":{},"storage":{"disks":[)"
            R"({"device":"/dev/vda","partitions":[)"
            R"({"label":"bios-1","sizeMiB":1,"typeGuid":"21686148-6449-6E6F-744E-656564454649"},)"
            R"({"label":"esp-1","sizeMiB":127,"typeGuid":"C12A7328-F81F-11D2-BA4B-00A0C93EC93B"},)"
            R"({"label":"boot-1","sizeMiB":384},{"label":"root-1"}],"wipeTable":true},)"
            R"({"device":"/dev/vdb","partitions":[)"
            R"({"label":"bios-2","sizeMiB":1,"typeGuid":"21686148-6449-6E6F-744E-656564454649"},)"
            R"({"label":"esp-2","sizeMiB":127,"typeGuid":"C12A7328-F81F-11D2-BA4B-00A0C93EC93B"},)"
            R"({"label":"boot-2","sizeMiB":384},{"label":"root-2"}],"wipeTable":true}],)"
            R"("filesystems":[)"
            R"({"device":"/dev/disk/by-partlabel/esp-1","format":"vfat","label":"esp-1","wipeFilesystem":true},)"
            R"({"device":"/dev/disk/by-partlabel/esp-2","format":"vfat","label":"esp-2","wipeFilesystem":true},)"
            R"({"device":"/dev/md/md-boot","format":"ext4","label":"boot","wipeFilesystem":true},)"
            R"({"device":"/dev/md/md-root","format":"xfs","label":"root","wipeFilesystem":true}],)"
            R"("raid":[)"
            R"({"devices":["/dev/disk/by-partlabel/boot-1","/dev/disk/by-partlabel/boot-2"],)"
            R"("level":"raid1","name":"md-boot","options":["--metadata=1.0"]},)"
            R"({"devices":["/dev/disk/by-partlabel/root-1","/dev/disk/by-partlabel/root-2"],)"
            R"("level":"raid1","name":"md-root"}]}})");
  EXPECT_TRUE(e.report.empty());
}

// Each architecture's boot partitions on every drive; the last drive shows
// the numbering.
TEST(ProcessBootDevice, OtherLayouts) {
  struct Case {
    const char* yaml;
    const char* last_disk;
    std::vector<std::string> filesystems;
  };
  // The filesystem lists differ with the partitions: ppc64le has no ESP, so three drives still
  // give only the boot and root filesystems, while aarch64 has one ESP per drive and gives 2 + 2
  // for two drives.
  const Case cases[] = {
      {"layout: ppc64le\nmirror: {devices: [/dev/vda, /dev/vdb, /dev/vdc]}",
       R"({"device":"/dev/vdc","partitions":[)"
       R"({"label":"prep-3","sizeMiB":4,"typeGuid":"9E1A2D38-C612-4316-AA26-8B49521E5A8B"},)"
       R"({"label":"boot-3","sizeMiB":384},{"label":"root-3"}],"wipeTable":true})",
       {"/dev/md/md-boot", "/dev/md/md-root"}},
      {"layout: aarch64\nmirror: {devices: [/dev/vda, /dev/vdb]}",
       R"({"device":"/dev/vdb","partitions":[)"
       R"({"label":"esp-2","sizeMiB":127,"typeGuid":"C12A7328-F81F-11D2-BA4B-00A0C93EC93B"},)"
       R"({"label":"boot-2","sizeMiB":384},{"label":"root-2"}],"wipeTable":true})",
       {"/dev/disk/by-partlabel/esp-1", "/dev/disk/by-partlabel/esp-2", "/dev/md/md-boot",
        "/dev/md/md-root"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    // Decoded a second time only to know how many drives were asked for; `Expand` does not hand
    // its decoded record back.
    const BootDevice boot = DecodeYAML<BootDevice>(c.yaml);
    const Expanded e = Expand(c.yaml);
    const auto& s = e.config.Storage;
    // An assertion that stops the test, because `back()` on an empty list below would be
    // undefined.
    ASSERT_EQ(s.Disks.size(), boot.Mirror.Devices.size());
    EXPECT_EQ(encoding::WriteJSON(s.Disks.back(), false), c.last_disk);
    std::vector<std::string> devices;
    for (const auto& fs : s.Filesystems) devices.push_back(fs.Device.str());
    EXPECT_EQ(devices, c.filesystems);
    ASSERT_EQ(s.Raid.size(), 2u);
    // Index 1 is the root array, which must have one member for each drive.
    EXPECT_EQ(s.Raid[1].Devices.size(), s.Disks.size());
  }
}

// Encryption without a mirror generates no disks and no arrays: the volume sits on the partition
// labelled `root`, which is referred to but not created here. The filesystem then goes on
// `/dev/mapper/root`, the device that opening a volume named `root` provides.
TEST(ProcessBootDevice, Tpm2Only) {
  Expanded e = Expand("luks: {tpm2: true}");
  EXPECT_EQ(e.JSON(),
            R"({"plinth":{},"storage":{)"
            R"("filesystems":[{"device":"/dev/mapper/root","format":"xfs","label":"root","wipeFilesystem":true}],)"
            R"("luks":[{"clevis":{"tpm2":true},"device":"/dev/disk/by-partlabel/root",)"
            R"("label":"luks-root","name":"root","wipeVolume":true}]}})");
}

// The mirrored root is what gets encrypted; the boot array stays plain.
TEST(ProcessBootDevice, TangOverMirror) {
  Expanded e = Expand(
      "luks: {tang: [{url: 'http://tang.example', thumbprint: abc}], threshold: 1}\n"
      "mirror: {devices: [/dev/vda, /dev/vdb]}");
  const auto& s = e.config.Storage;
  // The layers stack as array, volume, filesystem: the volume's device is `/dev/md/md-root`
  // instead of the partition label used without a mirror, and the root filesystem moves to
  // `/dev/mapper/root`.
  EXPECT_EQ(encoding::WriteJSON(s.Luks, false),
            R"([{"clevis":{"tang":[{"thumbprint":"abc","url":"http://tang.example"}],"threshold":1},)"
            R"("device":"/dev/md/md-root","label":"luks-root","name":"root","wipeVolume":true}])");
  // Guards the fixed indexes below: 0 and 1 are the two ESPs, 2 is boot and 3 is root.
  ASSERT_EQ(s.Filesystems.size(), 4u);
  EXPECT_EQ(s.Filesystems[2].Device, "/dev/md/md-boot");
  EXPECT_EQ(s.Filesystems[3].Device, "/dev/mapper/root");
  ASSERT_EQ(s.Raid.size(), 2u);
  EXPECT_EQ(s.Disks.size(), 2u);
}

// Checks who is named for each kind of generated place. Records made for one drive point at that
// drive's entry, records spanning the drives point at `mirror`, and the root filesystem points at
// `boot_device` as a whole. Unlock settings keep their own entries down to the field, while the
// other fields of the volume point at `luks`. All the unlock settings are given, so that each has
// a place to look up.
TEST(ProcessBootDevice, Attribution) {
  Expanded e = Expand(
      "luks: {tang: [{url: 'http://tang.example', thumbprint: abc}], threshold: 2, tpm2: true}\n"
      "mirror: {devices: [/dev/vda, /dev/vdb]}");
  struct Row {
    std::vector<PathElement> to;
    const char* from;
  };
  // Indexes count from 0 although labels count from 1: disk 1, partition 2 is `boot-2`, and
  // filesystem 1 is `esp-2`, both caused by `devices.1`. Filesystem 2 is the boot array's, hence
  // `mirror`.
  const Row rows[] = {
      {{"storage"}, "$.boot_device"},
      {{"storage", "disks"}, "$.boot_device.mirror.devices"},
      {{"storage", "disks", 1}, "$.boot_device.mirror.devices.1"},
      {{"storage", "disks", 1, "device"}, "$.boot_device.mirror.devices.1"},
      {{"storage", "disks", 1, "partitions"}, "$.boot_device.mirror.devices.1"},
      {{"storage", "disks", 1, "partitions", 2, "sizeMiB"}, "$.boot_device.mirror.devices.1"},
      {{"storage", "disks", 0, "partitions", 0, "typeGuid"}, "$.boot_device.mirror.devices.0"},
      {{"storage", "filesystems"}, "$.boot_device"},
      {{"storage", "filesystems", 1}, "$.boot_device.mirror.devices.1"},
      {{"storage", "filesystems", 1, "device"}, "$.boot_device.mirror.devices.1"},
      {{"storage", "filesystems", 2, "format"}, "$.boot_device.mirror"},
      {{"storage", "filesystems", 3}, "$.boot_device"},
      {{"storage", "filesystems", 3, "label"}, "$.boot_device"},
      {{"storage", "raid"}, "$.boot_device.mirror"},
      {{"storage", "raid", 0, "devices", 1}, "$.boot_device.mirror"},
      {{"storage", "raid", 0, "options", 0}, "$.boot_device.mirror"},
      {{"storage", "raid", 1, "name"}, "$.boot_device.mirror"},
      {{"storage", "luks"}, "$.boot_device.luks"},
      {{"storage", "luks", 0}, "$.boot_device.luks"},
      {{"storage", "luks", 0, "device"}, "$.boot_device.luks"},
      {{"storage", "luks", 0, "label"}, "$.boot_device.luks"},
      {{"storage", "luks", 0, "name"}, "$.boot_device.luks"},
      {{"storage", "luks", 0, "wipeVolume"}, "$.boot_device.luks"},
      {{"storage", "luks", 0, "clevis"}, "$.boot_device.luks"},
      {{"storage", "luks", 0, "clevis", "tang"}, "$.boot_device.luks.tang"},
      {{"storage", "luks", 0, "clevis", "tang", 0}, "$.boot_device.luks.tang.0"},
      {{"storage", "luks", 0, "clevis", "tang", 0, "url"}, "$.boot_device.luks.tang.0.url"},
      {{"storage", "luks", 0, "clevis", "tang", 0, "thumbprint"},
       "$.boot_device.luks.tang.0.thumbprint"},
      {{"storage", "luks", 0, "clevis", "threshold"}, "$.boot_device.luks.threshold"},
      {{"storage", "luks", 0, "clevis", "tpm2"}, "$.boot_device.luks.tpm2"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(J(r.to).String());
    EXPECT_EQ(e.SourceOf(r.to), r.from);
  }
}

// A finding of the output checks about a generated record lands on the
// drive entry that caused it.
TEST(ProcessBootDevice, OutputFindingsPointAtTheDrive) {
  // `vdb` is not an absolute path, and the expansion passes it on unchecked, so it is the output
  // validator that objects.
  Expanded e = Expand("mirror: {devices: [/dev/vda, vdb]}");
  Report found = context::ValidateWith(
      e.config, "json", context::DefaultValidatorFor(out::ValidationRules()));
  std::vector<std::string> sources;
  for (const context::Entry& entry : found.Entries) {
    // Other findings are left out, so the test depends on this one message alone.
    if (entry.Message != "path not absolute") continue;
    auto t = e.set.Lookup(entry.Context);
    // An unattributed finding is kept with its output path, so it fails the comparison below
    // instead of vanishing.
    sources.push_back(t ? t->From.String() : "none: " + entry.Context.String());
  }
  EXPECT_EQ(sources, std::vector<std::string>{"$.boot_device.mirror.devices.1"});
}

// A user filesystem on the generated root device refines it: the user's
// field wins and is reported at the user's line; the rest stays generated.
TEST(ProcessBootDevice, UserFilesystemMergesIntoRoot) {
  Expanded user;
  out::Filesystem fs;
  // The same device as the generated root filesystem's; that match is what makes the two records
  // merge into one.
  fs.Device = "/dev/mapper/root";
  fs.Format = "ext4";
  user.config.Storage.Filesystems.push_back(fs);
  // Only the fields the user wrote get translations, followed by their enclosing records, as a
  // base translation would supply them. Label and wipe flag have none, so their source must come
  // from the boot device.
  for (const char* field : {"device", "format"}) {
    user.set.AddTranslation(Y({"storage", "filesystems", 0, field}),
                            J({"storage", "filesystems", 0, field}));
  }
  user.set.AddTranslation(Y({"storage", "filesystems", 0}), J({"storage", "filesystems", 0}));
  user.set.AddTranslation(Y({"storage", "filesystems"}), J({"storage", "filesystems"}));
  user.set.AddTranslation(Y({"storage"}), J({"storage"}));
  // Taken before `user` is moved from, to compare with the result's table at the end.
  const auto table = user.set.SharedTable();

  Expanded e = Expand("luks: {tpm2: true}", std::move(user));
  EXPECT_EQ(encoding::WriteJSON(e.config.Storage.Filesystems, false),
            R"([{"device":"/dev/mapper/root","format":"ext4","label":"root","wipeFilesystem":true}])");
  EXPECT_EQ(e.SourceOf({"storage", "filesystems", 0, "format"}), "$.storage.filesystems.0.format");
  // The merged record itself counts as the user's, even though some of its fields were generated.
  EXPECT_EQ(e.SourceOf({"storage", "filesystems", 0}), "$.storage.filesystems.0");
  EXPECT_EQ(e.SourceOf({"storage", "filesystems", 0, "label"}), "$.boot_device");
  EXPECT_EQ(e.SourceOf({"storage", "filesystems", 0, "wipeFilesystem"}), "$.boot_device");
  EXPECT_EQ(e.SourceOf({"storage", "luks", 0, "clevis", "tpm2"}), "$.boot_device.luks.tpm2");
  // The merged set still uses the user's path table, not a new one, so paths interned before the
  // expansion stay usable with it.
  EXPECT_EQ(e.set.SharedTable(), table);
}

// A user disk on a mirror drive with a partition labelled like a generated
// one refines that disk and partition instead of adding new ones.
TEST(ProcessBootDevice, UserDiskMergesIntoDrive) {
  Expanded user;
  out::Disk disk;
  disk.Device = "/dev/vda";
  disk.Partitions.push_back({});
  // The label is what pairs this partition with a generated one. It is at index 0 here but at
  // index 3 among the generated partitions, after `bios-1`, `esp-1` and `boot-1`.
  disk.Partitions[0].Label = "root-1";
  disk.Partitions[0].SizeMiB = 10000;
  user.config.Storage.Disks.push_back(disk);
  user.set.AddTranslation(Y({"storage", "disks", 0, "device"}), J({"storage", "disks", 0, "device"}));
  user.set.AddTranslation(Y({"storage", "disks", 0, "partitions", 0, "label"}),
                          J({"storage", "disks", 0, "partitions", 0, "label"}));
  user.set.AddTranslation(Y({"storage", "disks", 0, "partitions", 0, "size_mib"}),
                          J({"storage", "disks", 0, "partitions", 0, "sizeMiB"}));

  Expanded e = Expand("mirror: {devices: [/dev/vda, /dev/vdb]}", std::move(user));
  const auto& disks = e.config.Storage.Disks;
  // The user's disk was absorbed into the first drive; a failed match would leave three.
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(encoding::WriteJSON(disks[0], false),
            R"({"device":"/dev/vda","partitions":[)"
            R"({"label":"bios-1","sizeMiB":1,"typeGuid":"21686148-6449-6E6F-744E-656564454649"},)"
            R"({"label":"esp-1","sizeMiB":127,"typeGuid":"C12A7328-F81F-11D2-BA4B-00A0C93EC93B"},)"
            R"({"label":"boot-1","sizeMiB":384},{"label":"root-1","sizeMiB":10000}],"wipeTable":true})");
  // The user's translation must follow its partition to the merged position: output index 3,
  // source index still 0. The generated root partition has no size, so 10000 fills a gap here.
  EXPECT_EQ(e.SourceOf({"storage", "disks", 0, "partitions", 3, "sizeMiB"}),
            "$.storage.disks.0.partitions.0.size_mib");
  // The neighbouring generated partition keeps pointing at the drive, so the user's entry claims
  // only what it wrote.
  EXPECT_EQ(e.SourceOf({"storage", "disks", 0, "partitions", 2, "sizeMiB"}),
            "$.boot_device.mirror.devices.0");
  EXPECT_EQ(e.SourceOf({"storage", "disks", 0, "wipeTable"}), "$.boot_device.mirror.devices.0");
  EXPECT_EQ(e.SourceOf({"storage", "disks", 1, "device"}), "$.boot_device.mirror.devices.1");
}

// Spec 3.2.0 shapes the array level and the volume's clevis differently
// (a plain text, an optional record); what is generated, where it is
// attributed and the JSON written are the same as in 3.4.0-experimental.
TEST(ProcessBootDevice, OlderSpecVersionExpandsAlike) {
  for (const char* yaml : {
           "mirror: {devices: [/dev/vda, /dev/vdb]}",
           "layout: ppc64le\nmirror: {devices: [/dev/vda, /dev/vdb, /dev/vdc]}",
           "luks: {tpm2: true}",
           "luks: {tpm2: false, tang: [{url: 'http://t', thumbprint: x}], threshold: 1}\n"
           "mirror: {devices: [/dev/vda, /dev/vdb]}",
       }) {
    SCOPED_TRACE(yaml);
    const BootDevice boot = DecodeYAML<BootDevice>(yaml);
    // The newest version serves as the reference, so this test needs no expected JSON of its own
    // and follows changes made to the other tests.
    const Expanded newest = Expand(yaml);
    plinth::v3_2::Config older;
    TranslationSet set("yaml", "json");
    EXPECT_TRUE(processBootDevice(boot, older, set, common::TranslateOptions{}).empty());
    EXPECT_EQ(encoding::WriteJSON(older, false), newest.JSON());
    // Comparing the set's text covers every attribution at once, not just chosen places.
    EXPECT_EQ(set.String(), newest.set.String());
  }
}

// The unlock settings alone: their set is relative to the luks record and
// the clevis record.
TEST(TranslateBootDeviceLuks, RelativeSet) {
  BootDeviceLuks luks = DecodeYAML<BootDeviceLuks>("{tang: [{url: 'http://t'}], tpm2: true}");
  // Called without a table, as the default argument allows, so the set stands by itself, not yet
  // shifted under `boot_device`.
  auto t = translateBootDeviceLuks<out::Clevis>(luks, common::TranslateOptions{});
  EXPECT_EQ(encoding::WriteJSON(t.clevis, false), R"({"tang":[{"url":"http://t"}],"tpm2":true})");
  // Settings that were not given, here threshold and thumbprint, leave no line. The pair of roots
  // ties the clevis record itself to the `luks` record, which agrees with the `clevis` row in the
  // attribution test.
  EXPECT_EQ(t.set.String(),
            "TranslationSet: yaml \u2192 json\n"
            "$ \u2192 $\n"
            "$.tang \u2192 $.tang\n"
            "$.tang.0 \u2192 $.tang.0\n"
            "$.tang.0.url \u2192 $.tang.0.url\n"
            "$.tpm2 \u2192 $.tpm2\n");
  EXPECT_TRUE(t.report.empty());
}

// An unknown layout decodes without complaint and is refused only by `Validate`, which this direct
// call skips. The expansion then ends the process with code 2 instead of returning a finding, so
// callers must validate first. `EXPECT_EXIT` runs the call in a child process and matches the
// message against its standard error.
TEST(ProcessBootDeviceDeathTest, UnknownLayout) {
  BootDevice boot = DecodeYAML<BootDevice>("layout: mips\nmirror: {devices: [/dev/vda, /dev/vdb]}");
  out::Config config;
  TranslationSet set("yaml", "json");
  EXPECT_EXIT(processBootDevice(boot, config, set, common::TranslateOptions{}),
              ::testing::ExitedWithCode(2), "panic: unknown layout");
}

}  // namespace
}  // namespace sorrel::config::skua::v1_5_exp
