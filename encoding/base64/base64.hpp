// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
//
//   Base64Encode("hi") == "aGk=";
//   Base64EncodedLen(2) == 4;
//   Base64Decode("aGk=")  // -> "hi"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace sorrel::encoding {

// Length of the padded encoding of `n` bytes, without building it.
constexpr size_t Base64EncodedLen(size_t n) { return (n + 2) / 3 * 4; }

std::string Base64Encode(std::string_view bytes);
// Appends the encoding to `out`, for callers that build a larger text.
void Base64EncodeTo(std::string_view bytes, std::string& out);
// Writes the encoding at `out`, which has room for Base64EncodedLen bytes;
// returns the end of what it wrote.
char* Base64EncodeAt(std::string_view bytes, char* out);

// Strict decoding of padded standard base64: the length must be a multiple
// of four, padding only at the end, and the unused bits of the last symbol
// zero. The error names the offset of the first offending byte.
Result<std::string> Base64Decode(std::string_view text);

}  // namespace sorrel::encoding
