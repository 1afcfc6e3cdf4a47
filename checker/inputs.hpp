// What sorrel-check's operands stand for: each file to check, in the order
// the command line gives them. "-" is standard input; a directory stands for
// its *.yaml, *.yml and *.json files, found recursively, names in byte order,
// hidden entries (a name starting with ".") left out and symbolic links to
// directories not followed.
//
//   std::vector<Input> inputs;
//   for (const std::string& operand : operands) AddInputs(operand, inputs);
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorrel::checker {

struct Input {
  std::string name;             // as findings show it: the path, or "<stdin>"
  bool standard_input = false;  // read from standard input, not from `name`
  std::string error = {};       // why the path (or a directory on the way) cannot be read
};

// The name findings about standard input carry.
inline constexpr std::string_view kStdinName = "<stdin>";

// Appends the inputs `operand` stands for to `out`.
void AddInputs(const std::string& operand, std::vector<Input>& out);

}  // namespace sorrel::checker
