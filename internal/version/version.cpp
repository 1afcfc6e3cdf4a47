#include "internal/version/version.hpp"

#ifndef SORREL_RELEASE
#error "SORREL_RELEASE must be defined by the build"
#endif

namespace sorrel::internal::version {

const std::string_view Raw = SORREL_RELEASE;

std::string String() { return "Sorrel " + std::string(Raw); }

}  // namespace sorrel::internal::version
