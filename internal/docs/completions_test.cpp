/*
 * Renders the bash, zsh and fish completion scripts from program descriptions and checks them by
 * searching for exact pieces of text; no shell is run. A table pairs each renderer with the way
 * its script spells an option, so one loop can hold all three against the real option table. The
 * other tests use a made-up option with awkward characters and the description of sorrel-check,
 * whose names must not mix with those of sorrel.
 */
#include "internal/docs/completions.hpp"

#include <gtest/gtest.h>

#include "internal/docs/check_manual.hpp"
#include "internal/docs/manual.hpp"

namespace sorrel::internal::docs {
namespace {

// The members are plain function pointers, so the lambdas in the table below must stay without
// captures.
struct Shell {
  const char* name;
  std::string (*render)(const ProgramDoc&);
  // How the script spells an option's long and short forms.
  std::string (*long_form)(std::string_view);
  // Called only for options that have a short form.
  std::string (*short_form)(std::string_view);
};

// The characters around a name are part of the search: with a space on both sides, " --out " is
// not found in " --output ".
const Shell kShells[] = {
    {"bash", BashCompletion, [](std::string_view n) { return " --" + std::string(n) + " "; },
     [](std::string_view s) { return " -" + std::string(s) + " "; }},
    {"zsh", ZshCompletion, [](std::string_view n) { return ",--" + std::string(n); },
     [](std::string_view s) { return "{-" + std::string(s); }},
    {"fish", FishCompletion, [](std::string_view n) { return " -l " + std::string(n) + " "; },
     [](std::string_view s) { return " -s " + std::string(s) + " "; }},
};

TEST(CompletionsTest, OfferEveryVisibleOptionAndNoOther) {
  for (const Shell& shell : kShells) {
    std::string script = shell.render(SorrelProgram({.options = Options()}));
    for (const Option& o : Options()) {
      SCOPED_TRACE(std::string(shell.name) + " " + std::string(o.name));
      // One comparison works both ways: a hidden option that is found fails just as a visible one
      // that is missing.
      EXPECT_EQ(script.find(shell.long_form(o.name)) != std::string::npos, o.visible());
      // Without a shorthand the search text would shrink to " - " or "{-", which says nothing
      // about this option.
      if (!o.shorthand.empty()) {
        EXPECT_EQ(script.find(shell.short_form(o.shorthand)) != std::string::npos, o.visible());
      }
    }
  }
}

// The real table has no quote or bracket in its texts; a future one may.
TEST(CompletionsTest, QuoteTheTextsOfTheTable) {
  // The usage holds a quote, brackets, a backslash (written twice in C++) and a colon, which the
  // scripts must treat differently.
  ProgramDoc doc{.name = "sorrel",
                 .options = {{.name = "say",
                              .shorthand = "y",
                              .usage = "it's [a] \\ b: c",
                              .argument = "dir",
                              .completes = Completes::Directory}},
                 .operand = {.name = "input-file", .completes = Completes::Document}};
  std::string zsh = ZshCompletion(doc);
  // In zsh the quote closes the string, is escaped outside it and opens it again; brackets,
  // backslash and colon each get a backslash.
  EXPECT_NE(zsh.find("'(-y --say)'{-y+,--say=}'[it'\\''s \\[a\\] \\\\ b\\: c]:dir:_files -/'"),
            std::string::npos)
      << zsh;
  std::string fish = FishCompletion(doc);
  // In fish only the quote and the backslash are escaped, while brackets and colon stay as they
  // are.
  EXPECT_NE(fish.find("complete -c sorrel -s y -l say -x -a '(__fish_complete_directories)' "
                      "-d 'it\\'s [a] \\\\ b: c'\n"),
            std::string::npos)
      << fish;
  std::string bash = BashCompletion(doc);
  EXPECT_NE(bash.find("        -y|--say) _sorrel_values dir \"$cur\"; return 0 ;;\n"),
            std::string::npos)
      << bash;
}

// sorrel-check's script: its own function names, the words of --format, and
// files and directories for the operands, any number of them.
TEST(CompletionsTest, NameTheirProgramAndItsOperand) {
  ProgramDoc doc = CheckProgram({});
  struct Case {
    const char* shell;
    std::string script;
    std::vector<std::string> has;
  };
  const Case cases[] = {
      {"bash",
       BashCompletion(doc),
       {"complete -F _sorrel_check sorrel-check\n",
        "-f|--format) _sorrel_check_values 'words:gnu json github' \"$cur\"; return 0 ;;",
        "    _sorrel_check_values file \"$cur\"\n}\n"}},
      {"zsh",
       ZshCompletion(doc),
       {"#compdef sorrel-check\n", ":format:(gnu json github)'", "  '*:file:_files'\n"}},
      {"fish",
       FishCompletion(doc),
       {"complete -c sorrel-check -s f -l format -x -a 'gnu json github' -d "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    for (const std::string& text : c.has) EXPECT_NE(c.script.find(text), std::string::npos) << text;
    // The trailing space matters: "_sorrel_check" does not contain "_sorrel ", so only sorrel's
    // own function name would match.
    EXPECT_EQ(c.script.find("_sorrel "), std::string::npos);
    EXPECT_EQ(c.script.find("documents"), std::string::npos);
  }
}

}  // namespace
}  // namespace sorrel::internal::docs
