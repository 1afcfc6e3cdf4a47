// The release this build of Sorrel is, fixed at build time.
//
//   version::Raw       // "0.15.3"
//   version::String()  // "Sorrel 0.15.3", what --version prints
#pragma once

#include <string>
#include <string_view>

namespace sorrel::internal::version {

extern const std::string_view Raw;

std::string String();

}  // namespace sorrel::internal::version
