// The registration routine that fills the translator registry at start-up,
// and what it holds, for tests and diagnostics: the keys in registration
// order, and the versions the dispatch hands a translator as newer.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/decode.hpp"

namespace sorrel::config {

// Registers every variant version, in the fixed order of the registry.
void RegisterAll();

std::vector<std::string> RegisteredKeys();

// A registered version as the key reference and the editor schemas see it:
// its root record and the rules its output is checked by (which name the
// output's spec version). Entries a test registered without a root are
// left out.
struct RegisteredVersion {
  std::string_view variant, version;
  const record::TypeDesc* root = nullptr;
  const record::Rules& (*rules)() = nullptr;  // null when registered without
};
std::vector<RegisteredVersion> RegisteredVersions();

// The registered versions of `variant` newer than `version`, oldest first;
// empty for the newest and for a key not registered.
std::span<const decode::OtherVersion> NewerVersions(std::string_view variant,
                                                    std::string_view version);

}  // namespace sorrel::config
