#include "config/config.hpp"

#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "config/registry.hpp"
#include "context/yaml/document.hpp"
#include "decode/decode.hpp"
#include "record/record.hpp"
#include "support/panic.hpp"

namespace sorrel::config {

namespace {

// The two header keys every Sorrel document starts with.
struct commonFields {
  std::string Version;
  std::string Variant;
  SORREL_RECORD(commonFields);
};
SORREL_DESCRIBE(commonFields, SORREL_YAML(Version, "version"), SORREL_YAML(Variant, "variant"))

// A handful of keys, in registration order: a flat list searched in place
// costs less to fill and to ask than a tree of nodes.
struct Registry {
  struct Entry {
    std::string key;
    common::VariantTranslator translator;
  };
  std::vector<Entry> entries;

  const Entry* Find(std::string_view key) const {
    for (const Entry& e : entries) {
      if (e.key == key) return &e;
    }
    return nullptr;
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
    return true;
  }();
  (void)filled;
  return TheRegistry();
}

common::BytesResult Failure(std::string text) { return {"", {}, Error(std::move(text))}; }

}  // namespace

void RegisterTranslator(const std::string& variant, const std::string& version,
                        common::VariantTranslator translator) {
  Registry& r = TheRegistry();
  std::string key = variant + "+" + version;
  if (r.Find(key)) Panic("tried to reregister existing translator");
  if (r.entries.empty()) r.entries.reserve(16);
  r.entries.push_back({std::move(key), std::move(translator)});
}

Result<common::VariantTranslator> getTranslator(const std::string& variant,
                                              const semver::Version& version) {
  const Registry& r = Filled();
  const Registry::Entry* e = r.Find(variant + "+" + version.String());
  if (!e) {
    return Error("No translator exists for variant " + variant + " with version " +
                 version.String());
  }
  return e->translator;
}

std::vector<std::string> RegisteredKeys() {
  std::vector<std::string> keys;
  for (const Registry::Entry& e : Filled().entries) keys.push_back(e.key);
  return keys;
}

namespace {

common::BytesResult Dispatch(std::string_view input, const common::TranslateBytesOptions& options) {
  // Only the header is read here, leniently: every other key, and whatever
  // is below it, is the variant's business. Yet the whole first document
  // must be well-formed YAML. It is loaded once, for the translator too, so
  // the keys below the top are left to the variant's decoding (which
  // refuses repeats and keys that are not texts) and the position tree
  // (where a later pair replaces an earlier one).
  auto doc = context::yaml::Document::Load(
      input, {.check_nested_keys = false, .allow_repeated_keys = true});
  if (!doc) return Failure("Error unmarshaling yaml: " + doc.error().text);
  commonFields header;
  if (Status err = decode::Decode(*doc, header))
    return Failure("Error unmarshaling yaml: " + err->text);
  if (header.Variant.empty()) return Failure(std::string(common::ErrVariantMissing));
  auto version = semver::NewVersion(header.Version);
  if (!version) return Failure(std::string(common::ErrVersionInvalid));
  auto translator = getTranslator(header.Variant, *version);
  if (!translator) return Failure(translator.error().text);
  return (*translator)(common::Source{input, &*doc}, options);
}

}  // namespace

common::BytesResult TranslateBytes(std::string_view input,
                                   const common::TranslateBytesOptions& options) {
  // Memory can run out anywhere in a translation. Every allocation failure
  // ends here, with what was built already released by the unwinding: the
  // run fails like any other, with no partial report.
  try {
    return Dispatch(input, options);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Failure(std::string(common::ErrOutOfMemory));
}

}  // namespace sorrel::config
