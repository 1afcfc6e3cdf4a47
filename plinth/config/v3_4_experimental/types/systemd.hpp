// Systemd units and their drop-ins, carried as unit file text.
#pragma once

#include <optional>
#include <string>

#include "plinth/config/v3_4_experimental/types/resource.hpp"
#include "record/record.hpp"

namespace sorrel::plinth::v3_4_experimental {

// Holds unit files as plain text in records that can be keyed, checked and written out. A Systemd
// lists units and a Unit lists its drop-ins, but Unit::Validate reads only the unit's own fields,
// so a drop-in's findings come from its own Validate.
struct Dropin {
  record::Optional<record::Text> Contents;
  record::Text Name;

  std::string Key() const { return Name.str(); }
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Dropin);
};
SORREL_DESCRIBE(Dropin, SORREL_JSON(Contents, "contents,omitempty"), SORREL_JSON(Name, "name"))

struct Unit {
  record::Optional<record::Text> Contents;
  record::List<Dropin> Dropins;
  // Absent and false stay distinct in the record, yet Unit::Validate reads both as not enabled.
  std::optional<bool> Enabled;
  std::optional<bool> Mask;
  record::Text Name;

  std::string Key() const { return Name.str(); }
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Unit);
};
SORREL_DESCRIBE(Unit, SORREL_JSON(Contents, "contents,omitempty"),
                SORREL_JSON(Dropins, "dropins,omitempty"),
                SORREL_JSON(Enabled, "enabled,omitempty"), SORREL_JSON(Mask, "mask,omitempty"),
                SORREL_JSON(Name, "name"))

struct Systemd {
  record::List<Unit> Units;
  SORREL_RECORD(Systemd);
};
SORREL_DESCRIBE(Systemd, SORREL_JSON(Units, "units,omitempty"))

}  // namespace sorrel::plinth::v3_4_experimental
