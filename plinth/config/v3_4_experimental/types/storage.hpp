// The storage section: disks, arrays, encrypted volumes, filesystems, and
// the files, directories and links made on them.
#pragma once

#include "plinth/config/util/rules.hpp"
#include "plinth/config/v3_4_experimental/types/disk.hpp"
#include "plinth/config/v3_4_experimental/types/filesystem.hpp"
#include "plinth/config/v3_4_experimental/types/luks.hpp"
#include "plinth/config/v3_4_experimental/types/node.hpp"
#include "plinth/config/v3_4_experimental/types/raid.hpp"
#include "record/record.hpp"

namespace sorrel::plinth::v3_4_experimental {

// One path is a directory, a file or a link, never two of them: the lists
// of every version's storage whose keys are compared as one.
inline const record::NameMap& NodeLists() {
  static const record::NameMap lists{{"Directories", "Node"}, {"Files", "Node"}, {"Links", "Node"}};
  return lists;
}

struct Storage {
  record::List<Directory> Directories;
  record::List<Disk> Disks;
  record::List<File> Files;
  record::List<Filesystem> Filesystems;
  record::List<Link> Links;
  record::List<v3_4_experimental::Luks> Luks;
  record::List<v3_4_experimental::Raid> Raid;

  const record::NameMap& MergedKeys() const { return NodeLists(); }
  // The config-wide checks: nodes made through a link of the same config,
  // link targets, hard links to directories.
  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(Storage);
};
SORREL_DESCRIBE(Storage, SORREL_JSON(Directories, "directories,omitempty"),
                SORREL_JSON(Disks, "disks,omitempty"), SORREL_JSON(Files, "files,omitempty"),
                SORREL_JSON(Filesystems, "filesystems,omitempty"),
                SORREL_JSON(Links, "links,omitempty"), SORREL_JSON(Luks, "luks,omitempty"),
                SORREL_JSON(Raid, "raid,omitempty"))

}  // namespace sorrel::plinth::v3_4_experimental
