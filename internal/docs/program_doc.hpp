// What a program's manual page and shell completions are rendered from: its
// name, options and operand, and the page's text as sections of blocks.
// Each program writes its own description (SorrelProgram in manual.cpp,
// CheckProgram in check_manual.cpp); ManualPage and the completions render
// any of them the same way.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/option.hpp"

namespace sorrel::internal::docs {

// A piece of a section, its texts plain (escaped as the page is written).
struct Block {
  enum class Kind {
    Prose,       // filled text that goes on the paragraph before it
    Paragraph,   // filled text that starts a paragraph
    Verbatim,    // text shown as it is, in a paragraph of its own
    Item,        // `tag` in bold with `text` indented below it
    Subsection,  // a subsection named `text`
  };
  Kind kind = Kind::Paragraph;
  std::string text = {};
  std::string tag = {};
};

inline Block Prose(std::string text) {
  return {.kind = Block::Kind::Prose, .text = std::move(text)};
}
inline Block Paragraph(std::string text) {
  return {.kind = Block::Kind::Paragraph, .text = std::move(text)};
}
inline Block Verbatim(std::string text) {
  return {.kind = Block::Kind::Verbatim, .text = std::move(text)};
}
inline Block Item(std::string tag, std::string text) {
  return {.kind = Block::Kind::Item, .text = std::move(text), .tag = std::move(tag)};
}

struct Section {
  std::string name = {};  // "EXIT STATUS"
  std::vector<Block> blocks = {};
};

// A file of an example, by its path relative to the directory it runs in.
struct ExampleFile {
  std::string_view path = {};
  std::string_view contents = {};
};

// One invocation of an example, with the exit status it must end in; the
// generator refuses to write a page whose example behaves otherwise.
struct ExampleCommand {
  std::vector<std::string_view> args = {};  // after the program name
  int status = 0;
  std::string_view before = {};  // the sentence that introduces the command
  std::string_view after = {};   // what the reader should see in the result, or ""
};

struct Example {
  std::string_view title = {};
  std::string_view intro = {};
  std::vector<ExampleFile> files = {};  // shown in this order before the commands
  std::vector<ExampleCommand> commands = {};
  // Written for the commands but not shown: what the shown files refer to.
  std::vector<ExampleFile> support = {};
};

// What running a command printed.
struct CommandRun {
  int status = 0;
  std::string out = {};
  std::string err = {};
};

struct ExampleRun {
  const Example* example = nullptr;
  std::vector<CommandRun> runs = {};  // one per command
};

struct ProgramDoc {
  std::string_view name = {};     // "sorrel": the command, the page and the completions' names
  std::string_view summary = {};  // the NAME line after the dash
  std::vector<OptionDoc> options = {};
  OperandDoc operand = {};
  std::vector<Block> description = {};   // DESCRIPTION
  std::vector<Block> option_notes = {};  // after the options, in OPTIONS
  std::vector<Section> sections = {};    // after OPTIONS, before EXAMPLES
  std::vector<ExampleRun> examples = {};
  // Whether a terminal shows an example's standard output before its
  // standard error: sorrel's findings come before its result, sorrel-check's
  // summary after its findings.
  bool output_first = false;
  std::vector<std::string_view> see_also = {};  // "sorrel-config(5)"
};

// The screen of one example command: the prompt and command line, then
// what it printed in the order a terminal shows it.
inline std::string Screen(std::string_view program, const ExampleCommand& c, const CommandRun& r,
                          bool output_first) {
  std::string screen = "$ " + std::string(program);
  for (std::string_view a : c.args) (screen += ' ') += a;
  screen += '\n';
  screen += output_first ? r.out + r.err : r.err + r.out;
  return screen;
}

// What follows an example command's screen: its `after` and, when it
// failed, its exit status; "" for nothing.
inline std::string Afterword(const ExampleCommand& c, const CommandRun& r) {
  std::string after(c.after);
  if (r.status != 0) {
    if (!after.empty()) after += ' ';
    after += "The exit status is " + std::to_string(r.status) + ".";
  }
  return after;
}

// A page about a file format rather than a command (section 5): sections
// of blocks, then examples run through a program, and the pages to see
// also. Rendered as a manual page (FormatPage) and as Markdown
// (MarkdownPage) from this one description.
struct FormatDoc {
  std::string_view name = {};     // "sorrel-config": the page's name
  std::string_view summary = {};  // the NAME line after the dash
  std::string_view title = {};    // the Markdown document's title
  std::string_view program = {};  // the command the examples run
  std::vector<Section> sections = {};
  std::vector<ExampleRun> examples = {};
  std::vector<std::string_view> see_also = {};  // "sorrel(1)"
};

}  // namespace sorrel::internal::docs
