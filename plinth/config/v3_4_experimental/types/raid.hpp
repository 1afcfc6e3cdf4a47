// Software RAID arrays, and the device paths they are built from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plinth/config/v3_4_experimental/types/disk_checks.hpp"
#include "plinth/config/v3_4_experimental/types/resource.hpp"
#include "record/record.hpp"

namespace sorrel::plinth::v3_4_experimental {

// The levels an array may name, in every spelling, for every spec version.
record::Accepted AcceptedRaidLevels(const record::Rules* rules);

// A device path of an array; each entry checks itself, at its own index.
struct DeviceTag {
  static constexpr std::string_view kName = "Device";
  static Report Validate(std::string_view device, const ContextPath& path);
};
using Device = record::NamedString<DeviceTag>;

SORREL_NAMED_STRING(RaidOption);

namespace form {

// An array over `V`, which names the kind of its level (`Level`: a plain
// text in 3.2.0) and the JSON options of its devices (`kDevices`: always
// written in 3.2.0), written once for every version.
template <typename V>
struct Raid {
  record::List<Device> Devices;
  typename V::Level Level;
  record::Text Name;
  record::List<RaidOption> Options;
  record::Optional<int64_t> Spares;

  std::string Key() const { return Name.str(); }
  const record::NameSet& IgnoreDuplicates() const {
    static const record::NameSet fields{"Options"};
    return fields;
  }
  Report Validate(const ContextPath& path) const {
    return validateRaid(path, GivenLevel(Level), Spares, !Devices.empty());
  }
  SORREL_RECORD(Raid);
};
template <typename V>
SORREL_DESCRIBE(Raid<V>, SORREL_JSON(Devices, V::kDevices), SORREL_JSON(Level, V::kLevel),
                SORREL_JSON(Name, "name"), SORREL_JSON(Options, "options,omitempty"),
                SORREL_JSON(Spares, "spares,omitempty"))

}  // namespace form

struct RaidKinds {
  using Level = record::Optional<record::Text>;
  static constexpr std::string_view kDevices = "devices,omitempty";
  static constexpr std::string_view kLevel = "level,omitempty";
};
using Raid = form::Raid<RaidKinds>;

}  // namespace sorrel::plinth::v3_4_experimental
