// The checks of a Plinth config that change from one spec version to the
// next while the records they run on stay the same. Each spec version has
// one `Rules` object; the validator walk hands it to every record check that
// takes it, so an older version brings in the newer records unchanged and
// only states what it accepts differently.
//
//   const util::Rules& rules = v3_4_experimental::ValidationRules();
//   ValidateWith(config, "json", context::DefaultValidatorFor(rules));
#pragma once

#include <string_view>
#include <vector>

#include "plinth/config/util/url_check.hpp"
#include "plinth/config/util/validations.hpp"
#include "record/record.hpp"
#include "semver/semver.hpp"

namespace sorrel::plinth::util {

struct Rules : record::Rules {
  // The only value `plinth.version` may hold.
  semver::Version SpecVersion;
  // URL schemes and hash functions the version knows.
  URLCheckOptions URLs;
  HashCheckOptions Hashes;
  // The filesystem formats the version knows, compared exactly.
  std::vector<std::string_view> FilesystemFormats;
  // Whether a link must name its target; where it need not, an empty
  // target is the link's own path.
  bool LinkTargetRequired = true;
  // Whether a custom clevis setting needs a pin of its own ("missing
  // required custom clevis pin", with `needsNetwork` alone asking for one);
  // otherwise a missing pin is just not a known one.
  bool ClevisPinRequired = true;
};

// An older version's rules: the next newer version's with `change` made.
template <typename Change>
Rules Amend(const Rules& newer, Change change) {
  Rules rules = newer;
  change(rules);
  return rules;
}

}  // namespace sorrel::plinth::util
