// sorrel-check's command line, described once (internal/option.hpp): the
// parser registers it and its manual page and completions are rendered
// from it.
#pragma once

#include <span>
#include <string>

#include "internal/option.hpp"
#include "sorrel/sorrel.hpp"

namespace sorrel::checker {

// Everything the options set, as given; Run checks the values.
struct CommandLine {
  sorrel::Options options;
  std::string format = "gnu";
  std::string jobs;  // "" = one per CPU
  bool help = false;
  bool version = false;
};

using Option = internal::OptionOf<CommandLine>;

std::span<const Option> Options();

// The operand the synopsis and completions name: files and directories.
inline constexpr internal::OperandDoc kOperand = {
    .name = "file", .completes = internal::Completes::File, .repeats = true};

}  // namespace sorrel::checker
