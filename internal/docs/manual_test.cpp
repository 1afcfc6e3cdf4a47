/*
 * Checks the roff writer from three sides: a table of single strings, a full page built from the
 * live option table and the dialects probed from the registry, and an example run with the wrong
 * and then the right expected status. The page is rendered once for the suite and only read
 * afterwards, so its tests do not depend on their order. They search it as text, which ties them
 * to the exact roff spelling.
 */
#include "internal/docs/manual.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "config/registry.hpp"
#include "internal/docs/program.hpp"

namespace sorrel::internal::docs {
namespace {

// The first line takes 74 + 1 + 4 = 79 bytes once b-c has become b\-c. Adding " .d" would make 82,
// over the limit of 80, so .d moves to a new line and needs the \& guard there.
const std::string kLong = std::string(74, 'a') + " b-c .d";
const std::string kLongWrapped = std::string(74, 'a') + " b\\-c\n\\&.d";

TEST(RoffEscapeTest, Table) {
  struct Case {
    std::string_view in;
    bool sentences;
    std::string_view out;
  };
  // The stray-byte input is split into several literals because a hex escape takes every hex digit
  // after it: \xff followed directly by b would be read as one escape.
  const Case cases[] = {
      {"--files-dir", false, "\\-\\-files\\-dir"},
      {"a\\b", false, "a\\eb"},
      {"say \"hi\"", false, "say \\(dqhi\\(dq"},
      // A leading "." or "'" would be read as a request, on any line.
      {".hidden", false, "\\&.hidden"},
      {"'quoted'", false, "\\&'quoted'"},
      {"one\n.two\n'three", false, "one\n\\&.two\n\\&'three"},
      {"a.b 'c'", false, "a.b 'c'"},
      {"caf\xc3\xa9 \xe2\x80\x94", false, "caf\\[u00E9] \\[u2014]"},
      // Stray bytes and control characters never reach the page; a tab is a space.
      {"a\xff"
       "b\x01"
       "c\td",
       false, "abc d"},
      {"trailing  \nspace  ", false, "trailing\nspace"},
      // Filled: new sentence, new line; an abbreviation before a small letter
      // stays. Lines wrap at 80 bytes of roff, and a word that a wrap puts at
      // the start of a line is guarded there.
      {"One. Two? Three! four. e.g. this", true, "One.\nTwo?\nThree! four. e.g. this"},
      {"It ends. .dot", true, "It ends. .dot"},
      {"Ends \"quoted\". Next", true, "Ends \\(dqquoted\\(dq.\nNext"},
      {"One.  Two  three ", true, "One.\nTwo three"},
      {"One. Two", false, "One. Two"},
      {std::string_view(kLong), true, std::string_view(kLongWrapped)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(RoffEscape(c.in, c.sentences), c.out);
  }
}

// getline drops the newlines and yields no empty last line for a final one, which matters to
// callers that use front() and back().
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ManualPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Result<std::vector<Dialect>> d = ProbeDialects(config::RegisteredKeys());
    ASSERT_TRUE(d) << d.error().text;
    dialects_ = new std::vector<Dialect>(std::move(*d));
    // No examples are passed, so rendering the page runs none.
    ManualInput in{
        .options = Options(), .dialects = *dialects_, .release = "0.13.1", .date = "2026-12-20"};
    page_ = new std::string(ManualPage(in));
  }
  static void TearDownTestSuite() {
    delete page_;
    delete dialects_;
  }
  static std::string* page_;
  static std::vector<Dialect>* dialects_;
};
std::string* ManualPageTest::page_ = nullptr;
std::vector<Dialect>* ManualPageTest::dialects_ = nullptr;

TEST_F(ManualPageTest, ListsEveryVisibleOptionAndNoOther) {
  for (const Option& o : Options()) {
    SCOPED_TRACE(std::string(o.name));
    std::string long_form = "\\fB" + RoffEscape("--" + std::string(o.name)) + "\\fR";
    // A hidden option is searched for without its bold markers, so a mention in running text fails
    // too. So would a visible option whose name begins with the hidden one.
    if (!o.visible()) {
      EXPECT_EQ(page_->find(RoffEscape("--" + std::string(o.name))), std::string::npos);
      continue;
    }
    // Builds the tag as the page must spell it. Shorthand d, name files-dir and argument path give
    // \fB\-d\fR, \fB\-\-files\-dir\fR \fIpath\fR, with the filled manual text on the very next
    // line.
    std::string tag = long_form;
    if (!o.shorthand.empty()) tag = "\\fB\\-" + std::string(o.shorthand) + "\\fR, " + tag;
    if (!o.argument.empty()) tag += " \\fI" + RoffEscape(o.argument) + "\\fR";
    EXPECT_NE(page_->find(".TP\n" + tag + "\n" + RoffEscape(o.manual, true) + "\n"),
              std::string::npos);
  }
}

TEST_F(ManualPageTest, ListsEveryRegisteredVersionUnderItsVariant) {
  std::vector<std::string> keys = config::RegisteredKeys();
  // With equal counts, a key that the probe skipped cannot go unnoticed in the loop below, which
  // walks the dialects and not the keys.
  ASSERT_EQ(dialects_->size(), keys.size());
  std::vector<std::string> lines = Lines(*page_);
  for (const Dialect& d : *dialects_) {
    SCOPED_TRACE(d.variant + "+" + d.version);
    EXPECT_FALSE(d.plinth_version.empty());
    EXPECT_EQ(d.experimental, d.version.find("-experimental") != std::string::npos);
    EXPECT_EQ(d.resource, d.variant == "albatross");
    // The version's entry sits in its variant's subsection.
    std::string subsection;
    bool found = false;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      // The last .SS heading seen stays in force until the next, which tells apart two variants
      // that share a version number.
      if (lines[i].rfind(".SS ", 0) == 0) subsection = lines[i].substr(4);
      if (lines[i] == "\\fB" + RoffEscape(d.version) + "\\fR" && lines[i - 1] == ".TP" &&
          subsection == RoffEscape(d.variant)) {
        found = true;
        EXPECT_NE(lines[i + 1].find(RoffEscape(d.plinth_version)), std::string::npos);
      }
    }
    EXPECT_TRUE(found);
  }
}

// Catches text that skipped RoffEscape: a bare hyphen, or a line that roff
// would take for a request it does not know.
TEST_F(ManualPageTest, EveryLineIsEscaped) {
  const std::vector<std::string> requests = {"TH", "SH", "SS", "PP", "TP", "RS", "RE", "EX", "EE"};
  bool in_example = false;
  for (const std::string& line : Lines(*page_)) {
    SCOPED_TRACE(line);
    if (line == ".EX" || line == ".EE") in_example = line == ".EX";
    if (line.rfind(".\\\"", 0) == 0) continue;
    // The .TH line is exempt because it carries the date, whose hyphens are bare.
    if (line.rfind(".TH ", 0) != 0) {
      for (size_t i = line.find('-'); i != std::string::npos; i = line.find('-', i + 1)) {
        EXPECT_TRUE(i > 0 && line[i - 1] == '\\') << "bare hyphen at " << i;
      }
    }
    EXPECT_NE(line.front(), '\'');
    if (line.front() == '.') {
      // For ".SS name" the space is at 3, so substr(1, 2) gives "SS". For ".EX" find returns npos
      // and the count runs to the end of the line, giving "EX".
      std::string macro = line.substr(1, line.find(' ') - 1);
      EXPECT_NE(std::find(requests.begin(), requests.end(), macro), requests.end());
    }
    EXPECT_NE(line.back(), ' ');
    // mandoc's STYLE limit; only a single long word may exceed it.
    if (!in_example && line.size() > 80) {
      EXPECT_EQ(line.find(' '), std::string::npos);
    }
  }
}

TEST(RunExampleTest, RefusesAnExampleThatEndsOtherwise) {
  Example e{.title = "wrong",
            .files = {{"in.yaml", "variant: skua\nversion: 1.5.0-experimental\nstorage: 3\n"}},
            .commands = {{.args = {"in.yaml"}, .status = 0}}};
  Result<ExampleRun> run = RunExample(e);
  ASSERT_FALSE(run);
  EXPECT_NE(run.error().text.find("sorrel in.yaml exited with 1, not 0"), std::string::npos)
      << run.error().text;

  // Only the expected status changes; the same failing command now counts as a good run, and its
  // captured streams can be checked.
  e.commands[0].status = 1;
  run = RunExample(e);
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_NE(run->runs[0].err.find("Error translating config: "), std::string::npos);
  EXPECT_EQ(run->runs[0].out, "");
}

}  // namespace
}  // namespace sorrel::internal::docs
