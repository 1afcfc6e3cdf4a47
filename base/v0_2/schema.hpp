// The records of a Sorrel config, base version 0.2, as their differences
// from 0.3: no encrypted volumes; no `resize` of a partition; no
// `should_exist` of a user or group. It translates into a Plinth 3.1.0
// config.
//
//   Config c;  // decoded from the document
//   auto [out, set, report] = c.ToPlinth3_1Unvalidated(options);
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/v0_3/schema.hpp"
#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_1/types/config.hpp"
#include "record/record.hpp"

namespace sorrel::base::v0_2 {

namespace newer = v0_3;

// Records not declared here are 0.3's, brought in whole; there are no
// encrypted volumes (`Luks`, `Clevis`, `Custom`, `Tang`) in this version.
using namespace v0_3;

// Redeclared to leave out `resize`: with no such key described below, a strict reading of
// `{number: 1, resize: true}` fails with an unknown key at the partition.
struct Partition {
  record::Optional<record::Text> GUID;
  record::Optional<record::Text> Label;
  // Not optional, so a partition given without a number keeps 0, the same as one that writes 0.
  int64_t Number = 0;
  std::optional<bool> ShouldExist;
  record::Optional<int64_t> SizeMiB;
  record::Optional<int64_t> StartMiB;
  record::Optional<record::Text> TypeGUID;
  std::optional<bool> WipePartitionEntry;
  SORREL_RECORD(Partition);
};
SORREL_DESCRIBE(Partition, SORREL_YAML(GUID, "guid"), SORREL_YAML(Label, "label"),
                SORREL_YAML(Number, "number"), SORREL_YAML(ShouldExist, "should_exist"),
                SORREL_YAML(SizeMiB, "size_mib"), SORREL_YAML(StartMiB, "start_mib"),
                SORREL_YAML(TypeGUID, "type_guid"),
                SORREL_YAML(WipePartitionEntry, "wipe_partition_entry"))

struct Disk {
  record::Text Device;
  // Must be this version's partition. A record that holds a changed record is redeclared too, up
  // to the root, since 0.3's Disk would bring 0.3's Partition, and with it `resize`, back.
  record::List<v0_2::Partition> Partitions;
  std::optional<bool> WipeTable;
  SORREL_RECORD(Disk);
};
SORREL_DESCRIBE(Disk, SORREL_YAML(Device, "device"), SORREL_YAML(Partitions, "partitions"),
                SORREL_YAML(WipeTable, "wipe_table"))

struct PasswdGroup {
  record::Optional<int64_t> Gid;
  record::Text Name;
  record::Optional<record::Text> PasswordHash;
  std::optional<bool> System;
  SORREL_RECORD(PasswdGroup);
};
SORREL_DESCRIBE(PasswdGroup, SORREL_YAML(Gid, "gid"), SORREL_YAML(Name, "name"),
                SORREL_YAML(PasswordHash, "password_hash"), SORREL_YAML(System, "system"))

struct PasswdUser {
  // A user cannot be marked as absent: `should_exist` is an unknown key for users and groups,
  // though partitions keep theirs.
  record::Optional<record::Text> Gecos;
  record::List<record::Text> Groups;
  record::Optional<record::Text> HomeDir;
  record::Text Name;
  std::optional<bool> NoCreateHome;
  std::optional<bool> NoLogInit;
  std::optional<bool> NoUserGroup;
  record::Optional<record::Text> PasswordHash;
  record::Optional<record::Text> PrimaryGroup;
  record::List<record::Text> SSHAuthorizedKeys;
  record::Optional<record::Text> Shell;
  std::optional<bool> System;
  record::Optional<int64_t> UID;
  SORREL_RECORD(PasswdUser);
};
SORREL_DESCRIBE(PasswdUser, SORREL_YAML(Gecos, "gecos"), SORREL_YAML(Groups, "groups"),
                SORREL_YAML(HomeDir, "home_dir"), SORREL_YAML(Name, "name"),
                SORREL_YAML(NoCreateHome, "no_create_home"), SORREL_YAML(NoLogInit, "no_log_init"),
                SORREL_YAML(NoUserGroup, "no_user_group"),
                SORREL_YAML(PasswordHash, "password_hash"),
                SORREL_YAML(PrimaryGroup, "primary_group"),
                SORREL_YAML(SSHAuthorizedKeys, "ssh_authorized_keys"), SORREL_YAML(Shell, "shell"),
                SORREL_YAML(System, "system"), SORREL_YAML(UID, "uid"))

struct Passwd {
  record::List<v0_2::PasswdGroup> Groups;
  record::List<v0_2::PasswdUser> Users;
  SORREL_RECORD(Passwd);
};
SORREL_DESCRIBE(Passwd, SORREL_YAML(Groups, "groups"), SORREL_YAML(Users, "users"))

struct Storage {
  // Qualified names find this version's record first and fall back to 0.3's through the using
  // directive: Disk is the one above, while Directory, File and Filesystem come from 0.3 or from
  // what it brings in itself.
  record::List<v0_2::Directory> Directories;
  record::List<v0_2::Disk> Disks;
  record::List<v0_2::File> Files;
  record::List<v0_2::Filesystem> Filesystems;
  record::List<v0_2::Link> Links;
  // The qualification is needed here: the member has its type's name, and an unqualified Raid
  // would change meaning within the struct.
  record::List<v0_2::Raid> Raid;
  record::List<v0_2::Tree> Trees;  // expanded into files and links by the translator
  SORREL_RECORD(Storage);
};
// The mount unit code looks for a `Luks` member in the storage; as there is none, every mount is
// local, and a filesystem on /dev/mapper/x gets a unit ordered before local-fs.target.
SORREL_DESCRIBE(Storage, SORREL_YAML(Directories, "directories"), SORREL_YAML(Disks, "disks"),
                SORREL_YAML(Files, "files"), SORREL_YAML(Filesystems, "filesystems"),
                SORREL_YAML(Links, "links"), SORREL_YAML(Raid, "raid"),
                SORREL_YAML(Trees, "trees", record::kAutoSkip))

struct Sections : v0_3::Sections {
  using Passwd = v0_2::Passwd;
  using Storage = v0_2::Storage;
};

// Takes Passwd and Storage from this version's Sections, and Plinth and Systemd from 0.3's, which
// those derive from. The root template has no kernel arguments, so `kernel_arguments` is an
// unknown key at `$`.
struct Config : v0_3::form::Config<Sections> {
  config::util::Unvalidated<plinth::v3_1::Config> ToPlinth3_1Unvalidated(
      const config::common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_EMBED(v0_3::form::Config<Sections>))

}  // namespace sorrel::base::v0_2
