#include "plinth/config/v3_4_experimental/types/storage.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plinth/config/shared/errors/errors.hpp"
#include "plinth/config/util/path.hpp"
#include "plinth/config/v3_4_experimental/types/storage_checks.hpp"

namespace sorrel::plinth::v3_4_experimental {

using errors::Err;
namespace {

// Hashes of a text's prefixes, each extending the one before by a byte, so
// that one pass over a path hashes all of its prefixes: two polynomial
// hashes modulo the prime 2^31 - 1, whose products stay within 64 bits and
// reduce without a division.
class PrefixHash {
 public:
  void Add(char c) {
    // +1: a NUL byte must change the hash too.
    const uint64_t v = static_cast<unsigned char>(c) + 1u;
    a_ = Reduce(a_ * kBaseA + v);
    b_ = Reduce(b_ * kBaseB + v);
  }
  uint64_t Value() const { return a_ << 32 | b_; }

 private:
  static constexpr uint64_t kPrime = (uint64_t{1} << 31) - 1;
  static constexpr uint64_t kBaseA = 911382323, kBaseB = 972663749;
  // `x` mod kPrime, for x below 2^62: 2^31 is 1 modulo kPrime.
  static uint64_t Reduce(uint64_t x) {
    x = (x & kPrime) + (x >> 31);
    x = (x & kPrime) + (x >> 31);
    return x >= kPrime ? x - kPrime : x;
  }
  uint64_t a_ = 0;
  uint64_t b_ = 0;
};

// The links by path, looked up by the hash of a prefix of a node's path: a
// path finds every link it lies below in one pass over (at most the longest
// link's length of) itself, where comparing it with each link would cost a
// product of sizes, and looking each prefix up whole, its length squared.
class LinkIndex {
 public:
  explicit LinkIndex(std::span<const LinkFacts> links) {
    std::unordered_map<std::string_view, size_t> count;
    count.reserve(links.size());
    for (const LinkFacts& link : links) ++count[link.Path];
    paths_.reserve(count.size());
    by_hash_.reserve(count.size());
    for (const auto& [path, n] : count) {
      PrefixHash h;
      for (char c : path) h.Add(c);
      by_hash_.emplace(h.Value(), paths_.size());
      paths_.push_back({path, n});
      longest_ = std::max(longest_, path.size());
    }
    lengths_.resize(longest_ + 1);
    for (const Counted& link : paths_) lengths_[link.path.size()] = true;
  }

  // How many links `path` begins with, each followed by "/". A link at "/"
  // holds every other absolute path: its own "/" is the separator.
  size_t LinksAbove(std::string_view path) const {
    size_t above = 0;
    PrefixHash h;
    const size_t end = std::min(path.size(), longest_ + 1);
    for (size_t i = 0; i < end; ++i) {
      const bool below_root = i == 1 && path[0] == '/';
      if ((path[i] == '/' || below_root) && lengths_[i]) {
        // Equal hashes are only candidates: the texts decide.
        auto [it, last] = by_hash_.equal_range(h.Value());
        for (; it != last; ++it) {
          const Counted& link = paths_[it->second];
          if (link.path == path.substr(0, i)) above += link.count;
        }
      }
      h.Add(path[i]);
    }
    return above;
  }

 private:
  struct Counted {
    std::string_view path;
    size_t count;  // links with this path
  };
  std::vector<Counted> paths_;
  std::unordered_multimap<uint64_t, size_t> by_hash_;  // into paths_
  size_t longest_ = 0;
  std::vector<bool> lengths_;  // whether some link's path is this long
};

void AddTimes(Report& r, size_t times, const ContextPath& path, std::string_view message) {
  for (size_t i = 0; i < times; ++i) r.AddOnError(path, Err(message));
}

}  // namespace

Report ValidateNodesAndLinks(const ContextPath& path, std::span<const std::string_view> directories,
                             std::span<const std::string_view> files,
                             std::span<const LinkFacts> links, bool target_required) {
  Report r;
  if (links.empty()) return r;
  const LinkIndex index(links);
  auto through_links = [&](std::string_view key, std::span<const std::string_view> paths,
                           std::string_view message) {
    for (size_t i = 0; i < paths.size(); ++i) {
      if (size_t n = index.LinksAbove(paths[i])) {
        AddTimes(r, n, path.Append({std::string(key), static_cast<int64_t>(i)}), message);
      }
    }
  };
  through_links("directories", directories, errors::ErrDirectoryPathHasLink);
  through_links("files", files, errors::ErrFilePathHasLink);

  // Built on the first hard link: most configs have none.
  std::unordered_map<std::string_view, size_t> directory_count;
  bool counted = false;
  for (size_t i = 0; i < links.size(); ++i) {
    const LinkFacts& link = links[i];
    // Most links have nothing to report: their path is only built for a finding.
    auto at = [&] { return path.Append({"links", static_cast<int64_t>(i)}); };
    if (size_t n = index.LinksAbove(link.Path)) AddTimes(r, n, at(), errors::ErrLinkPathHasLink);
    const std::string_view target = link.Target.value_or("");
    if (target.empty() && target_required) {
      r.AddOnError(at().Append("target"), Err(errors::ErrLinkTargetRequired));
      continue;
    }
    if (!link.Hard) continue;
    if (!counted) {
      directory_count.reserve(directories.size());
      for (std::string_view d : directories) ++directory_count[d];
      counted = true;
    }
    // A relative hard-link target is taken below the link's own path.
    std::string resolved = util::SimplifyPath(target);
    if (resolved[0] != '/') resolved = util::JoinPath(link.Path, target);
    auto it = directory_count.find(resolved);
    if (it != directory_count.end()) AddTimes(r, it->second, at(), errors::ErrHardLinkToDirectory);
  }
  return r;
}

}  // namespace sorrel::plinth::v3_4_experimental
