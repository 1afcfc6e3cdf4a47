// Local file trees: each `storage.trees` entry copies a directory of the files
// directory onto the machine, as output files (contents embedded as data
// URLs) and links. Files and links the user declared at the same paths are
// filled in when they leave the contents (or target) open; any other
// collision is an error. Everything is attributed to the tree's entry: the
// files of a tree have no line of their own.
//
// Written once for every base version that has trees, over the version's
// output config; before 0.4 a link's target is a plain text, where an empty
// one counts as open.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/util/file.hpp"
#include "base/v0_5_exp/schema.hpp"
#include "config/common/common.hpp"
#include "plinth/config/v3_4_experimental/types/node.hpp"
#include "support/panic.hpp"
#include "translate/set.hpp"

namespace sorrel::base::v0_5_exp {

namespace internal {

// The positions of a list's entries by their path. Only positions are
// stored: the paths are read from the list whenever the index hashes or
// compares, so nothing is copied, and appending to the list (which may move
// every record) leaves the index valid.
template <typename T>
class PathIndex {
 public:
  explicit PathIndex(const record::List<T>& list)
      : list_(&list), index_(list.size(), Hash{&list}, Equal{&list}) {
    // Backwards, so that the first position kept for a path is its last one.
    for (size_t i = list.size(); i > 0; --i) index_.insert(i - 1);
  }

  std::optional<size_t> Find(std::string_view path) const {
    auto it = index_.find(path);
    if (it == index_.end()) return std::nullopt;
    return *it;
  }
  bool Contains(std::string_view path) const { return index_.find(path) != index_.end(); }
  // Indexes the list's last entry, just appended.
  void AddLast() { index_.insert(list_->size() - 1); }

 private:
  struct Hash {
    using is_transparent = void;
    const record::List<T>* list;
    size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
    size_t operator()(size_t i) const { return (*this)(std::string_view((*list)[i].Path)); }
  };
  struct Equal {
    using is_transparent = void;
    const record::List<T>* list;
    std::string_view At(size_t i) const { return (*list)[i].Path; }
    bool operator()(size_t a, size_t b) const { return At(a) == At(b); }
    bool operator()(std::string_view a, size_t b) const { return a == At(b); }
    bool operator()(size_t a, std::string_view b) const { return At(a) == b; }
  };

  const record::List<T>* list_;
  std::unordered_set<size_t, Hash, Equal> index_;
};

// The output config's files, directories and links by path, while trees are
// added to them. The lists are the config's own.
template <typename Storage>
class nodeTracker {
 public:
  using Link = typename decltype(Storage::Links)::value_type;

  explicit nodeTracker(Storage& storage)
      : files(storage.Files),
        fileMap(storage.Files),
        dirs(storage.Directories),
        dirMap(storage.Directories),
        links(storage.Links),
        linkMap(storage.Links) {}

  bool Exists(std::string_view path) const {
    return fileMap.Contains(path) || dirMap.Contains(path) || linkMap.Contains(path);
  }
  std::optional<size_t> GetFile(std::string_view path) const { return fileMap.Find(path); }
  std::optional<size_t> GetLink(std::string_view path) const { return linkMap.Find(path); }
  // A new entry holding only `path`; its position in the list.
  size_t AddFile(std::string path) {
    return Add(files, fileMap, std::move(path), "File path missing",
               "Adding already existing file");
  }
  size_t AddLink(std::string path) {
    return Add(links, linkMap, std::move(path), "Link path missing",
               "Adding already existing link");
  }

  record::List<plinth::v3_4_experimental::File>& files;
  PathIndex<plinth::v3_4_experimental::File> fileMap;
  const record::List<plinth::v3_4_experimental::Directory>& dirs;
  PathIndex<plinth::v3_4_experimental::Directory> dirMap;
  record::List<Link>& links;
  PathIndex<Link> linkMap;

 private:
  template <typename T>
  static size_t Add(record::List<T>& list, PathIndex<T>& map, std::string path,
                    std::string_view missing, std::string_view existing) {
    if (path.empty()) Panic(missing);
    if (map.Contains(path)) Panic(existing);
    list.emplace_back().Path = std::move(path);
    map.AddLast();
    return list.size() - 1;
  }
};

template <typename Out>
nodeTracker<decltype(Out::Storage)> newNodeTracker(Out& c) {
  return nodeTracker<decltype(Out::Storage)>(c.Storage);
}

// A target or contents source left open for a tree to fill.
inline bool Filled(const record::Optional<record::Text>& value) { return value && !value->empty(); }
inline bool Filled(const record::Text& value) { return !value.empty(); }

// A tree's directory here, found beneath the files directory.
struct TreeRootDir {
  std::string path;  // as joined onto the files directory; named in errors
  UniqueFd parent;   // the directory that holds it, open
};

// Tests only: called with the path of each tree entry just before it is
// opened (a file to be read, a directory to be listed), so that a test can
// change what is there at that moment.
inline void (*g_beforeTreeEntryOpen)(const std::string& path) = nullptr;

// What every tree walk shares, whatever the output records: the place of
// the entry being visited on this machine and on the target one, the
// recordings and findings at the tree's entry, and the reading of files,
// directories and links.
//
// The walk goes by descriptor: each entry is looked at, opened and read
// relative to the open directory that holds it, and never through a link,
// so that what is read is what was listed even when the tree changes
// meanwhile. Paths are kept only to name entries in errors.
class TreeWalkBase {
 protected:
  TreeWalkBase(const ContextPath& tree, translate::TranslationSet& set, Report& report,
               const TreeRootDir& root, const std::string& target,
               const config::common::TranslateOptions& options);

  void Fail(const Error& error) { report_.AddOnError(tree_, error); }
  void Record(translate::PathId to) { set_.Add(tree_node_, to); }
  // The new entry `node` at `i` in the output list `at_list`, recorded whole.
  void RecordNew(translate::PathId at_list, size_t i, record::ConstValueRef node);

  // The place on the target machine: the entry's path below the root, put
  // under the target directory (the root itself is the target directory).
  std::string Destination() const;
  // The visited entry's name in `parent_`.
  const char* Name() const { return source_.c_str() + (source_.rfind('/') + 1); }
  // The visited entry's status, links not followed; false, and the failure
  // reported, when it cannot be had.
  bool Look(struct stat& st);
  // Calls `visit` for each entry of the directory being visited, in byte
  // order of the names, with `source_` and `parent_` naming the entry;
  // nothing, and the failure reported, when the directory cannot be read.
  template <typename Visit>
  void ForEachEntry(Visit visit) {
    std::string names;
    std::vector<std::pair<size_t, size_t>> spans;
    std::unique_ptr<DIR, int (*)(DIR*)> dir = ReadDirectory(names, spans);
    if (!dir) return;
    const size_t keep = source_.size();
    const int parent = parent_;
    parent_ = dirfd(dir.get());
    for (const auto& [at, size] : spans) {
      source_.push_back('/');
      source_.append(names, at, size);
      visit();
      source_.resize(keep);
    }
    parent_ = parent;
  }
  // Embeds the visited regular file as the contents of the output file `i`
  // (with a mode, when it has none, from whether the file runs).
  void FillFile(plinth::v3_4_experimental::File& file, size_t i);
  // The stored target of the visited link; nothing, and the failure
  // reported, when it cannot be read.
  std::optional<std::string> ReadTarget(const struct stat& st);

  const ContextPath& tree_;
  translate::TranslationSet& set_;
  translate::PathTable& table_;
  Report& report_;
  std::string source_;
  int parent_;
  const size_t root_size_;
  const std::string& target_;
  const config::common::TranslateOptions& options_;

  translate::PathId tree_node_;
  translate::PathId files_;
  translate::PathId links_;
  uint32_t target_key_;

 private:
  // The visited directory, open, with its names read into `names` (`spans`
  // sorted in byte order); null, and the failure reported, when it cannot
  // be read.
  std::unique_ptr<DIR, int (*)(DIR*)> ReadDirectory(std::string& names,
                                                    std::vector<std::pair<size_t, size_t>>& spans);

  uint32_t contents_;
  uint32_t source_key_;
  uint32_t compression_;
  uint32_t mode_;
};

// One tree's walk into the output storage of `Tracker`. `source_` holds the
// path of the entry being visited on this machine; it grows and shrinks by
// one name as the walk descends, so visiting an entry builds no path but
// its destination.
template <typename Tracker>
class TreeWalk : TreeWalkBase {
 public:
  TreeWalk(const ContextPath& tree, translate::TranslationSet& set, Report& report,
           Tracker& tracker, const TreeRootDir& root, const std::string& target,
           const config::common::TranslateOptions& options)
      : TreeWalkBase(tree, set, report, root, target, options), tracker_(tracker) {}

  void Run() { Visit(); }

 private:
  void Visit() {
    struct stat st;
    if (!Look(st)) return;
    if (S_ISDIR(st.st_mode)) return ForEachEntry([this] { Visit(); });
    if (S_ISLNK(st.st_mode)) return AddLink(st);
    if (S_ISREG(st.st_mode)) return AddFile();
    Fail(Error(config::common::ErrTreeNodeKind));
  }

  // The node the entry fills at `dest` in `list`: the declared one when it
  // leaves its contents (`filled` false) to the tree, which lets the user
  // set a tree file's owner or mode; otherwise a new one, recorded whole.
  // Nothing, and the clash reported, when another node is there.
  template <typename T>
  std::optional<size_t> Claim(std::string dest, std::optional<size_t> declared, bool filled,
                              size_t (Tracker::*add)(std::string), record::List<T>& list,
                              translate::PathId at_list) {
    if (declared && !filled) return declared;
    if (declared || tracker_.Exists(dest)) {
      Fail(Error(config::common::ErrTreeNodeClash));
      return std::nullopt;
    }
    const size_t i = (tracker_.*add)(std::move(dest));
    RecordNew(at_list, i, record::Ref(list[i]));
    return i;
  }

  void AddFile() {
    std::string dest = Destination();
    const std::optional<size_t> declared = tracker_.GetFile(dest);
    const std::optional<size_t> claimed = Claim(
        std::move(dest), declared, declared && Filled(tracker_.files[*declared].Contents.Source),
        &Tracker::AddFile, tracker_.files, files_);
    if (claimed) FillFile(tracker_.files[*claimed], *claimed);
  }

  void AddLink(const struct stat& st) {
    std::string dest = Destination();
    const std::optional<size_t> declared = tracker_.GetLink(dest);
    const std::optional<size_t> claimed =
        Claim(std::move(dest), declared, declared && Filled(tracker_.links[*declared].Target),
              &Tracker::AddLink, tracker_.links, links_);
    if (!claimed) return;
    std::optional<std::string> target = ReadTarget(st);
    if (!target) return;
    tracker_.links[*claimed].Target = std::move(*target);
    Record(table_.ChildByKeyId(table_.Index(links_, static_cast<int64_t>(*claimed)), target_key_));
  }

  Tracker& tracker_;
};

// Walks `root` (the tree's directory here) depth-first in byte order of the
// names, without following links, and adds what it finds under `target` on
// the machine. Everything recorded or reported is placed at `tree`.
template <typename Tracker>
void walkTree(const ContextPath& tree, translate::TranslationSet& set, Report& report,
              Tracker& tracker, const TreeRootDir& root, const std::string& target,
              const config::common::TranslateOptions& options) {
  TreeWalk<Tracker>(tree, set, report, tracker, root, target, options).Run();
}

// The directory of `tree` here, or nothing, and the reason reported at
// `path`, when it is not to be walked: it must be a directory, links
// followed while they stay in the files directory. A missing files
// directory is reported by the caller, once.
std::optional<TreeRootDir> TreeRoot(const Tree& tree, const ContextPath& path,
                                    const config::common::TranslateOptions& options,
                                    Report& report);

}  // namespace internal

// Expands `trees` into `out`'s storage files and links (appended after the
// declared ones, in walk order). The set uses `table` (normally the main
// set's SharedTable()), so that merging it costs no re-interning.
template <typename Out>
std::pair<translate::TranslationSet, Report> processTrees(
    const record::List<Tree>& trees, Out& out, const config::common::TranslateOptions& options,
    std::shared_ptr<translate::PathTable> table) {
  translate::TranslationSet set("yaml", "json", std::move(table));
  Report report;
  if (trees.empty()) return {std::move(set), std::move(report)};

  auto tracker = internal::newNodeTracker(out);
  for (size_t t = 0; t < trees.size(); ++t) {
    const ContextPath path("yaml", {"storage", "trees", static_cast<int64_t>(t)});
    if (options.FilesDir.empty()) {
      // Every tree would say the same.
      report.AddOnError(path, Error(config::common::ErrFilesDirMissing));
      break;
    }
    std::optional<internal::TreeRootDir> root = internal::TreeRoot(trees[t], path, options, report);
    if (!root) continue;
    const record::Optional<record::Text>& at = trees[t].Path;
    const std::string target = at && !at->empty() ? at->str() : "/";
    internal::walkTree(path, set, report, tracker, *root, target, options);
  }
  return {std::move(set), std::move(report)};
}

}  // namespace sorrel::base::v0_5_exp
