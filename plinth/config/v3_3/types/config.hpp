// The Plinth config of spec version 3.3.0: every record is the
// 3.4.0-experimental one; only the version and its rules differ.
#pragma once

#include "plinth/config/util/rules.hpp"
#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "semver/semver.hpp"

namespace sorrel::plinth::v3_3 {

// Every record is the newer one: brought in whole.
using namespace v3_4_experimental;

inline const semver::Version SpecVersion{3, 3, 0, "", ""};
const util::Rules& ValidationRules();

}  // namespace sorrel::plinth::v3_3
