// An option of a program's command line, described once: the parser registers
// it from the description, and the manual page and shell completions are
// rendered from the same text, so the three cannot drift apart.
//
//   struct Line { bool strict = false; std::string dir; };
//   using Option = OptionOf<Line>;
//   const Option kTable[] = {
//       Option::Bool({.name = "strict", .shorthand = "s", .usage = "..."},
//                    [](Line& l) { return &l.strict; }),
//       Option::Text({.name = "dir", .argument = "dir", .completes = Completes::Directory},
//                    [](Line& l) { return &l.dir; }),
//   };
//   RegisterTable(std::span<const Option>(kTable), line, flags);
//   std::vector<OptionDoc> docs = DocsOf(std::span<const Option>(kTable));  // for the renderers
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/flags.hpp"

namespace sorrel::internal {

// What the value of an option (or the program's operand) names, for the
// shell completions.
enum class Completes {
  Nothing,    // a boolean, or free text
  File,       // any file (and directories on the way to one)
  Directory,  // a directory
  Document,   // a Sorrel document: YAML files
  Choice,     // one of the words of `choices`
};

// The text of an option, which is all the manual and completions need.
struct OptionDoc {
  std::string_view name = {};       // long form, without "--"
  std::string_view shorthand = {};  // one character, or ""
  std::string_view usage = {};      // the one line of --help
  // The paragraph of the manual page; plain text, "--" and "-x" spelt out.
  std::string_view manual = {};
  // The placeholder of the value in the manual ("file"); "" for a boolean.
  std::string_view argument = {};
  Completes completes = Completes::Nothing;
  std::string_view choices = {};     // with Completes::Choice: the words, separated by spaces
  bool hidden = false;               // works, but is neither listed nor completed
  std::string_view deprecated = {};  // the notice's reason; deprecated options are hidden too

  bool visible() const { return !hidden && deprecated.empty(); }
};

// The program's operand, as the synopsis and the completions show it.
struct OperandDoc {
  std::string_view name = {};  // "input-file"
  Completes completes = Completes::Nothing;
  bool optional = false;  // may be left out
  bool repeats = false;   // may be given any number of times
};

// -h/--help, the same in every program.
inline constexpr OptionDoc kHelpOption = {
    .name = "help",
    .shorthand = "h",
    .usage = "show usage and exit",
    .manual =
        "Print the usage text, the synopsis and a line for each option, on standard "
        "output and exit with status 0."};

// An option with where its parsed value goes in the program's `Line`:
// exactly one of the two targets is set.
template <class Line>
struct OptionOf : OptionDoc {
  bool* (*bool_target)(Line&) = nullptr;
  std::string* (*string_target)(Line&) = nullptr;

  static constexpr OptionOf Bool(OptionDoc doc, bool* (*target)(Line&)) {
    return {doc, target, nullptr};
  }
  static constexpr OptionOf Text(OptionDoc doc, std::string* (*target)(Line&)) {
    return {doc, nullptr, target};
  }
};

// Registers every option of `table` with `flags`, its values going to `line`.
template <class Line>
void RegisterTable(std::span<const OptionOf<Line>> table, Line& line, FlagSet& flags) {
  for (const OptionOf<Line>& o : table) {
    std::string name(o.name);
    if (o.bool_target != nullptr) {
      flags.Bool(o.bool_target(line), name, std::string(o.shorthand), std::string(o.usage));
    } else {
      flags.String(o.string_target(line), name, std::string(o.shorthand), std::string(o.usage));
    }
    if (!o.deprecated.empty()) {
      flags.MarkDeprecated(o.name, std::string(o.deprecated));
    } else if (o.hidden) {
      flags.MarkHidden(o.name);
    }
  }
}

// The texts of a table, in its order.
template <class Line>
std::vector<OptionDoc> DocsOf(std::span<const OptionOf<Line>> table) {
  return std::vector<OptionDoc>(table.begin(), table.end());
}

}  // namespace sorrel::internal
