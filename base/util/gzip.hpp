// gzip compression at zlib's highest level, for embedding file contents.
//
// The stream carries no file name, comment or modification time, so the same
// contents always compress to the same bytes.
//
//   Result<std::string> gz = GzipCompress(contents);
//   if (!gz) return gz.error();  // zlib's own message
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace sorrel::base::util {

// The gzip stream of `bytes` (level 9, default strategy). Errors carry zlib's
// message.
Result<std::string> GzipCompress(std::string_view bytes);

namespace internal {

// GzipCompress keeps two compressor states per thread and picks one by input
// size; both write the same bytes for every input the small one is given.
enum class DeflaterState { kSmall, kBig };

// The largest input given to the small state (gzip.cpp says why this one).
inline constexpr size_t kSmallDeflaterMaxInput = 1023;

DeflaterState DeflaterStateFor(size_t input_size);

// GzipCompress through the given state, whatever the size.
Result<std::string> GzipCompressWith(DeflaterState state, std::string_view bytes);

}  // namespace internal

}  // namespace sorrel::base::util
