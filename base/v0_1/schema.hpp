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

// Records not declared here are 0.2's, brought in whole; there is no
// `Resource`, `HTTPHeader`, `HTTPHeaders`, `Proxy` or `Tree` in this
// version.
using namespace v0_2;

SORREL_NAMED_STRING(FilesystemOption);

// A config to merge with this one, or to replace it.
struct ConfigReference {
  record::Optional<record::Text> Source;
  v0_1::Verification Verification;
  SORREL_RECORD(ConfigReference);
};
SORREL_DESCRIBE(ConfigReference, SORREL_YAML(Source, "source"),
                SORREL_YAML(Verification, "verification"))

struct CaReference {
  record::Text Source;
  v0_1::Verification Verification;
  SORREL_RECORD(CaReference);
};
SORREL_DESCRIBE(CaReference,
                SORREL_YAML(Source, "source",
                            "URL of the certificate authority's certificate (required)"),
                SORREL_YAML(Verification, "verification"))

// A file's contents, or contents appended to it: fetched from `source`, or
// given inline.
struct FileContents {
  record::Optional<record::Text> Compression;
  record::Optional<record::Text> Source;
  record::Optional<record::Text> Inline;  // becomes a data URL in `source`
  v0_1::Verification Verification;

  // Not both of inline and source.
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(FileContents);
};
SORREL_DESCRIBE(
    FileContents, SORREL_YAML(Compression, "compression", plinth::util::AcceptedCompression),
    SORREL_YAML(Source, "source"),
    SORREL_YAML(
        Inline, "inline",
        "The contents as text, made into a percent-encoded data URL in source; not with source"),
    SORREL_YAML(Verification, "verification"))

using PlinthConfig = v0_5_exp::form::PlinthConfig<ConfigReference>;
using TLS = v0_5_exp::form::TLS<CaReference>;
using Security = v0_5_exp::form::Security<CaReference>;

struct Plinth {
  v0_1::PlinthConfig Config;
  v0_1::Security Security;
  v0_1::Timeouts Timeouts;
  SORREL_RECORD(Plinth);
};
SORREL_DESCRIBE(Plinth, SORREL_YAML(Config, "config"), SORREL_YAML(Security, "security"),
                SORREL_YAML(Timeouts, "timeouts"))

using File = v0_5_exp::form::File<FileContents>;

struct Filesystem {
  record::Text Device;
  record::Optional<record::Text> Format;
  record::Optional<record::Text> Label;
  record::List<FilesystemOption> Options;
  record::Optional<record::Text> Path;
  record::Optional<record::Text> UUID;
  std::optional<bool> WipeFilesystem;
  SORREL_RECORD(Filesystem);
};
SORREL_DESCRIBE(Filesystem, SORREL_YAML(Device, "device"),
                SORREL_YAML(Format, "format", plinth::util::AcceptedFormats),
                SORREL_YAML(Label, "label"), SORREL_YAML(Options, "options"),
                SORREL_YAML(Path, "path"), SORREL_YAML(UUID, "uuid"),
                SORREL_YAML(WipeFilesystem, "wipe_filesystem"))

struct Storage {
  record::List<v0_1::Directory> Directories;
  record::List<v0_1::Disk> Disks;
  record::List<v0_1::File> Files;
  record::List<v0_1::Filesystem> Filesystems;
  record::List<v0_1::Link> Links;
  record::List<v0_1::Raid> Raid;
  SORREL_RECORD(Storage);
};
SORREL_DESCRIBE(Storage, SORREL_YAML(Directories, "directories"), SORREL_YAML(Disks, "disks"),
                SORREL_YAML(Files, "files"), SORREL_YAML(Filesystems, "filesystems"),
                SORREL_YAML(Links, "links"), SORREL_YAML(Raid, "raid"))

struct Sections : v0_2::Sections {
  using Plinth = v0_1::Plinth;
  using Storage = v0_1::Storage;
};

struct Config : v0_3::form::Config<Sections> {
  config::util::Unvalidated<plinth::v3_0::Config> ToPlinth3_0Unvalidated(
      const config::common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_EMBED(v0_3::form::Config<Sections>))

}  // namespace sorrel::base::v0_1
