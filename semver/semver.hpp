// Semantic versions: `Version` holds the three numbers, the pre-release and the
// build metadata of a version text, and prints it back in canonical form.
// Only equality and the text form are offered; nothing orders versions.
//
//   Result<Version> v = NewVersion("01.4.0-rc.1+build-7");
//   v->String();  // "1.4.0-rc.1+build-7"
//
// Parse failures are error values with fixed texts, for instance
// "1.2 is not in dotted-tri format" or `parsing "3.4": invalid syntax`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace sorrel::semver {

struct Version {
  int64_t Major = 0;
  int64_t Minor = 0;
  int64_t Patch = 0;
  std::string PreRelease;  // dot-separated identifiers without the leading "-"
  std::string Metadata;    // dot-separated identifiers without the leading "+"

  // Parses `text` into this record; on failure the record is left as it was.
  Status Set(std::string_view text);
  // "%d.%d.%d", then "-PreRelease" and "+Metadata" when they are not empty.
  std::string String() const;

  bool operator==(const Version&) const = default;
};

Result<Version> NewVersion(std::string_view text);

}  // namespace sorrel::semver
