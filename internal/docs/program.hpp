// What the manual page reports of the program, found by running it in-process
// rather than written down beside it, so that the page follows the program.
//
//   Result<std::vector<Dialect>> d = ProbeDialects(config::RegisteredKeys());
//   Result<ExampleRun> r = RunExample(example);  // an error if a status differs
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "internal/docs/manual.hpp"
#include "support/error.hpp"

namespace sorrel::internal::docs {

// Translates a document of nothing but its header (and the metadata a cluster
// document must have) for each "variant+version" key, and reads the Plinth
// version it writes.
Result<std::vector<Dialect>> ProbeDialects(const std::vector<std::string>& keys);

// Writes `contents` to `path` whole, making its directory first.
Status WriteFile(const std::filesystem::path& path, std::string_view contents);

// A program's command line run in-process: argv with the program name, then
// the standard input, output and error descriptors; the exit status.
using CommandRunner = int (*)(const std::vector<std::string>& argv, int in_fd, int out_fd,
                              int err_fd);

// Writes the example's files into a fresh temporary directory and runs each of
// its commands there through `runner` as `program`; fails when a command ends
// in another exit status than the example expects.
Result<ExampleRun> RunExample(const Example& example, std::string_view program,
                              CommandRunner runner);
// The same through sorrel's command line.
Result<ExampleRun> RunExample(const Example& example);

}  // namespace sorrel::internal::docs
