// The command line's options, described once. The parser registers them from
// this table, and the manual page and the shell completions are generated
// from it at build time, so the three cannot drift apart.
//
//   CommandLine line;
//   FlagSet flags;
//   Register(line, flags);      // every option below, hidden and deprecated marks included
//   for (const Option& o : Options()) ...  // what the manual and completions list
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "config/common/common.hpp"
#include "internal/flags.hpp"

namespace sorrel::internal {

// Everything the options set.
struct CommandLine {
  config::common::TranslateBytesOptions options;
  std::string input_path;   // --input, or the positional argument
  std::string output_path;  // -o
  bool help = false;
  bool version = false;
};

// What the value of an option names, for the shell completions.
enum class Completes {
  Nothing,    // a boolean, or free text
  File,       // any file
  Directory,  // a directory
  Document,   // a Sorrel document: YAML files
};

struct Option {
  std::string_view name = {};       // long form, without "--"
  std::string_view shorthand = {};  // one character, or ""
  std::string_view usage = {};      // the one line of --help
  // The paragraph of the manual page; plain text, "--" and "-x" spelt out.
  std::string_view manual = {};
  // The placeholder of the value in the manual ("file"); "" for a boolean.
  std::string_view argument = {};
  Completes completes = Completes::Nothing;
  bool hidden = false;          // works, but is neither listed nor completed
  std::string_view deprecated = {};  // the notice's reason; deprecated options are hidden too
  // Where the parsed value goes: exactly one of the two.
  bool* (*bool_target)(CommandLine&) = nullptr;
  std::string* (*string_target)(CommandLine&) = nullptr;

  bool visible() const { return !hidden && deprecated.empty(); }
};

// Every option, in the order they are registered.
std::span<const Option> Options();

// Registers every option of the table with `flags`, its values going to `line`.
void Register(CommandLine& line, FlagSet& flags);

// The positional argument the synopsis and completions name.
inline constexpr std::string_view kInputArgument = "input-file";

}  // namespace sorrel::internal
