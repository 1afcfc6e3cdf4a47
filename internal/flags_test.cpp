/*
 * Checks the parser from outside, by running argument lists through a fixed set of options and
 * comparing what comes out. The Parse helper builds a new FlagSet for each call and gathers
 * values, positional arguments, notices and error text into one State. Successful rows compare
 * that whole State with one built by With, so an unexpected side effect fails the row too. Error
 * rows compare only the message. Usage text and ParseBool are tested directly, without the helper.
 */
#include "internal/flags.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "support/quote.hpp"

namespace sorrel::internal {
namespace {

// Everything a parse can change, so that one comparison checks a whole row.
struct State {
  bool s = false, p = false, D = false, verbose = false;
  std::string o, in;
  std::vector<std::string> args;
  // Notices are joined in the order they arrive, so a missing, extra or misplaced one changes the
  // string.
  std::string notices;
  std::string error;
  // Being defaulted, it covers a newly added field by itself; `operator<<` below has to be
  // extended by hand.
  bool operator==(const State&) const = default;
};

// Lets GoogleTest print both states when a comparison fails. Strings are quoted so that empty ones
// and newlines show.
std::ostream& operator<<(std::ostream& os, const State& st) {
  os << "s=" << st.s << " p=" << st.p << " D=" << st.D << " verbose=" << st.verbose
     << " o=" << Quote(st.o) << " in=" << Quote(st.in) << " args=[";
  for (const auto& a : st.args) os << Quote(a) << ",";
  return os << "] notices=" << Quote(st.notices) << " error=" << Quote(st.error);
}

// The options cover the cases the parser tells apart: with and without shorthand, boolean and
// string, hidden and deprecated. The expected messages below spell out these names and letters, so
// renaming one means changing the rows as well.
State Parse(const std::vector<std::string>& args) {
  State st;
  // Holds pointers into `st`, and its notice writer captures `st` by reference; declared after it,
  // the set is destroyed first.
  FlagSet flags;
  flags.Bool(&st.s, "strict", "s", "fail on any warning");
  flags.Bool(&st.p, "pretty", "p", "output formatted json");
  flags.Bool(&st.D, "debug", "D", "log translations");
  flags.Bool(&st.verbose, "verbose", "", "say more");
  flags.String(&st.o, "output", "o", "write here");
  flags.String(&st.in, "input", "", "read here");
  flags.MarkHidden("debug");
  flags.MarkDeprecated("input", "use the argument");
  flags.SetNoticeWriter([&](std::string_view n) { st.notices += n; });
  // `error` stays empty on success, so a row that expects a default `error` also asserts that
  // parsing succeeded.
  if (Status err = flags.Parse(args)) st.error = err->text;
  st.args = flags.Args();
  return st;
}

// Starts from the defaults, so a row names only the fields its arguments should change.
State With(std::function<void(State&)> set) {
  State st;
  set(st);
  return st;
}

TEST(FlagSetTest, ParsesTheConventionalForms) {
  // Combines the option name and the reason that Parse registers for "input"; the three must
  // agree.
  const std::string kNotice = "Flag --input has been deprecated, use the argument\n";
  struct Case {
    std::vector<std::string> args;
    State want;
  } cases[] = {
      {{}, {}},
      {{"-sp"}, With([](State& s) { s.s = s.p = true; })},
      {{"--strict", "--pretty", "--debug"}, With([](State& s) { s.s = s.p = s.D = true; })},
      // Explicit boolean values; a later occurrence overwrites an earlier one.
      {{"-s", "--strict=false"}, {}},
      {{"-s=T", "-p=0"}, With([](State& s) { s.s = true; })},
      {{"--verbose=True"}, With([](State& s) { s.verbose = true; })},
      // A boolean never takes the next argument as its value.
      {{"--strict", "false"}, With([](State& s) { s.s = true, s.args = {"false"}; })},
      {{"--output=x"}, With([](State& s) { s.o = "x"; })},
      {{"--output", "x"}, With([](State& s) { s.o = "x"; })},
      {{"-o", "x"}, With([](State& s) { s.o = "x"; })},
      {{"-ox"}, With([](State& s) { s.o = "x"; })},
      {{"-o=x"}, With([](State& s) { s.o = "x"; })},
      {{"-o="}, With([](State& s) { s.o = "="; })},
      {{"--output="}, {}},
      {{"-spox=y"}, With([](State& s) { s.s = s.p = true, s.o = "x=y"; })},
      {{"-so", "x"}, With([](State& s) { s.s = true, s.o = "x"; })},
      // A value is taken as it stands, even when it looks like an option.
      {{"--output", "--strict"}, With([](State& s) { s.o = "--strict"; })},
      {{"-o", "-"}, With([](State& s) { s.o = "-"; })},
      // Positional arguments anywhere; "-" and "" are positional; "--" ends options.
      {{"a", "-s", "b"}, With([](State& s) {
         // Options are recognised after a positional argument too, and the positional ones keep
         // their order.
         s.s = true, s.args = {"a", "b"};
       })},
      {{"-", ""}, With([](State& s) {
         s.args = {"-", ""};
       })},
      {{"a", "--", "-s", "--", "--x"}, With([](State& s) {
         // Only the first "--" is dropped. What follows is copied unread, so "-s" leaves `s` false
         // and the second "--" is kept.
         s.args = {"a", "-s", "--", "--x"};
       })},
      // A deprecated option works and says so each time it is used.
      {{"--input", "f"}, With([&](State& s) { s.in = "f", s.notices = kNotice; })},
      {{"--input=a", "--input=b"},
       With([&](State& s) { s.in = "b", s.notices = kNotice + kNotice; })},
  };
  for (const auto& c : cases) {
    // Adds the row's arguments to a failure message, since all rows share one assertion.
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(Parse(c.args), c.want);
  }
}

// "-s=" fails on "=" because nothing follows the sign: `s` is set as a plain boolean, and the next
// round looks up "=" as a letter.
TEST(FlagSetTest, StopsAtTheFirstErrorWithItsExactText) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"--bogus"}, "unknown flag: --bogus"},
      {{"--bogus=1", "--strict=x"}, "unknown flag: --bogus"},
      {{"--str"}, "unknown flag: --str"},
      {{"--Strict"}, "unknown flag: --Strict"},
      {{"-x"}, R"(unknown shorthand flag: "x" in -x)"},
      // Short-option messages show what was left of the argument at the letter.
      {{"-sxp"}, R"(unknown shorthand flag: "x" in -xp)"},
      {{"-="}, R"(unknown shorthand flag: "=" in -=)"},
      {{"-s="}, R"(unknown shorthand flag: "=" in -=)"},
      {{"-\xff"},
       R"(unknown shorthand flag: "\xff" in -)"
       "\xff"},
      {{"--output"}, "flag needs an argument: --output"},
      {{"-o"}, R"(flag needs an argument: "o" in -o)"},
      {{"-spo"}, R"(flag needs an argument: "o" in -o)"},
      {{"--strict=maybe"},
       R"(invalid argument "maybe" for "-s, --strict" flag: parsing "maybe": invalid syntax)"},
      {{"-s=yes"},
       R"(invalid argument "yes" for "-s, --strict" flag: parsing "yes": invalid syntax)"},
      {{"--strict="}, R"(invalid argument "" for "-s, --strict" flag: parsing "": invalid syntax)"},
      {{"--verbose=%d"},
       R"(invalid argument "%d" for "--verbose" flag: parsing "%d": invalid syntax)"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"----"}, "bad flag syntax: ----"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Looks at the message alone; values stored before the error, such as `s` in "-sxp", are not
    // compared.
    EXPECT_EQ(Parse(c.args).error, c.want);
  }
}

TEST(FlagSetTest, NoticesBeforeAnErrorAreKept) {
  // The first "--input" is complete before "--bogus" ends the parse. The second is never reached,
  // so `in` stays "f" and there is one notice.
  State st = Parse({"--input", "f", "--bogus", "--input", "g"});
  EXPECT_EQ(st.error, "unknown flag: --bogus");
  EXPECT_EQ(st.notices, "Flag --input has been deprecated, use the argument\n");
  EXPECT_EQ(st.in, "f");
}

TEST(FlagSetTest, UsageListsVisibleOptionsSortedAndAligned) {
  // The options can share targets because nothing is parsed here.
  bool b = false;
  std::string s;
  FlagSet flags;
  flags.Bool(&b, "zeta", "z", "last");
  flags.String(&s, "alpha-long", "a", "first");
  flags.Bool(&b, "hidden", "H", "never shown");
  flags.String(&s, "gone", "", "never shown either");
  flags.Bool(&b, "mid", "", "no shorthand");
  flags.MarkHidden("hidden");
  flags.MarkDeprecated("gone", "why");
  // The longest left part, "  -a, --alpha-long string", has 25 characters, so each help text
  // starts after 28. The "--zeta" line has 12 and gets 16 spaces.
  EXPECT_EQ(flags.FlagUsages(),
            "  -a, --alpha-long string   first\n"
            "      --mid                 no shorthand\n"
            "  -z, --zeta                last\n");
  EXPECT_EQ(FlagSet().FlagUsages(), "");
}

TEST(ParseBoolTest, AcceptsTheConventionalSpellingsOnly) {
  for (std::string t : {"1", "t", "T", "TRUE", "true", "True"}) {
    SCOPED_TRACE(t);
    // `ok()` is tested first, so a failed result is not dereferenced.
    EXPECT_TRUE(ParseBool(t).ok() && *ParseBool(t));
  }
  for (std::string f : {"0", "f", "F", "FALSE", "false", "False"}) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(ParseBool(f).ok() && !*ParseBool(f));
  }
  // Near misses: empty, another word, mixed case, another digit and a leading space.
  for (std::string bad : {"", "yes", "tRUE", "2", " true"}) {
    SCOPED_TRACE(bad);
    // ASSERT leaves the test on failure, so `error()` below is not called on a successful result.
    ASSERT_FALSE(ParseBool(bad).ok());
    EXPECT_EQ(ParseBool(bad).error().text, "parsing " + Quote(bad) + ": invalid syntax");
  }
}

}  // namespace
}  // namespace sorrel::internal
