/*
 * Parses arguments against registered options and writes each value straight through the pointer
 * given at registration. Registering appends to one vector and records the position in two
 * indexes, by name and by letter, so an option must be registered before it is marked or parsed.
 * Parse walks the arguments with a cursor that ParseLong and ParseShort share by reference, which
 * lets them take the following argument as a value. Both pass the value to SetValue, which
 * converts it, stores it and then gives any deprecation notice.
 */
#include "internal/flags.hpp"

#include <algorithm>

#include "support/panic.hpp"
#include "support/quote.hpp"

namespace sorrel::internal {

// Compares whole spellings without trimming or folding case, so "tRUE" and "" match neither list
// and end in the error.
Result<bool> ParseBool(std::string_view text) {
  static constexpr std::string_view kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::string_view kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  for (std::string_view t : kTrue) {
    if (text == t) return true;
  }
  for (std::string_view f : kFalse) {
    if (text == f) return false;
  }
  return Error("parsing " + Quote(text) + ": invalid syntax");
}

// `target` is kept as a pointer and must outlive parsing. It is written only when the option
// occurs, so its earlier value serves as the default.
void FlagSet::Bool(bool* target, std::string name, std::string shorthand, std::string usage) {
  Flag f;
  f.name = std::move(name);
  f.shorthand = std::move(shorthand);
  f.usage = std::move(usage);
  f.bool_target = target;
  Add(std::move(f));
}

void FlagSet::String(std::string* target, std::string name, std::string shorthand,
                     std::string usage) {
  Flag f;
  f.name = std::move(name);
  f.shorthand = std::move(shorthand);
  f.usage = std::move(usage);
  f.string_target = target;
  Add(std::move(f));
}

void FlagSet::Add(Flag flag) {
  if (flag.name.empty() || flag.shorthand.size() > 1) {
    Panic("malformed flag definition: " + Quote(flag.name) + " " + Quote(flag.shorthand));
  }
  // The position is recorded before the flag is appended, so it is right only while `push_back`
  // stays the last step.
  if (!by_name_.emplace(flag.name, flags_.size()).second) {
    Panic("flag redefined: " + flag.name);
  }
  if (!flag.shorthand.empty()) {
    // The cast keeps a byte such as 0xff from becoming a negative index where `char` is signed.
    int& slot = by_shorthand_[static_cast<unsigned char>(flag.shorthand[0])];
    if (slot != 0) Panic("flag shorthand redefined: " + flag.shorthand);
    slot = static_cast<int>(flags_.size()) + 1;
  }
  flags_.push_back(std::move(flag));
}

// The reference points into `flags_`, so a later registration may invalidate it.
FlagSet::Flag& FlagSet::Lookup(std::string_view name) {
  auto it = by_name_.find(std::string(name));
  if (it == by_name_.end()) Panic("no such flag: " + std::string(name));
  return flags_[it->second];
}

void FlagSet::MarkHidden(std::string_view name) { Lookup(name).hidden = true; }

void FlagSet::MarkDeprecated(std::string_view name, std::string message) {
  Flag& f = Lookup(name);
  f.hidden = true;
  f.deprecated = std::move(message);
}

Status FlagSet::SetValue(const Flag& flag, std::string_view value) {
  // A refused value returns before the store, leaving the target as it was.
  if (flag.bool_target != nullptr) {
    Result<bool> b = ParseBool(value);
    if (!b) {
      std::string shown =
          flag.shorthand.empty() ? "--" + flag.name : "-" + flag.shorthand + ", --" + flag.name;
      return Error("invalid argument " + Quote(value) + " for " + Quote(shown) +
                   " flag: " + b.error().text);
    }
    *flag.bool_target = *b;
  } else {
    flag.string_target->assign(value);
  }
  // Comes after the store, so a refused value draws no notice.
  if (!flag.deprecated.empty() && notice_) {
    notice_("Flag --" + flag.name + " has been deprecated, " + flag.deprecated + "\n");
  }
  return std::nullopt;
}

Status FlagSet::ParseLong(const std::string& arg, const std::vector<std::string>& args,
                          size_t& next) {
  std::string_view name = std::string_view(arg).substr(2);
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    return Error("bad flag syntax: " + arg);
  }
  // Splits at the first '=': "output=a=b" gives the key "output" and the value "a=b". Without '=',
  // `eq` is npos and the key is the whole name.
  size_t eq = name.find('=');
  std::string_view key = name.substr(0, eq);
  auto it = by_name_.find(std::string(key));
  if (it == by_name_.end()) return Error("unknown flag: --" + std::string(key));
  const Flag& flag = flags_[it->second];

  if (eq != std::string_view::npos) return SetValue(flag, name.substr(eq + 1));
  if (flag.bool_target != nullptr) return SetValue(flag, "true");
  // Advancing the caller's cursor keeps Parse from reading the value again as an argument of its
  // own.
  if (next < args.size()) return SetValue(flag, args[next++]);
  return Error("flag needs an argument: " + arg);
}

Status FlagSet::ParseShort(const std::string& arg, const std::vector<std::string>& args,
                           size_t& next) {
  // Each round consumes one option letter, and with it possibly the rest of
  // the argument or the next argument as its value. Messages name the letter
  // and what was left of the argument when it was reached.
  std::string_view shorthands = std::string_view(arg).substr(1);
  while (!shorthands.empty()) {
    char c = shorthands[0];
    int slot = by_shorthand_[static_cast<unsigned char>(c)];
    if (slot == 0) {
      return Error("unknown shorthand flag: " + Quote(std::string_view(&c, 1)) + " in -" +
                   std::string(shorthands));
    }
    const Flag& flag = flags_[static_cast<size_t>(slot - 1)];

    std::string_view value;
    std::string_view rest;
    // Needs a character after the '=', so "-o=x" gives "x" but "-o=" falls through and gives "=".
    if (shorthands.size() > 2 && shorthands[1] == '=') {
      value = shorthands.substr(2);
    } else if (flag.bool_target != nullptr) {
      value = "true";
      // Only a boolean leaves letters for another round. "-spox=y" sets s, then p, and then o
      // takes "x=y" and ends the loop.
      rest = shorthands.substr(1);
    } else if (shorthands.size() > 1) {
      value = shorthands.substr(1);
    } else if (next < args.size()) {
      value = args[next++];
    } else {
      return Error("flag needs an argument: " + Quote(std::string_view(&c, 1)) + " in -" +
                   std::string(shorthands));
    }
    if (Status err = SetValue(flag, value)) return err;
    shorthands = rest;
  }
  return std::nullopt;
}

Status FlagSet::Parse(const std::vector<std::string>& args) {
  // Only the positional list starts afresh; option targets keep what an earlier parse stored.
  args_.clear();
  size_t next = 0;
  while (next < args.size()) {
    const std::string& s = args[next++];
    if (s.size() < 2 || s[0] != '-') {
      args_.push_back(s);
    } else if (s[1] != '-') {
      if (Status err = ParseShort(s, args, next)) return err;
    } else if (s.size() == 2) {
      args_.insert(args_.end(), args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
      break;
    } else {
      if (Status err = ParseLong(s, args, next)) return err;
    }
  }
  return std::nullopt;
}

std::string FlagSet::FlagUsages() const {
  std::vector<const Flag*> shown;
  for (const Flag& f : flags_) {
    if (!f.hidden) shown.push_back(&f);
  }
  std::sort(shown.begin(), shown.end(),
            [](const Flag* a, const Flag* b) { return a->name < b->name; });

  std::vector<std::string> left(shown.size());
  size_t widest = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    const Flag& f = *shown[i];
    // The six spaces stand in for "  -x, ", so long names line up with or without a shorthand.
    left[i] = f.shorthand.empty() ? "      --" + f.name : "  -" + f.shorthand + ", --" + f.name;
    if (f.string_target != nullptr) left[i] += " string";
    widest = std::max(widest, left[i].size());
  }

  std::string out;
  for (size_t i = 0; i < shown.size(); ++i) {
    out += left[i];
    // `widest` is the maximum of these sizes, so the subtraction cannot wrap.
    out.append(widest - left[i].size() + 3, ' ');
    out += shown[i]->usage;
    out += '\n';
  }
  return out;
}

}  // namespace sorrel::internal
