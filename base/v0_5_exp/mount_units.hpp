// Generated mount units: a filesystem with `with_mount_unit: true` gets the
// systemd unit that mounts it at boot (or enables it as swap), so nobody has
// to write the unit by hand. The units form a generated config under the
// user's, so a unit the user declares under the same name refines it.
//
// Written once for every base version that has them, over the version's
// source storage and output config: the filesystem record tells whether
// swap units exist (`kSwapUnits`), and the encrypted volumes, where the
// version has them, which mounts wait for the network.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/util/merge.hpp"
#include "base/v0_5_exp/schema.hpp"
#include "plinth/config/v3_4_experimental/types/systemd.hpp"
#include "translate/set.hpp"

namespace sorrel::base::v0_5_exp {

namespace internal {

// The unit of a filesystem given by its fields: a swap unit when `swap`,
// else a mount unit, remote when `remote`.
plinth::v3_4_experimental::Unit MountUnit(std::string_view device,
                                          const record::Optional<record::Text>& format,
                                          const record::Optional<record::Text>& path,
                                          const record::List<record::Text>& mountOptions,
                                          bool remote, bool swap);

// The volume name in a device path of the device mapper, or nothing for any
// other device.
std::optional<std::string_view> MappedVolume(std::string_view device);

// Whether a volume's clevis settings name a tang server; before 0.4 the
// settings were optional, and absent ones name none.
template <typename Clevis>
bool ListsTang(const Clevis& c) {
  return !c.Tang.empty();
}
template <typename Clevis>
bool ListsTang(const std::optional<Clevis>& c) {
  return c && !c->Tang.empty();
}

// Which devices are volumes unlocked over the network. Only a tang server
// needs the network: tpm2, a threshold or a custom pin (even one that says
// it needs the network) leave the mount local. The names are gathered once,
// on the first mapped device, so that many filesystems over many volumes
// stay linear; a volume of one name listed twice is remote when any of its
// entries names a tang server. A version without encrypted volumes has no
// list: every mount is local.
template <typename LuksList>
class RemoteVolumes {
 public:
  explicit RemoteVolumes(const LuksList* luks) : luks_(luks) {}

  bool Holds(std::string_view device) {
    if (luks_ == nullptr) return false;
    std::optional<std::string_view> name = MappedVolume(device);
    if (!name) return false;
    if (!gathered_) {
      for (const auto& l : *luks_) {
        if (ListsTang(l.Clevis)) names_.insert(l.Name);
      }
      gathered_ = true;
    }
    return names_.contains(*name);
  }

 private:
  const LuksList* luks_;
  std::unordered_set<std::string_view> names_;
  bool gathered_ = false;
};

template <typename Storage>
auto RemoteVolumesOf(const Storage& storage) {
  if constexpr (requires { storage.Luks; }) {
    return RemoteVolumes<decltype(storage.Luks)>(&storage.Luks);
  } else {
    return RemoteVolumes<record::List<Luks>>(nullptr);
  }
}

// Where the generated units came from: the filesystems list for `systemd`
// and its units, and each filesystem's `with_mount_unit` for its unit. The
// set shares the main set's table, so the merge re-interns nothing.
class UnitSources {
 public:
  explicit UnitSources(const translate::TranslationSet& main);
  // The last of `units` was generated for the filesystem at `index`.
  void Add(size_t index, const record::List<plinth::v3_4_experimental::Unit>& units);

  translate::TranslationSet set;

 private:
  translate::PathId filesystems_;
  translate::PathId units_;
  uint32_t with_mount_unit_;
};

}  // namespace internal

// The mount (or swap) unit of `fs`; `remote` when it sits on an encrypted
// volume unlocked over the network.
//
// The checks of the source have made sure that a unit's filesystem has a
// format, and a path unless it is swap; should they be skipped, the unit
// gets empty values rather than the program stopping.
template <typename FS>
plinth::v3_4_experimental::Unit mountUnitFromFS(const FS& fs, bool remote) {
  const bool swap = FS::kSwapUnits && fs.Format && *fs.Format == "swap";
  return internal::MountUnit(fs.Device, fs.Format, fs.Path, fs.MountOptions, remote, swap);
}

// Renders a unit for each filesystem of `storage` that asks for one and
// merges `out` (with `set`) over them; both are replaced by the merged
// versions. Nothing happens when `storage` has no filesystems.
template <typename Storage, typename Out>
void addMountUnits(const Storage& storage, Out& out, translate::TranslationSet& set) {
  const auto& filesystems = storage.Filesystems;
  if (filesystems.empty()) return;

  internal::UnitSources sources(set);
  Out generated;
  auto& units = generated.Systemd.Units;
  auto remote = internal::RemoteVolumesOf(storage);
  for (size_t i = 0; i < filesystems.size(); ++i) {
    const auto& fs = filesystems[i];
    if (!fs.WithMountUnit.value_or(false)) continue;
    units.push_back(mountUnitFromFS(fs, remote.Holds(fs.Device)));
    sources.Add(i, units);
  }

  auto [merged, merged_set] =
      util::MergeTranslatedConfigs(std::move(generated), sources.set, std::move(out), set);
  out = std::move(merged);
  set = std::move(merged_set);
}

}  // namespace sorrel::base::v0_5_exp
