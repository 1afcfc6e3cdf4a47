// The sorrel executable: the command line over the real streams and the
// registered translators.
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/config.hpp"
#include "internal/cli.hpp"
#include "support/finish.hpp"
#include "support/heap.hpp"

int main(int argc, char** argv) {
  // A reader that went away is a failed write, reported like any other,
  // not a silent death by signal.
  signal(SIGPIPE, SIG_IGN);
  sorrel::ReturnLargeBlocksAtOnce();
  int status = 0;
  {
    std::vector<std::string> args(argv, argv + argc);
    status = sorrel::internal::Run(args, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO,
                                   sorrel::config::TranslateBytes,
                                   sorrel::internal::OutputEnd::kClose);
  }
  sorrel::FinishProgram(status);
}
