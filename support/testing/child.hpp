// Running a piece of a test in a child process, under resource limits the
// test itself must not live with (an address-space cap, a file size cap).
//
//   ChildExit e = InChild([] { return Work() ? 0 : 1; }, {.address_space_mb = 256});
//   EXPECT_EQ(e.status, 1);      // or e.signal for a child a signal ended
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace sorrel::testing {

// Address-space caps mean nothing to a sanitizer build, which maps
// terabytes of shadow memory up front.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAddressSpaceLimits = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kAddressSpaceLimits = false;
#else
inline constexpr bool kAddressSpaceLimits = true;
#endif
#else
inline constexpr bool kAddressSpaceLimits = true;
#endif

struct ChildLimits {
  // Above the address space the child has already mapped (0: no cap).
  size_t address_space_mb = 0;
  // The largest file the child may write, in bytes (0: no cap).
  size_t file_size = 0;
  // Whether SIGXFSZ is ignored, so that writing past file_size fails with
  // EFBIG instead of ending the child.
  bool ignore_file_size_signal = false;
};

struct ChildExit {
  int status = -1;  // the exit status (125: the body threw), or -1 when a signal ended it
  int signal = 0;
};

// The address space this process has mapped, in bytes.
inline size_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

template <typename Body>
ChildExit InChild(Body body, const ChildLimits& limits = {}) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (limits.address_space_mb) {
      const rlim_t cap = MappedBytes() + (rlim_t{limits.address_space_mb} << 20);
      const rlimit r{cap, cap};
      if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(120);
    }
    if (limits.file_size) {
      const rlimit r{limits.file_size, limits.file_size};
      if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(121);
    }
    if (limits.ignore_file_size_signal) ::signal(SIGXFSZ, SIG_IGN);
    // The child never returns into the test: an escaping exception would
    // run the rest of the suite a second time.
    int status = 125;
    try {
      status = body();
    } catch (...) {
    }
    std::fflush(nullptr);
    ::_exit(status);
  }
  ChildExit e;
  int raw = 0;
  if (pid < 0 || ::waitpid(pid, &raw, 0) != pid) return e;
  if (WIFEXITED(raw)) e.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) e.signal = WTERMSIG(raw);
  return e;
}

}  // namespace sorrel::testing
