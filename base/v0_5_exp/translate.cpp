// The base translation: a base config into a Plinth 3.4.0-experimental
// config. The generic translator copies what has the same shape on both
// sides; the custom translators here cover what does not (the flat source
// nodes against the output's split ones, contents given inline or as local
// files, the spec version), and the generated mount units and trees are
// added at the end.
#include <utility>

#include "base/util/file.hpp"
#include "base/util/url.hpp"
#include "base/v0_5_exp/mount_units.hpp"
#include "base/v0_5_exp/schema.hpp"
#include "base/v0_5_exp/trees.hpp"
#include "plinth/config/util/path.hpp"
#include "translate/translate.hpp"

namespace sorrel::base::v0_5_exp {

namespace out = plinth::v3_4_experimental;
using config::common::TranslateOptions;
using translate::Frame;
using translate::MergeP;
using translate::MergeP2;
using translate::Prefixed;
using translate::Translator;

namespace {

using Kept = translate::Reusable<TranslateOptions>;

// A translator with no custom translators, or with the resource one.
Translator Plain(const TranslateOptions& o) { return Translator("yaml", "json", o); }
void translateResource(const Resource& from, out::Resource& to, const TranslateOptions& options,
                       Frame& f);
Translator WithResources(const TranslateOptions& o) {
  Translator t("yaml", "json", o);
  t.AddCustomTranslator(translateResource);
  return t;
}

// The contents `bytes` of the source place `key` ("inline" or "local") as a
// data URL in `to.source`, compressed when that pays and is allowed; false
// when the compressor failed.
bool EmbedContents(std::string_view bytes, const char* key, out::Resource& to,
                   const TranslateOptions& options, Frame& f) {
  Result<util::DataURL> url = util::MakeDataURL(bytes, to.Compression, !options.NoResourceAutoCompression);
  if (!url) {
    f.report.AddOnError(context::ContextPath("yaml", {key}), url.error());
    return false;
  }
  to.Source = std::move(url->url);
  f.Add({key}, {"source"});
  if (url->compressed) {
    to.Compression = "gzip";
    f.Add({key}, {"compression"});
  }
  return true;
}

// The bytes of a `local` file, or the finding that stops its embedding.
Result<std::string> ReadLocal(const std::string& local, const TranslateOptions& options) {
  if (options.FilesDir.empty()) return Error(config::common::ErrFilesDirMissing);
  const std::string path = plinth::util::JoinPath(options.FilesDir, local);
  if (Status s = util::EnsurePathWithinFilesDir(path, options.FilesDir)) return *s;
  return util::ReadLocalFile(path);
}

void translateResource(const Resource& from, out::Resource& to, const TranslateOptions& options,
                       Frame& f) {
  thread_local Kept kept;
  auto tr = kept.Get(options, Plain);
  Prefixed(*tr, f, "verification", from.Verification, to.Verification);
  MergeP2(*tr, f, "http_headers", from.HTTPHeaders, "httpHeaders", to.HTTPHeaders);
  MergeP(*tr, f, "source", from.Source, to.Source);
  // Copied before the contents: a compression the user names means the
  // contents are already encoded.
  MergeP(*tr, f, "compression", from.Compression, to.Compression);

  if (from.Local) {
    Result<std::string> bytes = ReadLocal(*from.Local, options);
    if (!bytes) {
      // The resource ends here: its contents are in doubt.
      f.report.AddOnError(context::ContextPath("yaml", {"local"}), bytes.error());
      return;
    }
    if (!EmbedContents(*bytes, "local", to, options, f)) return;
  }
  // Validation allows only one of the two; were both there, inline would win.
  if (from.Inline) EmbedContents(*from.Inline, "inline", to, options, f);
}

void translatePlinth(const Plinth& from, out::Plinth& to, const TranslateOptions& options, Frame& f) {
  Translator tr = WithResources(options);
  // Its source is `version`, recorded by the caller: the place of the
  // variant's version in the document.
  to.Version = out::SpecVersion.String();
  Prefixed(tr, f, "config", from.Config, to.Config);
  MergeP(tr, f, "proxy", from.Proxy, to.Proxy);
  MergeP(tr, f, "security", from.Security, to.Security);
  MergeP(tr, f, "timeouts", from.Timeouts, to.Timeouts);
}

// The four fields every node has, in the order each kind translates them
// around its own.
template <typename From, typename To>
void NodeGroupAndUser(Translator& tr, Frame& f, const From& from, To& to) {
  Prefixed(tr, f, "group", from.Group, to.Group);
  MergeP(tr, f, "user", from.User, to.User);
}

template <typename From, typename To>
void NodeOverwriteAndPath(Translator& tr, Frame& f, const From& from, To& to) {
  MergeP(tr, f, "overwrite", from.Overwrite, to.Overwrite);
  MergeP(tr, f, "path", from.Path, to.Path);
}

// Files, directories and links come by the thousand: each keeps its
// translator for the thread.
void translateFile(const File& from, out::File& to, const TranslateOptions& options, Frame& f) {
  thread_local Kept kept;
  auto tr = kept.Get(options, WithResources);
  NodeGroupAndUser(*tr, f, from, to);
  MergeP(*tr, f, "append", from.Append, to.Append);
  MergeP(*tr, f, "contents", from.Contents, to.Contents);
  NodeOverwriteAndPath(*tr, f, from, to);
  MergeP(*tr, f, "mode", from.Mode, to.Mode);
}

void translateDirectory(const Directory& from, out::Directory& to, const TranslateOptions& options,
                        Frame& f) {
  thread_local Kept kept;
  auto tr = kept.Get(options, Plain);
  NodeGroupAndUser(*tr, f, from, to);
  NodeOverwriteAndPath(*tr, f, from, to);
  MergeP(*tr, f, "mode", from.Mode, to.Mode);
}

void translateLink(const Link& from, out::Link& to, const TranslateOptions& options, Frame& f) {
  thread_local Kept kept;
  auto tr = kept.Get(options, Plain);
  NodeGroupAndUser(*tr, f, from, to);
  MergeP(*tr, f, "target", from.Target, to.Target);
  MergeP(*tr, f, "hard", from.Hard, to.Hard);
  NodeOverwriteAndPath(*tr, f, from, to);
}

}  // namespace

config::util::Unvalidated<out::Config> Config::ToPlinth3_4Unvalidated(
    const TranslateOptions& options) const {
  config::util::Unvalidated<out::Config> result;
  Translator tr("yaml", "json", options);
  tr.AddCustomTranslator(translatePlinth);
  tr.AddCustomTranslator(translateFile);
  tr.AddCustomTranslator(translateDirectory);
  tr.AddCustomTranslator(translateLink);
  tr.AddCustomTranslator(translateResource);

  // Every step runs whatever the earlier ones found, so that one run
  // reports every problem of the document.
  out::Config& cfg = result.config;
  Frame top(result.set);
  Prefixed(tr, top, "plinth", Plinth, cfg.Plinth);
  top.Add({"version"}, {"plinth", "version"});
  top.Add({"plinth"}, {"plinth"});
  MergeP2(tr, top, "kernel_arguments", KernelArguments, "kernelArguments", cfg.KernelArguments);
  MergeP(tr, top, "passwd", Passwd, cfg.Passwd);
  MergeP(tr, top, "storage", Storage, cfg.Storage);
  MergeP(tr, top, "systemd", Systemd, cfg.Systemd);
  result.report = std::move(top.report);

  addMountUnits(Storage, cfg, result.set);

  auto [treeSet, treeReport] = processTrees(Storage.Trees, cfg, options, result.set.SharedTable());
  result.set.Merge(treeSet);
  result.report.Merge(std::move(treeReport));

  if (result.report.IsFatal()) {
    cfg = {};
    result.set = translate::TranslationSet("yaml", "json");
  }
  return result;
}

}  // namespace sorrel::base::v0_5_exp
