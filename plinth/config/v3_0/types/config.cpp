/*
 * Gives the 3.0.0 records their checks, largely by handing this version's fields to functions
 * shared with v3_4_experimental. What the version accepts comes in through the rules, which start
 * from 3.1.0's and change only the version and the hash setting.
 */
#include "plinth/config/v3_0/types/config.hpp"

#include "plinth/config/util/url_check.hpp"
#include "plinth/config/v3_4_experimental/types/disk_checks.hpp"

namespace sorrel::plinth::v3_0 {

namespace checks = v3_4_experimental;

const util::Rules& ValidationRules() {
  // Built on the first call and kept from then on, so the returned reference stays valid. A
  // "sha256" hash becomes an unrecognized function under these rules.
  static const util::Rules rules = util::Amend(v3_1::ValidationRules(), [](util::Rules& r) {
    r.SpecVersion = SpecVersion;
    r.Hashes.AcceptSHA256 = false;
  });
  return rules;
}

// Without a source the reference says nothing to fetch, which this version
// lets pass.
Report ConfigReference::Validate(const ContextPath& path, const util::Rules& rules) const {
  Report r;
  r.AddOnError(path.Append("source"), util::validateURLNilOK(Source, rules.URLs));
  return r;
}

// Even an empty source is a URL to check, and has no scheme.
Report CaReference::Validate(const ContextPath& path, const util::Rules& rules) const {
  Report r;
  r.AddOnError(path.Append("source"), util::validateURL(Source, rules.URLs));
  return r;
}

Report FileContents::Validate(const ContextPath& path, const util::Rules& rules) const {
  return checks::validateFetched(path, Compression, Verification.Hash, Source, rules, SourceEncoded);
}

Report Plinth::Validate(const ContextPath& path, const util::Rules& rules) const {
  return checks::ValidateSpecVersion(path, Version, rules);
}

Report File::Validate(const ContextPath& path) const {
  return checks::ValidateFile(path, *this, Mode, Contents.Source.has_value());
}

Report Filesystem::Validate(const ContextPath& path, const util::Rules& rules) const {
  // Only the list of formats is taken from the rules; the record's own fields go in as the facts
  // drawn from it.
  return checks::validateFilesystem(path, checks::FilesystemFactsOf(*this),
                                    rules.FilesystemFormats);
}

}  // namespace sorrel::plinth::v3_0
