#include "plinth/config/util/path.hpp"

#include <algorithm>

#include "plinth/config/shared/errors/errors.hpp"

namespace sorrel::plinth::util {

std::string SimplifyPath(std::string_view path) {
  const size_t n = path.size();
  if (n == 0) return ".";
  const bool rooted = path[0] == '/';

  // `out` only ever shrinks back to the last "/" it wrote, so every byte is
  // written and removed at most once: linear however many ".." there are.
  // `floor` marks what a ".." may not remove: the root, or the leading ".."
  // elements of a relative path.
  std::string out;
  out.reserve(n);
  size_t r = 0;
  size_t floor = 0;
  if (rooted) {
    out.push_back('/');
    r = 1;
    floor = 1;
  }
  auto element_ends = [&](size_t i) { return i == n || path[i] == '/'; };
  while (r < n) {
    if (path[r] == '/') {
      ++r;
    } else if (path[r] == '.' && element_ends(r + 1)) {
      ++r;
    } else if (path[r] == '.' && path[r + 1] == '.' && element_ends(r + 2)) {
      r += 2;
      if (out.size() > floor) {
        size_t w = out.size() - 1;
        while (w > floor && out[w] != '/') --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out.push_back('/');
        out += "..";
        floor = out.size();
      }
    } else {
      if (out.size() > (rooted ? 1u : 0u)) out.push_back('/');
      for (; r < n && path[r] != '/'; ++r) out.push_back(path[r]);
    }
  }
  if (out.empty()) return ".";
  return out;
}

std::string JoinPath(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return "";
  if (a.empty()) return SimplifyPath(b);
  if (b.empty()) return SimplifyPath(a);
  std::string joined;
  joined.reserve(a.size() + 1 + b.size());
  joined.append(a).push_back('/');
  joined.append(b);
  return SimplifyPath(joined);
}

int PathDepth(std::string_view path) {
  std::string s = SimplifyPath(path);
  if (s == "/" || s == ".") return 0;
  int slashes = static_cast<int>(std::count(s.begin(), s.end(), '/'));
  // A rooted path has one "/" before each element; a relative one has one
  // fewer than its elements.
  return s[0] == '/' ? slashes : slashes + 1;
}

namespace {

// Whether a rooted path is plainly simplified already: no empty, "." or
// ".." element and no trailing "/" (the root itself aside). Every output
// node's path is asked about, nearly always one like this; any other is
// held against SimplifyPath itself.
bool PlainlySimplified(std::string_view path) {
  if (path.size() == 1) return true;
  if (path.back() == '/') return false;
  size_t start = 1;  // of the element being read
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string_view element = path.substr(start, i - start);
    if (element.empty() || element == "." || element == "..") return false;
    start = i + 1;
  }
  return true;
}

}  // namespace

Status validatePath(std::string_view path) {
  if (path.empty()) return Error(std::string(errors::ErrPathMissing));
  if (path[0] != '/') return Error(std::string(errors::ErrPathRelative));
  if (!PlainlySimplified(path) && SimplifyPath(path) != path) {
    return Error(std::string(errors::ErrPathNotSimplified));
  }
  return std::nullopt;
}

Status validatePathNilOK(std::optional<std::string_view> path) {
  if (!path || path->empty()) return std::nullopt;
  return validatePath(*path);
}

}  // namespace sorrel::plinth::util
