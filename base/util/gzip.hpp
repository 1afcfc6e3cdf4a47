// gzip compression at zlib's highest level, for embedding file contents.
//
// The stream carries no file name, comment or modification time, so the same
// contents always compress to the same bytes.
//
//   Result<std::string> gz = GzipCompress(contents);
//   if (!gz) return gz.error();  // zlib's own message
#pragma once

#include <string>
#include <string_view>

#include "support/error.hpp"

namespace sorrel::base::util {

// The gzip stream of `bytes` (level 9, default strategy). Errors carry zlib's
// message.
Result<std::string> GzipCompress(std::string_view bytes);

}  // namespace sorrel::base::util
