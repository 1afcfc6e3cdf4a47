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
#include <string_view>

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

// `Value` is optional so that a header given without a value stays apart from one whose value is
// the empty string. The first reads as absent, the second as present but empty, and it is the
// second that is refused.
struct HTTPHeader {
  record::Text Name;
  record::Optional<record::Text> Value;
  SORREL_RECORD(HTTPHeader);
};
SORREL_DESCRIBE(HTTPHeader,
                SORREL_YAML(Name, "name", "Name of an HTTP header sent when fetching the source"),
                SORREL_YAML(Value, "value", "Value of the header; present but empty is refused"))

using HTTPHeaders = record::List<HTTPHeader>;

// The function name is part of the text, so no second field says how to read the digest. A SHA-512
// digest is 64 bytes, which makes a full entry `sha512-` plus 128 hex digits, 135 characters in
// all.
struct Verification {
  record::Optional<record::Text> Hash;
  SORREL_RECORD(Verification);
};
SORREL_DESCRIBE(
    Verification,
    SORREL_YAML(Hash, "hash",
                "Hash the fetched contents must match: function, a hyphen, hex digest (sha512-...)",
                plinth::util::AcceptedHash))

struct Resource {
  record::Optional<record::Text> Compression;
  // The type carries its namespace because the member has the same name: inside this record the
  // plain name `HTTPHeaders` means the field, so using it for the type as well would be
  // ill-formed. `Verification` below and the same-named members of Plinth and Config are qualified
  // for the same reason.
  v0_5_exp::HTTPHeaders HTTPHeaders;
  // Data URLs made from `Inline` or `Local` also end up in the output's `source`, so two of the
  // three given together would compete for one output field. That is what `Validate` rules out.
  record::Optional<record::Text> Source;
  record::Optional<record::Text> Inline;  // becomes a data URL in `source`
  record::Optional<record::Text> Local;   // a file of the files directory, likewise
  v0_5_exp::Verification Verification;

  // At most one of source, inline and local.
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Resource);
};
// The accepted compressions come from the Plinth side, so the values described here and those of
// the output format are one list rather than two to keep in step.
SORREL_DESCRIBE(
    Resource,
    SORREL_YAML(Compression, "compression",
                "Compression of the contents as stored: gzip, or empty for none",
                plinth::util::AcceptedCompression),
    SORREL_YAML(HTTPHeaders, "http_headers",
                "HTTP headers sent when fetching the source (http and https sources only)"),
    SORREL_YAML(Source, "source", "URL the contents are fetched from"),
    SORREL_YAML(Inline, "inline",
                "The contents as text, made into a data URL in source; not with source or local"),
    SORREL_YAML(Local, "local",
                "A file of the files directory (-d) whose bytes become a data URL in source"),
    SORREL_YAML(Verification, "verification", "How the fetched contents are verified"))

// Records written once for several versions, over the kinds of what they
// hold that change between them; each version instantiates them with its
// own.
namespace form {

// Other configs to merge with this one or to replace it, as `Reference`.
template <typename Reference>
struct PlinthConfig {
  // The order of the document is the order of merging, so entries must not be sorted or regrouped
  // on their way to the output.
  record::List<Reference> Merge;
  // Held by value rather than as an optional, so a document without `replace` still has a record
  // here. With `Resource` as the kind, it shows as not given only through its own fields, such as
  // an absent `Source`.
  Reference Replace;
  SORREL_RECORD(PlinthConfig);
};
// The template line stands before the macro so that one description serves the record over
// whatever `Reference` a version picks. Keys and texts therefore have to hold for each of those
// instantiations.
template <typename Reference>
SORREL_DESCRIBE(PlinthConfig<Reference>,
                SORREL_YAML(Merge, "merge",
                            "Other configs to fetch and merge with this one, in order"),
                SORREL_YAML(Replace, "replace", "A config to fetch and use in place of this one"))

// The certificate authorities, as `Reference`.
template <typename Reference>
struct TLS {
  // With `Resource` as the `Reference`, an authority can come from a URL, from inline text or from
  // the files directory, and the limit of one of these applies to each entry separately.
  record::List<Reference> CertificateAuthorities;
  SORREL_RECORD(TLS);
};
template <typename Reference>
SORREL_DESCRIBE(TLS<Reference>,
                SORREL_YAML(CertificateAuthorities, "certificate_authorities",
                            "Certificate authorities trusted when fetching resources over HTTPS"))

template <typename Reference>
struct Security {
  // `Security` only hands `Reference` on: `Security<Resource>` holds a `TLS<Resource>`, so the
  // argument of the alias below also decides how certificates are given.
  form::TLS<Reference> TLS;
  SORREL_RECORD(Security);
};
template <typename Reference>
SORREL_DESCRIBE(Security<Reference>, SORREL_YAML(TLS, "tls", "TLS settings for fetching resources"))

}  // namespace form

using PlinthConfig = form::PlinthConfig<Resource>;
using TLS = form::TLS<Resource>;
using Security = form::Security<Resource>;

// The two proxy fields are chosen by the scheme of the resource being fetched, not by that of the
// proxy URL. A plain-http proxy under `https_proxy` is thus accepted, with a warning, and does not
// belong under `http_proxy` instead.
struct Proxy {
  record::Optional<record::Text> HTTPProxy;
  record::Optional<record::Text> HTTPSProxy;
  record::List<record::Text> NoProxy;
  SORREL_RECORD(Proxy);
};
SORREL_DESCRIBE(
    Proxy,
    SORREL_YAML(HTTPProxy, "http_proxy", "Proxy URL (http or https) for fetching http resources"),
    SORREL_YAML(HTTPSProxy, "https_proxy",
                "Proxy URL (http or https) for https resources; a plain-http one draws a warning"),
    SORREL_YAML(NoProxy, "no_proxy", "Hosts and domains fetched without going through a proxy"))

struct Timeouts {
  // Both limits are whole seconds, so five minutes is 300. A written 0 is not the same as an
  // absent key: code that reads them must test for presence, not for a nonzero number.
  record::Optional<int64_t> HTTPResponseHeaders;
  record::Optional<int64_t> HTTPTotal;
  SORREL_RECORD(Timeouts);
};
SORREL_DESCRIBE(Timeouts,
                SORREL_YAML(HTTPResponseHeaders, "http_response_headers",
                            "Seconds to wait for the response headers of an HTTP request"),
                SORREL_YAML(HTTPTotal, "http_total", "Seconds an HTTP request may take in all"))

// The output record has one more field, `version`, which only the
// translator writes.
struct Plinth {
  // The one member here named differently from its type. Inside this record `Config` means the
  // merge and replace settings, not the document root declared at the end of the namespace.
  PlinthConfig Config;
  v0_5_exp::Proxy Proxy;
  v0_5_exp::Security Security;
  v0_5_exp::Timeouts Timeouts;
  SORREL_RECORD(Plinth);
};
// There is no entry for `version`, so a document that writes it under `plinth` uses an unknown
// key: a strict reading fails on it and a lenient one passes it over.
SORREL_DESCRIBE(Plinth,
                SORREL_YAML(Config, "config",
                            "Other configs to merge with this one or to replace it"),
                SORREL_YAML(Proxy, "proxy", "Proxies for fetching resources"),
                SORREL_YAML(Security, "security", "Security settings for fetching resources"),
                SORREL_YAML(Timeouts, "timeouts", "Time limits for fetching resources"))

struct KernelArguments {
  // Leaving an argument out of this list does not ask for its removal; only an entry in
  // `ShouldNotExist` does. An argument such as `quiet` may stand in one of the two lists but not
  // in both.
  record::List<record::Text> ShouldExist;
  record::List<record::Text> ShouldNotExist;
  SORREL_RECORD(KernelArguments);
};
SORREL_DESCRIBE(
    KernelArguments,
    SORREL_YAML(ShouldExist, "should_exist",
                "Kernel arguments the machine must have; none may also be in should_not_exist"),
    SORREL_YAML(ShouldNotExist, "should_not_exist", "Kernel arguments the machine must not have"))

struct PasswdGroup {
  record::Optional<int64_t> Gid;
  record::Text Name;
  record::Optional<record::Text> PasswordHash;
  // Absent must not be read as false. Taking the value with a fallback of false would turn a group
  // that merely omits the key into one to be deleted.
  std::optional<bool> ShouldExist;
  std::optional<bool> System;
  SORREL_RECORD(PasswdGroup);
};
SORREL_DESCRIBE(PasswdGroup, SORREL_YAML(Gid, "gid", "Numeric ID of the group"),
                SORREL_YAML(Name, "name", "Name of the group; identifies the entry"),
                SORREL_YAML(PasswordHash, "password_hash",
                            "Hashed password of the group, as the shadow file holds it"),
                SORREL_YAML(ShouldExist, "should_exist", "False asks for the group to be deleted"),
                SORREL_YAML(System, "system", "Create it as a system group"))

// `should_exist` sits before `ssh_authorized_keys` here, unlike the output
// record; the order matters to the validator walk and the translation set.
struct PasswdUser {
  record::Optional<record::Text> Gecos;
  record::List<record::Text> Groups;
  record::Optional<record::Text> HomeDir;
  record::Text Name;
  // This switch and the two after it are worded as refusals, so true turns a step off:
  // `no_create_home: true` means that no home directory is made. Inverting one of them while
  // copying it would reverse its effect without a compile error.
  std::optional<bool> NoCreateHome;
  std::optional<bool> NoLogInit;
  std::optional<bool> NoUserGroup;
  record::Optional<record::Text> PasswordHash;
  record::Optional<record::Text> PrimaryGroup;
  std::optional<bool> ShouldExist;
  record::List<record::Text> SSHAuthorizedKeys;
  record::Optional<record::Text> Shell;
  std::optional<bool> System;
  record::Optional<int64_t> UID;
  SORREL_RECORD(PasswdUser);
};
// The entries follow the order of the struct, including `should_exist` ahead of
// `ssh_authorized_keys`. Move a field in both places or in neither.
SORREL_DESCRIBE(PasswdUser,
                SORREL_YAML(Gecos, "gecos",
                            "GECOS field of the account: the user's full name and the like"),
                SORREL_YAML(Groups, "groups", "Supplementary groups the user belongs to"),
                SORREL_YAML(HomeDir, "home_dir", "Home directory of the user"),
                SORREL_YAML(Name, "name", "Login name of the user; identifies the entry"),
                SORREL_YAML(NoCreateHome, "no_create_home", "Do not create the home directory"),
                SORREL_YAML(NoLogInit, "no_log_init",
                            "Do not add the user to the lastlog and faillog databases"),
                SORREL_YAML(NoUserGroup, "no_user_group",
                            "Do not create a group of the same name for the user"),
                SORREL_YAML(PasswordHash, "password_hash",
                            "Hashed password of the user, as the shadow file holds it"),
                SORREL_YAML(PrimaryGroup, "primary_group", "Name of the user's primary group"),
                SORREL_YAML(ShouldExist, "should_exist",
                            "False asks for the account to be deleted"),
                SORREL_YAML(SSHAuthorizedKeys, "ssh_authorized_keys",
                            "Public SSH keys that may log in as the user"),
                SORREL_YAML(Shell, "shell", "Login shell of the user"),
                SORREL_YAML(System, "system", "Create it as a system account"),
                SORREL_YAML(UID, "uid", "Numeric user ID of the account"))

struct Passwd {
  // Users refer to groups by name, through `Groups` and `PrimaryGroup`, and not by position in
  // this list. Renaming an entry here leaves the users that name it unchanged.
  record::List<PasswdGroup> Groups;
  record::List<PasswdUser> Users;
  SORREL_RECORD(Passwd);
};
SORREL_DESCRIBE(Passwd, SORREL_YAML(Groups, "groups", "Groups to create or change"),
                SORREL_YAML(Users, "users", "User accounts to create or change"))

struct NodeGroup {
  // An owner is given by `ID` or by `Name`, and both are optional so that the two wrong or empty
  // cases can be seen: both present breaks the rule, both absent says nothing about the owner.
  record::Optional<int64_t> ID;
  record::Optional<record::Text> Name;
  SORREL_RECORD(NodeGroup);
};
SORREL_DESCRIBE(NodeGroup, SORREL_YAML(ID, "id", "Numeric ID of the owning group"),
                SORREL_YAML(Name, "name", "Name of the owning group; not with id"))

struct NodeUser {
  // User ID 0 is root, a sensible owner to write down, so `id: 0` has to stay distinct from a
  // missing `id`. Compare against absence, never against zero.
  record::Optional<int64_t> ID;
  record::Optional<record::Text> Name;
  SORREL_RECORD(NodeUser);
};
SORREL_DESCRIBE(NodeUser, SORREL_YAML(ID, "id", "Numeric ID of the owning user"),
                SORREL_YAML(Name, "name", "Name of the owning user; not with id"))

// The meaning of the keys files, directories and links share.
inline constexpr std::string_view kOwnerGroupDoc =
    "Group that owns it, by id or by name (not both)";
// These shared texts view string literals, which live as long as the program, so a description may
// keep the view without copying. A view of a temporary string would dangle.
inline constexpr std::string_view kOwnerUserDoc = "User that owns it, by id or by name (not both)";
// Used by directories and links. `File` has its own wording, because for a file an overwrite of
// true also needs contents.
inline constexpr std::string_view kOverwriteDoc = "Replace whatever is at the path already";
inline constexpr std::string_view kModeDoc =
    "Permission bits, written in octal (0644); a decimal-looking value draws a warning";

// The warning for a node's mode that reads as decimal but was meant as
// octal, at the record's `mode`.
Report CheckMode(const std::optional<int64_t>& mode, bool directory, const ContextPath& path);

namespace form {

// Files, directories and links are flat here; the output splits the same
// fields into a shared node and a kind-specific part, which is why each has
// a custom translator. A file's contents are `ContentsKind`.
template <typename ContentsKind>
struct File {
  // The owner records are plain members, so a file that names no owner still carries both, with
  // their `ID` and `Name` absent.
  NodeGroup Group;
  std::optional<bool> Overwrite;
  record::Text Path;
  NodeUser User;
  // Entries are added one after another, so their order shows in the file: `a` then `b` leaves the
  // text of `b` last. Each entry is a full `ContentsKind`, with its own source and verification
  // when that is `Resource`.
  record::List<ContentsKind> Append;
  ContentsKind Contents;
  // This is the number, not its spelling. `0644` in octal is 6*64 + 4*8 + 4 = 420, while 644 typed
  // without the zero is the number 644, octal 1204, which sets quite different bits. `CheckMode`
  // warns about that slip.
  record::Optional<int64_t> Mode;

  // Warns about a mode that reads as decimal but was meant as octal.
  Report Validate(const ContextPath& path) const { return CheckMode(Mode, false, path); }
  SORREL_RECORD(File);
};
template <typename ContentsKind>
SORREL_DESCRIBE(File<ContentsKind>, SORREL_YAML(Group, "group", kOwnerGroupDoc),
                SORREL_YAML(Overwrite, "overwrite",
                            "Replace whatever is at the path already; true needs contents"),
                SORREL_YAML(Path, "path", "Absolute path of the file on the machine"),
                SORREL_YAML(User, "user", kOwnerUserDoc),
                SORREL_YAML(Append, "append", "Contents added at the end of the file, in order"),
                SORREL_YAML(Contents, "contents", "Contents of the file"),
                SORREL_YAML(Mode, "mode", kModeDoc, plinth::util::AcceptedMode))

}  // namespace form

using File = form::File<Resource>;

// Not a template, unlike `File` and `Link`: nothing it holds differs by version, and
// `form::Storage` uses this same type whatever kinds it is given.
struct Directory {
  NodeGroup Group;
  std::optional<bool> Overwrite;
  record::Text Path;
  NodeUser User;
  // As for files, the value is a plain number: octal `0755` is 493, while a decimal 755 is octal
  // 1363.
  record::Optional<int64_t> Mode;

  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Directory);
};
SORREL_DESCRIBE(Directory, SORREL_YAML(Group, "group", kOwnerGroupDoc),
                SORREL_YAML(Overwrite, "overwrite", kOverwriteDoc),
                SORREL_YAML(Path, "path", "Absolute path of the directory on the machine"),
                SORREL_YAML(User, "user", kOwnerUserDoc),
                SORREL_YAML(Mode, "mode", kModeDoc, plinth::util::AcceptedMode))

namespace form {

// A link whose target is a `TargetKind`: optional since 0.4.
template <typename TargetKind>
struct Link {
  NodeGroup Group;
  std::optional<bool> Overwrite;
  record::Text Path;
  NodeUser User;
  // Absent and false both leave the link symbolic; only true asks for a hard one.
  std::optional<bool> Hard;
  // With an optional kind, as in this version, a link that still needs a target from a tree can be
  // told from one whose target is empty. With a plain text kind there is no absent state, and a
  // missing target is written as an empty one.
  TargetKind Target;
  SORREL_RECORD(Link);
};
// `DocByKind` is given two texts: the first is worded for an optional target, the second for a
// plain one that is written even when empty. A change to either behavior needs its own text
// changed.
template <typename TargetKind>
SORREL_DESCRIBE(
    Link<TargetKind>, SORREL_YAML(Group, "group", kOwnerGroupDoc),
    SORREL_YAML(Overwrite, "overwrite", kOverwriteDoc),
    SORREL_YAML(Path, "path", "Absolute path of the link on the machine"),
    SORREL_YAML(User, "user", kOwnerUserDoc),
    SORREL_YAML(Hard, "hard", "Make a hard link rather than a symbolic one"),
    SORREL_YAML(Target, "target",
                record::DocByKind<TargetKind>(
                    "What the link points to, as written; required unless a tree fills it in",
                    "What the link points to, as written; always written, empty when not given")))

}  // namespace form

using Link = form::Link<record::Optional<record::Text>>;

struct Partition {
  record::Optional<record::Text> GUID;
  record::Optional<record::Text> Label;
  // The initializer is needed: a record declared as `T value;`, as the test decoder does, would
  // otherwise hold an indeterminate number when the key is missing. It also makes a missing number
  // and a written 0 the same. A partition with only the label `root` thus has number 0 and is
  // identified by that label.
  int64_t Number = 0;
  // Like `WipePartitionEntry`, this is a permission rather than an order: it allows an existing
  // partition to be changed where it does not match.
  std::optional<bool> Resize;
  std::optional<bool> ShouldExist;
  // Counted in MiB, not in sectors or bytes, so 1 GiB is 1024. Unlike `Number`, an absent size and
  // a written 0 are different inputs.
  record::Optional<int64_t> SizeMiB;
  record::Optional<int64_t> StartMiB;
  record::Optional<record::Text> TypeGUID;
  std::optional<bool> WipePartitionEntry;
  SORREL_RECORD(Partition);
};
SORREL_DESCRIBE(
    Partition, SORREL_YAML(GUID, "guid", "GUID of the partition (8-4-4-4-12 hexadecimal digits)"),
    SORREL_YAML(Label, "label",
                "Partition label, at most 36 bytes; identifies the partition when number is 0"),
    SORREL_YAML(Number, "number", "Partition number; 0 means none given"),
    SORREL_YAML(Resize, "resize", "Allow an existing partition to be resized to match"),
    SORREL_YAML(ShouldExist, "should_exist", "False asks for the partition to be deleted"),
    SORREL_YAML(SizeMiB, "size_mib", "Size of the partition in MiB"),
    SORREL_YAML(StartMiB, "start_mib", "Start of the partition on the disk, in MiB"),
    SORREL_YAML(TypeGUID, "type_guid", "Partition type GUID (8-4-4-4-12 hexadecimal digits)"),
    SORREL_YAML(WipePartitionEntry, "wipe_partition_entry",
                "Allow an existing partition entry that does not match to be wiped"))

struct Disk {
  record::Text Device;
  record::List<Partition> Partitions;
  // This concerns the whole table and comes before partitioning, so it also affects existing
  // partitions the document does not list. `Partition::WipePartitionEntry` covers a single entry.
  std::optional<bool> WipeTable;
  SORREL_RECORD(Disk);
};
SORREL_DESCRIBE(
    Disk, SORREL_YAML(Device, "device", "Absolute device path of the disk; identifies the entry"),
    SORREL_YAML(Partitions, "partitions", "Partitions of the disk"),
    SORREL_YAML(WipeTable, "wipe_table", "Wipe the partition table before partitioning"))

// What a filesystem that asks for a generated unit must give, before its
// fields are read for the unit: a format, and a mount point unless swap
// units exist (`swapUnits`) and the format is swap. Nothing when it asks
// for none.
Report CheckMountUnitFields(const std::optional<bool>& withMountUnit,
                            std::optional<std::string_view> format,
                            std::optional<std::string_view> path, bool swapUnits,
                            const ContextPath& at);

namespace form {

// The filesystem of every version that has `with_mount_unit`. The versions
// differ only in the units it can ask for: since 0.4 a swap filesystem gets
// a swap unit; before, every unit was a mount unit.
template <bool SwapUnits>
struct Filesystem {
  // Makes the template argument readable from the type. `Validate` passes it on, and the schema
  // test looks for this very name to add its line on units, "mount and swap" when true and "mount"
  // when false; renaming it would silently drop that line.
  static constexpr bool kSwapUnits = SwapUnits;

  record::Text Device;
  record::Optional<record::Text> Format;
  record::Optional<record::Text> Label;
  // Options for mounting, such as `noatime`, whereas `Options` below is for creating the
  // filesystem. Both are lists of text, so the compiler does not notice when they are swapped.
  record::List<record::Text> MountOptions;
  record::List<record::Text> Options;
  record::Optional<record::Text> Path;
  record::Optional<record::Text> UUID;
  std::optional<bool> WipeFilesystem;
  // Nothing in the output corresponds to this flag itself. It takes effect through the unit made
  // from the other fields, which is why `Validate` requires those fields only when a unit is asked
  // for.
  std::optional<bool> WithMountUnit;  // a generated unit mounts it (or enables the swap)

  // Takes `format: swap` with a unit asked for and no path: with `kSwapUnits` true this passes,
  // since a swap unit needs no mount point, and with false a path is still required. `Path` is the
  // mount point and the lowercase `path` is the place in the document; mixing them up would
  // misplace the finding.
  Report Validate(const ContextPath& path) const {
    return CheckMountUnitFields(WithMountUnit, Format, Path, kSwapUnits, path);
  }
  SORREL_RECORD(Filesystem);
};
// The text for `with_mount_unit` depends on the same `SwapUnits` flag as the check, so that the
// description and `Validate` agree on whether swap gets a unit of its own. `kAutoSkip` marks a key
// without an output counterpart, as it does for `trees`.
template <bool SwapUnits>
SORREL_DESCRIBE(
    Filesystem<SwapUnits>,
    SORREL_YAML(Device, "device", "Absolute device path of the filesystem; identifies the entry"),
    SORREL_YAML(
        Format, "format",
        "Type of the filesystem; required once path, label, uuid, options or a wipe is given",
        plinth::util::AcceptedFormats),
    SORREL_YAML(Label, "label", "Label of the filesystem; the format limits its length"),
    SORREL_YAML(MountOptions, "mount_options",
                "Options for mounting it, also written into a generated unit"),
    SORREL_YAML(Options, "options", "Options for creating the filesystem"),
    SORREL_YAML(Path, "path", "Where the filesystem is mounted"),
    SORREL_YAML(UUID, "uuid", "UUID of the filesystem"),
    SORREL_YAML(WipeFilesystem, "wipe_filesystem",
                "Wipe an existing filesystem on the device before creating this one"),
    SORREL_YAML(
        WithMountUnit, "with_mount_unit",
        SwapUnits
            ? "Generate a systemd unit mounting it at path, or enabling it when format is swap"
            : "Generate a systemd unit mounting it at path (a swap filesystem too)",
        record::kAutoSkip))

}  // namespace form

using Filesystem = form::Filesystem<true>;

struct ClevisCustom {
  record::Optional<record::Text> Config;
  std::optional<bool> NeedsNetwork;
  // A pin has to come with a `Config`. Both are optional so that a pin lacking its configuration
  // can be told from a record where neither was given.
  record::Optional<record::Text> Pin;
  SORREL_RECORD(ClevisCustom);
};
SORREL_DESCRIBE(ClevisCustom,
                SORREL_YAML(Config, "config",
                            "Configuration of the custom pin; required with a pin"),
                SORREL_YAML(NeedsNetwork, "needs_network",
                            "The custom pin needs the network to unlock the volume"),
                SORREL_YAML(Pin, "pin", "Clevis pin to unlock with: tang, tpm2 or sss",
                            plinth::v3_4_experimental::AcceptedClevisPins))

struct Tang {
  // Optional in type although the key is required: a missing thumbprint then stays distinct from
  // one written as empty.
  record::Optional<record::Text> Thumbprint;
  record::Text URL;
  SORREL_RECORD(Tang);
};
SORREL_DESCRIBE(Tang,
                SORREL_YAML(Thumbprint, "thumbprint",
                            "Thumbprint of the server's signing key (required)"),
                SORREL_YAML(URL, "url", "URL of the tang server (http or https)"))

namespace form {

// A volume's automatic unlocking, with the custom pin a `CustomKind`.
template <typename CustomKind>
struct Clevis {
  // In this version the kind is the plain `ClevisCustom`, so an empty custom pin and none at all
  // look alike. Only an optional kind can tell them apart, which is the case the first of the two
  // descriptions covers.
  CustomKind Custom;
  record::List<v0_5_exp::Tang> Tang;
  // Counts successes among the methods, not attempts or seconds. With `tpm2` and one tang server,
  // 1 means either is enough and 2 means both are needed.
  record::Optional<int64_t> Threshold;
  std::optional<bool> Tpm2;
  SORREL_RECORD(Clevis);
};
template <typename CustomKind>
SORREL_DESCRIBE(
    Clevis<CustomKind>,
    SORREL_YAML(Custom, "custom",
                record::DocByKind<CustomKind>(
                    "A custom clevis pin; given, even empty, it excludes tpm2, tang and threshold",
                    "A custom clevis pin and its config, instead of tpm2, tang and threshold")),
    SORREL_YAML(Tang, "tang", "Tang servers that can unlock the volume over the network"),
    SORREL_YAML(Threshold, "threshold", "How many of the unlocking methods must succeed"),
    SORREL_YAML(Tpm2, "tpm2", "Unlock with the machine's TPM 2.0 chip"))

// An encrypted volume, unlocked as a `ClevisKind` says.
template <typename ClevisKind>
struct Luks {
  ClevisKind Clevis;
  record::Optional<record::Text> Device;
  // A whole `Resource` rather than a path, so the key may be fetched, written inline or taken from
  // the files directory, under the same limit of one source.
  Resource KeyFile;
  record::Optional<record::Text> Label;
  // The opened volume's device follows from this name: `data` gives `/dev/mapper/data`, which is
  // the path a filesystem on the volume names as its `device`. Renaming a volume means changing
  // that path too.
  record::Text Name;
  record::List<record::Text> Options;
  record::Optional<record::Text> UUID;
  std::optional<bool> WipeVolume;
  SORREL_RECORD(Luks);
};
template <typename ClevisKind>
SORREL_DESCRIBE(
    Luks<ClevisKind>,
    SORREL_YAML(Clevis, "clevis",
                record::DocByKind<ClevisKind>(
                    "Automatic unlocking of the volume; written as given, even when empty",
                    "Automatic unlocking of the volume: tpm2, tang servers or a custom pin")),
    SORREL_YAML(Device, "device", "Absolute path of the device to encrypt (required)"),
    SORREL_YAML(KeyFile, "key_file", "Key of the volume, fetched like file contents"),
    SORREL_YAML(Label, "label", "Label of the volume, at most 47 bytes"),
    SORREL_YAML(Name, "name", "Name of the opened volume, under /dev/mapper; identifies the entry"),
    SORREL_YAML(Options, "options", "Further options for creating the volume"),
    SORREL_YAML(UUID, "uuid", "UUID of the volume"),
    SORREL_YAML(WipeVolume, "wipe_volume",
                "Wipe an existing volume on the device before creating this one"))

// An array whose level is a `LevelKind`: optional since 0.4.
template <typename LevelKind>
struct Raid {
  record::List<record::Text> Devices;
  // An optional kind keeps a missing level apart from an empty one, so it can be reported as
  // missing. A plain text is always written, and an empty level then counts as unrecognized.
  LevelKind Level;
  record::Text Name;
  record::List<record::Text> Options;
  // Spares are counted among `Devices`, not added to them: four devices with one spare leave three
  // active.
  record::Optional<int64_t> Spares;
  SORREL_RECORD(Raid);
};
template <typename LevelKind>
SORREL_DESCRIBE(
    Raid<LevelKind>,
    SORREL_YAML(Devices, "devices", "Absolute device paths of the array's members"),
    SORREL_YAML(Level, "level",
                record::DocByKind<LevelKind>(
                    "RAID level of the array (required)",
                    "RAID level of the array, always written; an empty one is unrecognized"),
                plinth::v3_4_experimental::AcceptedRaidLevels),
    SORREL_YAML(Name, "name", "Name of the array, under /dev/md; identifies the entry"),
    SORREL_YAML(Options, "options", "Further options for creating the array"),
    SORREL_YAML(Spares, "spares", "How many of the devices are spares; none for linear and raid0"))

}  // namespace form

using Clevis = form::Clevis<ClevisCustom>;
using Luks = form::Luks<Clevis>;
using Raid = form::Raid<record::Optional<record::Text>>;

// A directory of the files directory copied onto the machine, below `path`
// (absent or empty: "/").
struct Tree {
  record::Text Local;
  // With no path, a file `etc/motd` of the tree lands at `/etc/motd`; with `/opt` it lands at
  // `/opt/etc/motd`. Code reading this must treat an empty text like an absent one.
  record::Optional<record::Text> Path;

  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Tree);
};
SORREL_DESCRIBE(
    Tree, SORREL_YAML(Local, "local", "Directory of the files directory (-d) to copy (required)"),
    SORREL_YAML(Path, "path",
                "Directory on the machine the tree is copied under; absent or empty means /"))

namespace form {

// The storage section of every version with encrypted volumes, over the
// Filesystem, Link, Luks and Raid kinds `V` names.
template <typename V>
struct Storage {
  record::List<Directory> Directories;
  record::List<Disk> Disks;
  // Qualified because inside `form` the plain name `File` finds the template `form::File`, not
  // this version's alias for it.
  record::List<v0_5_exp::File> Files;
  // `V::Filesystem` depends on the template argument, hence the `typename`. The schema test
  // reaches the filesystem kind through this field and its `value_type`, by way of
  // `Config::Storage`, so renaming either field breaks that test's build.
  record::List<typename V::Filesystem> Filesystems;
  record::List<typename V::Link> Links;
  record::List<typename V::Luks> Luks;
  record::List<typename V::Raid> Raid;
  record::List<Tree> Trees;  // expanded into files and links by the translator
  SORREL_RECORD(Storage);
};
template <typename V>
SORREL_DESCRIBE(
    Storage<V>, SORREL_YAML(Directories, "directories", "Directories to create"),
    SORREL_YAML(Disks, "disks", "Disks to partition"),
    SORREL_YAML(Files, "files", "Files to write"),
    SORREL_YAML(Filesystems, "filesystems", "Filesystems to create or mount, by device"),
    SORREL_YAML(Links, "links", "Symbolic and hard links to create"),
    SORREL_YAML(Luks, "luks", "Encrypted volumes to create"),
    SORREL_YAML(Raid, "raid", "Software RAID arrays to create"),
    SORREL_YAML(
        Trees, "trees",
        "Directories of the files directory (-d) copied onto the machine as files and links",
        record::kAutoSkip))

}  // namespace form

// Holds no data; it only names the four kinds that `form::Storage` looks up in `V`. The right-hand
// sides are qualified because each alias redeclares the name it refers to.
struct StorageKinds {
  using Filesystem = v0_5_exp::Filesystem;
  using Link = v0_5_exp::Link;
  using Luks = v0_5_exp::Luks;
  using Raid = v0_5_exp::Raid;
};
using Storage = form::Storage<StorageKinds>;

struct Dropin {
  record::Optional<record::Text> Contents;
  record::Text Name;
  SORREL_RECORD(Dropin);
};
SORREL_DESCRIBE(Dropin, SORREL_YAML(Contents, "contents", "Text of the drop-in file"),
                SORREL_YAML(Name, "name", "File name of the drop-in, ending in .conf"))

struct Unit {
  // Optional so that a unit can be listed without its text, for instance to enable one that is
  // already on the machine or to add drop-ins to it.
  record::Optional<record::Text> Contents;
  record::List<Dropin> Dropins;
  // Absent asks for neither change, while false actively disables the unit, so an absent value
  // must not be passed on as false.
  std::optional<bool> Enabled;
  std::optional<bool> Mask;
  record::Text Name;
  SORREL_RECORD(Unit);
};
SORREL_DESCRIBE(Unit, SORREL_YAML(Contents, "contents", "Text of the unit file"),
                SORREL_YAML(Dropins, "dropins", "Drop-in files that amend the unit"),
                SORREL_YAML(Enabled, "enabled", "True enables the unit, false disables it"),
                SORREL_YAML(Mask, "mask", "Mask the unit, so that it cannot be started"),
                SORREL_YAML(Name, "name",
                            "Name of the unit with its type suffix (.service, .mount, ...)"))

struct Systemd {
  // Holds the units the document writes out. Those asked for through `with_mount_unit` are not in
  // this list after decoding, so a check on it alone does not see them.
  record::List<Unit> Units;
  SORREL_RECORD(Systemd);
};
SORREL_DESCRIBE(Systemd, SORREL_YAML(Units, "units", "Systemd units to write, enable or mask"))

// The document root; every variant's root embeds it, so these keys stand at
// the top level of the document.
struct Config {
  record::Text Version;  // the variant's version, read by the dispatch
  record::Text Variant;
  v0_5_exp::Plinth Plinth;
  v0_5_exp::KernelArguments KernelArguments;
  v0_5_exp::Passwd Passwd;
  v0_5_exp::Storage Storage;
  v0_5_exp::Systemd Systemd;

  // Const, so the decoded document is unchanged and can be translated again with other options.
  // The result carries the output, the set that maps output places back to source paths, and the
  // report; as the name says, the output has not been validated yet. The test helper takes a
  // pointer to a member with exactly this signature, so changing the parameter or dropping the
  // const breaks its callers.
  config::util::Unvalidated<plinth::v3_4_experimental::Config> ToPlinth3_4Unvalidated(
      const config::common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
// The keys described here share the top level with those of the variant that embeds this record,
// so a new key must not collide with a variant's own.
SORREL_DESCRIBE(
    Config, SORREL_YAML(Version, "version", "Version of the variant the document is written for"),
    SORREL_YAML(Variant, "variant",
                "Variant the document is written for; with version it picks the keys read"),
    SORREL_YAML(
        Plinth, "plinth",
        "Settings of the provisioning agent: configs to merge and how resources are fetched"),
    SORREL_YAML(KernelArguments, "kernel_arguments",
                "Kernel arguments the machine should or should not have"),
    SORREL_YAML(Passwd, "passwd", "User accounts and groups"),
    SORREL_YAML(Storage, "storage",
                "Disks and what is built on them, and the files, directories and links to write"),
    SORREL_YAML(Systemd, "systemd", "Systemd units"))

}  // namespace sorrel::base::v0_5_exp
