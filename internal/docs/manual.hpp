// Manual pages in man(7) macros, written from a program's description
// (program_doc.hpp): sorrel(1) from its option table, the registered dialects
// and examples that were run through the program, so that what the page says
// is what the build it came with does.
//
//   ManualInput in{.options = Options(), .dialects = ProbeDialects(...),
//                  .examples = RunExamples(ManualExamples()), .release = "0.15.3",
//                  .date = "2026-12-20"};
//   std::string page = ManualPage(in);
//
// Every text that does not come from this file (option paragraphs, example
// documents and outputs) goes through RoffEscape.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/docs/program_doc.hpp"
#include "internal/options.hpp"

namespace sorrel::internal::docs {

// Text made safe for a roff text line or a macro argument: backslashes become
// \e, hyphens \- (so that options are searchable and never hyphenated), double
// quotes \(dq, characters beyond ASCII \[uXXXX], and a line that would start
// with "." or "'" (a request) is guarded with \&. Bytes that are not UTF-8 and
// control characters other than newline are dropped: a page must not carry
// them. Without `fill` the lines stay as they are (for text shown verbatim);
// with it the text is prose: each sentence starts an input line, so that roff
// spaces sentences properly, and lines are wrapped at spaces to 80 bytes.
std::string RoffEscape(std::string_view text, bool fill = false);

// One registered "variant+version", with what translating a document of it
// writes, found by translating one.
struct Dialect {
  std::string variant = {};
  std::string version = {};
  std::string plinth_version = {};  // the Plinth version written into plinth.version
  bool experimental = false;        // a pre-release version
  bool resource = false;            // wrapped in a MachineConfig resource unless --raw
};

// The examples of the page, before they are run.
const std::vector<Example>& ManualExamples();

struct ManualInput {
  std::span<const Option> options = {};
  std::vector<Dialect> dialects = {};
  std::vector<ExampleRun> examples = {};
  std::string_view release = {};  // "0.15.3"
  std::string_view date = {};     // "2026-12-20", the page's date
};

// sorrel's page as a program description, for ManualPage and the completions.
ProgramDoc SorrelProgram(const ManualInput& in);

// Any program's page: NAME, SYNOPSIS, DESCRIPTION, OPTIONS, its sections and
// EXAMPLES.
std::string ManualPage(const ProgramDoc& doc, std::string_view release, std::string_view date);

// sorrel(1).
std::string ManualPage(const ManualInput& in);

// A file format's page in section 5: NAME, its sections, EXAMPLES and SEE
// ALSO.
std::string FormatPage(const FormatDoc& doc, std::string_view release, std::string_view date);

}  // namespace sorrel::internal::docs
