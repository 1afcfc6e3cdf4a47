// The boot-device expansion: the storage records of an encrypted and/or
// mirrored boot disk, built as a fragment with its own attributions and then
// merged under the user's config, so that anything the user wrote for the
// same disks, arrays, volumes or filesystems refines the generated records.
#include "config/skua/v1_5_exp/boot_device.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "base/util/merge.hpp"
#include "plinth/config/v3_2/types/config.hpp"
#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "support/panic.hpp"
#include "translate/translate.hpp"

namespace sorrel::config::skua::v1_5_exp {

using translate::kRoot;
using translate::PathId;
using translate::PathTable;
using translate::TranslationSet;

namespace {

// Gives T itself, or X when T is `std::optional<X>`, so `OutputOf` can name the clevis record
// whichever way a spec version declares the field.
template <typename T>
struct Unwrapped {
  using type = T;
};
template <typename T>
struct Unwrapped<std::optional<T>> {
  using type = T;
};
template <typename T>
using ElementOf = typename T::value_type;

// The records a boot device generates, as a spec version's config holds
// them.
template <typename OutConfig>
struct OutputOf {
  using Storage = decltype(OutConfig::Storage);
  using Disk = ElementOf<decltype(Storage::Disks)>;
  using Partition = ElementOf<decltype(Disk::Partitions)>;
  using Filesystem = ElementOf<decltype(Storage::Filesystems)>;
  using Raid = ElementOf<decltype(Storage::Raid)>;
  using Luks = ElementOf<decltype(Storage::Luks)>;
  // An optional record in versions that tell an absent clevis from an
  // empty one.
  using Clevis = typename Unwrapped<decltype(Luks::Clevis)>::type;
};

// Which boot partitions an architecture's firmware needs.
struct LayoutFlags {
  std::string_view name;
  bool bios;
  bool prep;
  bool efi;
};
// `AcceptedLayouts` and `FindLayout` both read this table, so a new row is accepted and reported
// together. The array size has to grow with it.
constexpr std::array<LayoutFlags, 3> kLayouts{{
    {"aarch64", false, false, true},
    {"ppc64le", false, true, false},
    {"x86_64", true, false, true},
}};

}  // namespace

record::Accepted AcceptedLayouts(const record::Rules*) {
  record::Accepted a;
  for (const LayoutFlags& l : kLayouts) a.values.push_back(l.name);
  return a;
}

namespace {

// The layout named by `layout` (absent: x86_64), or null for a name we do
// not know.
const LayoutFlags* FindLayout(std::optional<std::string_view> layout) {
  // Only an absent layout falls back to x86_64; a layout that is present but empty is searched for
  // as written and gives null.
  const std::string_view name = layout ? std::string_view(*layout) : "x86_64";
  for (const LayoutFlags& l : kLayouts) {
    if (l.name == name) return &l;
  }
  return nullptr;
}

// Numbered("esp", 2) gives "esp-2". Partition labels and the device paths that refer to them both
// come from here, which keeps them matching.
std::string Numbered(std::string_view stem, int64_t n) {
  std::string s(stem);
  s.push_back('-');
  s += std::to_string(n);
  return s;
}

std::string ByPartLabel(std::string_view label) {
  return "/dev/disk/by-partlabel/" + std::string(label);
}

template <typename Partition>
Partition MakePartition(std::string_view stem, int64_t drive, std::optional<int64_t> size,
                        std::optional<std::string> type = std::nullopt) {
  Partition p;
  p.Label = Numbered(stem, drive);
  // An empty size or type leaves the field unset in the output.
  p.SizeMiB = size;
  p.TypeGUID = std::move(type);
  return p;
}

template <typename Disk>
Disk MakeDisk(std::string_view device, int64_t drive, const LayoutFlags& layout) {
  using Partition = ElementOf<decltype(Disk::Partitions)>;
  Disk d;
  d.Device = device;
  // Calls to `add` fix the partition order. For drive 1, x86_64 gets bios-1, esp-1, boot-1,
  // root-1; ppc64le gets prep-1, boot-1, root-1; aarch64 gets esp-1, boot-1, root-1.
  auto add = [&](std::string_view stem, std::optional<int64_t> size,
                 std::optional<std::string> type = std::nullopt) {
    d.Partitions.push_back(MakePartition<Partition>(stem, drive, size, std::move(type)));
  };
  if (layout.bios) add("bios", 1, "21686148-6449-6E6F-744E-656564454649");
  if (layout.prep) add("prep", 4, "9E1A2D38-C612-4316-AA26-8B49521E5A8B");
  if (layout.efi) add("esp", 127, "C12A7328-F81F-11D2-BA4B-00A0C93EC93B");
  add("boot", 384);
  add("root", std::nullopt);
  d.WipeTable = true;
  return d;
}

template <typename Filesystem>
Filesystem MakeFilesystem(std::string device, std::string format, std::string label) {
  Filesystem fs;
  fs.Device = std::move(device);
  fs.Format = std::move(format);
  fs.Label = std::move(label);
  fs.WipeFilesystem = true;
  return fs;
}

// A RAID1 array over the partitions labelled `stem`-1 ... `stem`-drives.
template <typename Raid>
Raid MakeMirror(std::string_view stem, int64_t drives) {
  Raid r;
  r.Name = "md-" + std::string(stem);
  r.Level = "raid1";
  r.Devices.reserve(static_cast<size_t>(drives));
  // Numbering starts at 1 to match the labels from `MakeDisk`: stem "root" with two drives gives
  // /dev/disk/by-partlabel/root-1 and root-2.
  for (int64_t n = 1; n <= drives; ++n) r.Devices.push_back(ByPartLabel(Numbered(stem, n)));
  return r;
}

}  // namespace

Report BootDevice::Validate(const ContextPath& path) const {
  Report r;
  // An absent layout passes. `processBootDevice` panics on an unknown name, so this check has to
  // reject it beforehand.
  if (Layout && !FindLayout(Layout)) {
    r.AddOnError(path.Append("layout"), Error(common::ErrBootLayoutInvalid));
  }
  return r;
}

Report BootDeviceMirror::Validate(const ContextPath& path) const {
  Report r;
  // An empty list is valid and means no mirror; one device is an error, and two or more pass.
  if (Devices.size() == 1) {
    r.AddOnError(path.Append("devices"), Error(common::ErrMirrorTooFewDevices));
  }
  return r;
}

// Translates the unlock settings into a clevis record. Paths in the returned set and report are
// relative to the luks record, and the caller puts them in place.
template <typename Clevis>
TranslatedLuks<Clevis> translateBootDeviceLuks(const BootDeviceLuks& luks,
                                               const common::TranslateOptions& options,
                                               std::shared_ptr<PathTable> table) {
  translate::Translator tr("yaml", "json", options);
  TranslatedLuks<Clevis> result{{}, TranslationSet("yaml", "json", std::move(table)), {}};
  translate::Frame top(result.set);
  translate::Prefixed(tr, top, "tang", luks.Tang, result.clevis.Tang);
  translate::MergeP2(tr, top, "threshold", luks.Threshold, "threshold", result.clevis.Threshold);
  translate::MergeP2(tr, top, "tpm2", luks.Tpm2, "tpm2", result.clevis.Tpm2);
  // The clevis record as a whole stands for the luks record.
  top.Add({}, {});
  // Taken last, once every step that can add a finding to the frame has run.
  result.report = std::move(top.report);
  return result;
}

// Builds the generated storage in a fragment, records which source node each part came from, then
// merges the user's config over it. Mirror and encryption are independent, and the root filesystem
// is placed on whichever layer ends up on top.
template <typename OutConfig>
Report processBootDevice(const BootDevice& boot, OutConfig& config, TranslationSet& set,
                         const common::TranslateOptions& options) {
  using Out = OutputOf<OutConfig>;
  // `tpm2: false` with no tang entries counts as not encrypted, and a threshold alone does not
  // turn encryption on.
  const bool encrypt = boot.Luks.Tpm2.value_or(false) || !boot.Luks.Tang.empty();
  const bool mirror = !boot.Mirror.Devices.empty();
  // With neither feature requested, config and set are left untouched, even if a layout was given.
  if (!encrypt && !mirror) return {};
  const LayoutFlags* layout = FindLayout(boot.Layout);
  if (!layout) Panic("unknown layout");

  OutConfig fragment;
  auto& storage = fragment.Storage;
  // The fragment's paths go into the run's table, so the merge below
  // re-interns nothing.
  TranslationSet fset("yaml", "json", set.SharedTable());
  PathTable& t = fset.Table();
  const PathId boot_node = t.Child(kRoot, "boot_device");
  const PathId storage_node = t.Child(kRoot, "storage");
  const PathId filesystems_node = t.Child(storage_node, "filesystems");
  // Yields the index the next filesystem will get, so it must be called before the push. Mirroring
  // two x86_64 disks puts the esp entries at 0 and 1, boot at 2 and root at 3.
  auto next_filesystem = [&] {
    return t.Index(filesystems_node, static_cast<int64_t>(storage.Filesystems.size()));
  };

  if (mirror) {
    const PathId mirror_node = t.Child(boot_node, "mirror");
    const PathId devices_node = t.Child(mirror_node, "devices");
    const PathId disks_node = t.Child(storage_node, "disks");
    const auto& devices = boot.Mirror.Devices;
    storage.Disks.reserve(devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
      const PathId drive_node = t.Index(devices_node, static_cast<int64_t>(i));
      // Drives count from 1 in labels but from 0 in output paths, hence `drive - 1` below.
      const int64_t drive = static_cast<int64_t>(storage.Disks.size()) + 1;
      auto disk = MakeDisk<typename Out::Disk>(devices[i], drive, *layout);
      // The attribution reads the disk's fields, so it must come before the move on the next line.
      // The filesystems below follow the same order.
      fset.AddFromCommonSource(drive_node, t.Index(disks_node, drive - 1), record::Ref(disk));
      storage.Disks.push_back(std::move(disk));
      // Each disk gets its own vfat filesystem; the esp partitions are not joined into an array.
      if (layout->efi) {
        const std::string label = Numbered("esp", drive);
        auto esp = MakeFilesystem<typename Out::Filesystem>(ByPartLabel(label), "vfat", label);
        fset.AddFromCommonSource(drive_node, next_filesystem(), record::Ref(esp));
        storage.Filesystems.push_back(std::move(esp));
      }
    }
    fset.Add(devices_node, disks_node);

    const int64_t drives = static_cast<int64_t>(storage.Disks.size());
    storage.Raid.reserve(2);
    storage.Raid.push_back(MakeMirror<typename Out::Raid>("boot", drives));
    // `back()` is still the boot array here, so this must stay ahead of the root push. Metadata
    // 1.0 sits at the end of each member, which lets a reader unaware of RAID see a plain
    // filesystem at its start.
    storage.Raid.back().Options.push_back("--metadata=1.0");
    storage.Raid.push_back(MakeMirror<typename Out::Raid>("root", drives));
    // Done after both arrays and the option are in place, so that the attribution covers them all.
    fset.AddFromCommonSource(mirror_node, t.Child(storage_node, "raid"), record::Ref(storage.Raid));

    auto bootfs = MakeFilesystem<typename Out::Filesystem>("/dev/md/md-boot", "ext4", "boot");
    fset.AddFromCommonSource(mirror_node, next_filesystem(), record::Ref(bootfs));
    storage.Filesystems.push_back(std::move(bootfs));
  }

  Report report;
  if (encrypt) {
    // Sharing the table keeps the path ids in `unlock.set` meaningful to `fset`, which absorbs
    // them below.
    auto unlock =
        translateBootDeviceLuks<typename Out::Clevis>(boot.Luks, options, fset.SharedTable());
    typename Out::Luks volume;
    volume.Name = "root";
    volume.Label = "luks-root";
    // Without a mirror no partitions are generated, so the volume refers to the unnumbered label
    // "root", which must come from elsewhere.
    volume.Device = mirror ? "/dev/md/md-root" : ByPartLabel("root");
    volume.Clevis = std::move(unlock.clevis);
    volume.WipeVolume = true;
    storage.Luks.push_back(std::move(volume));

    const PathId luks_node = t.Child(boot_node, "luks");
    const PathId volumes_node = t.Child(storage_node, "luks");
    // Index 0 holds because this is the fragment's single luks volume.
    const PathId volume_node = t.Index(volumes_node, 0);
    // Moves the relative paths under their real parents: `tpm2` becomes boot_device.luks.tpm2 on
    // the source side and storage.luks.0.clevis.tpm2 on the output side.
    fset.MergeBelow(luks_node, t.Child(volume_node, "clevis"), unlock.set);
    // These are the fields set by hand above; setting another one there means adding its name
    // here.
    for (std::string_view field : {"device", "label", "name", "wipeVolume"}) {
      fset.Add(luks_node, t.Child(volume_node, field));
    }
    fset.Add(luks_node, volume_node);
    fset.Add(luks_node, volumes_node);
    // The unlock findings are relative to the luks record.
    report = translate::PrefixReport(translate::PrefixReport(unlock.report, "luks"), "boot_device");
  }

  std::string root_device;
  // Encryption is tested first because it sits above the mirror. With both, root-1 and root-2 form
  // md-root, the luks volume opens it, and xfs goes on /dev/mapper/root.
  if (encrypt) {
    root_device = "/dev/mapper/root";
  } else if (mirror) {
    root_device = "/dev/md/md-root";
  } else {
    // Unreachable, since the early return has already handled the case with neither.
    Panic("can't happen");
  }
  auto rootfs = MakeFilesystem<typename Out::Filesystem>(std::move(root_device), "xfs", "root");
  // Attributed to the whole boot device, as either feature can be what brings this filesystem in.
  fset.AddFromCommonSource(boot_node, next_filesystem(), record::Ref(rootfs));
  fset.Add(boot_node, filesystems_node);
  storage.Filesystems.push_back(std::move(rootfs));
  fset.Add(boot_node, storage_node);

  // The user's config is the child: what the user wrote wins, and so does
  // its attribution.
  auto [merged, merged_set] =
      base::util::MergeTranslatedConfigs(std::move(fragment), fset, std::move(config), set);
  // The merge consumed the old contents of `config`, so it must be refilled before returning.
  config = std::move(merged);
  set = std::move(merged_set);
  return report;
}

// The spec versions a boot device expands into (3.3.0 has the records of
// 3.4.0-experimental).
#define SORREL_BOOT_DEVICE_FOR(OutConfig)                                           \
  template Report processBootDevice(const BootDevice&, OutConfig&, TranslationSet&, \
                                    const common::TranslateOptions&);               \
  template TranslatedLuks<OutputOf<OutConfig>::Clevis> translateBootDeviceLuks(     \
      const BootDeviceLuks&, const common::TranslateOptions&, std::shared_ptr<PathTable>);
// The template bodies live in this source file, so each output config type that callers use needs
// an instantiation here.
SORREL_BOOT_DEVICE_FOR(plinth::v3_2::Config)
SORREL_BOOT_DEVICE_FOR(plinth::v3_4_experimental::Config)
#undef SORREL_BOOT_DEVICE_FOR

}  // namespace sorrel::config::skua::v1_5_exp
