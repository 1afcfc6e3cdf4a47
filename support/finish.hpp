// FinishProgram: how the programs end once everything is written.
//
//   int main(...) { ...; sorrel::FinishProgram(status); }
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace sorrel {

// Ends the process once everything is written: the output closed by the
// program's Run (its failure reported there), the report and --debug's text
// on standard error. What is left is freeing memory the system takes back
// anyway: the destructors of the registry, the caches and the thread-local
// buffers, which were a measurable part of a small run. A sanitized build
// ends normally, so that its leak check at exit still runs.
[[noreturn]] inline void FinishProgram(int status) {
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  std::exit(status);
#else
  ::_exit(status);
#endif
}

}  // namespace sorrel
