// The sorrel-check executable: the checker over the real streams.
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "checker/checker.hpp"
#include "support/finish.hpp"
#include "support/heap.hpp"

int main(int argc, char** argv) {
  // A reader that went away ends the output, not the process by signal.
  signal(SIGPIPE, SIG_IGN);
  sorrel::ReturnLargeBlocksAtOnce();
  int status = 0;
  {
    std::vector<std::string> args(argv, argv + argc);
    status = sorrel::checker::Run(args, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
  }
  sorrel::FinishProgram(status);
}
