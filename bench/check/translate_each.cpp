// The yardstick of the sorrel-check benchmark: every config of the inputs
// translated once with sorrel::Translate, one after another in this one
// process, the output thrown away.
//
//   translate_each [-d DIR] FILE-or-DIRECTORY...
//
// A directory stands for its *.yaml and *.yml files, found recursively and
// taken in the order of their paths, as sorrel-check takes them. Prints the
// number of configs, their bytes and their findings by kind on standard
// error; exits 1 when a file cannot be read or a translation fails, since
// the benchmark's inputs must all translate for the times to compare.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sorrel/sorrel.hpp"

namespace {

bool IsConfigName(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".yaml" || ext == ".yml";
}

// Appends the files an argument names; false (with a message) when it
// names nothing that can be listed.
bool Collect(const char* arg, std::vector<std::string>& out) {
  std::error_code ec;
  if (!std::filesystem::is_directory(arg, ec)) {
    out.emplace_back(arg);
    return true;
  }
  const size_t first = out.size();
  std::filesystem::recursive_directory_iterator it(arg, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && IsConfigName(it->path())) out.push_back(it->path().string());
  }
  if (ec) {
    std::fprintf(stderr, "translate_each: %s: %s\n", arg, ec.message().c_str());
    return false;
  }
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
  return true;
}

// The whole file into `bytes`, whose buffer is kept from one file to the
// next; 0, or the errno of the failure.
int ReadInto(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  const size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  // A byte beyond the expected size, so that the read that meets the end
  // needs no room of its own.
  bytes.resize(std::max(bytes.capacity(), expected + 1));
  size_t used = 0;
  int err = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n > 0) {
      used += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      if (n < 0) err = errno;
      break;
    }
  }
  bytes.resize(used);
  ::close(fd);
  return err;
}

}  // namespace

int main(int argc, char** argv) {
  sorrel::Options options;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-d" && i + 1 < argc) {
      options.files_dir = argv[++i];
    } else if (arg.starts_with("-")) {
      std::fprintf(stderr, "usage: %s [-d DIR] FILE-or-DIRECTORY...\n", argv[0]);
      return 2;
    } else if (!Collect(argv[i], paths)) {
      return 1;
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "translate_each: no configs to translate\n");
    return 1;
  }

  std::string bytes;
  size_t total = 0, failed = 0;
  size_t counts[3] = {0, 0, 0};  // by sorrel::Severity
  for (const std::string& path : paths) {
    if (const int err = ReadInto(path, bytes); err != 0) {
      std::fprintf(stderr, "translate_each: cannot read %s: %s\n", path.c_str(), std::strerror(err));
      ++failed;
      continue;
    }
    total += bytes.size();
    const sorrel::Translation t = sorrel::Translate(bytes, options);
    for (const sorrel::Finding& f : t.findings) ++counts[static_cast<int>(f.kind)];
    if (!t.ok()) {
      std::fprintf(stderr, "translate_each: %s: %s\n", path.c_str(), t.error.c_str());
      ++failed;
    }
  }
  std::fprintf(stderr,
               "translate_each: %zu configs, %zu bytes; findings: %zu errors, %zu warnings, "
               "%zu infos; %zu failed\n",
               paths.size(), total, counts[static_cast<int>(sorrel::Severity::Error)],
               counts[static_cast<int>(sorrel::Severity::Warning)],
               counts[static_cast<int>(sorrel::Severity::Info)], failed);
  return failed == 0 ? 0 : 1;
}
