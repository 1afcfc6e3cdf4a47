// sorrel-check: many Sorrel configs and Plinth configs checked in one run,
// for editors, pre-commit hooks and CI. Each file is checked as `sorrel`
// would translate it (the output thrown away), or, when its first byte other
// than a space, tab or line break is "{", as a Plinth config; its findings
// go to standard output in the chosen format, in the order of the command
// line whichever file finished first, and a summary ("3 files, 2 errors,
// 1 warning") to standard error.
//
//   int status = checker::Run({"sorrel-check", "--format=json", "configs/"},
//                              STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
//
// Exit status: 0 when no file has an error (with --strict, nor a warning);
// 1 when one has; 2 for a usage error or a file that could not be read.
// Only libsorrel's public API checks the files.
#pragma once

#include <string>
#include <vector>

namespace sorrel::checker {

// `argv` includes the program name, which the usage text repeats. The three
// descriptors are left open.
int Run(const std::vector<std::string>& argv, int in_fd, int out_fd, int err_fd);

}  // namespace sorrel::checker
