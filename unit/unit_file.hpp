// Deserialize: the systemd unit-file parser behind the unit and drop-in checks.
//
// A unit file is a list of sections ("[Service]") holding options
// ("ExecStart=/bin/true"). Deserialize returns the options in text order, or
// the first problem found; it reads nothing but the given text.
//
//   DeserializeResult r = Deserialize("[Service]\nExecStart=/bin/true\n");
//   // r.options == {{"Service", "ExecStart", "/bin/true"}}, r.error is empty
//
//   Deserialize("[Unit]\nDescription\n").error->text
//   // "unexpected newline encountered while parsing option name"
//
// The rules, in short: text before the first section header is skipped;
// "#" and ";" start comments, and a comment line ending in "\" (optionally
// followed by one space) carries on to the next line; a value line ending in
// "\" continues on the next line, the backslash and a line feed kept in the
// value. Lines may not run kLineMax bytes without a line end, as judged by a
// look at the kReadAhead-byte read-ahead buffer before each lexing step (so a
// long line is caught only when enough of it is buffered at that point).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"

namespace sorrel::unit {

// One option of a unit file.
struct UnitOption {
  std::string Section;  // as written between "[" and "]", not trimmed
  std::string Name;     // trimmed of white space
  std::string Value;    // trimmed; one trailing line feed kept after a continued line
  bool operator==(const UnitOption&) const = default;
};

// The options in text order, or (when `error` is set) no options at all.
struct DeserializeResult {
  std::vector<UnitOption> options;
  Status error;
};

DeserializeResult Deserialize(std::string_view text);

inline constexpr size_t kLineMax = 2048;
inline constexpr size_t kReadAhead = 4096;

inline constexpr std::string_view ErrLineTooLong = "line too long (max 2048 bytes)";
inline constexpr std::string_view ErrSectionUnterminated = "unable to find end of section";
inline constexpr std::string_view ErrNewlineInOptionName =
    "unexpected newline encountered while parsing option name";
inline constexpr std::string_view ErrEOF = "EOF";
// Followed by the section name, ": " and the offending bytes in decimal, e.g.
// "found garbage after section name Unit: [120 32 121]".
inline constexpr std::string_view ErrGarbageAfterSection = "found garbage after section name ";

// Unicode White_Space, the set the parser trims.
bool IsSpace(char32_t rune);
// `text` without leading and trailing white space; bytes that are not valid
// UTF-8 are never white space.
std::string_view TrimSpace(std::string_view text);

}  // namespace sorrel::unit
