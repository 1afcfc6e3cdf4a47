// ContextPath: a place in a config tree, as a list of steps from the root.
//
// A step is a text key, an integer list index, or a `Key`, which names a
// mapping key itself rather than the value under it (so that a finding about
// an unknown key points at the key). The tag says which tree the path points
// into: "yaml" for the Sorrel source, "json" for the Plinth output.
//
//   ContextPath p("yaml", {"storage", "files", int64_t{0}, "path"});
//   p.String();  // "$.storage.files.0.path"
//
// Paths are values: every operation returns a new path.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

namespace sorrel::context {

// A mapping key named as such (see the header comment).
struct Key {
  std::string text;
  bool operator==(const Key&) const = default;
};

using PathElement = std::variant<std::string, int64_t, Key>;

// The element's text form: a text or Key unchanged, an integer in decimal.
std::string ElementString(const PathElement& e);

class ContextPath {
 public:
  ContextPath() = default;
  explicit ContextPath(std::string tag) : Tag(std::move(tag)) {}
  ContextPath(std::string tag, std::vector<PathElement> elements)
      : Path(std::move(elements)), Tag(std::move(tag)) {}

  std::vector<PathElement> Path;
  std::string Tag;

  ContextPath Append(std::initializer_list<PathElement> elements) const;
  ContextPath Append(const PathElement& e) const;
  // The elements of `other` after these, with this path's tag.
  ContextPath Concat(const ContextPath& other) const;
  ContextPath Copy() const { return *this; }
  // The first element; the path must not be empty.
  const PathElement& Head() const;
  ContextPath Tail() const;
  ContextPath Pop() const;
  size_t Len() const { return Path.size(); }
  std::string String() const;

  bool operator==(const ContextPath&) const = default;
};

// Builds a path from a mix of texts and integers: MakePath("json", "storage", 0).
template <typename... E>
ContextPath MakePath(std::string tag, E&&... elements) {
  ContextPath p(std::move(tag));
  (p.Path.push_back(PathElement(std::forward<E>(elements))), ...);
  return p;
}

}  // namespace sorrel::context
