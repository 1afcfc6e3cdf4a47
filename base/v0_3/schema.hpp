// The records of a Sorrel config, base version 0.3, as their differences
// from 0.4: no kernel arguments; a volume's clevis settings and their custom
// pin are optional records; a link's target and an array's level are plain
// texts; every generated unit is a mount unit. It translates into a Plinth
// 3.2.0 config.
//
//   Config c;  // decoded from the document
//   auto [out, set, report] = c.ToPlinth3_2Unvalidated(options);
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/v0_4/schema.hpp"
#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_2/types/config.hpp"
#include "record/record.hpp"

namespace sorrel::base::v0_3 {

namespace newer = v0_4;
using context::ContextPath;
using context::Report;

using newer::Directory;
using newer::Disk;
using newer::Dropin;
using newer::File;
using newer::HTTPHeader;
using newer::HTTPHeaders;
using newer::NodeGroup;
using newer::NodeUser;
using newer::Partition;
using newer::Passwd;
using newer::PasswdGroup;
using newer::PasswdUser;
using newer::Plinth;
using newer::PlinthConfig;
using newer::Proxy;
using newer::Resource;
using newer::Security;
using newer::Systemd;
using newer::Tang;
using newer::Timeouts;
using newer::TLS;
using newer::Tree;
using newer::Unit;
using newer::Verification;

// There are no swap units: a filesystem asking for a unit needs a mount
// point whatever its format.
using Filesystem = v0_5_exp::FilesystemOf<false>;

struct Custom {
  std::string Config;
  std::optional<bool> NeedsNetwork;
  std::string Pin;
  SORREL_RECORD(Custom);
};
SORREL_DESCRIBE(Custom, SORREL_YAML(Config, "config"), SORREL_YAML(NeedsNetwork, "needs_network"),
                SORREL_YAML(Pin, "pin"))

struct Clevis {
  std::optional<v0_3::Custom> Custom;
  record::List<v0_3::Tang> Tang;
  std::optional<int64_t> Threshold;
  std::optional<bool> Tpm2;
  SORREL_RECORD(Clevis);
};
SORREL_DESCRIBE(Clevis, SORREL_YAML(Custom, "custom"), SORREL_YAML(Tang, "tang"),
                SORREL_YAML(Threshold, "threshold"), SORREL_YAML(Tpm2, "tpm2"))

struct Luks {
  std::optional<v0_3::Clevis> Clevis;  // absent is not the same as present and empty
  std::optional<std::string> Device;
  Resource KeyFile;
  std::optional<std::string> Label;
  std::string Name;
  record::List<std::string> Options;
  std::optional<std::string> UUID;
  std::optional<bool> WipeVolume;
  SORREL_RECORD(Luks);
};
SORREL_DESCRIBE(Luks, SORREL_YAML(Clevis, "clevis"), SORREL_YAML(Device, "device"),
                SORREL_YAML(KeyFile, "key_file"), SORREL_YAML(Label, "label"),
                SORREL_YAML(Name, "name"), SORREL_YAML(Options, "options"),
                SORREL_YAML(UUID, "uuid"), SORREL_YAML(WipeVolume, "wipe_volume"))

struct Link {
  NodeGroup Group;
  std::optional<bool> Overwrite;
  std::string Path;
  NodeUser User;
  std::optional<bool> Hard;
  std::string Target;  // empty: open for a tree to fill
  SORREL_RECORD(Link);
};
SORREL_DESCRIBE(Link, SORREL_YAML(Group, "group"), SORREL_YAML(Overwrite, "overwrite"),
                SORREL_YAML(Path, "path"), SORREL_YAML(User, "user"), SORREL_YAML(Hard, "hard"),
                SORREL_YAML(Target, "target"))

struct Raid {
  record::List<std::string> Devices;
  std::string Level;
  std::string Name;
  record::List<std::string> Options;
  std::optional<int64_t> Spares;
  SORREL_RECORD(Raid);
};
SORREL_DESCRIBE(Raid, SORREL_YAML(Devices, "devices"), SORREL_YAML(Level, "level"),
                SORREL_YAML(Name, "name"), SORREL_YAML(Options, "options"),
                SORREL_YAML(Spares, "spares"))

struct Storage {
  record::List<Directory> Directories;
  record::List<Disk> Disks;
  record::List<File> Files;
  record::List<Filesystem> Filesystems;
  record::List<v0_3::Link> Links;
  record::List<v0_3::Luks> Luks;
  record::List<v0_3::Raid> Raid;
  record::List<Tree> Trees;  // expanded into files and links by the translator
  SORREL_RECORD(Storage);
};
SORREL_DESCRIBE(Storage, SORREL_YAML(Directories, "directories"), SORREL_YAML(Disks, "disks"),
                SORREL_YAML(Files, "files"), SORREL_YAML(Filesystems, "filesystems"),
                SORREL_YAML(Links, "links"), SORREL_YAML(Luks, "luks"), SORREL_YAML(Raid, "raid"),
                SORREL_YAML(Trees, "trees", record::kAutoSkip))

struct Config {
  std::string Version;  // the variant's version, read by the dispatch
  std::string Variant;
  v0_3::Plinth Plinth;
  v0_3::Passwd Passwd;
  v0_3::Storage Storage;
  v0_3::Systemd Systemd;

  config::util::Unvalidated<plinth::v3_2::Config> ToPlinth3_2Unvalidated(
      const config::common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_YAML(Version, "version"), SORREL_YAML(Variant, "variant"),
                SORREL_YAML(Plinth, "plinth"), SORREL_YAML(Passwd, "passwd"),
                SORREL_YAML(Storage, "storage"), SORREL_YAML(Systemd, "systemd"))

}  // namespace sorrel::base::v0_3
