// The records of a Sorrel config, base version 0.3, as their differences
// from 0.4: no kernel arguments; a volume's clevis settings and their custom
// pin are optional records; a link's target and an array's level are plain
// texts; every generated unit is a mount unit. It translates into a Plinth
// 3.2.0 config.
//
//   Config c;  // decoded from the document
//   auto [out, set, report] = c.ToPlinth3_2Unvalidated(options);
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/v0_4/schema.hpp"
#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_2/types/config.hpp"
#include "record/record.hpp"

namespace sorrel::base::v0_3 {

namespace newer = v0_4;

// Records not declared here are 0.4's, brought in whole; there is no
// `KernelArguments` or `ClevisCustom` in this version.
using namespace v0_4;

// There are no swap units: a filesystem asking for a unit needs a mount
// point whatever its format.
using Filesystem = v0_5_exp::form::Filesystem<false>;

struct Custom {
  record::Text Config;
  std::optional<bool> NeedsNetwork;
  record::Text Pin;
  SORREL_RECORD(Custom);
};
SORREL_DESCRIBE(
    Custom,
    SORREL_YAML(Config, "config",
                "Configuration of the custom pin, always written; required with a pin"),
    SORREL_YAML(NeedsNetwork, "needs_network"),
    SORREL_YAML(Pin, "pin",
                "Clevis pin to unlock with: tang, tpm2 or sss; always written, empty for none",
                plinth::v3_4_experimental::AcceptedClevisPins))

using Clevis = v0_5_exp::form::Clevis<std::optional<Custom>>;
// Absent clevis settings are not the same as present and empty ones.
using Luks = v0_5_exp::form::Luks<std::optional<Clevis>>;
// A link's target and an array's level are required texts.
using Link = v0_5_exp::form::Link<record::Text>;
using Raid = v0_5_exp::form::Raid<record::Text>;

struct StorageKinds {
  using Filesystem = v0_3::Filesystem;
  using Link = v0_3::Link;
  using Luks = v0_3::Luks;
  using Raid = v0_3::Raid;
};
using Storage = v0_5_exp::form::Storage<StorageKinds>;

namespace form {

// The root of 0.3 and the older versions (no kernel arguments), over the
// sections `V` names (its Plinth, Passwd, Storage and Systemd).
template <typename V>
struct Config {
  record::Text Version;  // the variant's version, read by the dispatch
  record::Text Variant;
  typename V::Plinth Plinth;
  typename V::Passwd Passwd;
  typename V::Storage Storage;
  typename V::Systemd Systemd;
  SORREL_RECORD(Config);
};
template <typename V>
SORREL_DESCRIBE(Config<V>, SORREL_YAML(Version, "version"), SORREL_YAML(Variant, "variant"),
                SORREL_YAML(Plinth, "plinth"), SORREL_YAML(Passwd, "passwd"),
                SORREL_YAML(Storage, "storage"), SORREL_YAML(Systemd, "systemd"))

}  // namespace form

struct Sections {
  using Plinth = v0_3::Plinth;
  using Passwd = v0_3::Passwd;
  using Storage = v0_3::Storage;
  using Systemd = v0_3::Systemd;
};

// The root: its sections, and this version's translator.
struct Config : form::Config<Sections> {
  config::util::Unvalidated<plinth::v3_2::Config> ToPlinth3_2Unvalidated(
      const config::common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_EMBED(form::Config<Sections>))

}  // namespace sorrel::base::v0_3
