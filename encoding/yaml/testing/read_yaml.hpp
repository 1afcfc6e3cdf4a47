// Test help: YAML read back into a value tree the way a consumer of Sorrel's
// output would, with libyaml and the YAML 1.2 core schema.
//
//   Result<Tree> t = ReadYAML("kind: MachineConfig\nspec:\n  fips: true");
//   t->root().Find("spec")->Find("fips")->boolean();  // true
//
// Stricter than a plain reader, so that a test fails on output that some
// reader might take differently: a plain scalar that a YAML 1.1 reader would
// resolve to anything but a text (yes, 0755, 2001-12-14, <<, ...) is an
// error, and so are explicit tags, aliases, keys that are not texts, and
// anything but exactly one document.
#pragma once

#include <string>

#include "encoding/value/value.hpp"
#include "support/error.hpp"

namespace sorrel::encoding::testing {

Result<Tree> ReadYAML(const std::string& text);

}  // namespace sorrel::encoding::testing
