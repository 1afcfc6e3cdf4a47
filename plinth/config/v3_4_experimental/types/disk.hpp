// Disks and their partitions.
//
//   Partition p;
//   p.Number = 2;
//   p.Label = "root";
//   p.Key() == "number:2"
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plinth/config/v3_4_experimental/types/resource.hpp"
#include "record/record.hpp"

namespace sorrel::plinth::v3_4_experimental {

// A partition's identity: by number when there is one, else by label (even
// an empty one), so every version's partitions compare alike.
std::string PartitionKey(int64_t number, std::optional<std::string_view> label);

struct Partition {
  record::Optional<record::Text> GUID;
  record::Optional<record::Text> Label;
  int64_t Number = 0;  // 0: none given
  std::optional<bool> Resize;
  std::optional<bool> ShouldExist;
  record::Optional<int64_t> SizeMiB;
  record::Optional<int64_t> StartMiB;
  record::Optional<record::Text> TypeGUID;
  std::optional<bool> WipePartitionEntry;

  std::string Key() const { return PartitionKey(Number, Label); }
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Partition);
};
SORREL_DESCRIBE(Partition, SORREL_JSON(GUID, "guid,omitempty"),
                SORREL_JSON(Label, "label,omitempty"), SORREL_JSON(Number, "number,omitempty"),
                SORREL_JSON(Resize, "resize,omitempty"),
                SORREL_JSON(ShouldExist, "shouldExist,omitempty"),
                SORREL_JSON(SizeMiB, "sizeMiB,omitempty"),
                SORREL_JSON(StartMiB, "startMiB,omitempty"),
                SORREL_JSON(TypeGUID, "typeGuid,omitempty"),
                SORREL_JSON(WipePartitionEntry, "wipePartitionEntry,omitempty"))

struct Disk {
  // A device path, but a plain text: the disk's own check reports a bad one.
  record::Text Device;
  record::List<Partition> Partitions;
  std::optional<bool> WipeTable;

  std::string Key() const { return Device.str(); }
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Disk);
};
SORREL_DESCRIBE(Disk, SORREL_JSON(Device, "device"),
                SORREL_JSON(Partitions, "partitions,omitempty"),
                SORREL_JSON(WipeTable, "wipeTable,omitempty"))

}  // namespace sorrel::plinth::v3_4_experimental
