// A small long/short command-line option parser with the conventional syntax:
//
//   --name  --name=value  --name value    long forms
//   -x  -x value  -xvalue  -x=value       short forms
//   -sp                                   several short booleans in one argument
//   --strict=false                        a boolean with an explicit value
//   --                                    ends the options; the rest is positional
//
// Options and positional arguments may be mixed in any order; a lone "-" is a
// positional argument. Boolean options accept 1, t, T, TRUE, true, True and
// 0, f, F, FALSE, false, False as explicit values.
//
//   FlagSet flags;
//   flags.Bool(&strict, "strict", "s", "fail on any warning");
//   flags.String(&output, "output", "o", "write to output file instead of stdout");
//   if (Status err = flags.Parse(args)) ...;  // e.g. "unknown flag: --bogus"
//   flags.Args();                             // the positional arguments
//
// Parsing stops at the first error; its text is the whole message, without a
// newline. Hidden options work but are left out of `FlagUsages`; deprecated
// ones are hidden too and announce themselves on every use through the notice
// writer.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/error.hpp"

namespace sorrel::internal {

// The explicit values a boolean option accepts, as the conventional parser
// spells them; anything else is `parsing "x": invalid syntax`.
Result<bool> ParseBool(std::string_view text);

class FlagSet {
 public:
  // Registers an option; `shorthand` is "" or one character. Registering a
  // name or shorthand twice is a defect in the program and panics.
  void Bool(bool* target, std::string name, std::string shorthand, std::string usage);
  void String(std::string* target, std::string name, std::string shorthand, std::string usage);
  void MarkHidden(std::string_view name);
  // Hides the option and writes "Flag --%s has been deprecated, %s\n" each time
  // it is used.
  void MarkDeprecated(std::string_view name, std::string message);

  // Where deprecation notices go, as they occur during `Parse`.
  void SetNoticeWriter(std::function<void(std::string_view)> writer) {
    notice_ = std::move(writer);
  }

  // Parses the arguments after the program name.
  Status Parse(const std::vector<std::string>& args);
  const std::vector<std::string>& Args() const { return args_; }

  // One line per visible option, sorted by long name, help texts aligned three
  // spaces after the longest left part:
  //   "  -o, --output string   write to output file instead of stdout\n"
  std::string FlagUsages() const;

 private:
  struct Flag {
    std::string name;
    std::string shorthand;
    std::string usage;
    bool* bool_target = nullptr;  // exactly one of the two targets is set
    std::string* string_target = nullptr;
    bool hidden = false;
    std::string deprecated;
  };

  void Add(Flag flag);
  Flag& Lookup(std::string_view name);
  Status SetValue(const Flag& flag, std::string_view value);
  Status ParseLong(const std::string& arg, const std::vector<std::string>& args, size_t& next);
  Status ParseShort(const std::string& arg, const std::vector<std::string>& args, size_t& next);

  std::vector<Flag> flags_;
  std::unordered_map<std::string, size_t> by_name_;
  std::array<int, 256> by_shorthand_{};  // index + 1, 0 = none
  std::function<void(std::string_view)> notice_;
  std::vector<std::string> args_;
};

}  // namespace sorrel::internal
