// Filesystems: what is made on a device and where it is mounted.
#pragma once

#include <optional>
#include <string>

#include "plinth/config/util/rules.hpp"
#include "plinth/config/v3_4_experimental/types/resource.hpp"
#include "record/record.hpp"

namespace sorrel::plinth::v3_4_experimental {

SORREL_NAMED_STRING(FilesystemOption);
SORREL_NAMED_STRING(MountOption);

struct Filesystem {
  // A device path, but a plain text: the filesystem's own check reports a bad one.
  record::Text Device;
  record::Optional<record::Text> Format;
  record::Optional<record::Text> Label;
  record::List<MountOption> MountOptions;
  record::List<FilesystemOption> Options;
  record::Optional<record::Text> Path;
  record::Optional<record::Text> UUID;
  std::optional<bool> WipeFilesystem;

  std::string Key() const { return Device.str(); }
  // Options are passed on as written, repeats included.
  const record::NameSet& IgnoreDuplicates() const {
    static const record::NameSet fields{"Options", "MountOptions"};
    return fields;
  }
  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(Filesystem);
};
SORREL_DESCRIBE(Filesystem, SORREL_JSON(Device, "device"), SORREL_JSON(Format, "format,omitempty"),
                SORREL_JSON(Label, "label,omitempty"),
                SORREL_JSON(MountOptions, "mountOptions,omitempty"),
                SORREL_JSON(Options, "options,omitempty"), SORREL_JSON(Path, "path,omitempty"),
                SORREL_JSON(UUID, "uuid,omitempty"),
                SORREL_JSON(WipeFilesystem, "wipeFilesystem,omitempty"))

}  // namespace sorrel::plinth::v3_4_experimental
