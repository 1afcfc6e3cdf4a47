#include "base/util/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "config/common/common.hpp"
#include "plinth/config/util/path.hpp"

namespace sorrel::base::util {
namespace {

Result<std::string> WorkingDirectory() {
  // glibc sizes the buffer itself, so deep working directories are no limit.
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd) return Error(std::string("getcwd: ") + std::strerror(errno));
  return std::string(cwd.get());
}

// The working directory is looked up at most once per check, and only when a
// relative path needs it.
class Absolutizer {
 public:
  Result<std::string> Abs(std::string_view p) {
    if (!p.empty() && p[0] == '/') return plinth::util::SimplifyPath(p);
    if (!cwd_) {
      Result<std::string> cwd = WorkingDirectory();
      if (!cwd) return cwd.error();
      cwd_ = std::move(*cwd);
    }
    return plinth::util::JoinPath(*cwd_, p);
  }

 private:
  std::optional<std::string> cwd_;
};

}  // namespace

Status EnsurePathWithinFilesDir(std::string_view path, std::string_view filesDir) {
  Absolutizer abs;
  Result<std::string> dir = abs.Abs(filesDir);
  if (!dir) return dir.error();
  Result<std::string> target = abs.Abs(path);
  if (!target) return target.error();

  // The root is the one cleaned directory that already ends in "/"; adding
  // another would put every path outside it.
  std::string_view d = *dir;
  std::string_view t = *target;
  bool inside =
      d == "/" ? t.size() > 1 : t.size() > d.size() && t.starts_with(d) && t[d.size()] == '/';
  if (!inside) return Error(config::common::ErrLocalPathEscapes);
  return std::nullopt;
}

Error FileError(std::string_view op, std::string_view path, int err) {
  return Error(std::string(op) + " " + std::string(path) + ": " + std::strerror(err));
}

Result<std::string> ReadLocalFile(const std::string& path) {
  // Non-blocking, so that opening a named pipe with no writer returns at
  // once; the type check below then refuses it.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FileError("open", path, errno);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0) return FileError("stat", path, errno);
  if (S_ISDIR(st.st_mode)) return FileError("read", path, EISDIR);
  if (!S_ISREG(st.st_mode)) return Error("read " + path + ": not a regular file");
  // Sized once from the file's length. A file that grows meanwhile is read
  // to its end all the same, through a small buffer, so that the common case
  // never allocates more than the file holds.
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t have = 0;
  char spill[4096];
  for (;;) {
    const bool full = have == bytes.size();
    char* into = full ? spill : bytes.data() + have;
    const size_t room = full ? sizeof spill : bytes.size() - have;
    const ssize_t n = read(fd, into, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FileError("read", path, errno);
    }
    if (n == 0) break;
    if (full) {
      bytes.append(spill, static_cast<size_t>(n));
      have = bytes.size();
    } else {
      have += static_cast<size_t>(n);
    }
  }
  bytes.resize(have);
  return bytes;
}

}  // namespace sorrel::base::util
