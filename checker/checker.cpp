#include "checker/checker.hpp"

#include <fcntl.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "checker/format.hpp"
#include "checker/inputs.hpp"
#include "checker/options.hpp"
#include "internal/cli.hpp"
#include "internal/flags.hpp"
#include "internal/version/version.hpp"
#include "sorrel/sorrel.hpp"
#include "support/fd.hpp"
#include "support/read.hpp"
#include "support/write.hpp"

namespace sorrel::checker {
namespace {

constexpr std::string_view kProgram = "sorrel-check";

// What checking one file printed, kept until every file before it is out.
struct Outcome {
  std::string out;  // the findings
  std::string err;  // "sorrel-check: cannot read ..."
  size_t errors = 0;
  size_t warnings = 0;
  bool unreadable = false;
};

struct Settings {
  sorrel::Options options;
  Format format = Format::kGnu;
  int in_fd = -1;
};

// A Plinth config is a JSON object. A Sorrel config could be written as one
// YAML flow mapping, but its header keys come as a block in practice, so the
// first byte is the rule the manual states.
bool IsPlinth(std::string_view data) {
  size_t first = data.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && data[first] == '{';
}

void Add(Outcome& o, const Settings& s, const std::string& name, const Finding& f) {
  AppendFinding(o.out, s.format, name, f);
  if (f.kind == Severity::Error) ++o.errors;
  if (f.kind == Severity::Warning) ++o.warnings;
}

Outcome Unreadable(const std::string& name, std::string_view reason) {
  Outcome o;
  o.err = std::string(kProgram) + ": cannot read " + name + ": " + std::string(reason) + "\n";
  o.errors = 1;
  o.unreadable = true;
  return o;
}

Outcome CheckFile(const Input& in, const Settings& s) {
  if (!in.error.empty()) return Unreadable(in.name, in.error);
  std::string data;
  int err = 0;
  if (in.standard_input) {
    err = ReadBounded(s.in_fd, internal::kMaxDocumentBytes, &data);
  } else {
    UniqueFd fd(::open(in.name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return Unreadable(in.name, std::strerror(errno));
    err = ReadBounded(fd.get(), internal::kMaxDocumentBytes, &data);
  }
  if (err != 0) return Unreadable(in.name, ReadFailureText(err, internal::kMaxDocumentBytes));

  Translation t = IsPlinth(data) ? CheckPlinth(data, s.options) : Translate(data, s.options);
  Outcome o;
  for (const Finding& f : Reported(t)) Add(o, s, in.name, f);
  return o;
}

Outcome CheckGuarded(const Input& in, const Settings& s) {
  try {
    return CheckFile(in, s);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  Outcome o;
  o.err = std::string(kProgram) + ": cannot check " + in.name + ": out of memory\n";
  o.errors = 1;
  return o;
}

// Checks the inputs on `jobs` threads and hands each outcome to `emit` in
// input order, as soon as it and all before it are done. Workers run at most
// a window of files ahead of what was emitted, so a slow reader of the
// output does not make every outcome wait in memory.
template <class Emit>
void CheckAll(const std::vector<Input>& inputs, const Settings& s, size_t jobs, Emit emit) {
  if (jobs <= 1 || inputs.size() <= 1) {
    for (const Input& in : inputs) emit(CheckGuarded(in, s));
    return;
  }
  const size_t window = 64 * jobs;
  std::vector<std::optional<Outcome>> slots(inputs.size());
  std::mutex mu;
  std::condition_variable ready;    // a slot was filled
  std::condition_variable emitted;  // the window moved on
  size_t next = 0;                  // the next input to take
  size_t cursor = 0;                // the next outcome to emit

  auto work = [&] {
    for (;;) {
      size_t i;
      {
        std::unique_lock lock(mu);
        emitted.wait(lock, [&] { return next >= inputs.size() || next < cursor + window; });
        if (next >= inputs.size()) return;
        i = next++;
      }
      Outcome o = CheckGuarded(inputs[i], s);
      std::lock_guard lock(mu);
      slots[i] = std::move(o);
      if (i == cursor) ready.notify_one();
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(jobs);
  for (size_t j = 0; j < jobs; ++j) workers.emplace_back(work);
  for (size_t i = 0; i < inputs.size(); ++i) {
    Outcome o;
    {
      std::unique_lock lock(mu);
      ready.wait(lock, [&] { return slots[i].has_value(); });
      o = std::move(*slots[i]);
      slots[i].reset();
      cursor = i + 1;
    }
    emitted.notify_all();
    emit(std::move(o));
  }
  for (std::thread& t : workers) t.join();
}

// The CPUs this process may run on.
size_t CpuCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<size_t>(n);
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

// A positive number of jobs; more than files or a sane bound is pointless.
std::optional<size_t> ParseJobs(std::string_view text) {
  size_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n == 0 || n > 4096) {
    return std::nullopt;
  }
  return n;
}

std::string Plural(size_t n, std::string_view word) {
  std::string text = std::to_string(n) + " " + std::string(word);
  if (n != 1) text += 's';
  return text;
}

std::string Usage(std::string_view program, const internal::FlagSet& flags) {
  return "Usage: " + std::string(program) + " [options] FILE...\nOptions:\n" + flags.FlagUsages();
}

}  // namespace

int Run(const std::vector<std::string>& argv, int in_fd, int out_fd, int err_fd) {
  std::string program = argv.empty() ? std::string(kProgram) : argv[0];
  std::vector<std::string> args(argv.empty() ? argv.end() : argv.begin() + 1, argv.end());

  CommandLine line;
  internal::FlagSet flags;
  internal::RegisterTable(Options(), line, flags);
  auto usage_error = [&](const std::string& message) {
    WriteAll(err_fd, std::string(kProgram) + ": " + message + "\n", Usage(program, flags));
    return 2;
  };
  if (Status err = flags.Parse(args)) return usage_error(err->text);
  if (line.help) {
    WriteAll(out_fd, Usage(program, flags));
    return 0;
  }
  if (line.version) {
    WriteAll(out_fd, std::string(kProgram) + " " + std::string(internal::version::Raw) + "\n");
    return 0;
  }

  Settings settings{.options = line.options, .in_fd = in_fd};
  std::optional<Format> format = ParseFormat(line.format);
  if (!format) {
    return usage_error("invalid argument \"" + line.format +
                       "\" for --format: want gnu, json or github");
  }
  settings.format = *format;
  size_t jobs = CpuCount();
  if (!line.jobs.empty()) {
    std::optional<size_t> n = ParseJobs(line.jobs);
    if (!n) {
      return usage_error("invalid argument \"" + line.jobs +
                         "\" for --jobs: want a number from 1 to 4096");
    }
    jobs = *n;
  }
  if (flags.Args().empty()) return usage_error("no file to check");

  try {
    std::vector<Input> inputs;
    for (const std::string& operand : flags.Args()) AddInputs(operand, inputs);
    jobs = std::min(jobs, inputs.size());

    size_t errors = 0, warnings = 0;
    bool unreadable = false;
    CheckAll(inputs, settings, jobs, [&](Outcome o) {
      if (!o.out.empty()) WriteAll(out_fd, o.out);
      if (!o.err.empty()) WriteAll(err_fd, o.err);
      errors += o.errors;
      warnings += o.warnings;
      unreadable = unreadable || o.unreadable;
    });
    WriteAll(err_fd, Plural(inputs.size(), "file") + ", " + Plural(errors, "error") + ", " +
                         Plural(warnings, "warning") + "\n");
    if (unreadable) return 2;
    if (errors > 0 || (line.options.strict && warnings > 0)) return 1;
    return 0;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  WriteAll(err_fd, std::string(kProgram) + ": out of memory\n");
  return 1;
}

}  // namespace sorrel::checker
