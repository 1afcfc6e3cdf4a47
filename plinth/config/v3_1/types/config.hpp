// The Plinth config of spec version 3.1.0, as its differences from 3.2.0:
// no encrypted volumes; no `resize` of a partition; no `shouldExist` of a
// user or group. The "gs" scheme is unknown (its rules).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plinth/config/util/rules.hpp"
#include "plinth/config/v3_2/types/config.hpp"
#include "record/record.hpp"
#include "semver/semver.hpp"

namespace sorrel::plinth::v3_1 {

// Records not declared here are 3.2.0's, brought in whole; there is no
// `Luks`, `Clevis`, `Custom`, `Tang` or `LuksOption` in this version.
using namespace v3_2;

// Hides the SpecVersion constants of the newer versions, which the using-directive would otherwise
// make visible here: a name declared in v3_1 itself wins the lookup.
inline const semver::Version SpecVersion{3, 1, 0, "", ""};
const util::Rules& ValidationRules();

// Redeclared so that a table entry has no field for `resize`. The shared checks want a nonzero
// number or a label; with `shouldExist` false they refuse a label, a start, a size or a non-empty
// GUID, so such an entry has to be named by its number.
struct Partition {
  record::Optional<record::Text> GUID;
  record::Optional<record::Text> Label;
  int64_t Number = 0;  // 0: none given
  // Only an explicit false triggers the check against other options; an absent value does not.
  std::optional<bool> ShouldExist;
  record::Optional<int64_t> SizeMiB;
  // The extent includes its last MiB: start 1 with size 10 ends at 10, so the next partition can
  // start at 11. Start 0, or an absent start or size, keeps the entry out of the overlap check;
  // size 0 is checked as if the partition ended where it starts.
  record::Optional<int64_t> StartMiB;
  record::Optional<record::Text> TypeGUID;
  std::optional<bool> WipePartitionEntry;

  // The number wins over the label: number 2 labelled "root" gives "number:2", number 0 with that
  // label gives "label:root", and with neither the key is empty.
  std::string Key() const { return v3_4_experimental::PartitionKey(Number, Label); }
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Partition);
};
SORREL_DESCRIBE(Partition, SORREL_JSON(GUID, "guid,omitempty"),
                SORREL_JSON(Label, "label,omitempty"), SORREL_JSON(Number, "number,omitempty"),
                SORREL_JSON(ShouldExist, "shouldExist,omitempty"),
                SORREL_JSON(SizeMiB, "sizeMiB,omitempty"),
                SORREL_JSON(StartMiB, "startMiB,omitempty"),
                SORREL_JSON(TypeGUID, "typeGuid,omitempty"),
                SORREL_JSON(WipePartitionEntry, "wipePartitionEntry,omitempty"))

struct Disk {
  record::Text Device;
  record::List<v3_1::Partition> Partitions;
  std::optional<bool> WipeTable;

  std::string Key() const { return Device.str(); }
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Disk);
};
SORREL_DESCRIBE(Disk, SORREL_JSON(Device, "device"),
                SORREL_JSON(Partitions, "partitions,omitempty"),
                SORREL_JSON(WipeTable, "wipeTable,omitempty"))

struct PasswdGroup {
  // Optional because 0 is a real group id and can't stand for absence.
  record::Optional<int64_t> Gid;
  record::Text Name;
  record::Optional<record::Text> PasswordHash;
  std::optional<bool> System;

  std::string Key() const { return Name.str(); }
  SORREL_RECORD(PasswdGroup);
};
SORREL_DESCRIBE(PasswdGroup, SORREL_JSON(Gid, "gid,omitempty"), SORREL_JSON(Name, "name"),
                SORREL_JSON(PasswordHash, "passwordHash,omitempty"),
                SORREL_JSON(System, "system,omitempty"))

struct PasswdUser {
  record::Optional<record::Text> Gecos;
  // Neither v3_1, v3_2 nor v3_3 declares Group, so the qualified name resolves through the chain
  // of using-directives to the 3.4.0-experimental type.
  record::List<v3_1::Group> Groups;
  record::Optional<record::Text> HomeDir;
  record::Text Name;
  std::optional<bool> NoCreateHome;
  std::optional<bool> NoLogInit;
  std::optional<bool> NoUserGroup;
  record::Optional<record::Text> PasswordHash;
  record::Optional<record::Text> PrimaryGroup;
  record::List<v3_1::SSHAuthorizedKey> SSHAuthorizedKeys;
  record::Optional<record::Text> Shell;
  std::optional<bool> System;
  record::Optional<int64_t> UID;

  std::string Key() const { return Name.str(); }
  SORREL_RECORD(PasswdUser);
};
SORREL_DESCRIBE(PasswdUser, SORREL_JSON(Gecos, "gecos,omitempty"),
                SORREL_JSON(Groups, "groups,omitempty"), SORREL_JSON(HomeDir, "homeDir,omitempty"),
                SORREL_JSON(Name, "name"), SORREL_JSON(NoCreateHome, "noCreateHome,omitempty"),
                SORREL_JSON(NoLogInit, "noLogInit,omitempty"),
                SORREL_JSON(NoUserGroup, "noUserGroup,omitempty"),
                SORREL_JSON(PasswordHash, "passwordHash,omitempty"),
                SORREL_JSON(PrimaryGroup, "primaryGroup,omitempty"),
                SORREL_JSON(SSHAuthorizedKeys, "sshAuthorizedKeys,omitempty"),
                SORREL_JSON(Shell, "shell,omitempty"), SORREL_JSON(System, "system,omitempty"),
                SORREL_JSON(UID, "uid,omitempty"))

struct Passwd {
  record::List<v3_1::PasswdGroup> Groups;
  record::List<v3_1::PasswdUser> Users;
  SORREL_RECORD(Passwd);
};
SORREL_DESCRIBE(Passwd, SORREL_JSON(Groups, "groups,omitempty"),
                SORREL_JSON(Users, "users,omitempty"))

namespace form {

// The storage section of the versions without encrypted volumes, over the
// record kinds `V` names (its Directory, Disk, File, Filesystem, Link and Raid).
template <typename V>
struct Storage {
  record::List<typename V::Directory> Directories;
  record::List<typename V::Disk> Disks;
  record::List<typename V::File> Files;
  record::List<typename V::Filesystem> Filesystems;
  record::List<typename V::Link> Links;
  record::List<typename V::Raid> Raid;

  const record::NameMap& MergedKeys() const { return v3_4_experimental::NodeLists(); }
  // The section goes in as its own type, so ValidateStorage must compile for a record with no Luks
  // list. Differences that don't show in the shape, such as refusing gs URLs, arrive through
  // `rules`.
  Report Validate(const ContextPath& path, const util::Rules& rules) const {
    return v3_4_experimental::ValidateStorage(path, *this, rules);
  }
  SORREL_RECORD(Storage);
};
template <typename V>
SORREL_DESCRIBE(Storage<V>, SORREL_JSON(Directories, "directories,omitempty"),
                SORREL_JSON(Disks, "disks,omitempty"), SORREL_JSON(Files, "files,omitempty"),
                SORREL_JSON(Filesystems, "filesystems,omitempty"),
                SORREL_JSON(Links, "links,omitempty"), SORREL_JSON(Raid, "raid,omitempty"))

}  // namespace form

// Only Disk is replaced. Link and Raid stay the 3.2.0 kinds, and the inherited Luks alias has no
// effect because form::Storage never names it.
struct StorageKinds : v3_2::StorageKinds {
  using Disk = v3_1::Disk;
};
using Storage = form::Storage<StorageKinds>;

// Plinth and Systemd are inherited. The root template is spelled v3_2::form::Config because the
// `form` namespace declared above hides the one in v3_2.
struct Sections : v3_2::Sections {
  using Passwd = v3_1::Passwd;
  using Storage = v3_1::Storage;
};
using Config = v3_2::form::Config<Sections>;

}  // namespace sorrel::plinth::v3_1
