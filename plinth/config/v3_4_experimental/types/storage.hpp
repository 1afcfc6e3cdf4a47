// The storage section: disks, arrays, encrypted volumes, filesystems, and
// the files, directories and links made on them.
#pragma once

#include "plinth/config/util/rules.hpp"
#include "plinth/config/v3_4_experimental/types/disk.hpp"
#include "plinth/config/v3_4_experimental/types/filesystem.hpp"
#include "plinth/config/v3_4_experimental/types/luks.hpp"
#include "plinth/config/v3_4_experimental/types/node.hpp"
#include "plinth/config/v3_4_experimental/types/raid.hpp"
#include "plinth/config/v3_4_experimental/types/storage_checks.hpp"
#include "record/record.hpp"

namespace sorrel::plinth::v3_4_experimental {

// One path is a directory, a file or a link, never two of them: the lists
// of every version's storage whose keys are compared as one.
inline const record::NameMap& NodeLists() {
  static const record::NameMap lists{{"Directories", "Node"}, {"Files", "Node"}, {"Links", "Node"}};
  return lists;
}

namespace form {

// The storage section over the record kinds `V` names (its Directory, Disk,
// File, Filesystem, Link, Luks and Raid), written once for every version
// with encrypted volumes.
template <typename V>
struct Storage {
  record::List<typename V::Directory> Directories;
  record::List<typename V::Disk> Disks;
  record::List<typename V::File> Files;
  record::List<typename V::Filesystem> Filesystems;
  record::List<typename V::Link> Links;
  record::List<typename V::Luks> Luks;
  record::List<typename V::Raid> Raid;

  const record::NameMap& MergedKeys() const { return NodeLists(); }
  // The config-wide checks: nodes made through a link of the same config,
  // link targets, hard links to directories.
  Report Validate(const ContextPath& path, const util::Rules& rules) const {
    return ValidateStorage(path, *this, rules);
  }
  SORREL_RECORD(Storage);
};
template <typename V>
SORREL_DESCRIBE(Storage<V>, SORREL_JSON(Directories, "directories,omitempty"),
                SORREL_JSON(Disks, "disks,omitempty"), SORREL_JSON(Files, "files,omitempty"),
                SORREL_JSON(Filesystems, "filesystems,omitempty"),
                SORREL_JSON(Links, "links,omitempty"), SORREL_JSON(Luks, "luks,omitempty"),
                SORREL_JSON(Raid, "raid,omitempty"))

}  // namespace form

struct StorageKinds {
  using Directory = v3_4_experimental::Directory;
  using Disk = v3_4_experimental::Disk;
  using File = v3_4_experimental::File;
  using Filesystem = v3_4_experimental::Filesystem;
  using Link = v3_4_experimental::Link;
  using Luks = v3_4_experimental::Luks;
  using Raid = v3_4_experimental::Raid;
};
using Storage = form::Storage<StorageKinds>;

}  // namespace sorrel::plinth::v3_4_experimental
