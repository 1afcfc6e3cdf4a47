#include "base/util/file.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/common/common.hpp"
#include "plinth/config/util/path.hpp"
#include "support/read.hpp"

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

// The part of `path` below `filesDir`, and the files directory made
// absolute; ErrLocalPathEscapes when the path is not strictly below.
struct Below {
  std::string dir;
  std::string rel;
};
Result<Below> PathBelowFilesDir(std::string_view path, std::string_view filesDir) {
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
  t.remove_prefix(d == "/" ? 1 : d.size() + 1);
  return Below{std::move(*dir), std::string(t)};
}

// As many links as the kernel follows in one lookup.
constexpr int kMaxLinks = 40;

// Read by every translation, on any thread; relaxed is enough for flags
// that only ever turn one way.
std::atomic<bool> g_walk_only{false};
std::atomic<bool> g_kernel_lacks_openat2{false};

// Fails with `err` as a -1 return, the way open(2) does.
int Fail(int err) {
  errno = err;
  return -1;
}

// The names of `path` pushed onto `pending`, last first, so that the next
// one to resolve is at the back and a link's target can go in front of
// what remains.
void PushNames(std::string_view path, std::vector<std::string>& pending) {
  size_t end = path.size();
  while (end > 0) {
    const size_t slash = path.rfind('/', end - 1);
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (end > start) pending.emplace_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    end = slash;
  }
}

// The resolution one name at a time, for kernels that cannot resolve
// beneath a directory themselves. Nothing is opened by the kernel through a
// link: every name is opened with O_NOFOLLOW from the directory it is in,
// and a link is read and its target resolved here, from the link's
// directory, by the same rule as the kernel's (no absolute targets, no ".."
// above `root`, 40 links at most). An entry that turns into a link between
// the look and the open is looked at again.
int OpenBeneathByWalk(int root, std::string_view rel, int flags) {
  std::vector<std::string> pending;
  PushNames(rel, pending);
  // The directories entered below `root`, innermost last: ".." leaves one.
  std::vector<UniqueFd> entered;
  auto here = [&] { return entered.empty() ? root : entered.back().get(); };
  const bool followLast = (flags & O_NOFOLLOW) == 0;
  int links = 0;
  // An open refused because the name has become a link since it was looked
  // at: the name is resolved again, as a link.
  auto becameLink = [&](const std::string& name) {
    std::string target;
    if (ReadLinkAt(here(), name.c_str(), 0, &target) != 0 || ++links > kMaxLinks) return false;
    pending.push_back(name);
    return true;
  };
  while (!pending.empty()) {
    std::string name = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    if (name == "." || name == "..") {
      if (name == "..") {
        if (entered.empty()) return Fail(EXDEV);
        entered.pop_back();
      }
      if (last) return openat(here(), ".", flags | O_CLOEXEC);
      continue;
    }
    if (!last || followLast) {
      std::string target;
      const int err = ReadLinkAt(here(), name.c_str(), 0, &target);
      if (err == 0) {
        if (++links > kMaxLinks) return Fail(ELOOP);
        if (target.empty()) return Fail(ENOENT);
        if (target[0] == '/') return Fail(EXDEV);
        // A target such as "sub/" names a directory: "sub" is then opened
        // as one.
        if (target.back() == '/') pending.emplace_back(".");
        PushNames(target, pending);
        continue;
      }
      if (err != EINVAL) return Fail(err);
    }
    if (last) {
      UniqueFd fd(openat(here(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
      if (!fd) {
        const int err = errno;
        if (err == ELOOP && followLast && becameLink(name)) continue;
        return Fail(err);
      }
      // O_PATH opens a link itself rather than refusing it.
      struct stat st;
      if (followLast && (flags & O_PATH) != 0 && fstat(fd.get(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (becameLink(name)) continue;
        return Fail(ELOOP);
      }
      return fd.release();
    }
    UniqueFd dir(openat(here(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
      const int err = errno;
      if ((err == ENOTDIR || err == ELOOP) && becameLink(name)) continue;
      return Fail(err);
    }
    entered.push_back(std::move(dir));
  }
  return openat(root, ".", flags | O_CLOEXEC);
}

int OpenBeneathByKernel(int dir, std::string_view rel, int flags) {
  open_how how{};
  how.flags = static_cast<unsigned>(flags) | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH;
  const std::string path = rel.empty() ? std::string(".") : std::string(rel);
  // The kernel may refuse a lookup that a concurrent rename made unsafe
  // to check; it asks to be called again.
  for (int tries = 0;; ++tries) {
    const long fd = syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != EAGAIN || tries == 8) return static_cast<int>(fd);
  }
}

}  // namespace

Status EnsurePathWithinFilesDir(std::string_view path, std::string_view filesDir) {
  return PathBelowFilesDir(path, filesDir).status();
}

Result<LocalPath> FindLocalPath(const std::string& path, std::string_view filesDir,
                                std::string_view op) {
  Result<Below> below = PathBelowFilesDir(path, filesDir);
  if (!below) return below.error();
  // Followed, links included: the confinement starts below the directory.
  UniqueFd dir(open(below->dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return FileError(op, path, errno);
  return LocalPath{std::move(dir), std::move(below->rel)};
}

int OpenBeneath(int dir, std::string_view rel, int flags) {
  if (!g_walk_only.load(std::memory_order_relaxed) &&
      !g_kernel_lacks_openat2.load(std::memory_order_relaxed)) {
    const int fd = OpenBeneathByKernel(dir, rel, flags);
    // Without the call (an old kernel, or one a sandbox forbids it), or
    // without a flag it knows, the walk does the same.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG)) return fd;
    if (errno == ENOSYS) g_kernel_lacks_openat2.store(true, std::memory_order_relaxed);
  }
  return OpenBeneathByWalk(dir, rel, flags);
}

void ForceResolveByWalk(bool on) { g_walk_only.store(on, std::memory_order_relaxed); }

Error LocalOpenError(std::string_view op, std::string_view path, int err) {
  if (err == EXDEV) return Error(config::common::ErrLocalPathLinkEscapes);
  return FileError(op, path, err);
}

Error FileError(std::string_view op, std::string_view path, int err) {
  return Error(std::string(op) + " " + std::string(path) + ": " + std::strerror(err));
}

Result<std::string> ReadRegularFile(int fd, const std::string& path, struct stat* st) {
  struct stat own;
  if (st == nullptr) st = &own;
  if (fstat(fd, st) != 0) return FileError("stat", path, errno);
  if (S_ISDIR(st->st_mode)) return FileError("read", path, EISDIR);
  if (!S_ISREG(st->st_mode)) return Error("read " + path + ": not a regular file");
  std::string bytes;
  if (int err = ReadBounded(fd, kMaxLocalFileBytes, &bytes)) {
    return Error("read " + path + ": " + ReadFailureText(err, kMaxLocalFileBytes));
  }
  return bytes;
}

Result<std::string> ReadLocalFile(const std::string& path, std::string_view filesDir) {
  Result<LocalPath> local = FindLocalPath(path, filesDir, "open");
  if (!local) return local.error();
  // Non-blocking, so that opening a named pipe with no writer returns at
  // once; the type check then refuses it.
  UniqueFd fd(OpenBeneath(local->filesDir.get(), local->rel, O_RDONLY | O_NONBLOCK));
  if (!fd) return LocalOpenError("open", path, errno);
  return ReadRegularFile(fd.get(), path);
}

int ReadLinkAt(int dir, const char* name, size_t hint, std::string* target) {
  // A target that fills the buffer may be longer: read again with more room.
  std::string buf(std::max<size_t>(hint + 1, 256), '\0');
  for (;;) {
    const ssize_t n = readlinkat(dir, name, buf.data(), buf.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      *target = std::move(buf);
      return 0;
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace sorrel::base::util
