#include "checker/inputs.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sorrel::checker {
namespace {

bool IsConfigName(std::string_view name) {
  return name.ends_with(".yaml") || name.ends_with(".yml") || name.ends_with(".json");
}

std::string Join(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

void Walk(const std::string& dir, std::vector<Input>& out) {
  struct Entry {
    std::string name;
    unsigned char type;
  };
  std::vector<Entry> entries;
  // The directory is read whole and closed before descending, so the depth
  // of a tree never costs more than one descriptor.
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    out.push_back({.name = dir, .error = std::strerror(errno)});
    return;
  }
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') entries.push_back({e->d_name, e->d_type});
    errno = 0;
  }
  int err = errno;
  ::closedir(d);
  if (err != 0) {
    out.push_back({.name = dir, .error = std::strerror(err)});
    return;
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });

  for (const Entry& e : entries) {
    std::string path = Join(dir, e.name);
    unsigned char type = e.type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) {
        out.push_back({.name = path, .error = std::strerror(errno)});
        continue;
      }
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR) {
      Walk(path, out);
      continue;
    }
    if (!IsConfigName(e.name)) continue;
    if (type == DT_LNK) {
      // A link is checked as the file it leads to, never walked as a
      // directory; a dangling one is reported as unreadable.
      struct stat st;
      if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    } else if (type != DT_REG) {
      continue;  // a pipe or a device is not a config, whatever its name
    }
    out.push_back({.name = std::move(path)});
  }
}

}  // namespace

void AddInputs(const std::string& operand, std::vector<Input>& out) {
  if (operand == "-") {
    out.push_back({.name = std::string(kStdinName), .standard_input = true});
    return;
  }
  struct stat st;
  if (operand.find('\0') != std::string::npos) {
    out.push_back({.name = operand, .error = std::strerror(EINVAL)});
  } else if (::stat(operand.c_str(), &st) != 0) {
    out.push_back({.name = operand, .error = std::strerror(errno)});
  } else if (S_ISDIR(st.st_mode)) {
    Walk(operand, out);
  } else {
    out.push_back({.name = operand});
  }
}

}  // namespace sorrel::checker
