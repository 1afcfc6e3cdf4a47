// The `boot_device` section: a request to encrypt the root filesystem and to
// mirror the boot disk across drives, for one machine architecture. It
// expands into ordinary storage records (disks, arrays, an encrypted volume,
// filesystems), built as a fragment that the user's storage is merged over.
// Every generated place is attributed to the `boot_device` entry that caused
// it, so a finding about a generated record points at that entry's line.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/v0_5_exp/schema.hpp"
#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "record/record.hpp"
#include "translate/set.hpp"

namespace sorrel::config::skua::v1_5_exp {

using context::ContextPath;
using context::Report;

struct BootDeviceLuks {
  record::List<base::v0_5_exp::Tang> Tang;
  record::Optional<int64_t> Threshold;
  std::optional<bool> Tpm2;
  SORREL_RECORD(BootDeviceLuks);
};
SORREL_DESCRIBE(BootDeviceLuks,
                SORREL_YAML(Tang, "tang",
                            "Tang servers that can unlock the root volume over the network"),
                SORREL_YAML(Threshold, "threshold",
                            "How many of the unlocking methods must succeed"),
                SORREL_YAML(Tpm2, "tpm2", "Unlock the root volume with the machine's TPM 2.0 chip"))

struct BootDeviceMirror {
  record::List<record::Text> Devices;

  // One drive is not a mirror.
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(BootDeviceMirror);
};
SORREL_DESCRIBE(
    BootDeviceMirror,
    SORREL_YAML(Devices, "devices",
                "Drives the boot disk is mirrored across, in order; two or more, or none"))

// The architectures a layout may name.
record::Accepted AcceptedLayouts(const record::Rules* rules);

struct BootDevice {
  record::Optional<record::Text> Layout;  // absent: "x86_64"
  BootDeviceLuks Luks;
  BootDeviceMirror Mirror;

  // The layout is one of the architectures we know.
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(BootDevice);
};
SORREL_DESCRIBE(BootDevice,
                SORREL_YAML(Layout, "layout",
                            "Architecture whose boot partitions are laid out; absent means x86_64",
                            AcceptedLayouts),
                SORREL_YAML(Luks, "luks",
                            "Encryption of the root filesystem, by tpm2 or tang servers"),
                SORREL_YAML(Mirror, "mirror", "Mirroring of the boot disk across drives"))

// The expansion is written once for the output records of every spec
// version that has encrypted volumes, and instantiated in boot_device.cpp
// for each of them; the record types are found through `OutConfig`. Where a
// version shapes a generated field differently (a RAID level or a volume's
// clevis that may be absent), the values assigned are the same, and so is
// the JSON written for them.

// Expands `boot` into a storage fragment and merges `out` (with `set`) over
// it; both are replaced by the merged versions. Returns the findings of the
// unlock settings' translation. Changes nothing when `boot` asks for neither
// encryption nor mirroring. `boot` is the record found at `boot_device`.
template <typename OutConfig>
Report processBootDevice(const BootDevice& boot, OutConfig& out, translate::TranslationSet& set,
                         const common::TranslateOptions& options);

// The unlock settings of the root volume: the Plinth Clevis record, a set
// relative to the `luks` record (source) and the `clevis` record (output),
// and the findings. Given the run's `table`, the set's paths are interned
// there, so that shifting it into place copies no steps.
template <typename Clevis>
struct TranslatedLuks {
  Clevis clevis;
  translate::TranslationSet set;
  Report report;
};
template <typename Clevis>
TranslatedLuks<Clevis> translateBootDeviceLuks(
    const BootDeviceLuks& luks, const common::TranslateOptions& options,
    std::shared_ptr<translate::PathTable> table = nullptr);

// The step every variant version with a boot device runs after its base
// translation: nothing when that failed (there is no output for the boot
// device to go under), else the boot device expanded under it.
template <typename OutConfig>
util::Unvalidated<OutConfig> WithBootDevice(util::Unvalidated<OutConfig> base,
                                            const BootDevice& boot,
                                            const common::TranslateOptions& options) {
  if (base.report.IsFatal()) return base;
  base.report.Merge(processBootDevice(boot, base.config, base.set, options));
  return base;
}

}  // namespace sorrel::config::skua::v1_5_exp
