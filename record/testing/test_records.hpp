// Small record kinds used only by tests of the generic algorithms. They have
// the shapes the real schemas have: one- and two-level embedding, optional
// records, lists of records, named string kinds, maps, keyed elements,
// exempt and merged lists, and checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "record/record.hpp"

namespace sorrel::record::testing {

using context::ContextPath;
using context::Report;

// A device path: its own kind, with a check of its own.
struct DeviceTag {
  static constexpr std::string_view kName = "Device";
  static Report Validate(std::string_view v, const ContextPath& path) {
    Report r;
    if (!v.empty() && v[0] != '/') r.AddOnError(path, Error("device not absolute"));
    return r;
  }
};
using Device = NamedString<DeviceTag>;
SORREL_NAMED_STRING(Label);

struct Owner {
  record::Optional<int64_t> ID;
  record::Optional<record::Text> Name;

  Report Validate(const ContextPath& path) const {
    Report r;
    if (ID && Name && !Name->empty()) r.AddOnError(path, Error("cannot set both id and name"));
    return r;
  }
  SORREL_RECORD(Owner);
};
SORREL_DESCRIBE(Owner, SORREL_FIELD(ID, "id", "id,omitempty"),
                SORREL_FIELD(Name, "name", "name,omitempty"))

struct Resource {
  record::Optional<record::Text> Source;
  record::Optional<record::Text> Inline;

  std::string Key() const { return Source.value_or("").str(); }
  SORREL_RECORD(Resource);
};
SORREL_DESCRIBE(Resource, SORREL_FIELD(Source, "source", "source,omitempty"),
                SORREL_FIELD(Inline, "inline", ""))

// Two levels of embedding: File embeds Node, which embeds Named.
struct Named {
  record::Text Path;

  std::string Key() const { return Path.str(); }
  SORREL_RECORD(Named);
};
SORREL_DESCRIBE(Named, SORREL_FIELD(Path, "path", "path"))

struct Node : Named {
  std::optional<bool> Overwrite;
  Owner User;

  SORREL_RECORD(Node);
};
SORREL_DESCRIBE(Node, SORREL_EMBED(Named),
                SORREL_FIELD(Overwrite, "overwrite", "overwrite,omitempty"),
                SORREL_FIELD(User, "user", "user,omitempty"))

struct FileExtra {
  List<Resource> Append;
  Resource Contents;
  record::Optional<int64_t> Mode;

  const NameSet& IgnoreDuplicates() const {
    static const NameSet s{"Append"};
    return s;
  }
  SORREL_RECORD(FileExtra);
};
SORREL_DESCRIBE(FileExtra, SORREL_FIELD(Append, "append", "append,omitempty"),
                SORREL_FIELD(Contents, "contents", "contents,omitempty"),
                SORREL_FIELD(Mode, "mode", "mode,omitempty"))

struct File : Node, FileExtra {
  Report Validate(const ContextPath& path) const {
    Report r;
    if (Path.empty()) r.AddOnError(path.Append("path"), Error("path not specified"));
    return r;
  }
  SORREL_RECORD(File);
};
SORREL_DESCRIBE(File, SORREL_EMBED(Node), SORREL_EMBED(FileExtra))

struct Link : Node {
  record::Optional<record::Text> Target;
  SORREL_RECORD(Link);
};
SORREL_DESCRIBE(Link, SORREL_EMBED(Node), SORREL_FIELD(Target, "target", "target,omitempty"))

struct Storage {
  List<File> Files;
  List<Link> Links;
  List<Device> Devices;
  List<Resource> Trees;  // read by hand, never copied generically

  const NameMap& MergedKeys() const {
    static const NameMap m{{"Files", "Node"}, {"Links", "Node"}};
    return m;
  }
  SORREL_RECORD(Storage);
};
SORREL_DESCRIBE(Storage, SORREL_FIELD(Files, "files", "files,omitempty"),
                SORREL_FIELD(Links, "links", "links,omitempty"),
                SORREL_FIELD(Devices, "devices", "devices,omitempty"),
                SORREL_FIELD(Trees, "trees", "", kAutoSkip))

struct Meta {
  record::Text Name;
  StringMap Labels;
  SORREL_RECORD(Meta);
};
SORREL_DESCRIBE(Meta, SORREL_FIELD(Name, "name", "name"),
                SORREL_FIELD(Labels, "labels", "labels,omitempty"))

struct Root {
  record::Text Version;
  record::Text Variant;
  testing::Storage Storage;
  std::optional<testing::Meta> Meta;
  List<Label> Labels;
  int64_t Count = 0;
  bool Enabled = false;

  SORREL_RECORD(Root);
};
SORREL_DESCRIBE(Root, SORREL_FIELD(Version, "version", "version"),
                SORREL_FIELD(Variant, "variant", "variant"),
                SORREL_FIELD(Storage, "storage", "storage,omitempty"),
                SORREL_FIELD(Meta, "meta", "meta,omitempty"),
                SORREL_FIELD(Labels, "labels", "labels,omitempty"),
                SORREL_FIELD(Count, "count", "count,omitempty"),
                SORREL_FIELD(Enabled, "enabled", "enabled,omitempty"))

// A variant-like root that embeds the whole of another root.
struct Extra {
  record::Optional<record::Text> Layout;
  SORREL_RECORD(Extra);
};
SORREL_DESCRIBE(Extra, SORREL_FIELD(Layout, "layout", "layout,omitempty"))

struct VariantRoot : Root {
  testing::Extra Extra;
  SORREL_RECORD(VariantRoot);
};
SORREL_DESCRIBE(VariantRoot, SORREL_EMBED(Root), SORREL_FIELD(Extra, "extra", "extra,omitempty"))

// A schema whose check changes between versions while its fields do not.
struct SchemeRules : Rules {
  std::string AllowedScheme;
};

struct Fetch {
  record::Text URL;

  Report Validate(const ContextPath& path, const SchemeRules& rules) const {
    Report r;
    if (URL.rfind(rules.AllowedScheme + ":", 0) != 0) {
      r.AddOnError(path.Append("url"), Error("invalid url scheme"));
    }
    return r;
  }
  SORREL_RECORD(Fetch);
};
SORREL_DESCRIBE(Fetch, SORREL_FIELD(URL, "url", "url"))

// Embeds a rules-taking record: the rules reach it through the embedding.
struct Mirror : Fetch {
  List<Fetch> Fallbacks;
  SORREL_RECORD(Mirror);
};
SORREL_DESCRIBE(Mirror, SORREL_EMBED(Fetch),
                SORREL_FIELD(Fallbacks, "fallbacks", "fallbacks,omitempty"))

}  // namespace sorrel::record::testing
