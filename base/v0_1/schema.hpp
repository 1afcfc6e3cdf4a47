// The records of a Sorrel config, base version 0.1, as their differences
// from 0.2: no proxy; configs to merge, certificate authorities and file
// contents are reference records without HTTP headers, and contents are
// only ever inline, never local; no trees, mount options or generated
// units. It translates into a Plinth 3.0.0 config.
//
//   Config c;  // decoded from the document
//   auto [out, set, report] = c.ToPlinth3_0Unvalidated(options);
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/v0_2/schema.hpp"
#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_0/types/config.hpp"
#include "record/record.hpp"

namespace sorrel::base::v0_1 {

namespace newer = v0_2;
using context::ContextPath;
using context::Report;

using newer::Directory;
using newer::Disk;
using newer::Dropin;
using newer::Link;
using newer::NodeGroup;
using newer::NodeUser;
using newer::Partition;
using newer::Passwd;
using newer::PasswdGroup;
using newer::PasswdUser;
using newer::Raid;
using newer::Systemd;
using newer::Timeouts;
using newer::Unit;
using newer::Verification;

SORREL_NAMED_STRING(FilesystemOption);

// A config to merge with this one, or to replace it.
struct ConfigReference {
  std::optional<std::string> Source;
  v0_1::Verification Verification;
  SORREL_RECORD(ConfigReference);
};
SORREL_DESCRIBE(ConfigReference, SORREL_YAML(Source, "source"),
                SORREL_YAML(Verification, "verification"))

struct CaReference {
  std::string Source;
  v0_1::Verification Verification;
  SORREL_RECORD(CaReference);
};
SORREL_DESCRIBE(CaReference, SORREL_YAML(Source, "source"),
                SORREL_YAML(Verification, "verification"))

// A file's contents, or contents appended to it: fetched from `source`, or
// given inline.
struct FileContents {
  std::optional<std::string> Compression;
  std::optional<std::string> Source;
  std::optional<std::string> Inline;  // becomes a data URL in `source`
  v0_1::Verification Verification;

  // Not both of inline and source.
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(FileContents);
};
SORREL_DESCRIBE(FileContents, SORREL_YAML(Compression, "compression"),
                SORREL_YAML(Source, "source"), SORREL_YAML(Inline, "inline"),
                SORREL_YAML(Verification, "verification"))

struct PlinthConfig {
  record::List<ConfigReference> Merge;
  ConfigReference Replace;
  SORREL_RECORD(PlinthConfig);
};
SORREL_DESCRIBE(PlinthConfig, SORREL_YAML(Merge, "merge"), SORREL_YAML(Replace, "replace"))

struct TLS {
  record::List<CaReference> CertificateAuthorities;
  SORREL_RECORD(TLS);
};
SORREL_DESCRIBE(TLS, SORREL_YAML(CertificateAuthorities, "certificate_authorities"))

struct Security {
  v0_1::TLS TLS;
  SORREL_RECORD(Security);
};
SORREL_DESCRIBE(Security, SORREL_YAML(TLS, "tls"))

struct Plinth {
  PlinthConfig Config;
  v0_1::Security Security;
  v0_1::Timeouts Timeouts;
  SORREL_RECORD(Plinth);
};
SORREL_DESCRIBE(Plinth, SORREL_YAML(Config, "config"), SORREL_YAML(Security, "security"),
                SORREL_YAML(Timeouts, "timeouts"))

struct File {
  NodeGroup Group;
  std::optional<bool> Overwrite;
  std::string Path;
  NodeUser User;
  record::List<FileContents> Append;
  FileContents Contents;
  std::optional<int64_t> Mode;

  // Warns about a mode that reads as decimal but was meant as octal.
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(File);
};
SORREL_DESCRIBE(File, SORREL_YAML(Group, "group"), SORREL_YAML(Overwrite, "overwrite"),
                SORREL_YAML(Path, "path"), SORREL_YAML(User, "user"), SORREL_YAML(Append, "append"),
                SORREL_YAML(Contents, "contents"), SORREL_YAML(Mode, "mode"))

struct Filesystem {
  std::string Device;
  std::optional<std::string> Format;
  std::optional<std::string> Label;
  record::List<FilesystemOption> Options;
  std::optional<std::string> Path;
  std::optional<std::string> UUID;
  std::optional<bool> WipeFilesystem;
  SORREL_RECORD(Filesystem);
};
SORREL_DESCRIBE(Filesystem, SORREL_YAML(Device, "device"), SORREL_YAML(Format, "format"),
                SORREL_YAML(Label, "label"), SORREL_YAML(Options, "options"),
                SORREL_YAML(Path, "path"), SORREL_YAML(UUID, "uuid"),
                SORREL_YAML(WipeFilesystem, "wipe_filesystem"))

struct Storage {
  record::List<Directory> Directories;
  record::List<Disk> Disks;
  record::List<v0_1::File> Files;
  record::List<v0_1::Filesystem> Filesystems;
  record::List<Link> Links;
  record::List<v0_1::Raid> Raid;
  SORREL_RECORD(Storage);
};
SORREL_DESCRIBE(Storage, SORREL_YAML(Directories, "directories"), SORREL_YAML(Disks, "disks"),
                SORREL_YAML(Files, "files"), SORREL_YAML(Filesystems, "filesystems"),
                SORREL_YAML(Links, "links"), SORREL_YAML(Raid, "raid"))

struct Config {
  std::string Version;  // the variant's version, read by the dispatch
  std::string Variant;
  v0_1::Plinth Plinth;
  v0_1::Passwd Passwd;
  v0_1::Storage Storage;
  v0_1::Systemd Systemd;

  config::util::Unvalidated<plinth::v3_0::Config> ToPlinth3_0Unvalidated(
      const config::common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_YAML(Version, "version"), SORREL_YAML(Variant, "variant"),
                SORREL_YAML(Plinth, "plinth"), SORREL_YAML(Passwd, "passwd"),
                SORREL_YAML(Storage, "storage"), SORREL_YAML(Systemd, "systemd"))

}  // namespace sorrel::base::v0_1
