// The Plinth config of spec version 3.4.0-experimental: the root record, its
// top section (the spec version, configs to combine with this one, and the
// settings for fetching resources), and the version's constant and rules.
//
//   Config c;
//   c.Plinth.Version = SpecVersion.String();  // "3.4.0-experimental"
//   ValidateWith(c, "json", context::DefaultValidatorFor(ValidationRules()));
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plinth/config/util/rules.hpp"
#include "plinth/config/v3_4_experimental/types/kernel_arguments.hpp"
#include "plinth/config/v3_4_experimental/types/passwd.hpp"
#include "plinth/config/v3_4_experimental/types/resource.hpp"
#include "plinth/config/v3_4_experimental/types/storage.hpp"
#include "plinth/config/v3_4_experimental/types/systemd.hpp"
#include "record/record.hpp"
#include "semver/semver.hpp"

namespace sorrel::plinth::v3_4_experimental {

// 3.4.0-experimental: what translators write into `plinth.version`.
inline const semver::Version SpecVersion{3, 4, 0, "experimental", ""};
// What this version accepts where versions differ; SpecVersion among them.
const util::Rules& ValidationRules();

SORREL_NAMED_STRING(NoProxyItem);

struct PlinthConfig {
  record::List<Resource> Merge;
  Resource Replace;

  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(PlinthConfig);
};
SORREL_DESCRIBE(PlinthConfig, SORREL_JSON(Merge, "merge,omitempty"),
                SORREL_JSON(Replace, "replace,omitempty"))

struct Proxy {
  record::Optional<record::Text> HTTPProxy;
  record::Optional<record::Text> HTTPSProxy;
  record::List<NoProxyItem> NoProxy;

  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Proxy);
};
SORREL_DESCRIBE(Proxy, SORREL_JSON(HTTPProxy, "httpProxy,omitempty"),
                SORREL_JSON(HTTPSProxy, "httpsProxy,omitempty"),
                SORREL_JSON(NoProxy, "noProxy,omitempty"))

struct TLS {
  record::List<Resource> CertificateAuthorities;

  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(TLS);
};
SORREL_DESCRIBE(TLS, SORREL_JSON(CertificateAuthorities, "certificateAuthorities,omitempty"))

struct Security {
  v3_4_experimental::TLS TLS;
  SORREL_RECORD(Security);
};
SORREL_DESCRIBE(Security, SORREL_JSON(TLS, "tls,omitempty"))

struct Timeouts {
  record::Optional<int64_t> HTTPResponseHeaders;
  record::Optional<int64_t> HTTPTotal;
  SORREL_RECORD(Timeouts);
};
SORREL_DESCRIBE(Timeouts, SORREL_JSON(HTTPResponseHeaders, "httpResponseHeaders,omitempty"),
                SORREL_JSON(HTTPTotal, "httpTotal,omitempty"))

// The check of `plinth.version` at `path`: the text must parse and be the
// version of `rules`.
Report ValidateSpecVersion(const ContextPath& path, std::string_view text,
                           const util::Rules& rules);

struct Plinth {
  PlinthConfig Config;
  v3_4_experimental::Proxy Proxy;
  v3_4_experimental::Security Security;
  v3_4_experimental::Timeouts Timeouts;
  record::Text Version;

  // `Version` parsed, or the parse error.
  Result<semver::Version> Semver() const { return semver::NewVersion(Version); }
  Report Validate(const ContextPath& path, const util::Rules& rules) const;
  SORREL_RECORD(Plinth);
};
SORREL_DESCRIBE(Plinth, SORREL_JSON(Config, "config,omitempty"),
                SORREL_JSON(Proxy, "proxy,omitempty"), SORREL_JSON(Security, "security,omitempty"),
                SORREL_JSON(Timeouts, "timeouts,omitempty"),
                SORREL_JSON(Version, "version,omitempty"))

struct Config {
  v3_4_experimental::Plinth Plinth;  // always written, even when empty
  v3_4_experimental::KernelArguments KernelArguments;
  v3_4_experimental::Passwd Passwd;
  v3_4_experimental::Storage Storage;
  v3_4_experimental::Systemd Systemd;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_JSON(Plinth, "plinth"),
                SORREL_JSON(KernelArguments, "kernelArguments,omitempty"),
                SORREL_JSON(Passwd, "passwd,omitempty"), SORREL_JSON(Storage, "storage,omitempty"),
                SORREL_JSON(Systemd, "systemd,omitempty"))

}  // namespace sorrel::plinth::v3_4_experimental
