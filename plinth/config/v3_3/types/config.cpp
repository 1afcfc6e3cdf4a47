/*
 * Supplies the 3.3.0 rules, built once on first use from the 3.4.0-experimental ones with only
 * SpecVersion changed.
 */
#include "plinth/config/v3_3/types/config.hpp"

namespace sorrel::plinth::v3_3 {

const util::Rules& ValidationRules() {
  static const util::Rules rules = util::Amend(v3_4_experimental::ValidationRules(),
                                               [](util::Rules& r) { r.SpecVersion = SpecVersion; });
  return rules;
}

}  // namespace sorrel::plinth::v3_3
