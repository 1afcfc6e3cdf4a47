#include "support/panic.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace sorrel {

void Panic(std::string_view message) {
  // One write, straight to the descriptor, so that nothing buffered elsewhere
  // interleaves with the message; then leave without running destructors of a
  // state we no longer trust.
  std::string text = "panic: ";
  text.append(message);
  text.push_back('\n');
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  std::_Exit(2);
}

}  // namespace sorrel
