#include "plinth/config/check/check.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "context/tree/tree.hpp"
#include "context/validate/validate.hpp"
#include "context/yaml/document.hpp"
#include "decode/root.hpp"
#include "plinth/config/v3_0/types/config.hpp"
#include "semver/semver.hpp"
#include "support/quote.hpp"

namespace sorrel::plinth::check {

using context::yaml::DocNodeRef;
using context::yaml::NodeKind;

namespace {

constexpr size_t kCount = 5;
const std::array<SpecVersion, kCount> kVersions = {{
    {record::TypeOf<v3_0::Config>(), &v3_0::ValidationRules},
    {record::TypeOf<v3_1::Config>(), &v3_1::ValidationRules},
    {record::TypeOf<v3_2::Config>(), &v3_2::ValidationRules},
    {record::TypeOf<v3_3::Config>(), &v3_3::ValidationRules},
    {record::TypeOf<v3_4_experimental::Config>(), &v3_4_experimental::ValidationRules},
}};

// The versions as the decoder names them in its notes on unknown keys.
struct Named {
  std::array<std::string, kCount> texts;
  std::array<decode::OtherVersion, kCount> others;
};

const Named& Names() {
  static const Named named = [] {
    Named n;
    for (size_t i = 0; i < kVersions.size(); ++i) {
      n.texts[i] = kVersions[i].rules().SpecVersion.String();
      n.others[i] = {"Plinth", n.texts[i], kVersions[i].root};
    }
    return n;
  }();
  return named;
}

std::string Accepted() {
  const Named& n = Names();
  return "(" + n.texts.front() + " to " + n.texts.back() + ")";
}

Error ProblemAt(DocNodeRef at, std::string path, std::string what) {
  Error e("line " + std::to_string(at.line()) + " col " + std::to_string(at.column()) + ": " + what);
  e.problems.push_back(Problem{at.line(), at.column(), std::move(path), std::move(what)});
  return e;
}

std::string_view KindOf(DocNodeRef n) {
  if (n.kind() == NodeKind::Mapping) return "an object";
  if (n.kind() == NodeKind::Sequence) return "an array";
  if (!n.plain()) return "a string";
  std::string_view tag = n.tag();
  if (tag.ends_with(":bool")) return "a boolean";
  if (tag.ends_with(":null")) return "null";
  return "a number";
}

// The spec version `plinth.version` names, by its index in kVersions.
Result<size_t> PickVersion(DocNodeRef root) {
  if (root.kind() != NodeKind::Mapping) {
    return ProblemAt(root, "", "a Plinth config is a JSON object, not " + std::string(KindOf(root)));
  }
  const std::string missing = "plinth.version is missing: a Plinth config names its spec version there " +
                              Accepted();
  std::optional<size_t> p = root.find_key("plinth");
  if (!p) return ProblemAt(root, "", missing);
  DocNodeRef plinth = root.value(*p);
  if (plinth.kind() != NodeKind::Mapping) {
    return ProblemAt(plinth, "$.plinth",
                     "plinth must be an object naming the spec version, not " + std::string(KindOf(plinth)));
  }
  std::optional<size_t> v = plinth.find_key("version");
  if (!v) return ProblemAt(plinth, "$.plinth", missing);
  DocNodeRef version = plinth.value(*v);
  if (version.kind() != NodeKind::Scalar || version.plain()) {
    return ProblemAt(version, "$.plinth.version",
                     "plinth.version must be a string naming the spec version " + Accepted() + ", not " +
                         std::string(KindOf(version)));
  }
  // Compared as versions, as the record check compares it afterwards.
  if (Result<semver::Version> named = semver::NewVersion(version.text())) {
    for (size_t i = 0; i < kVersions.size(); ++i) {
      if (*named == kVersions[i].rules().SpecVersion) return i;
    }
  }
  constexpr size_t kShown = 40;
  std::string shown = Quote(version.text().substr(0, kShown));
  if (version.text().size() > kShown) shown += "...";
  return ProblemAt(version, "$.plinth.version",
                   "plinth.version " + shown + " is not a spec version Sorrel checks " + Accepted());
}

}  // namespace

std::span<const SpecVersion> SpecVersions() { return kVersions; }

Result<context::Report> Check(std::string_view json, const Options& options) {
  record::ArenaScope arena;  // the records' texts, gone with them
  // The node table is freed once decoded, and loaded again only to place
  // what the checks find.
  const SpecVersion* version = nullptr;
  Result<decode::DecodedRoot> read = [&]() -> Result<decode::DecodedRoot> {
    Result<context::yaml::Document> doc =
        context::yaml::Document::LoadJSON(json, context::yaml::Pool::kArena);
    if (!doc) return doc.error();
    Result<size_t> picked = PickVersion(doc->Root());
    if (!picked) return picked.error();
    version = &kVersions[*picked];
    const auto& newer = Names().others;
    return decode::DecodeRoot(
        *doc, *version->root,
        {.strict = options.strict,
         .tag = "json",
         .newer = std::span<const decode::OtherVersion>(newer).subspan(*picked + 1),
         .share_input = true});
  }();
  if (!read) return read.error();

  context::Report report = std::move(read->unused);
  context::Report found;
  found.Entries = context::ValidateConfig(read->ref(), "json", version->rules());
  context::CorrelateReloaded(found, [json] { return context::yaml::Document::LoadJSON(json); });
  report.Merge(std::move(found));
  return report;
}

}  // namespace sorrel::plinth::check
