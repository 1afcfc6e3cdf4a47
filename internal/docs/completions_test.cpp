#include "internal/docs/completions.hpp"

#include <gtest/gtest.h>

namespace sorrel::internal::docs {
namespace {

struct Shell {
  const char* name;
  std::string (*render)(std::span<const Option>);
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
    std::string script = shell.render(Options());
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
  const Option options[] = {
      {.name = "say",
       .shorthand = "y",
       .usage = "it's [a] \\ b: c",
       .argument = "dir",
       .completes = Completes::Directory},
  };
  std::string zsh = ZshCompletion(options);
  EXPECT_NE(zsh.find("'(-y --say)'{-y+,--say=}'[it'\\''s \\[a\\] \\\\ b\\: c]:dir:_files -/'"),
            std::string::npos)
      << zsh;
  std::string fish = FishCompletion(options);
  EXPECT_NE(fish.find("complete -c sorrel -s y -l say -x -a '(__fish_complete_directories)' "
                      "-d 'it\\'s [a] \\\\ b: c'\n"),
            std::string::npos)
      << fish;
  std::string bash = BashCompletion(options);
  EXPECT_NE(bash.find("        -y|--say) _sorrel_values dir \"$cur\"; return 0 ;;\n"),
            std::string::npos)
      << bash;
}

}  // namespace
}  // namespace sorrel::internal::docs
