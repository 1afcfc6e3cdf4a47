#include "semver/semver.hpp"

#include <limits>

#include "support/quote.hpp"

namespace sorrel::semver {
namespace {

// Everything after the first `delim` is split off and returned; `text` keeps
// what came before. Without `delim` nothing changes and "" is returned.
std::string_view SplitOff(std::string_view& text, char delim) {
  size_t at = text.find(delim);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + 1);
  text = text.substr(0, at);
  return rest;
}

bool IsIdentifierChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// Empty, or non-empty runs of [0-9A-Za-z-] joined by single dots.
Status ValidateIdentifier(std::string_view id) {
  if (id.empty()) return std::nullopt;
  bool run = false;  // inside a non-empty identifier
  for (char c : id) {
    if (c == '.' && run) {
      run = false;
    } else if (IsIdentifierChar(c)) {
      run = true;
    } else {
      run = false;
      break;
    }
  }
  if (run) return std::nullopt;
  return Error(std::string(id) + " is not a valid semver identifier");
}

// Base-10 conversion into the signed 64-bit range. Scans left to right and
// stops at the first fault, so "99999999999999999999x" is out of range while
// "1x" is a syntax error.
Result<int64_t> ParseInt64(std::string_view piece) {
  auto fail = [&](const char* cause) { return Error("parsing " + Quote(piece) + ": " + cause); };
  if (piece.empty()) return fail("invalid syntax");
  constexpr uint64_t kMax = std::numeric_limits<int64_t>::max();
  uint64_t n = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return fail("invalid syntax");
    uint64_t d = static_cast<uint64_t>(c - '0');
    if (n > (kMax - d) / 10) return fail("value out of range");
    n = n * 10 + d;
  }
  return static_cast<int64_t>(n);
}

}  // namespace

Status Version::Set(std::string_view text) {
  std::string_view metadata = SplitOff(text, '+');
  std::string_view pre_release = SplitOff(text, '-');

  // At most three pieces: the third keeps any further dots, so that a fourth
  // number shows up as a conversion failure of the last piece.
  std::string_view pieces[3];
  size_t count = 0;
  std::string_view rest = text;
  while (count < 2) {
    size_t dot = rest.find('.');
    if (dot == std::string_view::npos) break;
    pieces[count++] = rest.substr(0, dot);
    rest = rest.substr(dot + 1);
  }
  pieces[count++] = rest;
  if (count != 3) return Error(std::string(text) + " is not in dotted-tri format");

  if (Status err = ValidateIdentifier(pre_release)) {
    return Error("failed to validate pre-release: " + err->text);
  }
  if (Status err = ValidateIdentifier(metadata)) {
    return Error("failed to validate metadata: " + err->text);
  }

  int64_t numbers[3];
  for (size_t i = 0; i < 3; ++i) {
    Result<int64_t> n = ParseInt64(pieces[i]);
    if (!n) return n.error();
    numbers[i] = *n;
  }

  Major = numbers[0];
  Minor = numbers[1];
  Patch = numbers[2];
  PreRelease.assign(pre_release);
  Metadata.assign(metadata);
  return std::nullopt;
}

std::string Version::String() const {
  std::string out =
      std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Patch);
  if (!PreRelease.empty()) out += "-" + PreRelease;
  if (!Metadata.empty()) out += "+" + Metadata;
  return out;
}

Result<Version> NewVersion(std::string_view text) {
  Version v;
  if (Status err = v.Set(text)) return *err;
  return v;
}

}  // namespace sorrel::semver
