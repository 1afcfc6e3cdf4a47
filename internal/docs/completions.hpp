// Shell completions for a program, written from its description: each offers
// the visible options, for an option's value what it names (files,
// directories, YAML documents, one of its words) and for the operand likewise,
// only the operand after "--". For sorrel: files after -o, directories after
// -d, and YAML files (and directories to descend into) for the input file.
//
//   ProgramDoc doc = SorrelProgram({.options = Options()});
//   std::string bash = BashCompletion(doc);  // complete -F _sorrel sorrel
//   std::string zsh = ZshCompletion(doc);    // #compdef sorrel, _arguments
//   std::string fish = FishCompletion(doc);  // complete -c sorrel ...
//
// The bash function uses only builtins (compgen, compopt), so it works
// without the bash-completion package.
#pragma once

#include <string>

#include "internal/docs/program_doc.hpp"

namespace sorrel::internal::docs {

std::string BashCompletion(const ProgramDoc& doc);
std::string ZshCompletion(const ProgramDoc& doc);
std::string FishCompletion(const ProgramDoc& doc);

}  // namespace sorrel::internal::docs
