/*
 * Derives new paths from existing ones and prints them. Append, Concat, Tail and Pop build fresh
 * values, so one prefix can be extended repeatedly without change, and String joins the steps
 * through ElementString.
 */
#include "context/path/path.hpp"

#include <cstdlib>

#include "support/panic.hpp"

namespace sorrel::context {

std::string ElementString(const PathElement& e) {
  switch (e.index()) {
    // Case numbers are positions in the PathElement variant and must follow its order.
    case 0:
      return std::get<0>(e);
    case 1:
      return std::to_string(std::get<1>(e));
    default:
      return std::get<2>(e).text;
  }
}

ContextPath ContextPath::Append(std::initializer_list<PathElement> elements) const {
  ContextPath p = *this;
  p.Path.insert(p.Path.end(), elements.begin(), elements.end());
  return p;
}

ContextPath ContextPath::Append(const PathElement& e) const {
  ContextPath p = *this;
  p.Path.push_back(e);
  return p;
}

ContextPath ContextPath::Concat(const ContextPath& other) const {
  ContextPath p = *this;
  p.Path.insert(p.Path.end(), other.Path.begin(), other.Path.end());
  return p;
}

const PathElement& ContextPath::Head() const {
  if (Path.empty()) Panic("Head() of an empty path");
  return Path.front();
}

ContextPath ContextPath::Tail() const {
  // Guards begin() + 1 on an empty vector; the default path returned has no tag, whereas a
  // one-element path keeps its tag.
  if (Path.empty()) return ContextPath();
  return ContextPath(Tag, std::vector<PathElement>(Path.begin() + 1, Path.end()));
}

ContextPath ContextPath::Pop() const {
  if (Path.empty()) return ContextPath();
  return ContextPath(Tag, std::vector<PathElement>(Path.begin(), Path.end() - 1));
}

// Text and Key steps print alike, so equal strings don't mean equal paths.
std::string ContextPath::String() const {
  std::string s = "$";
  for (const PathElement& e : Path) {
    s.push_back('.');
    s += ElementString(e);
  }
  return s;
}

}  // namespace sorrel::context
