#include "schema/json_schema.hpp"

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "decode/decode.hpp"
#include "encoding/json/json_write.hpp"

namespace sorrel::schema {
namespace {

using record::TypeKind;

constexpr std::string_view kDraft = "http://json-schema.org/draft-07/schema#";

// The text writer with the count of what each open container holds, which
// it needs ahead of every member and element.
class Out {
 public:
  explicit Out(std::string& text) : w_(text, true) {}

  void Open(char c) {
    w_.Open(c);
    open_.push_back({c == '{' ? '}' : ']', 0});
  }
  void Close() {
    w_.Close(open_.back().closer, open_.back().written);
    open_.pop_back();
  }
  // Ahead of a member's value.
  Out& Key(std::string_view key) {
    w_.Next(open_.back().written++);
    w_.Key(key);
    return *this;
  }
  // Ahead of an element.
  Out& Item() {
    w_.Next(open_.back().written++);
    return *this;
  }
  void Text(std::string_view s) { w_.Text(s); }
  void Bool(bool b) { w_.Bool(b); }
  void Int(int64_t n) { w_.Int(n); }
  void Null() { w_.Null(); }

  void Member(std::string_view key, std::string_view text) {
    Key(key);
    Text(text);
  }
  void Texts(std::string_view key, std::initializer_list<std::string_view> texts) {
    Key(key);
    Open('[');
    for (std::string_view t : texts) Item().Text(t);
    Close();
  }

 private:
  struct Container {
    char closer;
    size_t written;
  };
  encoding::JSONTextWriter w_;
  std::vector<Container> open_;
};

// Where the records' definitions are reached from: "#/definitions/" in a
// version's own schema, below the version's definition in the dispatcher.
struct Refs {
  std::string_view prefix;
  void Ref(Out& o, const Record& r) const {
    o.Key("$ref");
    o.Text(std::string(prefix) + r.name);
  }
};

// The kind and checks of one value (a list's element, or a key that holds
// no list), as members of the open schema object. A record at a key keeps
// its type beside the reference, where an editor's hover shows it; a list's
// element is the reference alone.
void ValueMembers(Out& o, const Document& d, const Key& k, const Refs& refs, bool element) {
  const Shape s = ShapeOf(k.Type());
  switch (s.value->kind) {
    case TypeKind::Bool:
      // The decoder reads the YAML 1.1 words too, where a reader of YAML 1.2
      // (an editor's) sees a text.
      o.Texts("type", {"boolean", "string", "null"});
      o.Key("enum").Open('[');
      o.Item().Bool(true);
      o.Item().Bool(false);
      o.Item().Null();
      for (std::string_view w : decode::kTrueWords) {
        if (w != "true" && w != "True" && w != "TRUE") o.Item().Text(w);
      }
      for (std::string_view w : decode::kFalseWords) {
        if (w != "false" && w != "False" && w != "FALSE") o.Item().Text(w);
      }
      o.Close();
      break;
    case TypeKind::Int:
      o.Texts("type", {"integer", "null"});
      break;
    case TypeKind::String:
      // A number or a flag where a text belongs is the likelier slip, so it
      // is underlined, though the decoder would read a plain 123 or yes
      // there as the text written.
      o.Texts("type", {"string", "null"});
      break;
    case TypeKind::Map:
      o.Texts("type", {"object", "null"});
      o.Key("additionalProperties").Open('{');
      o.Texts("type", {"string", "null"});
      o.Close();
      break;
    case TypeKind::Record: {
      const Record& r = d.records[static_cast<size_t>(k.record)];
      if (element) {
        refs.Ref(o, r);
        break;
      }
      o.Texts("type", {"object", "null"});
      o.Key("allOf").Open('[');
      o.Item().Open('{');
      refs.Ref(o, r);
      o.Close();
      o.Close();
      break;
    }
    case TypeKind::Optional:
    case TypeKind::List:
      break;  // taken off by ShapeOf
  }
  if (!k.accepted) return;
  const record::Accepted& a = *k.accepted;
  if (!a.values.empty()) {
    o.Key("enum").Open('[');
    for (std::string_view v : a.values) o.Item().Text(v);
    o.Item().Null();
    o.Close();
  }
  if (!a.pattern.empty()) o.Member("pattern", a.pattern);
  if (a.minimum) o.Key("minimum").Int(*a.minimum);
  if (a.maximum) o.Key("maximum").Int(*a.maximum);
}

void Property(Out& o, const Document& d, const Key& k, const Refs& refs) {
  o.Key(k.name).Open('{');
  if (!k.doc.empty()) o.Member("description", k.doc);
  if (k.header) {
    // The header picks the version: this schema holds for no other.
    o.Member("type", "string");
    o.Member("const", k.name == "variant" ? d.variant : d.version);
  } else if (ShapeOf(k.Type()).list) {
    o.Texts("type", {"array", "null"});
    o.Key("items").Open('{');
    ValueMembers(o, d, k, refs, true);
    o.Close();
  } else {
    ValueMembers(o, d, k, refs, false);
  }
  o.Close();
}

void Definition(Out& o, const Document& d, const Record& r, const Refs& refs) {
  const bool root = &r == &d.records.front();
  o.Key(r.name).Open('{');
  if (root) {
    o.Member("description", "The top level of the document");
    o.Member("type", "object");
  } else {
    o.Member("description", "At " + r.place);
    o.Texts("type", {"object", "null"});
  }
  o.Key("properties").Open('{');
  for (const Key& k : r.keys) Property(o, d, k, refs);
  o.Close();
  if (root) {
    o.Key("required").Open('[');
    for (const Key& k : r.keys) {
      if (k.header) o.Item().Text(k.name);
    }
    o.Close();
  }
  o.Key("additionalProperties").Bool(false);
  o.Close();
}

std::string Stem(const Document& d) {
  return std::string(d.variant) + "-" + std::string(d.version);
}

// A version's schema, as members of the open object that holds it.
void VersionMembers(Out& o, const Document& d, const Refs& refs) {
  o.Member("title", "Sorrel " + std::string(d.variant) + " " + std::string(d.version));
  std::string about = "A " + std::string(d.variant) + " " + std::string(d.version) + " config";
  if (!d.spec.empty()) about += ", translated for Plinth spec version " + d.spec;
  o.Member("description", about);
  refs.Ref(o, d.records.front());
  o.Key("definitions").Open('{');
  for (const Record& r : d.records) Definition(o, d, r, refs);
  o.Close();
}

// The if/then that applies `then` to the documents whose header holds
// each of `pinned` (key, value).
template <typename Then>
void When(Out& o, std::initializer_list<std::pair<std::string_view, std::string_view>> pinned,
          Then then) {
  o.Item().Open('{');
  o.Key("if").Open('{');
  o.Key("properties").Open('{');
  for (const auto& [key, value] : pinned) {
    o.Key(key).Open('{');
    o.Member("const", value);
    o.Close();
  }
  o.Close();
  o.Key("required").Open('[');
  for (const auto& p : pinned) o.Item().Text(p.first);
  o.Close();
  o.Close();
  o.Key("then").Open('{');
  then();
  o.Close();
  o.Close();
}

}  // namespace

std::string SchemaFileName(const Document& doc) { return Stem(doc) + ".json"; }

std::string JSONSchema(const Document& doc) {
  std::string text;
  Out o(text);
  o.Open('{');
  o.Member("$schema", kDraft);
  VersionMembers(o, doc, Refs{"#/definitions/"});
  o.Close();
  text += '\n';
  return text;
}

std::string DispatcherSchema(std::span<const Document> docs) {
  std::string text;
  Out o(text);
  o.Open('{');
  o.Member("$schema", kDraft);
  o.Member("title", "Sorrel config");
  o.Member("description",
           "A Sorrel config of any variant and version, checked as its variant and version say");
  o.Member("type", "object");
  o.Key("properties").Open('{');
  const std::vector<std::span<const Document>> variants = ByVariant(docs);
  for (std::string_view name : kHeaderKeys) {
    o.Key(name).Open('{');
    for (const Key& k : docs.empty() ? std::span<const Key>() : docs.front().records.front().keys) {
      if (k.header && k.name == name && !k.doc.empty()) o.Member("description", k.doc);
    }
    o.Member("type", "string");
    if (name == "variant") {
      o.Key("enum").Open('[');
      for (std::span<const Document> v : variants) o.Item().Text(v.front().variant);
      o.Close();
    }
    o.Close();
  }
  o.Close();
  o.Key("required").Open('[');
  for (std::string_view key : kHeaderKeys) o.Item().Text(key);
  o.Close();
  o.Key("allOf").Open('[');
  for (std::span<const Document> versions : variants) {
    When(o, {{"variant", versions.front().variant}}, [&] {
      o.Key("properties").Open('{');
      o.Key("version").Open('{');
      o.Key("enum").Open('[');
      for (const Document& v : versions) o.Item().Text(v.version);
      o.Close();
      o.Close();
      o.Close();
    });
  }
  for (const Document& d : docs) {
    When(o, {{"variant", d.variant}, {"version", d.version}},
         [&] { o.Member("$ref", "#/definitions/" + Stem(d)); });
  }
  o.Close();
  o.Key("definitions").Open('{');
  for (const Document& d : docs) {
    const std::string refs = "#/definitions/" + Stem(d) + "/definitions/";
    o.Key(Stem(d)).Open('{');
    VersionMembers(o, d, Refs{refs});
    o.Close();
  }
  o.Close();
  o.Close();
  text += '\n';
  return text;
}

}  // namespace sorrel::schema
