#include "internal/docs/completions.hpp"

#include <gtest/gtest.h>

#include "internal/docs/manual.hpp"

namespace sorrel::internal::docs {
namespace {

struct Shell {
  const char* name;
  std::string (*render)(const ProgramDoc&);
  // How the script spells an option's long and short forms.
  std::string (*long_form)(std::string_view);
  std::string (*short_form)(std::string_view);
};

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
      EXPECT_EQ(script.find(shell.long_form(o.name)) != std::string::npos, o.visible());
      if (!o.shorthand.empty()) {
        EXPECT_EQ(script.find(shell.short_form(o.shorthand)) != std::string::npos, o.visible());
      }
    }
  }
}

// The real table has no quote or bracket in its texts; a future one may.
TEST(CompletionsTest, QuoteTheTextsOfTheTable) {
  ProgramDoc doc{.name = "sorrel",
                 .options = {{.name = "say",
                              .shorthand = "y",
                              .usage = "it's [a] \\ b: c",
                              .argument = "dir",
                              .completes = Completes::Directory}},
                 .operand = {.name = "input-file", .completes = Completes::Document}};
  std::string zsh = ZshCompletion(doc);
  EXPECT_NE(zsh.find("'(-y --say)'{-y+,--say=}'[it'\\''s \\[a\\] \\\\ b\\: c]:dir:_files -/'"),
            std::string::npos)
      << zsh;
  std::string fish = FishCompletion(doc);
  EXPECT_NE(fish.find("complete -c sorrel -s y -l say -x -a '(__fish_complete_directories)' "
                      "-d 'it\\'s [a] \\\\ b: c'\n"),
            std::string::npos)
      << fish;
  std::string bash = BashCompletion(doc);
  EXPECT_NE(bash.find("        -y|--say) _sorrel_values dir \"$cur\"; return 0 ;;\n"),
            std::string::npos)
      << bash;
}

}  // namespace
}  // namespace sorrel::internal::docs
