#include "plinth/config/v3_4_experimental/types/config.hpp"

#include "plinth/config/shared/errors/errors.hpp"
#include "plinth/config/util/url_check.hpp"

namespace sorrel::plinth::v3_4_experimental {

using errors::Err;
namespace {

// A config to merge, a replacement or a certificate authority is useless
// without somewhere to fetch it from, unlike a file's contents, which may
// be left empty.
Status validateRequiredSource(std::optional<std::string_view> source,
                              const util::URLCheckOptions& urls) {
  if (!source || source->empty()) return Err(errors::ErrSourceRequired);
  return util::validateURL(*source, urls);
}

// Each resource of `list` at its own index under `key`. The resource's own
// checks look at the same source again at its `source` key: a bad URL is
// reported at both places, a missing one only here.
void RequireSources(Report& r, const ContextPath& path, std::string_view key,
                    const record::List<Resource>& list, const util::Rules& rules) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (Status s = validateRequiredSource(list[i].Source, rules.URLs)) {
      r.AddOnError(path.Append({std::string(key), static_cast<int64_t>(i)}), s);
    }
  }
}

void CheckProxy(Report& r, const ContextPath& path, std::string_view key,
                std::optional<std::string_view> proxy, util::ProxyField field) {
  util::ProxyFindings f = util::validateProxyURL(proxy, field);
  if (!f.error && !f.warning) return;
  const ContextPath at = path.Append(std::string(key));
  r.AddOnError(at, f.error);
  r.AddOnWarn(at, f.warning);
}

}  // namespace

const util::Rules& ValidationRules() {
  static const util::Rules rules = [] {
    util::Rules r;
    r.SpecVersion = SpecVersion;
    r.URLs.AcceptGS = true;
    r.Hashes.AcceptSHA256 = true;
    r.FilesystemFormats = {"xfs", "ext4", "none", "swap", "vfat", "btrfs"};
    return r;
  }();
  return rules;
}

Report Plinth::Validate(const ContextPath& path, const util::Rules& rules) const {
  return ValidateSpecVersion(path, Version, rules);
}

Report ValidateSpecVersion(const ContextPath& path, std::string_view text,
                           const util::Rules& rules) {
  Report r;
  auto version = semver::NewVersion(text);
  if (!version) {
    r.AddOnError(path.Append("version"), Err(errors::ErrConfigVersionUnparsable));
  } else if (*version != rules.SpecVersion) {
    // Build metadata counts too: 3.4.0-experimental+b is another version.
    r.AddOnError(path.Append("version"), Err(errors::ErrConfigVersionUnsupported));
  }
  return r;
}

Report PlinthConfig::Validate(const ContextPath& path, const util::Rules& rules) const {
  Report r;
  RequireSources(r, path, "merge", Merge, rules);
  return r;
}

Report Proxy::Validate(const ContextPath& path) const {
  Report r;
  // A plain-HTTP proxy is no weaker than the plain-HTTP resources it
  // serves; for HTTPS resources it carries their requests' set-up (and any
  // proxy credentials) in the clear, which is worth a warning but works.
  CheckProxy(r, path, "httpProxy", HTTPProxy, util::ProxyField::HTTP);
  CheckProxy(r, path, "httpsProxy", HTTPSProxy, util::ProxyField::HTTPS);
  return r;
}

Report TLS::Validate(const ContextPath& path, const util::Rules& rules) const {
  Report r;
  RequireSources(r, path, "certificateAuthorities", CertificateAuthorities, rules);
  return r;
}

}  // namespace sorrel::plinth::v3_4_experimental
