#include "base/util/file.hpp"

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
  if (!inside) return Error(std::string(config::common::ErrLocalPathEscapes));
  return std::nullopt;
}

}  // namespace sorrel::base::util
