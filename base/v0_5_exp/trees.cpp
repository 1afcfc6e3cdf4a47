#include "base/v0_5_exp/trees.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/util/file.hpp"
#include "base/util/url.hpp"
#include "config/common/common.hpp"
#include "plinth/config/util/path.hpp"
#include "support/panic.hpp"

namespace sorrel::base::v0_5_exp {
namespace {

namespace output = plinth::v3_4_experimental;
using config::common::TranslateOptions;
using translate::PathId;
using translate::PathTable;
using translate::TranslationSet;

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
class nodeTracker {
 public:
  explicit nodeTracker(output::Storage& storage)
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

  record::List<output::File>& files;
  PathIndex<output::File> fileMap;
  const record::List<output::Directory>& dirs;
  PathIndex<output::Directory> dirMap;
  record::List<output::Link>& links;
  PathIndex<output::Link> linkMap;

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

nodeTracker newNodeTracker(output::Config& c) { return nodeTracker(c.Storage); }

// One tree's walk. `source_` holds the path of the entry being visited on
// this machine; it grows and shrinks by one name as the walk descends, so
// visiting an entry builds no path but its destination.
class TreeWalk {
 public:
  TreeWalk(const ContextPath& tree, TranslationSet& set, Report& report, nodeTracker& tracker,
           const std::string& srcDir, const std::string& target, const TranslateOptions& options)
      : tree_(tree),
        set_(set),
        table_(set.Table()),
        report_(report),
        tracker_(tracker),
        source_(srcDir),
        root_size_(srcDir.size()),
        target_(target),
        options_(options) {
    tree_node_ = table_.Extend(translate::kRoot, tree);
    const PathId storage = table_.Child(translate::kRoot, "storage");
    files_ = table_.Child(storage, "files");
    links_ = table_.Child(storage, "links");
    contents_ = table_.KeyIdOf("contents");
    source_key_ = table_.KeyIdOf("source");
    compression_ = table_.KeyIdOf("compression");
    mode_ = table_.KeyIdOf("mode");
    target_key_ = table_.KeyIdOf("target");
  }

  void Run() { Visit(); }

 private:
  void Fail(const Error& error) { report_.AddOnError(tree_, error); }
  void Record(PathId to) { set_.Add(tree_node_, to); }

  // The place on the target machine: the entry's path below the root, put
  // under the target directory (the root itself is the target directory).
  std::string Destination() const {
    std::string_view rel = source_;
    rel.remove_prefix(std::min(rel.size(), root_size_ + 1));
    return plinth::util::JoinPath(target_, rel);
  }

  void Visit() {
    struct stat st;
    if (lstat(source_.c_str(), &st) != 0) return Fail(util::FileError("lstat", source_, errno));
    if (S_ISDIR(st.st_mode)) return Descend();
    if (S_ISLNK(st.st_mode)) return AddLink(st);
    if (S_ISREG(st.st_mode)) return AddFile(st);
    Fail(Error(config::common::ErrTreeNodeKind));
  }

  void Descend() {
    DIR* dir = opendir(source_.c_str());
    if (dir == nullptr) return Fail(util::FileError("open", source_, errno));
    // The names in one buffer: one allocation per directory, not per entry.
    std::string bytes;
    std::vector<std::pair<size_t, size_t>> spans;
    int err = 0;
    for (;;) {
      errno = 0;
      const dirent* e = readdir(dir);
      if (e == nullptr) {
        err = errno;
        break;
      }
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      spans.emplace_back(bytes.size(), name.size());
      bytes.append(name);
    }
    closedir(dir);
    if (err != 0) return Fail(util::FileError("readdir", source_, err));

    auto name = [&](const std::pair<size_t, size_t>& s) {
      return std::string_view(bytes).substr(s.first, s.second);
    };
    std::sort(spans.begin(), spans.end(),
              [&](const auto& a, const auto& b) { return name(a) < name(b); });
    const size_t keep = source_.size();
    for (const auto& s : spans) {
      source_.push_back('/');
      source_.append(name(s));
      Visit();
      source_.resize(keep);
    }
  }

  // The node the entry fills at `dest` in `list`: the declared one when it
  // leaves its contents (`filled` false) to the tree, which lets the user
  // set a tree file's owner or mode; otherwise a new one, recorded whole.
  // Nothing, and the clash reported, when another node is there.
  template <typename T>
  std::optional<size_t> Claim(std::string dest, std::optional<size_t> declared, bool filled,
                              size_t (nodeTracker::*add)(std::string), record::List<T>& list,
                              PathId at_list) {
    if (declared && !filled) return declared;
    if (declared || tracker_.Exists(dest)) {
      Fail(Error(config::common::ErrTreeNodeClash));
      return std::nullopt;
    }
    const size_t i = (tracker_.*add)(std::move(dest));
    set_.AddFromCommonSource(tree_node_, table_.Index(at_list, static_cast<int64_t>(i)),
                             record::Ref(list[i]));
    if (i == 0) Record(at_list);
    return i;
  }

  static bool Filled(const std::optional<std::string>& value) { return value && !value->empty(); }

  void AddFile(const struct stat& st) {
    std::string dest = Destination();
    const std::optional<size_t> declared = tracker_.GetFile(dest);
    const std::optional<size_t> claimed = Claim(
        std::move(dest), declared, declared && Filled(tracker_.files[*declared].Contents.Source),
        &nodeTracker::AddFile, tracker_.files, files_);
    if (!claimed) return;
    const size_t i = *claimed;

    Result<std::string> bytes = util::ReadLocalFile(source_);
    if (!bytes) return Fail(bytes.error());
    output::File& file = tracker_.files[i];
    Result<util::DataURL> url =
        util::MakeDataURL(*bytes, file.Contents.Compression, !options_.NoResourceAutoCompression);
    if (!url) return Fail(url.error());

    const PathId at = table_.Index(files_, static_cast<int64_t>(i));
    const PathId contents = table_.ChildByKeyId(at, contents_);
    file.Contents.Source = std::move(url->url);
    Record(table_.ChildByKeyId(contents, source_key_));
    if (url->compressed) {
      file.Contents.Compression = "gzip";
      Record(table_.ChildByKeyId(contents, compression_));
    }
    Record(contents);
    // Only whether it runs is carried over; the rest of the source's
    // permissions say nothing about the target machine.
    if (!file.Mode) {
      file.Mode = (st.st_mode & 0111) != 0 ? 0755 : 0644;
      Record(table_.ChildByKeyId(at, mode_));
    }
  }

  void AddLink(const struct stat& st) {
    std::string dest = Destination();
    const std::optional<size_t> declared = tracker_.GetLink(dest);
    const std::optional<size_t> claimed =
        Claim(std::move(dest), declared, declared && Filled(tracker_.links[*declared].Target),
              &nodeTracker::AddLink, tracker_.links, links_);
    if (!claimed) return;
    const size_t i = *claimed;

    // The size lstat gave is only a hint: the link may change meanwhile, so
    // a target that fills the buffer is read again with more room.
    std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
    for (;;) {
      const ssize_t n = readlink(source_.c_str(), target.data(), target.size());
      if (n < 0) return Fail(util::FileError("readlink", source_, errno));
      if (static_cast<size_t>(n) < target.size()) {
        target.resize(static_cast<size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    tracker_.links[i].Target = std::move(target);
    Record(table_.ChildByKeyId(table_.Index(links_, static_cast<int64_t>(i)), target_key_));
  }

  const ContextPath& tree_;
  TranslationSet& set_;
  PathTable& table_;
  Report& report_;
  nodeTracker& tracker_;
  std::string source_;
  const size_t root_size_;
  const std::string& target_;
  const TranslateOptions& options_;

  PathId tree_node_;
  PathId files_;
  PathId links_;
  uint32_t contents_;
  uint32_t source_key_;
  uint32_t compression_;
  uint32_t mode_;
  uint32_t target_key_;
};

// Walks `srcDir` (the tree's directory here) depth-first in byte order of the
// names, without following links, and adds what it finds under `target` on
// the machine. Everything recorded or reported is placed at `tree`.
void walkTree(const ContextPath& tree, TranslationSet& set, Report& report, nodeTracker& tracker,
              const std::string& srcDir, const std::string& target,
              const TranslateOptions& options) {
  TreeWalk(tree, set, report, tracker, srcDir, target, options).Run();
}

}  // namespace

std::pair<TranslationSet, Report> processTrees(const record::List<Tree>& trees, output::Config& out,
                                               const TranslateOptions& options,
                                               std::shared_ptr<PathTable> table) {
  TranslationSet set("yaml", "json", std::move(table));
  Report report;
  if (trees.empty()) return {std::move(set), std::move(report)};

  nodeTracker tracker = newNodeTracker(out);
  for (size_t t = 0; t < trees.size(); ++t) {
    const Tree& tree = trees[t];
    const ContextPath path("yaml", {"storage", "trees", static_cast<int64_t>(t)});
    if (options.FilesDir.empty()) {
      // Every tree would say the same.
      report.AddOnError(path, Error(config::common::ErrFilesDirMissing));
      break;
    }
    const std::string srcDir = plinth::util::JoinPath(options.FilesDir, tree.Local);
    // The escape, or (rarely) the working directory that could not be found
    // to tell: either way the tree is not read.
    if (Status s = util::EnsurePathWithinFilesDir(srcDir, options.FilesDir)) {
      report.AddOnError(path, *s);
      continue;
    }
    // The root may be a link to a directory; the walk then gives that link.
    struct stat st;
    if (stat(srcDir.c_str(), &st) != 0) {
      report.AddOnError(path, util::FileError("stat", srcDir, errno));
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      report.AddOnError(path, Error(config::common::ErrTreeRootNotDirectory));
      continue;
    }
    const std::string target = tree.Path && !tree.Path->empty() ? *tree.Path : "/";
    walkTree(path, set, report, tracker, srcDir, target, options);
  }
  return {std::move(set), std::move(report)};
}

}  // namespace sorrel::base::v0_5_exp
