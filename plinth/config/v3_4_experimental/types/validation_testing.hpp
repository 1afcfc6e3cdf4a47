// Helpers for the tests of the 3.4.0-experimental checks: a config that
// passes as it is, and the report of the real validator walk over a config.
//
//   Config c = ValidConfig();
//   c.Storage.Files = {...};
//   EXPECT_EQ(Validated(c), "error at $.storage.files.0.path: path not absolute\n");
#pragma once

#include <string>

#include "context/validate/validate.hpp"
#include "plinth/config/v3_4_experimental/types/config.hpp"

namespace sorrel::plinth::v3_4_experimental::testing {

// Empty but for the version, so that the version check is silent.
inline Config ValidConfig() {
  Config c;
  c.Plinth.Version = SpecVersion.String();
  return c;
}

// Report::String() of the walk with the given rules (the version's own by
// default), as the pipeline runs it on every output config.
inline std::string Validated(const Config& c, const util::Rules& rules = ValidationRules()) {
  return context::ValidateWith(c, "json", context::DefaultValidatorFor(rules)).String();
}

inline Resource Source(std::string url) {
  Resource r;
  r.Source = std::move(url);
  return r;
}

}  // namespace sorrel::plinth::v3_4_experimental::testing
