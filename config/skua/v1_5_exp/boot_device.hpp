// The `boot_device` section: a request to encrypt the root filesystem and to
// mirror the boot disk across drives, for one machine architecture. It
// expands into ordinary storage records (disks, arrays, an encrypted volume,
// filesystems), built as a fragment that the user's storage is merged over.
// Every generated place is attributed to the `boot_device` entry that caused
// it, so a finding about a generated record points at that entry's line.
#pragma once

#include <optional>
#include <string>

#include "base/v0_5_exp/schema.hpp"
#include "config/common/common.hpp"
#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "record/record.hpp"
#include "translate/set.hpp"

namespace sorrel::config::skua::v1_5_exp {

using context::ContextPath;
using context::Report;

struct BootDeviceLuks {
  record::List<base::v0_5_exp::Tang> Tang;
  std::optional<int64_t> Threshold;
  std::optional<bool> Tpm2;
  SORREL_RECORD(BootDeviceLuks);
};
SORREL_DESCRIBE(BootDeviceLuks, SORREL_YAML(Tang, "tang"), SORREL_YAML(Threshold, "threshold"),
                SORREL_YAML(Tpm2, "tpm2"))

struct BootDeviceMirror {
  record::List<std::string> Devices;

  // One drive is not a mirror.
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(BootDeviceMirror);
};
SORREL_DESCRIBE(BootDeviceMirror, SORREL_YAML(Devices, "devices"))

struct BootDevice {
  std::optional<std::string> Layout;  // absent: "x86_64"
  BootDeviceLuks Luks;
  BootDeviceMirror Mirror;

  // The layout is one of the architectures we know.
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(BootDevice);
};
SORREL_DESCRIBE(BootDevice, SORREL_YAML(Layout, "layout"), SORREL_YAML(Luks, "luks"),
                SORREL_YAML(Mirror, "mirror"))

// Expands `boot` into a storage fragment and merges `out` (with `set`) over
// it; both are replaced by the merged versions. Returns the findings of the
// unlock settings' translation. Changes nothing when `boot` asks for neither
// encryption nor mirroring. `boot` is the record found at `boot_device`.
Report processBootDevice(const BootDevice& boot, plinth::v3_4_experimental::Config& out,
                         translate::TranslationSet& set, const common::TranslateOptions& options);

// The unlock settings of the root volume: the Plinth Clevis record, a set
// relative to the `luks` record (source) and the `clevis` record (output),
// and the findings. Given the run's `table`, the set's paths are interned
// there, so that shifting it into place copies no steps.
struct TranslatedLuks {
  plinth::v3_4_experimental::Clevis clevis;
  translate::TranslationSet set;
  Report report;
};
TranslatedLuks translateBootDeviceLuks(const BootDeviceLuks& luks,
                                       const common::TranslateOptions& options,
                                       std::shared_ptr<translate::PathTable> table = nullptr);

}  // namespace sorrel::config::skua::v1_5_exp
