// sorrel-check(1): the page's text as a program description, rendered by
// ManualPage and the completions like sorrel's, its examples run through
// the checker in-process.
//
//   ProgramDoc doc = CheckProgram(runs);  // runs: RunCheckExample of each CheckExamples()
#pragma once

#include <vector>

#include "internal/docs/program_doc.hpp"
#include "support/error.hpp"

namespace sorrel::internal::docs {

const std::vector<Example>& CheckExamples();

Result<ExampleRun> RunCheckExample(const Example& example);

ProgramDoc CheckProgram(std::vector<ExampleRun> examples);

}  // namespace sorrel::internal::docs
