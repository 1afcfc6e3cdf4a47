// The sorrel executable: the command line over the real streams and the
// registered translators.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "internal/cli.hpp"

namespace {

// Ends the process once everything is written: the output closed by Run
// (its failure reported there), the report and --debug's text on standard
// error. What is left is freeing memory the system takes back anyway:
// the destructors of the registry, the caches and the thread-local
// buffers, which were a measurable part of a small run. A sanitized build
// ends normally, so that its leak check at exit still runs.
[[noreturn]] void Finish(int status) {
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  std::exit(status);
#else
  ::_exit(status);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that went away is a failed write, reported like any other,
  // not a silent death by signal.
  signal(SIGPIPE, SIG_IGN);
  int status = 0;
  {
    std::vector<std::string> args(argv, argv + argc);
    status = sorrel::internal::Run(args, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO,
                                   sorrel::config::TranslateBytes,
                                   sorrel::internal::OutputEnd::kClose);
  }
  Finish(status);
}
