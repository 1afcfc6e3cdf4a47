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

#include "config/common/common.hpp"
#include "internal/flags.hpp"
#include "internal/option.hpp"

namespace sorrel::internal {

// Everything the options set.
struct CommandLine {
  config::common::TranslateBytesOptions options;
  std::string input_path;   // --input, or the positional argument
  std::string output_path;  // -o
  bool help = false;
  bool version = false;
};

using Option = OptionOf<CommandLine>;

// Every option, in the order they are registered.
std::span<const Option> Options();

// Registers every option of the table with `flags`, its values going to `line`.
void Register(CommandLine& line, FlagSet& flags);

// The positional argument the synopsis and completions name.
inline constexpr std::string_view kInputArgument = "input-file";

}  // namespace sorrel::internal
