/*
 * Loops over writev until both views are empty, trimming what each call took, so a short write
 * resumes mid-text.
 */
#include "support/write.hpp"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>

namespace sorrel {

int WriteAll(int fd, std::string_view head, std::string_view tail) {
  while (!head.empty() || !tail.empty()) {
    iovec iov[2] = {{const_cast<char*>(head.data()), head.size()},
                    {const_cast<char*>(tail.data()), tail.size()}};
    ssize_t n = ::writev(fd, iov, 2);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return -1;
    size_t done = static_cast<size_t>(n);
    // With a 5-byte head and 7 bytes written, 5 come off head and 2 off tail.
    size_t from_head = std::min(done, head.size());
    head.remove_prefix(from_head);
    tail.remove_prefix(done - from_head);
  }
  return 0;
}

}  // namespace sorrel
