// The records of a Sorrel config, base version 0.5-experimental: what every
// variant's document holds at its top level next to the variant's own keys.
// They mirror the Plinth 3.4.0-experimental records field for field (same
// record and field names, so the generic translator pairs them), plus the
// conveniences that have no output counterpart: `inline` and `local`
// contents, `trees`, and `with_mount_unit`.
//
//   Config c;  // decoded from the document
//   auto [out, set, report] = c.ToPlinth3_4Unvalidated(options);
//
// Absent stays absent: no field gets a default when the document is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "context/path/path.hpp"
#include "context/report/report.hpp"
#include "plinth/config/util/accepted.hpp"
#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "record/record.hpp"

namespace sorrel::base::v0_5_exp {

using context::ContextPath;
using context::Report;

struct HTTPHeader {
  std::string Name;
  std::optional<std::string> Value;
  SORREL_RECORD(HTTPHeader);
};
SORREL_DESCRIBE(HTTPHeader, SORREL_YAML(Name, "name"), SORREL_YAML(Value, "value"))

using HTTPHeaders = record::List<HTTPHeader>;

struct Verification {
  std::optional<std::string> Hash;
  SORREL_RECORD(Verification);
};
SORREL_DESCRIBE(Verification, SORREL_YAML(Hash, "hash", plinth::util::AcceptedHash))

struct Resource {
  std::optional<std::string> Compression;
  v0_5_exp::HTTPHeaders HTTPHeaders;
  std::optional<std::string> Source;
  std::optional<std::string> Inline;  // becomes a data URL in `source`
  std::optional<std::string> Local;   // a file of the files directory, likewise
  v0_5_exp::Verification Verification;

  // At most one of source, inline and local.
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Resource);
};
SORREL_DESCRIBE(Resource, SORREL_YAML(Compression, "compression", plinth::util::AcceptedCompression),
                SORREL_YAML(HTTPHeaders, "http_headers"), SORREL_YAML(Source, "source"),
                SORREL_YAML(Inline, "inline"), SORREL_YAML(Local, "local"),
                SORREL_YAML(Verification, "verification"))

// Records written once for several versions, over the kinds of what they
// hold that change between them; each version instantiates them with its
// own.
namespace form {

// Other configs to merge with this one or to replace it, as `Reference`.
template <typename Reference>
struct PlinthConfig {
  record::List<Reference> Merge;
  Reference Replace;
  SORREL_RECORD(PlinthConfig);
};
template <typename Reference>
SORREL_DESCRIBE(PlinthConfig<Reference>, SORREL_YAML(Merge, "merge"),
                SORREL_YAML(Replace, "replace"))

// The certificate authorities, as `Reference`.
template <typename Reference>
struct TLS {
  record::List<Reference> CertificateAuthorities;
  SORREL_RECORD(TLS);
};
template <typename Reference>
SORREL_DESCRIBE(TLS<Reference>,
                SORREL_YAML(CertificateAuthorities, "certificate_authorities"))

template <typename Reference>
struct Security {
  form::TLS<Reference> TLS;
  SORREL_RECORD(Security);
};
template <typename Reference>
SORREL_DESCRIBE(Security<Reference>, SORREL_YAML(TLS, "tls"))

}  // namespace form

using PlinthConfig = form::PlinthConfig<Resource>;
using TLS = form::TLS<Resource>;
using Security = form::Security<Resource>;

struct Proxy {
  std::optional<std::string> HTTPProxy;
  std::optional<std::string> HTTPSProxy;
  record::List<std::string> NoProxy;
  SORREL_RECORD(Proxy);
};
SORREL_DESCRIBE(Proxy, SORREL_YAML(HTTPProxy, "http_proxy"), SORREL_YAML(HTTPSProxy, "https_proxy"),
                SORREL_YAML(NoProxy, "no_proxy"))

struct Timeouts {
  std::optional<int64_t> HTTPResponseHeaders;
  std::optional<int64_t> HTTPTotal;
  SORREL_RECORD(Timeouts);
};
SORREL_DESCRIBE(Timeouts, SORREL_YAML(HTTPResponseHeaders, "http_response_headers"),
                SORREL_YAML(HTTPTotal, "http_total"))

// The output record has one more field, `version`, which only the
// translator writes.
struct Plinth {
  PlinthConfig Config;
  v0_5_exp::Proxy Proxy;
  v0_5_exp::Security Security;
  v0_5_exp::Timeouts Timeouts;
  SORREL_RECORD(Plinth);
};
SORREL_DESCRIBE(Plinth, SORREL_YAML(Config, "config"), SORREL_YAML(Proxy, "proxy"),
                SORREL_YAML(Security, "security"), SORREL_YAML(Timeouts, "timeouts"))

struct KernelArguments {
  record::List<std::string> ShouldExist;
  record::List<std::string> ShouldNotExist;
  SORREL_RECORD(KernelArguments);
};
SORREL_DESCRIBE(KernelArguments, SORREL_YAML(ShouldExist, "should_exist"),
                SORREL_YAML(ShouldNotExist, "should_not_exist"))

struct PasswdGroup {
  std::optional<int64_t> Gid;
  std::string Name;
  std::optional<std::string> PasswordHash;
  std::optional<bool> ShouldExist;
  std::optional<bool> System;
  SORREL_RECORD(PasswdGroup);
};
SORREL_DESCRIBE(PasswdGroup, SORREL_YAML(Gid, "gid"), SORREL_YAML(Name, "name"),
                SORREL_YAML(PasswordHash, "password_hash"), SORREL_YAML(ShouldExist, "should_exist"),
                SORREL_YAML(System, "system"))

// `should_exist` sits before `ssh_authorized_keys` here, unlike the output
// record; the order matters to the validator walk and the translation set.
struct PasswdUser {
  std::optional<std::string> Gecos;
  record::List<std::string> Groups;
  std::optional<std::string> HomeDir;
  std::string Name;
  std::optional<bool> NoCreateHome;
  std::optional<bool> NoLogInit;
  std::optional<bool> NoUserGroup;
  std::optional<std::string> PasswordHash;
  std::optional<std::string> PrimaryGroup;
  std::optional<bool> ShouldExist;
  record::List<std::string> SSHAuthorizedKeys;
  std::optional<std::string> Shell;
  std::optional<bool> System;
  std::optional<int64_t> UID;
  SORREL_RECORD(PasswdUser);
};
SORREL_DESCRIBE(PasswdUser, SORREL_YAML(Gecos, "gecos"), SORREL_YAML(Groups, "groups"),
                SORREL_YAML(HomeDir, "home_dir"), SORREL_YAML(Name, "name"),
                SORREL_YAML(NoCreateHome, "no_create_home"), SORREL_YAML(NoLogInit, "no_log_init"),
                SORREL_YAML(NoUserGroup, "no_user_group"),
                SORREL_YAML(PasswordHash, "password_hash"),
                SORREL_YAML(PrimaryGroup, "primary_group"),
                SORREL_YAML(ShouldExist, "should_exist"),
                SORREL_YAML(SSHAuthorizedKeys, "ssh_authorized_keys"), SORREL_YAML(Shell, "shell"),
                SORREL_YAML(System, "system"), SORREL_YAML(UID, "uid"))

struct Passwd {
  record::List<PasswdGroup> Groups;
  record::List<PasswdUser> Users;
  SORREL_RECORD(Passwd);
};
SORREL_DESCRIBE(Passwd, SORREL_YAML(Groups, "groups"), SORREL_YAML(Users, "users"))

struct NodeGroup {
  std::optional<int64_t> ID;
  std::optional<std::string> Name;
  SORREL_RECORD(NodeGroup);
};
SORREL_DESCRIBE(NodeGroup, SORREL_YAML(ID, "id"), SORREL_YAML(Name, "name"))

struct NodeUser {
  std::optional<int64_t> ID;
  std::optional<std::string> Name;
  SORREL_RECORD(NodeUser);
};
SORREL_DESCRIBE(NodeUser, SORREL_YAML(ID, "id"), SORREL_YAML(Name, "name"))

// The warning for a node's mode that reads as decimal but was meant as
// octal, at the record's `mode`.
Report CheckMode(const std::optional<int64_t>& mode, bool directory, const ContextPath& path);

namespace form {

// Files, directories and links are flat here; the output splits the same
// fields into a shared node and a kind-specific part, which is why each has
// a custom translator. A file's contents are `ContentsKind`.
template <typename ContentsKind>
struct File {
  NodeGroup Group;
  std::optional<bool> Overwrite;
  std::string Path;
  NodeUser User;
  record::List<ContentsKind> Append;
  ContentsKind Contents;
  std::optional<int64_t> Mode;

  // Warns about a mode that reads as decimal but was meant as octal.
  Report Validate(const ContextPath& path) const { return CheckMode(Mode, false, path); }
  SORREL_RECORD(File);
};
template <typename ContentsKind>
SORREL_DESCRIBE(File<ContentsKind>, SORREL_YAML(Group, "group"),
                SORREL_YAML(Overwrite, "overwrite"), SORREL_YAML(Path, "path"),
                SORREL_YAML(User, "user"), SORREL_YAML(Append, "append"),
                SORREL_YAML(Contents, "contents"),
                SORREL_YAML(Mode, "mode", plinth::util::AcceptedMode))

}  // namespace form

using File = form::File<Resource>;

struct Directory {
  NodeGroup Group;
  std::optional<bool> Overwrite;
  std::string Path;
  NodeUser User;
  std::optional<int64_t> Mode;

  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Directory);
};
SORREL_DESCRIBE(Directory, SORREL_YAML(Group, "group"), SORREL_YAML(Overwrite, "overwrite"),
                SORREL_YAML(Path, "path"), SORREL_YAML(User, "user"),
                SORREL_YAML(Mode, "mode", plinth::util::AcceptedMode))

namespace form {

// A link whose target is a `TargetKind`: optional since 0.4.
template <typename TargetKind>
struct Link {
  NodeGroup Group;
  std::optional<bool> Overwrite;
  std::string Path;
  NodeUser User;
  std::optional<bool> Hard;
  TargetKind Target;
  SORREL_RECORD(Link);
};
template <typename TargetKind>
SORREL_DESCRIBE(Link<TargetKind>, SORREL_YAML(Group, "group"), SORREL_YAML(Overwrite, "overwrite"),
                SORREL_YAML(Path, "path"), SORREL_YAML(User, "user"), SORREL_YAML(Hard, "hard"),
                SORREL_YAML(Target, "target"))

}  // namespace form

using Link = form::Link<std::optional<std::string>>;

struct Partition {
  std::optional<std::string> GUID;
  std::optional<std::string> Label;
  int64_t Number = 0;
  std::optional<bool> Resize;
  std::optional<bool> ShouldExist;
  std::optional<int64_t> SizeMiB;
  std::optional<int64_t> StartMiB;
  std::optional<std::string> TypeGUID;
  std::optional<bool> WipePartitionEntry;
  SORREL_RECORD(Partition);
};
SORREL_DESCRIBE(Partition, SORREL_YAML(GUID, "guid"), SORREL_YAML(Label, "label"),
                SORREL_YAML(Number, "number"), SORREL_YAML(Resize, "resize"),
                SORREL_YAML(ShouldExist, "should_exist"), SORREL_YAML(SizeMiB, "size_mib"),
                SORREL_YAML(StartMiB, "start_mib"), SORREL_YAML(TypeGUID, "type_guid"),
                SORREL_YAML(WipePartitionEntry, "wipe_partition_entry"))

struct Disk {
  std::string Device;
  record::List<Partition> Partitions;
  std::optional<bool> WipeTable;
  SORREL_RECORD(Disk);
};
SORREL_DESCRIBE(Disk, SORREL_YAML(Device, "device"), SORREL_YAML(Partitions, "partitions"),
                SORREL_YAML(WipeTable, "wipe_table"))

// What a filesystem that asks for a generated unit must give, before its
// fields are read for the unit: a format, and a mount point unless swap
// units exist (`swapUnits`) and the format is swap. Nothing when it asks
// for none.
Report CheckMountUnitFields(const std::optional<bool>& withMountUnit,
                            const std::optional<std::string>& format,
                            const std::optional<std::string>& path, bool swapUnits,
                            const ContextPath& at);

namespace form {

// The filesystem of every version that has `with_mount_unit`. The versions
// differ only in the units it can ask for: since 0.4 a swap filesystem gets
// a swap unit; before, every unit was a mount unit.
template <bool SwapUnits>
struct Filesystem {
  static constexpr bool kSwapUnits = SwapUnits;

  std::string Device;
  std::optional<std::string> Format;
  std::optional<std::string> Label;
  record::List<std::string> MountOptions;
  record::List<std::string> Options;
  std::optional<std::string> Path;
  std::optional<std::string> UUID;
  std::optional<bool> WipeFilesystem;
  std::optional<bool> WithMountUnit;  // a generated unit mounts it (or enables the swap)

  Report Validate(const ContextPath& path) const {
    return CheckMountUnitFields(WithMountUnit, Format, Path, kSwapUnits, path);
  }
  SORREL_RECORD(Filesystem);
};
template <bool SwapUnits>
SORREL_DESCRIBE(Filesystem<SwapUnits>, SORREL_YAML(Device, "device"),
                SORREL_YAML(Format, "format", plinth::util::AcceptedFormats),
                SORREL_YAML(Label, "label"), SORREL_YAML(MountOptions, "mount_options"),
                SORREL_YAML(Options, "options"), SORREL_YAML(Path, "path"),
                SORREL_YAML(UUID, "uuid"), SORREL_YAML(WipeFilesystem, "wipe_filesystem"),
                SORREL_YAML(WithMountUnit, "with_mount_unit", record::kAutoSkip))

}  // namespace form

using Filesystem = form::Filesystem<true>;

struct ClevisCustom {
  std::optional<std::string> Config;
  std::optional<bool> NeedsNetwork;
  std::optional<std::string> Pin;
  SORREL_RECORD(ClevisCustom);
};
SORREL_DESCRIBE(ClevisCustom, SORREL_YAML(Config, "config"),
                SORREL_YAML(NeedsNetwork, "needs_network"), SORREL_YAML(Pin, "pin"))

struct Tang {
  std::optional<std::string> Thumbprint;
  std::string URL;
  SORREL_RECORD(Tang);
};
SORREL_DESCRIBE(Tang, SORREL_YAML(Thumbprint, "thumbprint"), SORREL_YAML(URL, "url"))

namespace form {

// A volume's automatic unlocking, with the custom pin a `CustomKind`.
template <typename CustomKind>
struct Clevis {
  CustomKind Custom;
  record::List<v0_5_exp::Tang> Tang;
  std::optional<int64_t> Threshold;
  std::optional<bool> Tpm2;
  SORREL_RECORD(Clevis);
};
template <typename CustomKind>
SORREL_DESCRIBE(Clevis<CustomKind>, SORREL_YAML(Custom, "custom"), SORREL_YAML(Tang, "tang"),
                SORREL_YAML(Threshold, "threshold"), SORREL_YAML(Tpm2, "tpm2"))

// An encrypted volume, unlocked as a `ClevisKind` says.
template <typename ClevisKind>
struct Luks {
  ClevisKind Clevis;
  std::optional<std::string> Device;
  Resource KeyFile;
  std::optional<std::string> Label;
  std::string Name;
  record::List<std::string> Options;
  std::optional<std::string> UUID;
  std::optional<bool> WipeVolume;
  SORREL_RECORD(Luks);
};
template <typename ClevisKind>
SORREL_DESCRIBE(Luks<ClevisKind>, SORREL_YAML(Clevis, "clevis"), SORREL_YAML(Device, "device"),
                SORREL_YAML(KeyFile, "key_file"), SORREL_YAML(Label, "label"),
                SORREL_YAML(Name, "name"), SORREL_YAML(Options, "options"),
                SORREL_YAML(UUID, "uuid"), SORREL_YAML(WipeVolume, "wipe_volume"))

// An array whose level is a `LevelKind`: optional since 0.4.
template <typename LevelKind>
struct Raid {
  record::List<std::string> Devices;
  LevelKind Level;
  std::string Name;
  record::List<std::string> Options;
  std::optional<int64_t> Spares;
  SORREL_RECORD(Raid);
};
template <typename LevelKind>
SORREL_DESCRIBE(Raid<LevelKind>, SORREL_YAML(Devices, "devices"),
                SORREL_YAML(Level, "level", plinth::v3_4_experimental::AcceptedRaidLevels),
                SORREL_YAML(Name, "name"), SORREL_YAML(Options, "options"),
                SORREL_YAML(Spares, "spares"))

}  // namespace form

using Clevis = form::Clevis<ClevisCustom>;
using Luks = form::Luks<Clevis>;
using Raid = form::Raid<std::optional<std::string>>;

// A directory of the files directory copied onto the machine, below `path`
// (absent or empty: "/").
struct Tree {
  std::string Local;
  std::optional<std::string> Path;

  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Tree);
};
SORREL_DESCRIBE(Tree, SORREL_YAML(Local, "local"), SORREL_YAML(Path, "path"))

namespace form {

// The storage section of every version with encrypted volumes, over the
// Filesystem, Link, Luks and Raid kinds `V` names.
template <typename V>
struct Storage {
  record::List<Directory> Directories;
  record::List<Disk> Disks;
  record::List<v0_5_exp::File> Files;
  record::List<typename V::Filesystem> Filesystems;
  record::List<typename V::Link> Links;
  record::List<typename V::Luks> Luks;
  record::List<typename V::Raid> Raid;
  record::List<Tree> Trees;  // expanded into files and links by the translator
  SORREL_RECORD(Storage);
};
template <typename V>
SORREL_DESCRIBE(Storage<V>, SORREL_YAML(Directories, "directories"), SORREL_YAML(Disks, "disks"),
                SORREL_YAML(Files, "files"), SORREL_YAML(Filesystems, "filesystems"),
                SORREL_YAML(Links, "links"), SORREL_YAML(Luks, "luks"), SORREL_YAML(Raid, "raid"),
                SORREL_YAML(Trees, "trees", record::kAutoSkip))

}  // namespace form

struct StorageKinds {
  using Filesystem = v0_5_exp::Filesystem;
  using Link = v0_5_exp::Link;
  using Luks = v0_5_exp::Luks;
  using Raid = v0_5_exp::Raid;
};
using Storage = form::Storage<StorageKinds>;

struct Dropin {
  std::optional<std::string> Contents;
  std::string Name;
  SORREL_RECORD(Dropin);
};
SORREL_DESCRIBE(Dropin, SORREL_YAML(Contents, "contents"), SORREL_YAML(Name, "name"))

struct Unit {
  std::optional<std::string> Contents;
  record::List<Dropin> Dropins;
  std::optional<bool> Enabled;
  std::optional<bool> Mask;
  std::string Name;
  SORREL_RECORD(Unit);
};
SORREL_DESCRIBE(Unit, SORREL_YAML(Contents, "contents"), SORREL_YAML(Dropins, "dropins"),
                SORREL_YAML(Enabled, "enabled"), SORREL_YAML(Mask, "mask"),
                SORREL_YAML(Name, "name"))

struct Systemd {
  record::List<Unit> Units;
  SORREL_RECORD(Systemd);
};
SORREL_DESCRIBE(Systemd, SORREL_YAML(Units, "units"))

// The document root; every variant's root embeds it, so these keys stand at
// the top level of the document.
struct Config {
  std::string Version;  // the variant's version, read by the dispatch
  std::string Variant;
  v0_5_exp::Plinth Plinth;
  v0_5_exp::KernelArguments KernelArguments;
  v0_5_exp::Passwd Passwd;
  v0_5_exp::Storage Storage;
  v0_5_exp::Systemd Systemd;

  config::util::Unvalidated<plinth::v3_4_experimental::Config> ToPlinth3_4Unvalidated(
      const config::common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_YAML(Version, "version"), SORREL_YAML(Variant, "variant"),
                SORREL_YAML(Plinth, "plinth"), SORREL_YAML(KernelArguments, "kernel_arguments"),
                SORREL_YAML(Passwd, "passwd"), SORREL_YAML(Storage, "storage"),
                SORREL_YAML(Systemd, "systemd"))

}  // namespace sorrel::base::v0_5_exp
