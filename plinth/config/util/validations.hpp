// Small shared checks of Plinth config values: partition GUIDs, hash
// specifiers and file modes.
//
//   validateGUID("0FC63DAF-8483-4772-8E79-3D69D8477DE4")  -> no error
//   HashParts("sha512-abc-def")  -> {"sha512", "abc-def"}
//   validateHash("sha256-" + 64 characters, {.AcceptSHA256 = false})
//       -> "unrecognized hash function"
//   validateMode(4096)  -> "illegal file mode"
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace sorrel::plinth::util {

// No error when absent or empty, or when the text is 8, 4, 4, 4 and 12
// hexadecimal digits (either case) joined by "-"; otherwise the "doesn't
// match the form" message.
Status validateGUID(std::optional<std::string_view> guid);

struct HashSpec {
  std::string Function;
  std::string Digest;
  bool operator==(const HashSpec&) const = default;
};

// The text split at its first "-" into function name and digest (the digest
// may hold more "-"); two empty texts when absent; "malformed hash specifier"
// without any "-".
Result<HashSpec> HashParts(std::optional<std::string_view> hash);

// What the spec version being checked accepts; the defaults are the newest.
struct HashCheckOptions {
  bool AcceptSHA256 = true;  // "sha256", accepted from 3.1.0 on ("sha512" always is)
};

struct HashFunction {
  std::string_view name;
  size_t digest_length;  // in hex digits
};
// The hash functions known under `options`, the strongest first.
std::span<const HashFunction> HashFunctions(const HashCheckOptions& options);

// Nothing when absent. Otherwise "malformed hash specifier", "incorrect size
// for hash sum" when the digest of a known function is not 64 (sha256) or 128
// (sha512) characters long, or "unrecognized hash function" (names are
// case-sensitive). Only the length of a digest is tested.
Status validateHash(std::optional<std::string_view> hash, const HashCheckOptions& options = {});

inline constexpr int64_t kModeMax = 07777;
// "illegal file mode" when present and outside 0 to kModeMax.
Status validateMode(const std::optional<int64_t>& mode);

}  // namespace sorrel::plinth::util
