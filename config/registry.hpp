// The registration routine that fills the translator registry at start-up,
// and the list of keys in registration order (for tests and diagnostics).
#pragma once

#include <string>
#include <vector>

namespace sorrel::config {

// Registers every variant version, in the fixed order of the registry.
void RegisterAll();

std::vector<std::string> RegisteredKeys();

}  // namespace sorrel::config
