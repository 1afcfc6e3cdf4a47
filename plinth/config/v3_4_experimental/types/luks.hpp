// Encrypted volumes and the settings that unlock them automatically: key
// servers (tang), the machine's TPM, or a custom pin.
//
//   Clevis c;
//   c.Custom.Config = "{}";
//   c.IsPresent() == false;  // a config without a pin unlocks nothing
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plinth/config/util/rules.hpp"
#include "plinth/config/v3_4_experimental/types/disk_checks.hpp"
#include "plinth/config/v3_4_experimental/types/resource.hpp"
#include "record/record.hpp"

namespace sorrel::plinth::v3_4_experimental {

// The pins a custom clevis setting may name, and the empty text for none.
record::Accepted AcceptedClevisPins(const record::Rules* rules);

SORREL_NAMED_STRING(LuksOption);

struct ClevisCustom {
  record::Optional<record::Text> Config;
  std::optional<bool> NeedsNetwork;
  record::Optional<record::Text> Pin;

  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(ClevisCustom);
};
SORREL_DESCRIBE(ClevisCustom, SORREL_JSON(Config, "config,omitempty"),
                SORREL_JSON(NeedsNetwork, "needsNetwork,omitempty"),
                SORREL_JSON(Pin, "pin,omitempty"))

struct Tang {
  record::Optional<record::Text> Thumbprint;
  record::Text URL;

  std::string Key() const { return URL.str(); }
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Tang);
};
SORREL_DESCRIBE(Tang, SORREL_JSON(Thumbprint, "thumbprint,omitempty"),
                SORREL_JSON(URL, "url,omitempty"))

struct Clevis {
  ClevisCustom Custom;
  record::List<v3_4_experimental::Tang> Tang;
  record::Optional<int64_t> Threshold;
  std::optional<bool> Tpm2;

  // Whether anything here unlocks the volume: a custom pin, a key server,
  // the TPM or a threshold.
  bool IsPresent() const;
  SORREL_RECORD(Clevis);
};
SORREL_DESCRIBE(Clevis, SORREL_JSON(Custom, "custom,omitempty"),
                SORREL_JSON(Tang, "tang,omitempty"), SORREL_JSON(Threshold, "threshold,omitempty"),
                SORREL_JSON(Tpm2, "tpm2,omitempty"))

namespace form {

// A volume over the kind of its clevis settings (an optional record in
// 3.2.0), written once for every version with encrypted volumes.
template <typename ClevisKind>
struct Luks {
  ClevisKind Clevis;
  record::Optional<record::Text> Device;
  Resource KeyFile;
  record::Optional<record::Text> Label;
  record::Text Name;
  record::List<LuksOption> Options;
  record::Optional<record::Text> UUID;
  std::optional<bool> WipeVolume;

  std::string Key() const { return Name.str(); }
  const record::NameSet& IgnoreDuplicates() const {
    static const record::NameSet fields{"Options"};
    return fields;
  }
  Report Validate(const ContextPath& path, const util::Rules& rules) const {
    return validateLuks(path, {Device, KeyFile.Source, Label, Name, CustomClevisConflict(Clevis)},
                        rules.URLs);
  }
  SORREL_RECORD(Luks);
};
template <typename ClevisKind>
SORREL_DESCRIBE(Luks<ClevisKind>, SORREL_JSON(Clevis, "clevis,omitempty"),
                SORREL_JSON(Device, "device,omitempty"), SORREL_JSON(KeyFile, "keyFile,omitempty"),
                SORREL_JSON(Label, "label,omitempty"), SORREL_JSON(Name, "name"),
                SORREL_JSON(Options, "options,omitempty"), SORREL_JSON(UUID, "uuid,omitempty"),
                SORREL_JSON(WipeVolume, "wipeVolume,omitempty"))

}  // namespace form

using Luks = form::Luks<v3_4_experimental::Clevis>;

}  // namespace sorrel::plinth::v3_4_experimental
