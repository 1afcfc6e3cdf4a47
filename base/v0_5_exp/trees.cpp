#include "base/v0_5_exp/trees.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "base/util/url.hpp"
#include "plinth/config/util/path.hpp"

namespace sorrel::base::v0_5_exp::internal {

using translate::PathId;

TreeWalkBase::TreeWalkBase(const ContextPath& tree, translate::TranslationSet& set, Report& report,
                           const TreeRootDir& root, const std::string& target,
                           const config::common::TranslateOptions& options)
    : tree_(tree),
      set_(set),
      table_(set.Table()),
      report_(report),
      source_(root.path),
      parent_(root.parent.get()),
      root_size_(root.path.size()),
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

bool TreeWalkBase::Look(struct stat& st) {
  if (fstatat(parent_, Name(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
  Fail(util::FileError("lstat", source_, errno));
  return false;
}

namespace {

// The visited entry opened with `flags`, never through a link: one put in
// its place since it was looked at makes the open fail.
UniqueFd OpenEntry(int parent, const char* name, const std::string& path, int flags) {
  if (g_beforeTreeEntryOpen != nullptr) g_beforeTreeEntryOpen(path);
  return UniqueFd(openat(parent, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

}  // namespace

std::unique_ptr<DIR, int (*)(DIR*)> TreeWalkBase::ReadDirectory(
    std::string& names, std::vector<std::pair<size_t, size_t>>& spans) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(nullptr, &closedir);
  UniqueFd fd = OpenEntry(parent_, Name(), source_, O_RDONLY | O_DIRECTORY);
  if (fd) dir.reset(fdopendir(fd.get()));
  if (!dir) {
    Fail(util::FileError("open", source_, errno));
    return dir;
  }
  fd.release();  // the listing owns it now
  // The names in one buffer: one allocation per directory, not per entry.
  int err = 0;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(dir.get());
    if (e == nullptr) {
      err = errno;
      break;
    }
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    spans.emplace_back(names.size(), name.size());
    names.append(name);
  }
  if (err != 0) {
    Fail(util::FileError("readdir", source_, err));
    dir.reset();
    return dir;
  }
  auto name = [&](const std::pair<size_t, size_t>& s) {
    return std::string_view(names).substr(s.first, s.second);
  };
  std::sort(spans.begin(), spans.end(),
            [&](const auto& a, const auto& b) { return name(a) < name(b); });
  return dir;
}

void TreeWalkBase::FillFile(plinth::v3_4_experimental::File& file, size_t i) {
  UniqueFd fd = OpenEntry(parent_, Name(), source_, O_RDONLY);
  if (!fd) return Fail(util::FileError("open", source_, errno));
  // The status of what was opened, not of what was looked at: they differ
  // when the tree changed meanwhile.
  struct stat st;
  Result<std::string> bytes = util::ReadRegularFile(fd.get(), source_, &st);
  if (!bytes) return Fail(bytes.error());
  Result<util::DataURL> url =
      util::MakeDataURL(*bytes, file.Contents.Compression, !options_.NoResourceAutoCompression);
  if (!url) return Fail(url.error());

  const PathId at = table_.Index(files_, static_cast<int64_t>(i));
  const PathId contents = table_.ChildByKeyId(at, contents_);
  file.Contents.Source = std::move(url->url);
  file.Contents.SourceEncoded = true;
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
  // The size looked at is only a hint: the link may change meanwhile.
  std::string target;
  if (int err = util::ReadLinkAt(parent_, Name(), static_cast<size_t>(st.st_size), &target)) {
    Fail(util::FileError("readlink", source_, err));
    return std::nullopt;
  }
  return target;
}

std::optional<TreeRootDir> TreeRoot(const Tree& tree, const ContextPath& path,
                                    const config::common::TranslateOptions& options,
                                    Report& report) {
  std::string srcDir = plinth::util::JoinPath(options.FilesDir, tree.Local);
  // The escape, or (rarely) the working directory that could not be found
  // to tell, or a files directory that cannot be opened: either way the
  // tree is not read.
  Result<util::LocalPath> local = util::FindLocalPath(srcDir, options.FilesDir, "stat");
  if (!local) {
    report.AddOnError(path, local.error());
    return std::nullopt;
  }
  const int filesDir = local->filesDir.get();
  const std::string& rel = local->rel;
  auto failed = [&](int err) {
    report.AddOnError(path, util::LocalOpenError("stat", srcDir, err));
    return std::nullopt;
  };
  // The root may be a link to a directory; the walk then gives that link.
  UniqueFd root(util::OpenBeneath(filesDir, rel, O_PATH));
  if (!root) return failed(errno);
  struct stat st;
  if (fstat(root.get(), &st) != 0) return failed(errno);
  if (!S_ISDIR(st.st_mode)) {
    report.AddOnError(path, Error(config::common::ErrTreeRootNotDirectory));
    return std::nullopt;
  }
  const size_t slash = rel.rfind('/');
  UniqueFd parent(util::OpenBeneath(
      filesDir,
      slash == std::string::npos ? std::string_view() : std::string_view(rel).substr(0, slash),
      O_PATH | O_DIRECTORY));
  if (!parent) return failed(errno);
  return TreeRootDir{std::move(srcDir), std::move(parent)};
}

}  // namespace sorrel::base::v0_5_exp::internal
