// Many threads translating at once through the shared library, from the
// first call in the process on: the translators' tables are built lazily, so
// the first calls are where threads would meet.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "lib/golden_cases.hpp"
#include "sorrel/sorrel.hpp"

namespace sorrel {
namespace {

struct Job {
  std::string name;
  std::string input;
  Options options;
};

// A config of many files, so that translations overlap for a while.
std::string ManyFiles(int n) {
  std::string text = "variant: skua\nversion: 1.5.0-experimental\nstorage:\n  files:\n";
  for (int i = 0; i < n; ++i) {
    text += "    - path: /opt/f/" + std::to_string(i) + "\n      mode: 0644\n      contents:\n" +
            "        inline: \"hello " + std::to_string(i) + "\\n\"\n";
  }
  return text;
}

std::vector<Job> Jobs() {
  std::vector<Job> jobs;
  for (testing::GoldenCase& c : testing::GoldenCases()) {
    // Files directories absolute: the working directory is the process's,
    // shared by all threads.
    if (!c.options.files_dir.empty()) c.options.files_dir = (c.dir / c.options.files_dir).string();
    jobs.push_back(Job{c.name, std::move(c.input), c.options});
  }
  jobs.push_back(Job{"many-files", ManyFiles(2000), {}});
  Options pretty;
  pretty.pretty = true;
  jobs.push_back(Job{"many-files-pretty", ManyFiles(1500), pretty});
  return jobs;
}

TEST(Threads, ConcurrentTranslationsEqualTheSingleThreadedOnes) {
  const std::vector<Job> jobs = Jobs();
  ASSERT_GT(jobs.size(), 40u);
  constexpr size_t kThreads = 12;
  constexpr size_t kRounds = 2;

  // Every thread goes through every job, each starting at another one, all
  // released at once.
  std::vector<std::vector<Translation>> got(kThreads, std::vector<Translation>(jobs.size()));
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (size_t round = 0; round < kRounds; ++round) {
        for (size_t k = 0; k < jobs.size(); ++k) {
          size_t j = (k + t * jobs.size() / kThreads) % jobs.size();
          Translation r = Translate(jobs[j].input, jobs[j].options);
          if (round == 0) {
            got[t][j] = std::move(r);
          } else if (!(r == got[t][j])) {
            got[t][j].error = "differs from this thread's first translation";
          }
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();

  size_t failures = 0;
  for (size_t j = 0; j < jobs.size(); ++j) {
    const Translation want = Translate(jobs[j].input, jobs[j].options);
    for (size_t t = 0; t < kThreads; ++t) {
      if (got[t][j] == want) continue;
      ADD_FAILURE() << jobs[j].name << " in thread " << t << ": " << got[t][j].error << "\n"
                    << got[t][j].Report() << "against\n"
                    << want.Report();
      ++failures;
    }
  }
  EXPECT_EQ(failures, 0u);
}

}  // namespace
}  // namespace sorrel
