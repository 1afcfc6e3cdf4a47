// The base translation, written once for every base version: a base config
// into a Plinth config of the version's output spec. The generic translator
// copies what has the same shape on both sides; the custom translators here
// cover what does not (the flat source nodes against the output's split
// ones, contents given inline or as local files, the spec version), and the
// generated mount units and trees are added at the end.
//
// A version describes how its translation differs from the newest's with a
// struct derived from Translation, and instantiates TranslateBase with it:
//
//   struct Description : v0_5_exp::Translation<Config, plinth::v3_2::Config> {
//     static constexpr const semver::Version& kSpecVersion = plinth::v3_2::SpecVersion;
//     static constexpr bool kKernelArguments = false;
//   };
//   return v0_5_exp::TranslateBase<Description>(*this, options);
//
// The record kinds of every step are those of the description's source and
// output roots, found through their fields, so a version that changes a
// record changes nothing here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/v0_5_exp/mount_units.hpp"
#include "base/v0_5_exp/trees.hpp"
#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "semver/semver.hpp"
#include "support/error.hpp"
#include "translate/translate.hpp"

namespace sorrel::base::v0_5_exp {

// The newest version's translation; a version's description overrides the
// members it changes. Besides these, it names its output spec version
// (`kSpecVersion`), and may bring its own translator of a step that works
// differently there: `translatePlinth` for the plinth section, or
// `translateFileContents` for a file's contents (registered by
// translateFile in place of translateResource).
template <typename SourceConfig, typename OutputConfig>
struct Translation {
  using Source = SourceConfig;
  using Output = OutputConfig;
  static constexpr bool kKernelArguments = true;
  static constexpr bool kMountUnits = true;
  static constexpr bool kTrees = true;
  // The top level translates resources outside files and the plinth
  // section (volumes' key files); the translators of those two register
  // translateResource themselves.
  static constexpr bool kResourcesAtTop = true;
};

namespace internal {

using config::common::TranslateOptions;
using translate::Frame;
using translate::MergeP;
using translate::MergeP2;
using translate::Prefixed;
using translate::Translator;
using Kept = translate::Reusable<TranslateOptions>;

template <typename List>
using Elem = typename List::value_type;

// The record kinds a version's steps work on, from its roots' fields.
template <typename V>
struct Kinds {
  using Plinth = decltype(V::Source::Plinth);
  using OutPlinth = decltype(V::Output::Plinth);
  using Storage = decltype(V::Source::Storage);
  using OutStorage = decltype(V::Output::Storage);
  using File = Elem<decltype(Storage::Files)>;
  using OutFile = Elem<decltype(OutStorage::Files)>;
  using Directory = Elem<decltype(Storage::Directories)>;
  using OutDirectory = Elem<decltype(OutStorage::Directories)>;
  using Link = Elem<decltype(Storage::Links)>;
  using OutLink = Elem<decltype(OutStorage::Links)>;
  using Contents = decltype(File::Contents);
  using OutContents = decltype(OutFile::Contents);
};

// The contents `bytes` of the source place `key` ("inline" or "local") as a
// data URL in `source`, compressed when that pays and is allowed, with
// `encoded` set; false when the compressor failed.
bool EmbedContents(std::string_view bytes, const char* key, record::Optional<record::Text>& source,
                   record::Optional<record::Text>& compression, bool& encoded,
                   const TranslateOptions& options, Frame& f);

// The bytes of a `local` file, or the finding that stops its embedding.
Result<std::string> ReadLocal(std::string_view local, const TranslateOptions& options);

// A translator with no custom translators.
inline Translator Plain(const TranslateOptions& o) { return Translator("yaml", "json", o); }

template <typename V>
void translateResource(const typename Kinds<V>::Contents& from,
                       typename Kinds<V>::OutContents& to, const TranslateOptions& options,
                       Frame& f) {
  thread_local Kept kept;
  auto tr = kept.Get(options, Plain);
  to.SourceEncoded = false;  // until the contents are encoded below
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
    if (!EmbedContents(*bytes, "local", to.Source, to.Compression, to.SourceEncoded, options, f)) {
      return;
    }
  }
  // Validation allows only one of the two; were both there, inline would win.
  if (from.Inline) {
    EmbedContents(*from.Inline, "inline", to.Source, to.Compression, to.SourceEncoded, options, f);
  }
}

// The translator of a file's contents: the version's own, else the
// resource one.
template <typename V>
constexpr auto ContentsStep() {
  if constexpr (requires { &V::translateFileContents; }) {
    return &V::translateFileContents;
  } else {
    return &translateResource<V>;
  }
}

template <typename V>
Translator WithContents(const TranslateOptions& o) {
  Translator t("yaml", "json", o);
  t.AddCustomTranslator(ContentsStep<V>());
  return t;
}

template <typename V>
void translatePlinth(const typename Kinds<V>::Plinth& from, typename Kinds<V>::OutPlinth& to,
                     const TranslateOptions& options, Frame& f) {
  Translator tr = WithContents<V>(options);
  // Its source is `version`, recorded by the caller: the place of the
  // variant's version in the document.
  to.Version = V::kSpecVersion.String();
  Prefixed(tr, f, "config", from.Config, to.Config);
  MergeP(tr, f, "proxy", from.Proxy, to.Proxy);
  MergeP(tr, f, "security", from.Security, to.Security);
  MergeP(tr, f, "timeouts", from.Timeouts, to.Timeouts);
}

template <typename V>
constexpr auto PlinthStep() {
  if constexpr (requires { &V::translatePlinth; }) {
    return &V::translatePlinth;
  } else {
    return &translatePlinth<V>;
  }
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
template <typename V>
void translateFile(const typename Kinds<V>::File& from, typename Kinds<V>::OutFile& to,
                   const TranslateOptions& options, Frame& f) {
  thread_local Kept kept;
  auto tr = kept.Get(options, WithContents<V>);
  NodeGroupAndUser(*tr, f, from, to);
  MergeP(*tr, f, "append", from.Append, to.Append);
  MergeP(*tr, f, "contents", from.Contents, to.Contents);
  NodeOverwriteAndPath(*tr, f, from, to);
  MergeP(*tr, f, "mode", from.Mode, to.Mode);
}

template <typename V>
void translateDirectory(const typename Kinds<V>::Directory& from,
                        typename Kinds<V>::OutDirectory& to, const TranslateOptions& options,
                        Frame& f) {
  thread_local Kept kept;
  auto tr = kept.Get(options, Plain);
  NodeGroupAndUser(*tr, f, from, to);
  NodeOverwriteAndPath(*tr, f, from, to);
  MergeP(*tr, f, "mode", from.Mode, to.Mode);
}

template <typename V>
void translateLink(const typename Kinds<V>::Link& from, typename Kinds<V>::OutLink& to,
                   const TranslateOptions& options, Frame& f) {
  thread_local Kept kept;
  auto tr = kept.Get(options, Plain);
  NodeGroupAndUser(*tr, f, from, to);
  MergeP(*tr, f, "target", from.Target, to.Target);
  MergeP(*tr, f, "hard", from.Hard, to.Hard);
  NodeOverwriteAndPath(*tr, f, from, to);
}

}  // namespace internal

// The translation of a version's config `c`, as its description `V` says.
template <typename V>
config::util::Unvalidated<typename V::Output> TranslateBase(
    const typename V::Source& c, const config::common::TranslateOptions& options) {
  using translate::MergeP;
  using translate::MergeP2;
  using translate::Prefixed;
  config::util::Unvalidated<typename V::Output> result;
  translate::Translator tr("yaml", "json", options);
  tr.AddCustomTranslator(internal::PlinthStep<V>());
  tr.AddCustomTranslator(&internal::translateFile<V>);
  tr.AddCustomTranslator(&internal::translateDirectory<V>);
  tr.AddCustomTranslator(&internal::translateLink<V>);
  if constexpr (V::kResourcesAtTop) tr.AddCustomTranslator(&internal::translateResource<V>);

  // Every step runs whatever the earlier ones found, so that one run
  // reports every problem of the document.
  typename V::Output& cfg = result.config;
  translate::Frame top(result.set);
  Prefixed(tr, top, "plinth", c.Plinth, cfg.Plinth);
  top.Add({"version"}, {"plinth", "version"});
  top.Add({"plinth"}, {"plinth"});
  if constexpr (V::kKernelArguments) {
    MergeP2(tr, top, "kernel_arguments", c.KernelArguments, "kernelArguments", cfg.KernelArguments);
  }
  MergeP(tr, top, "passwd", c.Passwd, cfg.Passwd);
  MergeP(tr, top, "storage", c.Storage, cfg.Storage);
  MergeP(tr, top, "systemd", c.Systemd, cfg.Systemd);
  result.report = std::move(top.report);

  if constexpr (V::kMountUnits) addMountUnits(c.Storage, cfg, result.set);

  if constexpr (V::kTrees) {
    auto [treeSet, treeReport] =
        processTrees(c.Storage.Trees, cfg, options, result.set.SharedTable());
    result.set.Merge(treeSet);
    result.report.Merge(std::move(treeReport));
  }

  if (result.report.IsFatal()) {
    cfg = {};
    result.set = translate::TranslationSet("yaml", "json");
  }
  return result;
}

}  // namespace sorrel::base::v0_5_exp
