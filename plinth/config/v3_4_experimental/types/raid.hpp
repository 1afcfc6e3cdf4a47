// Software RAID arrays, and the device paths they are built from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plinth/config/v3_4_experimental/types/resource.hpp"
#include "record/record.hpp"

namespace sorrel::plinth::v3_4_experimental {

// A device path of an array; each entry checks itself, at its own index.
struct DeviceTag {
  static constexpr std::string_view kName = "Device";
  static Report Validate(const std::string& device, const ContextPath& path);
};
using Device = record::NamedString<DeviceTag>;

SORREL_NAMED_STRING(RaidOption);

struct Raid {
  record::List<v3_4_experimental::Device> Devices;
  std::optional<std::string> Level;
  std::string Name;
  record::List<RaidOption> Options;
  std::optional<int64_t> Spares;

  std::string Key() const { return Name; }
  const record::NameSet& IgnoreDuplicates() const {
    static const record::NameSet fields{"Options"};
    return fields;
  }
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Raid);
};
SORREL_DESCRIBE(Raid, SORREL_JSON(Devices, "devices,omitempty"),
                SORREL_JSON(Level, "level,omitempty"), SORREL_JSON(Name, "name"),
                SORREL_JSON(Options, "options,omitempty"), SORREL_JSON(Spares, "spares,omitempty"))

}  // namespace sorrel::plinth::v3_4_experimental
