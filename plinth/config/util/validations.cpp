/*
 * Checks config values and returns an error value for a bad one, nothing for a good one. Absent
 * values pass, so these checks do not enforce that a field is set. validateHash builds on
 * HashParts for the split and on HashFunctions for the names and digest lengths the options allow.
 */
#include "plinth/config/util/validations.hpp"

#include <string_view>

#include "plinth/config/shared/errors/errors.hpp"

namespace sorrel::plinth::util {

using errors::Err;
namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsGUID(std::string_view s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 8 + 1 + 4 = 13, 18 and 23.
    bool dash_here = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash_here ? s[i] != '-' : !IsHex(s[i])) return false;
  }
  return true;
}

}  // namespace

Status validateGUID(std::optional<std::string_view> guid) {
  if (!guid || guid->empty() || IsGUID(*guid)) return std::nullopt;
  return Err(errors::ErrGUIDMalformed);
}

Result<HashSpec> HashParts(std::optional<std::string_view> hash) {
  if (!hash) return HashSpec{};
  size_t dash = hash->find('-');
  if (dash == std::string::npos) return Err(errors::ErrHashMalformed);
  return HashSpec{std::string(hash->substr(0, dash)), std::string(hash->substr(dash + 1))};
}

std::span<const HashFunction> HashFunctions(const HashCheckOptions& options) {
  static constexpr HashFunction kAll[] = {{"sha512", 128}, {"sha256", 64}};
  // The options pick a prefix of the table, so "sha512" must stay first: a count of 1 leaves
  // "sha256" out.
  return std::span(kAll).first(options.AcceptSHA256 ? 2 : 1);
}

Status validateHash(std::optional<std::string_view> hash, const HashCheckOptions& options) {
  if (!hash) return std::nullopt;
  auto parts = HashParts(hash);
  if (!parts) return parts.error();
  for (const HashFunction& f : HashFunctions(options)) {
    // A name that is not in the allowed list skips the length test, so a refused "sha256" is
    // reported as unrecognized whatever its digest.
    if (parts->Function != f.name) continue;
    if (parts->Digest.size() != f.digest_length) return Err(errors::ErrHashSizeIncorrect);
    return std::nullopt;
  }
  return Err(errors::ErrHashFunctionUnrecognized);
}

Status validateMode(const std::optional<int64_t>& mode) {
  if (mode && (*mode < 0 || *mode > kModeMax)) return Err(errors::ErrModeIllegal);
  return std::nullopt;
}

}  // namespace sorrel::plinth::util
