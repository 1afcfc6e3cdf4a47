// The Plinth config of spec version 3.2.0, as its differences from 3.3.0:
// no kernel arguments; a volume's clevis settings and their custom pin are
// optional records; a link's target and an array's level are plain texts,
// and an array's devices are always written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plinth/config/util/rules.hpp"
#include "plinth/config/v3_3/types/config.hpp"
#include "record/record.hpp"
#include "semver/semver.hpp"

namespace sorrel::plinth::v3_2 {

// Records not declared here are 3.3.0's, brought in whole; there is no
// `KernelArguments`, `KernelArgument` or `ClevisCustom` in this version.
using namespace v3_3;

inline const semver::Version SpecVersion{3, 2, 0, "", ""};
const util::Rules& ValidationRules();

struct Custom {
  record::Text Config;
  std::optional<bool> NeedsNetwork;
  record::Text Pin;

  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(Custom);
};
SORREL_DESCRIBE(Custom, SORREL_JSON(Config, "config"),
                SORREL_JSON(NeedsNetwork, "needsNetwork,omitempty"), SORREL_JSON(Pin, "pin"))

struct Clevis {
  std::optional<v3_2::Custom> Custom;  // written whenever present
  record::List<v3_2::Tang> Tang;
  record::Optional<int64_t> Threshold;
  std::optional<bool> Tpm2;
  SORREL_RECORD(Clevis);
};
SORREL_DESCRIBE(Clevis, SORREL_JSON(Custom, "custom,omitempty"),
                SORREL_JSON(Tang, "tang,omitempty"), SORREL_JSON(Threshold, "threshold,omitempty"),
                SORREL_JSON(Tpm2, "tpm2,omitempty"))

using Luks = v3_3::form::Luks<std::optional<v3_2::Clevis>>;  // clevis written whenever present

struct LinkEmbedded1 {
  std::optional<bool> Hard;
  record::Text Target;  // written even when empty
  SORREL_RECORD(LinkEmbedded1);
};
SORREL_DESCRIBE(LinkEmbedded1, SORREL_JSON(Hard, "hard,omitempty"), SORREL_JSON(Target, "target"))

struct Link : v3_2::Node, v3_2::LinkEmbedded1 {
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Link);
};
SORREL_DESCRIBE(Link, SORREL_EMBED(Node), SORREL_EMBED(LinkEmbedded1))

// Devices written even when empty (an absent list as null); the level a
// plain text, always written.
struct RaidKinds {
  using Level = record::Text;
  static constexpr std::string_view kDevices = "devices";
  static constexpr std::string_view kLevel = "level";
};
using Raid = v3_3::form::Raid<RaidKinds>;

struct StorageKinds : v3_3::StorageKinds {
  using Link = v3_2::Link;
  using Luks = v3_2::Luks;
  using Raid = v3_2::Raid;
};
using Storage = v3_3::form::Storage<StorageKinds>;

namespace form {

// The root of 3.2.0 and the older versions: the same four sections, of the
// records `V` names (its Plinth, Passwd, Storage and Systemd).
template <typename V>
struct Config {
  typename V::Plinth Plinth;  // always written, even when empty
  typename V::Passwd Passwd;
  typename V::Storage Storage;
  typename V::Systemd Systemd;
  SORREL_RECORD(Config);
};
template <typename V>
SORREL_DESCRIBE(Config<V>, SORREL_JSON(Plinth, "plinth"), SORREL_JSON(Passwd, "passwd,omitempty"),
                SORREL_JSON(Storage, "storage,omitempty"),
                SORREL_JSON(Systemd, "systemd,omitempty"))

}  // namespace form

struct Sections {
  using Plinth = v3_2::Plinth;
  using Passwd = v3_2::Passwd;
  using Storage = v3_2::Storage;
  using Systemd = v3_2::Systemd;
};
using Config = form::Config<Sections>;

}  // namespace sorrel::plinth::v3_2
