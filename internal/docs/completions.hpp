// Shell completions for sorrel, written from the option table: each offers
// the visible options, files after -o, directories after -d, and YAML files
// (and directories to descend into) for the input file, only that after "--".
//
//   std::string bash = BashCompletion(Options());  // complete -F _sorrel sorrel
//   std::string zsh = ZshCompletion(Options());    // #compdef sorrel, _arguments
//   std::string fish = FishCompletion(Options());  // complete -c sorrel ...
//
// The bash function uses only builtins (compgen, compopt), so it works
// without the bash-completion package.
#pragma once

#include <span>
#include <string>

#include "internal/options.hpp"

namespace sorrel::internal::docs {

std::string BashCompletion(std::span<const Option> options);
std::string ZshCompletion(std::span<const Option> options);
std::string FishCompletion(std::span<const Option> options);

}  // namespace sorrel::internal::docs
