// The Plinth config of spec version 3.0.0, as its differences from 3.1.0:
// no proxy; configs to merge, certificate authorities and file contents
// are three reference records of their own, without HTTP headers; no mount
// options. "sha256" is an unknown hash function (its rules).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plinth/config/util/rules.hpp"
#include "plinth/config/v3_1/types/config.hpp"
#include "record/record.hpp"
#include "semver/semver.hpp"

namespace sorrel::plinth::v3_0 {

// Records not declared here are 3.1.0's, brought in whole; there is no
// `Resource`, `HTTPHeader`, `HTTPHeaders`, `Proxy`, `NoProxyItem` or
// `MountOption` in this version.
using namespace v3_1;

inline const semver::Version SpecVersion{3, 0, 0, "", ""};
const util::Rules& ValidationRules();

// A config to merge with this one, or to replace it.
struct ConfigReference {
  record::Optional<record::Text> Source;  // written even when absent, as null
  v3_0::Verification Verification;

  std::string Key() const { return Source.value_or("").str(); }
  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(ConfigReference);
};
SORREL_DESCRIBE(ConfigReference, SORREL_JSON(Source, "source"),
                SORREL_JSON(Verification, "verification,omitempty"))

struct CaReference {
  record::Text Source;
  v3_0::Verification Verification;

  std::string Key() const { return Source.str(); }
  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(CaReference);
};
SORREL_DESCRIBE(CaReference, SORREL_JSON(Source, "source"),
                SORREL_JSON(Verification, "verification,omitempty"))

// A file's contents, or contents appended to it; appending the same twice
// is allowed, so it has no identity.
struct FileContents {
  record::Optional<record::Text> Compression;
  record::Optional<record::Text> Source;
  v3_0::Verification Verification;
  bool SourceEncoded = false;  // as in Resource

  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(FileContents);
};
SORREL_DESCRIBE(FileContents, SORREL_JSON(Compression, "compression,omitempty"),
                SORREL_JSON(Source, "source,omitempty"),
                SORREL_JSON(Verification, "verification,omitempty"))

struct PlinthConfig {
  record::List<v3_0::ConfigReference> Merge;
  v3_0::ConfigReference Replace;
  SORREL_RECORD(PlinthConfig);
};
SORREL_DESCRIBE(PlinthConfig, SORREL_JSON(Merge, "merge,omitempty"),
                SORREL_JSON(Replace, "replace,omitempty"))

struct TLS {
  record::List<v3_0::CaReference> CertificateAuthorities;
  SORREL_RECORD(TLS);
};
SORREL_DESCRIBE(TLS, SORREL_JSON(CertificateAuthorities, "certificateAuthorities,omitempty"))

struct Security {
  v3_0::TLS TLS;
  SORREL_RECORD(Security);
};
SORREL_DESCRIBE(Security, SORREL_JSON(TLS, "tls,omitempty"))

struct Plinth {
  v3_0::PlinthConfig Config;
  v3_0::Security Security;
  v3_0::Timeouts Timeouts;
  record::Text Version;

  Result<semver::Version> Semver() const { return semver::NewVersion(Version); }
  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(Plinth);
};
SORREL_DESCRIBE(Plinth, SORREL_JSON(Config, "config,omitempty"),
                SORREL_JSON(Security, "security,omitempty"),
                SORREL_JSON(Timeouts, "timeouts,omitempty"),
                SORREL_JSON(Version, "version,omitempty"))

struct FileEmbedded1 {
  record::List<v3_0::FileContents> Append;
  v3_0::FileContents Contents;
  record::Optional<int64_t> Mode;

  // Contents may be appended more than once, and have no identity anyway.
  const record::NameSet& IgnoreDuplicates() const {
    static const record::NameSet fields{"Append"};
    return fields;
  }
  SORREL_RECORD(FileEmbedded1);
};
SORREL_DESCRIBE(FileEmbedded1, SORREL_JSON(Append, "append,omitempty"),
                SORREL_JSON(Contents, "contents,omitempty"), SORREL_JSON(Mode, "mode,omitempty"))

struct File : v3_0::Node, v3_0::FileEmbedded1 {
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(File);
};
SORREL_DESCRIBE(File, SORREL_EMBED(Node), SORREL_EMBED(FileEmbedded1))

struct Filesystem {
  record::Text Device;
  record::Optional<record::Text> Format;
  record::Optional<record::Text> Label;
  record::List<v3_0::FilesystemOption> Options;
  record::Optional<record::Text> Path;
  record::Optional<record::Text> UUID;
  std::optional<bool> WipeFilesystem;

  std::string Key() const { return Device.str(); }
  const record::NameSet& IgnoreDuplicates() const {
    static const record::NameSet fields{"Options"};
    return fields;
  }
  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(Filesystem);
};
SORREL_DESCRIBE(Filesystem, SORREL_JSON(Device, "device"), SORREL_JSON(Format, "format,omitempty"),
                SORREL_JSON(Label, "label,omitempty"), SORREL_JSON(Options, "options,omitempty"),
                SORREL_JSON(Path, "path,omitempty"), SORREL_JSON(UUID, "uuid,omitempty"),
                SORREL_JSON(WipeFilesystem, "wipeFilesystem,omitempty"))

struct StorageKinds : v3_1::StorageKinds {
  using File = v3_0::File;
  using Filesystem = v3_0::Filesystem;
};
using Storage = v3_1::form::Storage<StorageKinds>;

struct Sections : v3_1::Sections {
  using Plinth = v3_0::Plinth;
  using Storage = v3_0::Storage;
};
using Config = v3_2::form::Config<Sections>;

}  // namespace sorrel::plinth::v3_0
