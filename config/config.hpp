// Dispatch: reads only the `variant` and `version` header of a Sorrel
// document, finds the byte-level translator registered for that pair and
// hands it the whole document.
//
//   BytesResult r = config::TranslateBytes(bytes, options);
//   if (r.error) ...  // r.report holds every finding either way
#pragma once

#include <string>
#include <string_view>

#include "config/common/common.hpp"
#include "record/record.hpp"
#include "semver/semver.hpp"

namespace sorrel::config {

// The only entry the command line calls.
common::BytesResult TranslateBytes(std::string_view input, const common::TranslateBytesOptions& options);

// Adds a registry entry under "variant+version" (the version already in its
// normal form). Registering a key twice is a defect: it panics. `root` is
// the version's root record, through which the dispatch tells an older
// version's translator which keys the newer versions read; versions of one
// variant are registered oldest first. `rules` gives the checks of its
// output's spec version.
void RegisterTranslator(const std::string& variant, const std::string& version,
                        common::VariantTranslator translator,
                        const record::TypeDesc* root = nullptr,
                        const record::Rules& (*rules)() = nullptr);

// The translator for a parsed version, or
// "No translator exists for variant %s with version %s".
Result<common::VariantTranslator> getTranslator(const std::string& variant, const semver::Version& version);

}  // namespace sorrel::config
