#include "internal/output.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace sorrel::internal {
namespace {

// The temporary file a signal must remove before the program dies, or
// null. A lock-free pointer: the handler reads it without locks.
std::atomic<const char*> pending{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// The signals whose default action ends the program and that a user or a
// supervisor sends (or a file size limit raises) mid-write.
constexpr int kFatalSignals[] = {SIGHUP, SIGINT,  SIGQUIT, SIGTERM, SIGALRM,
                                 SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

void RemovePending(int sig) {
  if (const char* path = pending.load()) ::unlink(path);
  // The handler was reset on entry: the signal, raised again, does what it
  // would have done without it once the handler returns.
  ::raise(sig);
}

// Installed on first need, and only over default actions, so that a
// signal the caller ignores (nohup's SIGHUP) stays ignored.
void CatchFatalSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : kFatalSignals) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction act {};
      act.sa_handler = RemovePending;
      act.sa_flags = SA_RESETHAND;
      sigemptyset(&act.sa_mask);
      ::sigaction(sig, &act, nullptr);
    }
  });
}

// Holds the fatal signals back for its lifetime, so that a temporary file
// and its registration appear (and disappear) together.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kFatalSignals) sigaddset(&set, sig);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// Where `path` finally leads through symbolic links, and its status there
// (found false for a name where nothing is yet); false when the links
// cannot be followed.
bool Resolve(const std::string& path, std::string& at, struct stat& st, bool& found) {
  at = path;
  for (int links = 0;; ++links) {
    if (::lstat(at.c_str(), &st) != 0) {
      found = false;
      return errno == ENOENT;
    }
    if (!S_ISLNK(st.st_mode)) {
      found = true;
      return true;
    }
    if (links == 40) return false;
    std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return false;
    target.resize(static_cast<size_t>(n));
    if (target[0] == '/') {
      at = std::move(target);
    } else {
      const size_t slash = at.rfind('/');
      at = slash == std::string::npos ? std::move(target) : at.substr(0, slash + 1) + target;
    }
  }
}

}  // namespace

int OutputFile::Open(const std::string& path) {
  Discard();
  if (path.find('\0') != std::string::npos) return EINVAL;
  std::string target;
  struct stat st;
  bool found = false;
  if (Resolve(path, target, st, found)) {
    const bool replaceable = !found || (S_ISREG(st.st_mode) && st.st_nlink == 1);
    if (replaceable && OpenTemporary(target, found ? &st : nullptr)) return 0;
  }
  // In place, as the program always wrote: write-only, create, truncate,
  // 0644 before the umask for a new file, an existing one keeping its mode.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd_ < 0 ? errno : 0;
}

void OutputFile::Adopt(int fd) {
  Discard();
  fd_ = fd;
}

bool OutputFile::OpenTemporary(const std::string& target, const struct stat* existing) {
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  CatchFatalSignals();
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != sizeof bits) {
      bits = static_cast<uint64_t>(::getpid()) * 0x9e3779b97f4a7c15u + static_cast<uint64_t>(attempt);
    }
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = dir + "." + base + ".";
    for (int i = 0; i < 10; ++i, bits /= 36) name += kDigits[bits % 36];
    name += ".tmp";

    SignalsHeld held;
    // 0644 less the umask, the mode a new file would have had.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (existing) {
      if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
        // Best effort: only a privileged run may give a file away.
        (void)!::fchown(fd, existing->st_uid, existing->st_gid);
      }
      if (::fchmod(fd, existing->st_mode & 07777) != 0) {
        ::unlink(name.c_str());
        ::close(fd);
        return false;
      }
    }
    fd_ = fd;
    temporary_ = std::move(name);
    target_ = target;
    pending.store(temporary_.c_str());
    return true;
  }
  return false;
}

Status OutputFile::Commit(const std::string& shown) {
  auto failed = [&](const char* op) {
    const int err = errno;
    Discard();
    return Error(std::string(op) + " " + shown + ": " + std::strerror(err));
  };
  if (temporary_.empty()) {
    const int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) {
      errno = errno == EINTR ? EIO : errno;
      return Error("close " + shown + ": " + std::strerror(errno));
    }
    return std::nullopt;
  }
  if (::fsync(fd_) != 0) return failed("fsync");
  if (::close(std::exchange(fd_, -1)) != 0) return failed("close");
  SignalsHeld held;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return failed("rename");
  pending.store(nullptr);
  temporary_.clear();
  return std::nullopt;
}

void OutputFile::Discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (temporary_.empty()) return;
  SignalsHeld held;
  ::unlink(temporary_.c_str());
  pending.store(nullptr);
  temporary_.clear();
}

}  // namespace sorrel::internal
