/*
 * States the accepted formats, hashes, modes and compressions of output fields as value lists,
 * patterns or ranges. Formats and hashes are read from the version's rules, which must therefore
 * be supplied, while modes and compressions are the same for every version.
 */
#include "plinth/config/util/accepted.hpp"

#include <string>

#include "plinth/config/util/rules.hpp"
#include "support/panic.hpp"

namespace sorrel::plinth::util {

namespace {

// A null pointer and rules of another type both make the cast yield null, so both end in the
// panic.
const Rules& Of(const record::Rules* rules) {
  const auto* own = dynamic_cast<const Rules*>(rules);
  if (!own) Panic("the accepted values of an output field need the output's rules");
  return *own;
}

// "^(sha512-.{128}|sha256-.{64})$": only a digest's length is checked.
std::string HashPattern(const HashCheckOptions& options) {
  // The first function opens the group with "^(" and later ones add "|", so the list must not be
  // empty or the closing ")$" would stand alone.
  std::string pattern;
  for (const HashFunction& f : HashFunctions(options)) {
    pattern += pattern.empty() ? "^(" : "|";
    pattern += std::string(f.name) + "-.{" + std::to_string(f.digest_length) + "}";
  }
  return pattern + ")$";
}

}  // namespace

record::Accepted AcceptedFormats(const record::Rules* rules) {
  record::Accepted a;
  a.values.assign(Of(rules).FilesystemFormats.begin(), Of(rules).FilesystemFormats.end());
  a.values.push_back("");
  return a;
}

record::Accepted AcceptedHash(const record::Rules* rules) {
  // A pattern for each set of functions, kept for the program's life.
  static const std::string kWithSHA256 = HashPattern({.AcceptSHA256 = true});
  static const std::string kWithout = HashPattern({.AcceptSHA256 = false});
  record::Accepted a;
  a.pattern = Of(rules).Hashes.AcceptSHA256 ? kWithSHA256 : kWithout;
  return a;
}

record::Accepted AcceptedMode(const record::Rules*) {
  record::Accepted a;
  a.minimum = 0;
  a.maximum = kModeMax;
  return a;
}

record::Accepted AcceptedCompression(const record::Rules*) { return {{"gzip", ""}, {}, {}, {}}; }

}  // namespace sorrel::plinth::util
