// The config-wide checks of the storage section, written over what they
// read of the nodes rather than over one version's records, so that a
// version whose links differ in field types (a target that is a plain text)
// runs the same checks:
//
//   Report Storage::Validate(const ContextPath& path, const util::Rules& rules) const {
//     return ValidateStorage(path, *this, rules);
//   }
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "context/path/path.hpp"
#include "context/report/report.hpp"
#include "plinth/config/util/rules.hpp"

namespace sorrel::plinth::v3_4_experimental {

// What the config-wide checks need of a link.
struct LinkFacts {
  std::string_view Path;
  bool Hard = false;
  std::optional<std::string_view> Target;
};

// Nodes that the config would create through a link it also creates (the
// link would have to exist before them, and they would land wherever it
// points), links without target where `target_required`, and hard links to
// a directory, which filesystems refuse. Paths are compared as written.
context::Report ValidateNodesAndLinks(const context::ContextPath& path,
                                      std::span<const std::string_view> directories,
                                      std::span<const std::string_view> files,
                                      std::span<const LinkFacts> links, bool target_required);

// The same checks over any version's storage record, with the version's
// rule on link targets.
template <typename S>
context::Report ValidateStorage(const context::ContextPath& path, const S& storage,
                                const util::Rules& rules) {
  if (storage.Links.empty()) return {};
  std::vector<std::string_view> directories;
  directories.reserve(storage.Directories.size());
  for (const auto& d : storage.Directories) directories.push_back(d.Path);
  std::vector<std::string_view> files;
  files.reserve(storage.Files.size());
  for (const auto& f : storage.Files) files.push_back(f.Path);
  std::vector<LinkFacts> links;
  links.reserve(storage.Links.size());
  for (const auto& l : storage.Links) {
    std::optional<std::string_view> target;
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(l.Target)>, record::Text>) {
      target = l.Target;  // a plain text is always given, if only empty
    } else {
      if (l.Target) target = *l.Target;
    }
    links.push_back({l.Path, l.Hard.value_or(false), target});
  }
  return ValidateNodesAndLinks(path, directories, files, links, rules.LinkTargetRequired);
}

}  // namespace sorrel::plinth::v3_4_experimental
