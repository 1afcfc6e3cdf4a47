// The checks of disks, partitions, filesystems, encrypted volumes and arrays,
// written over the few values each one reads rather than over one version's
// records, so that an older spec version whose records differ in other
// fields (a partition without `resize`, a filesystem without mount options,
// a volume whose clevis settings are shaped otherwise) runs the same checks:
//
//   Report Disk::Validate(const ContextPath& path) const {
//     return validateDisk(path, Device, PartitionTableFacts(Partitions));
//   }
//   r.AddOnError(path.Append("level"), validateRaidLevel(level, Spares));
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/path/path.hpp"
#include "context/report/report.hpp"
#include "plinth/config/util/url_check.hpp"
#include "record/text.hpp"
#include "support/error.hpp"

namespace sorrel::plinth::v3_4_experimental {

// Present and not empty: what most checks mean by a text being given.
inline bool NonEmpty(const record::Optional<record::Text>& s) { return s && !s->empty(); }

// What the partition and disk checks read of a partition; the texts are the
// partition's own.
struct PartitionFacts {
  const record::Optional<record::Text>& GUID;
  const record::Optional<record::Text>& Label;
  int64_t Number;
  std::optional<bool> ShouldExist;
  std::optional<int64_t> SizeMiB;
  std::optional<int64_t> StartMiB;
  const record::Optional<record::Text>& TypeGUID;
};

template <typename P>
PartitionFacts PartitionFactsOf(const P& p) {
  return {p.GUID, p.Label, p.Number, p.ShouldExist, p.SizeMiB, p.StartMiB, p.TypeGUID};
}

// The facts of every partition, in list order.
template <typename Partitions>
std::vector<PartitionFacts> PartitionTableFacts(const Partitions& partitions) {
  std::vector<PartitionFacts> facts;
  facts.reserve(partitions.size());
  for (const auto& p : partitions) facts.push_back(PartitionFactsOf(p));
  return facts;
}

// The checks of one partition, at its own path.
context::Report validatePartition(const context::ContextPath& path, const PartitionFacts& p);

// The checks of a disk at `path`: its device, then the searches across its
// partitions (repeated numbers, overlapping extents, shouldExist false next to
// an unnumbered partition, repeated labels), each reporting its first finding.
context::Report validateDisk(const context::ContextPath& path, std::string_view device,
                             std::span<const PartitionFacts> partitions);

// What the filesystem checks read of a filesystem; the texts are its own.
struct FilesystemFacts {
  const record::Text& Device;
  const record::Optional<record::Text>& Format;
  const record::Optional<record::Text>& Label;
  bool HasMountOptions;
  bool HasOptions;
  const record::Optional<record::Text>& Path;
  const record::Optional<record::Text>& UUID;
  std::optional<bool> WipeFilesystem;
};

template <typename F>
FilesystemFacts FilesystemFactsOf(const F& f) {
  // The oldest versions have no mount options.
  bool mountOptions = false;
  if constexpr (requires { f.MountOptions; }) mountOptions = !f.MountOptions.empty();
  return {f.Device,           f.Format, f.Label, mountOptions,
          !f.Options.empty(), f.Path,   f.UUID,  f.WipeFilesystem};
}

// The checks of a filesystem at `path`: its mount path and device, then its
// format, which must be one of `formats` and is needed by most other
// settings, then its label, whose length some formats limit.
context::Report validateFilesystem(const context::ContextPath& path, const FilesystemFacts& f,
                                   std::span<const std::string_view> formats);

// What the volume checks read of an encrypted volume; the texts are its own.
struct LuksFacts {
  const record::Optional<record::Text>& Device;
  const record::Optional<record::Text>& KeyFileSource;
  const record::Optional<record::Text>& Label;
  const record::Text& Name;
  // A custom clevis pin next to other unlocking settings, by the version's
  // own reading of its clevis record.
  bool ClevisConflict = false;
};

// The checks of a volume at `path`: name, label, device, clevis settings and
// key-file source, with `urls` telling the key-file sources accepted.
context::Report validateLuks(const context::ContextPath& path, const LuksFacts& l,
                             const util::URLCheckOptions& urls);

// Key servers, the TPM or a threshold: every way of unlocking but a custom
// pin, for any version's clevis record.
template <typename C>
bool HasStandardUnlock(const C& c) {
  return !c.Tang.empty() || c.Tpm2 == true || c.Threshold.value_or(0) != 0;
}

// Whether a custom clevis pin stands beside other unlocking settings, which
// it cannot: by the version's reading of its clevis record. Where the record
// and its custom part are optional, any custom part present counts, whatever
// it holds; otherwise only a pin does.
template <typename C>
bool CustomClevisConflict(const C& c) {
  if constexpr (requires { c.has_value(); }) {
    return c && c->Custom && HasStandardUnlock(*c);
  } else {
    return NonEmpty(c.Custom.Pin) && HasStandardUnlock(c);
  }
}

// The checks of a custom clevis setting at `path`: nothing when it asks for
// nothing (a pin, a config, or with `pin_required` also needsNetwork); then
// its pin, which `pin_required` reports apart when missing, and its config.
context::Report validateCustomClevis(const context::ContextPath& path, std::string_view pin,
                                     std::string_view config, bool needs_network,
                                     bool pin_required);

// An array's level against the levels known: "spares unsupported for linear
// and raid0 arrays" for a striped level with spares, "unrecognized raid
// level" for anything unknown, the empty text included.
Status validateRaidLevel(std::string_view level, const std::optional<int64_t>& spares);

// The level an array names: none for an absent or empty optional one; a
// plain text always names one, if only the empty text.
inline std::optional<std::string_view> GivenLevel(const record::Optional<record::Text>& level) {
  if (!level || level->empty()) return std::nullopt;
  return level->view();
}
inline std::optional<std::string_view> GivenLevel(const record::Text& level) { return level.view(); }

// The checks of an array at `path`: its level (none given: "raid level is
// required"; a version whose level is a plain text always gives one, which
// an empty text fails as unrecognised) and its devices.
context::Report validateRaid(const context::ContextPath& path,
                             std::optional<std::string_view> level,
                             const std::optional<int64_t>& spares, bool has_devices);

}  // namespace sorrel::plinth::v3_4_experimental
