// The sorrel executable: the command line over the real streams and the
// registered translators.
#include <unistd.h>

#include <string>
#include <vector>

#include "config/config.hpp"
#include "internal/cli.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return sorrel::internal::Run(args, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO,
                               sorrel::config::TranslateBytes);
}
