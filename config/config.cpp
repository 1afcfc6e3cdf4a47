#include "config/config.hpp"

#include <deque>
#include <new>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "config/registry.hpp"
#include "context/yaml/document.hpp"
#include "decode/decode.hpp"
#include "record/text.hpp"
#include "record/record.hpp"
#include "support/panic.hpp"

namespace sorrel::config {

namespace {

// The two header keys every Sorrel document starts with.
struct commonFields {
  record::Text Version;
  record::Text Variant;
  SORREL_RECORD(commonFields);
};
SORREL_DESCRIBE(commonFields, SORREL_YAML(Version, "version"), SORREL_YAML(Variant, "variant"))

// A handful of keys, in registration order: a flat list searched in place
// costs less to fill and to ask than a tree of nodes.
struct Registry {
  struct Entry {
    std::string key;  // "variant+version"
    size_t plus = 0;  // where the variant ends in `key`
    common::VariantTranslator translator;
    const record::TypeDesc* root = nullptr;
    const record::Rules& (*rules)() = nullptr;
    // The same variant's later entries that know their root, in `newer_all`.
    std::span<const decode::OtherVersion> newer;

    std::string_view variant() const { return std::string_view(key).substr(0, plus); }
    std::string_view version() const { return std::string_view(key).substr(plus + 1); }
  };
  // A deque, so that the views into each key stay put as entries are added.
  std::deque<Entry> entries;
  // Every entry that knows its root, each variant's in a run of its own in
  // registration order (which is version order), so that each entry's
  // newer versions are the rest of its run.
  std::vector<decode::OtherVersion> newer_all;

  const Entry* Find(std::string_view key) const {
    for (const Entry& e : entries) {
      if (e.key == key) return &e;
    }
    return nullptr;
  }

  // Set once the registration routine has run: later registrations (only
  // tests make them) link at once, the routine's own are linked together.
  bool filled = false;

  // Worked out once the registry is filled, and again on a later
  // registration: the look-ups of a run then take the spans as they are.
  void LinkNewer() {
    newer_all.clear();
    newer_all.reserve(entries.size());
    std::vector<size_t> starts(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      bool seen = false;
      for (size_t j = 0; j < i && !seen; ++j) seen = entries[j].variant() == entries[i].variant();
      if (seen) continue;
      for (size_t k = i; k < entries.size(); ++k) {
        const Entry& e = entries[k];
        if (e.variant() != entries[i].variant()) continue;
        if (e.root) newer_all.push_back({e.variant(), e.version(), e.root});
        starts[k] = newer_all.size();
      }
    }
    // Spans only once the vector is complete, where it no longer moves.
    for (size_t k = 0; k < entries.size(); ++k) {
      size_t end = starts[k];
      while (end < newer_all.size() && newer_all[end].variant == entries[k].variant()) ++end;
      entries[k].newer = std::span(newer_all).subspan(starts[k], end - starts[k]);
    }
  }
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Fills the registry once, before the first look-up.
Registry& Filled() {
  static bool filled = [] {
    RegisterAll();
    Registry& r = TheRegistry();
    r.LinkNewer();
    r.filled = true;
    return true;
  }();
  (void)filled;
  return TheRegistry();
}

common::BytesResult Failure(Error error) { return {"", {}, std::move(error)}; }
common::BytesResult Failure(std::string text) { return Failure(Error(std::move(text))); }

}  // namespace

void RegisterTranslator(const std::string& variant, const std::string& version,
                        common::VariantTranslator translator, const record::TypeDesc* root,
                        const record::Rules& (*rules)()) {
  Registry& r = TheRegistry();
  std::string key = variant + "+" + version;
  if (r.Find(key)) Panic("tried to reregister existing translator");
  r.entries.push_back({std::move(key), variant.size(), std::move(translator), root, rules, {}});
  if (r.filled) r.LinkNewer();
}

namespace {

Result<const Registry::Entry*> FindEntry(std::string_view variant,
                                         const semver::Version& version) {
  const Registry& r = Filled();
  const Registry::Entry* e = r.Find(std::string(variant) + "+" + version.String());
  if (!e) {
    return Error("No translator exists for variant " + std::string(variant) + " with version " +
                 version.String());
  }
  return e;
}

}  // namespace

Result<common::VariantTranslator> getTranslator(const std::string& variant,
                                                const semver::Version& version) {
  auto e = FindEntry(variant, version);
  if (!e) return e.error();
  return (*e)->translator;
}

std::vector<std::string> RegisteredKeys() {
  std::vector<std::string> keys;
  for (const Registry::Entry& e : Filled().entries) keys.push_back(e.key);
  return keys;
}

std::vector<RegisteredVersion> RegisteredVersions() {
  std::vector<RegisteredVersion> versions;
  for (const Registry::Entry& e : Filled().entries) {
    if (e.root) versions.push_back({e.variant(), e.version(), e.root, e.rules});
  }
  return versions;
}

std::span<const decode::OtherVersion> NewerVersions(std::string_view variant,
                                                    std::string_view version) {
  std::string key;
  key.append(variant).append("+").append(version);
  const Registry::Entry* e = Filled().Find(key);
  return e ? e->newer : std::span<const decode::OtherVersion>{};
}

namespace {

// A header error: its fixed text, and one problem at the value of the
// header key it is about, or at no place when the document lacks the key.
Error HeaderError(std::string text, const context::yaml::Document& doc, std::string_view key) {
  Problem problem;
  problem.message = text;
  context::yaml::DocNodeRef root = doc.Root();
  if (auto i = root ? root.find_key(key) : std::nullopt) {
    context::yaml::DocNodeRef value = root.value(*i);
    problem.line = value.line();
    problem.column = value.column();
    problem.path = "$." + std::string(key);
  }
  Error e(std::move(text));
  e.problems.push_back(std::move(problem));
  return e;
}

// The prefix goes on the text; the problems are the parser's or decoder's
// own, placed already.
Error Unmarshaling(Error e) {
  e.text.insert(0, "Error unmarshaling yaml: ");
  return e;
}

bool VariantRegistered(std::string_view variant) {
  for (const Registry::Entry& e : Filled().entries) {
    if (e.variant() == variant) return true;
  }
  return false;
}

common::BytesResult Dispatch(std::string_view input, const common::TranslateBytesOptions& options) {
  // Only the header is read here, leniently: every other key, and whatever
  // is below it, is the variant's business. Yet the whole first document
  // must be well-formed YAML. It is loaded once, for the translator too, so
  // the keys below the top are left to the variant's decoding (which
  // refuses repeats and keys that are not texts) and the position tree
  // (where a later pair replaces an earlier one).
  auto doc = context::yaml::Document::Load(input, common::kSourceLoad);
  if (!doc) return Failure(Unmarshaling(doc.error()));
  commonFields header;
  if (Status err = decode::Decode(*doc, header)) return Failure(Unmarshaling(std::move(*err)));
  if (header.Variant.empty()) {
    return Failure(HeaderError(std::string(common::ErrVariantMissing), *doc, "variant"));
  }
  auto version = semver::NewVersion(header.Version);
  if (!version) return Failure(HeaderError(std::string(common::ErrVersionInvalid), *doc, "version"));
  auto entry = FindEntry(header.Variant, *version);
  if (!entry) {
    // An unknown variant is the fault whatever the version; a known one
    // lacks the version asked for.
    return Failure(HeaderError(entry.error().text, *doc,
                               VariantRegistered(header.Variant) ? "version" : "variant"));
  }
  // Handed over: the translator frees the table once it has decoded it.
  return (*entry)->translator(common::Source{input, &*doc, (*entry)->newer}, options);
}

}  // namespace

common::BytesResult TranslateBytes(std::string_view input,
                                   const common::TranslateBytesOptions& options) {
  // Memory can run out anywhere in a translation. Every allocation failure
  // ends here, with what was built already released by the unwinding: the
  // run fails like any other, with no partial report.
  try {
    // The records' texts live in this translation's arena (or in the
    // input), and go with it.
    record::ArenaScope arena;
    return Dispatch(input, options);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Failure(std::string(common::ErrOutOfMemory));
}

}  // namespace sorrel::config
