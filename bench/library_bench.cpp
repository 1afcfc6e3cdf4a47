// libsorrel in-process against the program, on one document: the same
// translation done N times in this process, in one thread or spread over
// several, each thread with its warm caches.
//
//   library_bench FILE [N=10000] [THREADS=1] [FILES_DIR]
//
// Prints the wall time of all N translations and per translation, with the
// output's size as a check that each one did the work (every translation
// must succeed with the same bytes). The program's figure to set beside it
// is N times the mean of `hyperfine -N 'build/sorrel FILE'`, on the same
// core (`taskset -c`) and a Release build of both.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sorrel/sorrel.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [N=10000] [THREADS=1] [FILES_DIR]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string input = text.str();
  const long n = argc > 2 ? std::atol(argv[2]) : 10000;
  const long threads = argc > 3 ? std::max(1L, std::atol(argv[3])) : 1;
  sorrel::Options options;
  if (argc > 4) options.files_dir = argv[4];

  const sorrel::Translation first = sorrel::Translate(input, options);
  if (!first.ok()) {
    std::fprintf(stderr, "%sError translating config: %s\n", first.Report().c_str(),
                 first.error.c_str());
    return 1;
  }

  std::atomic<long> next{0};
  std::atomic<long> wrong{0};
  auto work = [&] {
    for (long i; (i = next.fetch_add(1)) < n;) {
      sorrel::Translation t = sorrel::Translate(input, options);
      if (t.output != first.output) wrong.fetch_add(1);
    }
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (long t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (wrong != 0) {
    std::fprintf(stderr, "%ld translations differ from the first\n", wrong.load());
    return 1;
  }
  std::printf("%s: %zu bytes in, %zu bytes out\n", argv[1], input.size(), first.output.size());
  std::printf("%ld translations in %ld thread(s): %.3f s total, %.1f us per translation\n", n,
              threads, seconds, seconds / static_cast<double>(n) * 1e6);
  return 0;
}
