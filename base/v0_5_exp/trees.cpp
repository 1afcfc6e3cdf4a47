#include "base/v0_5_exp/trees.hpp"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>

#include "base/util/url.hpp"
#include "plinth/config/util/path.hpp"

namespace sorrel::base::v0_5_exp::internal {

using translate::PathId;

TreeWalkBase::TreeWalkBase(const ContextPath& tree, translate::TranslationSet& set,
                           Report& report, const std::string& srcDir, const std::string& target,
                           const config::common::TranslateOptions& options)
    : tree_(tree),
      set_(set),
      table_(set.Table()),
      report_(report),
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

void TreeWalkBase::RecordNew(PathId at_list, size_t i, record::ConstValueRef node) {
  set_.AddFromCommonSource(tree_node_, table_.Index(at_list, static_cast<int64_t>(i)), node);
  if (i == 0) Record(at_list);
}

std::string TreeWalkBase::Destination() const {
  std::string_view rel = source_;
  rel.remove_prefix(std::min(rel.size(), root_size_ + 1));
  return plinth::util::JoinPath(target_, rel);
}

bool TreeWalkBase::ReadDirectory(std::string& names,
                                 std::vector<std::pair<size_t, size_t>>& spans) {
  DIR* dir = opendir(source_.c_str());
  if (dir == nullptr) {
    Fail(util::FileError("open", source_, errno));
    return false;
  }
  // The names in one buffer: one allocation per directory, not per entry.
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
    spans.emplace_back(names.size(), name.size());
    names.append(name);
  }
  closedir(dir);
  if (err != 0) {
    Fail(util::FileError("readdir", source_, err));
    return false;
  }
  auto name = [&](const std::pair<size_t, size_t>& s) {
    return std::string_view(names).substr(s.first, s.second);
  };
  std::sort(spans.begin(), spans.end(),
            [&](const auto& a, const auto& b) { return name(a) < name(b); });
  return true;
}

void TreeWalkBase::FillFile(plinth::v3_4_experimental::File& file, size_t i,
                            const struct stat& st) {
  Result<std::string> bytes = util::ReadLocalFile(source_);
  if (!bytes) return Fail(bytes.error());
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

std::optional<std::string> TreeWalkBase::ReadTarget(const struct stat& st) {
  // The size lstat gave is only a hint: the link may change meanwhile, so
  // a target that fills the buffer is read again with more room.
  std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
  for (;;) {
    const ssize_t n = readlink(source_.c_str(), target.data(), target.size());
    if (n < 0) {
      Fail(util::FileError("readlink", source_, errno));
      return std::nullopt;
    }
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

std::optional<std::string> TreeRoot(const Tree& tree, const ContextPath& path,
                                    const config::common::TranslateOptions& options,
                                    Report& report) {
  std::string srcDir = plinth::util::JoinPath(options.FilesDir, tree.Local);
  // The escape, or (rarely) the working directory that could not be found
  // to tell: either way the tree is not read.
  if (Status s = util::EnsurePathWithinFilesDir(srcDir, options.FilesDir)) {
    report.AddOnError(path, *s);
    return std::nullopt;
  }
  // The root may be a link to a directory; the walk then gives that link.
  struct stat st;
  if (stat(srcDir.c_str(), &st) != 0) {
    report.AddOnError(path, util::FileError("stat", srcDir, errno));
    return std::nullopt;
  }
  if (!S_ISDIR(st.st_mode)) {
    report.AddOnError(path, Error(config::common::ErrTreeRootNotDirectory));
    return std::nullopt;
  }
  return srcDir;
}

}  // namespace sorrel::base::v0_5_exp::internal
