/*
 * Generates the schemas, parses them back into a Tree and compares what they say with the model's
 * documents, records and keys. Parse yields the tree, Follow and Resolve walk its references, and
 * Texts flattens a member into strings that Has or a plain comparison can check. The first two
 * tests read the schema of a single version; the last reads the dispatcher, where the same
 * definitions sit one level deeper and references carry a longer prefix. Expected variants, skua
 * versions and hash patterns are spelled out here, so a change to those in the model needs a
 * change here too.
 */
#include "schema/json_schema.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/json/json_parse.hpp"

namespace sorrel::schema {
namespace {

using encoding::Tree;
using encoding::Value;

// A miss is recorded as a failure and the first document stands in, since a reference has to be
// returned; the list must therefore hold at least one document.
const Document& Find(std::string_view variant, std::string_view version) {
  for (const Document& d : Documents()) {
    if (d.variant == variant && d.version == version) return d;
  }
  ADD_FAILURE() << "no document " << variant << " " << version;
  return Documents().front();
}

Tree Parse(const std::string& text) {
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  Result<Tree> t = encoding::ParseJSON(text);
  EXPECT_TRUE(t) << t.error().text;
  // ASSERT_TRUE works only in functions returning void, so a failed parse is reported above and an
  // empty tree handed back.
  return t ? std::move(*t) : Tree();
}

// The value a "#/a/b" reference names, from the root.
std::optional<Value> Resolve(const Tree& t, std::string_view ref) {
  // Only references that start at the root are followed; a bare "#/" names the root itself.
  if (ref.substr(0, 2) != "#/") return std::nullopt;
  std::optional<Value> at = t.root();
  ref.remove_prefix(2);
  while (at && !ref.empty()) {
    // Takes one segment a turn: "definitions/x" looks up "definitions" and leaves "x", then finds
    // no slash, looks up "x" and leaves nothing, which ends the loop. A missing key or a value
    // that is no object ends it early with nullopt. Segments are looked up as written, without
    // decoding escapes.
    const size_t slash = ref.find('/');
    at = at->kind() == Value::Kind::kObject ? at->Find(ref.substr(0, slash)) : std::nullopt;
    ref = slash == std::string_view::npos ? std::string_view() : ref.substr(slash + 1);
  }
  return at;
}

// Follows a "$ref" member, if any, to what it names.
Value Follow(const Tree& t, Value v) {
  // Loops because a reference may lead to a value that is itself a reference, as the dispatcher's
  // do. If one fails to resolve, the last value reached is returned.
  while (std::optional<Value> ref = v.Find("$ref")) {
    std::optional<Value> to = Resolve(t, ref->text());
    if (!to) {
      ADD_FAILURE() << "unresolved " << ref->text();
      break;
    }
    v = *to;
  }
  return v;
}

// Gives a lone text and an array the same form, so "type": "object" and "type": ["object", "null"]
// can be checked alike; an absent member gives an empty list. Booleans and null are spelled out,
// so the result no longer tells the boolean true from the text "true".
std::vector<std::string> Texts(std::optional<Value> v) {
  std::vector<std::string> out;
  if (!v) return out;
  if (v->kind() == Value::Kind::kText) return {std::string(v->text())};
  for (Value e : v->elements()) {
    if (e.kind() == Value::Kind::kBool) {
      out.push_back(e.boolean() ? "true" : "false");
    } else {
      out.push_back(e.is_null() ? "null" : std::string(e.text()));
    }
  }
  return out;
}

bool Has(const std::vector<std::string>& all, std::string_view one) {
  for (const std::string& s : all) {
    if (s == one) return true;
  }
  return false;
}

// A version's schema: its root record pinned to the version, every record a
// definition that refuses keys it lacks (a typo is underlined) and lists the
// model's keys in their order, every value nullable, every reference
// reaching a definition.
TEST(JSONSchema, DefinitionsFollowTheModel) {
  for (const Document& d : Documents()) {
    SCOPED_TRACE(SchemaFileName(d));
    const Tree t = Parse(JSONSchema(d));
    EXPECT_EQ(t.root().Find("$schema")->text(), "http://json-schema.org/draft-07/schema#");
    EXPECT_FALSE(t.root().Find("$id"));
    // The top of the schema holds only a reference beside its title and definitions, so the checks
    // go on at the first record's definition. Its type is "object" alone: the whole document,
    // unlike a nested record, may not be null.
    const Value root = Follow(t, t.root());
    EXPECT_EQ(Texts(root.Find("type")), std::vector<std::string>{"object"});
    std::vector<std::string> required = Texts(root.Find("required"));
    // Sorted because the generator writes the required keys in the model's order, which is not
    // what this check is about.
    std::sort(required.begin(), required.end());
    EXPECT_EQ(required, (std::vector<std::string>{"variant", "version"}));
    const Value props = *root.Find("properties");
    EXPECT_EQ(props.Find("variant")->Find("const")->text(), d.variant);
    EXPECT_EQ(props.Find("version")->Find("const")->text(), d.version);

    const Value defs = *t.root().Find("definitions");
    ASSERT_EQ(defs.size(), d.records.size());
    for (const Record& r : d.records) {
      SCOPED_TRACE(r.name);
      const std::optional<Value> def = defs.Find(r.name);
      ASSERT_TRUE(def);
      EXPECT_FALSE(def->Find("additionalProperties")->boolean());
      std::vector<std::string> keys;
      for (const Value::Member& m : def->Find("properties")->members()) {
        // Collected ahead of the skip below, so the order check at the end covers the header keys
        // too. Those are skipped because they are pinned to a text and do not take null.
        keys.emplace_back(m.key);
        if (m.key == "variant" || m.key == "version") continue;
        // A list's items, and a record's definition, take null too.
        EXPECT_TRUE(Has(Texts(m.value.Find("type")), "null")) << m.key;
        // An element that is a record is a bare reference, so its type is found only in the
        // definition; for other elements Follow returns the items unchanged.
        if (std::optional<Value> items = m.value.Find("items")) {
          EXPECT_TRUE(Has(Texts(Follow(t, *items).Find("type")), "null")) << m.key;
        }
        // A record at a key has its type beside an allOf whose one element is the reference.
        if (std::optional<Value> all = m.value.Find("allOf")) {
          EXPECT_TRUE(Has(Texts(Follow(t, *all->elements().begin()).Find("type")), "null"))
              << m.key;
        }
      }
      std::vector<std::string> want;
      for (const Key& k : r.keys) want.emplace_back(k.name);
      EXPECT_EQ(keys, want);
    }
  }
}

// What the checks accept reaches the editor, for the version's output:
// formats as an enum (with the empty text and null), a digest's form as a
// pattern, permission bits as a range; booleans take the YAML 1.1 words.
TEST(JSONSchema, AcceptedValuesFollowTheVersion) {
  struct Case {
    std::string_view version;
    bool none;  // whether the output knows the format "none"
    std::string_view hash;
  };
  for (const Case& c : {Case{"1.5.0-experimental", true, "^(sha512-.{128}|sha256-.{64})$"},
                        Case{"1.3.0", false, "^(sha512-.{128}|sha256-.{64})$"},
                        Case{"1.0.0", false, "^(sha512-.{128})$"}}) {
    SCOPED_TRACE(c.version);
    const Document& d = Find("skua", c.version);
    const Tree t = Parse(JSONSchema(d));
    const Value defs = *t.root().Find("definitions");
    // Goes from a place in the document to the record's name in the model, then to the properties
    // of the definition under that name, so the checks need not know record names.
    auto at = [&](std::string_view place) -> Value {
      for (const Record& r : d.records) {
        if (r.place == place) return *defs.Find(r.name)->Find("properties");
      }
      ADD_FAILURE() << "no record at " << place;
      return defs;
    };
    const std::vector<std::string> formats =
        Texts(at("storage.filesystems[]").Find("format")->Find("enum"));
    EXPECT_TRUE(Has(formats, "xfs") && Has(formats, "") && Has(formats, "null"));
    // Compared with the flag rather than just expected, so a version that lacks "none" fails if it
    // is offered.
    EXPECT_EQ(Has(formats, "none"), c.none);
    EXPECT_EQ(at("plinth.config.merge[].verification").Find("hash")->Find("pattern")->text(),
              c.hash);
    const Value mode = *at("storage.files[]").Find("mode");
    EXPECT_EQ(Texts(mode.Find("type")), (std::vector<std::string>{"integer", "null"}));
    EXPECT_EQ(mode.Find("minimum")->number_text(), "0");
    // 4095 is octal 7777, all twelve permission bits. The digits are compared as text, so the form
    // of the number counts too.
    EXPECT_EQ(mode.Find("maximum")->number_text(), "4095");
    const Value overwrite = *at("storage.files[]").Find("overwrite");
    const std::vector<std::string> words = Texts(overwrite.Find("enum"));
    // The generator leaves the texts "true" and "false" out of the words, so finding them here
    // shows that the JSON booleans were written.
    for (std::string_view w : {"true", "false", "null", "yes", "Off", "n"})
      EXPECT_TRUE(Has(words, w)) << w;
    EXPECT_FALSE(Has(words, "maybe"));
  }
}

// The dispatcher holds every version whole: the variant is one of the
// known, its version one of the variant's, and each header leads to that
// version's root, whose references all reach into its own definitions.
TEST(JSONSchema, DispatcherPicksTheVersion) {
  const std::vector<Document>& docs = Documents();
  const Tree t = Parse(DispatcherSchema(docs));
  const Value root = t.root();
  EXPECT_EQ(Texts(root.Find("properties")->Find("variant")->Find("enum")),
            (std::vector<std::string>{"skua", "albatross", "heron"}));
  EXPECT_EQ(Texts(root.Find("required")), (std::vector<std::string>{"variant", "version"}));

  std::vector<std::string> picked;
  std::vector<std::string> skua_versions;
  for (Value rule : root.Find("allOf")->elements()) {
    const Value when = *rule.Find("if")->Find("properties");
    const std::string variant(when.Find("variant")->Find("const")->text());
    const Value then = *rule.Find("then");
    // The allOf mixes two kinds of rule: one per variant, which pins the variant alone and lists
    // its versions, and one per document, which pins both keys and refers to the version's schema.
    if (!when.Find("version")) {
      if (variant == "skua")
        skua_versions = Texts(then.Find("properties")->Find("version")->Find("enum"));
      continue;
    }
    const std::string version(when.Find("version")->Find("const")->text());
    // In JSON Schema, "properties" says nothing about an absent key, so without "required" the
    // condition would also hold for a document that has no header.
    EXPECT_EQ(Texts(rule.Find("if")->Find("required")),
              (std::vector<std::string>{"variant", "version"}));
    // Takes two steps: from the rule to the embedded version, say "#/definitions/skua-1.0.0", and
    // from that one's own reference to its root record.
    const Value top = Follow(t, then);
    const Value pinned = *top.Find("properties");
    EXPECT_EQ(pinned.Find("variant")->Find("const")->text(), variant);
    EXPECT_EQ(pinned.Find("version")->Find("const")->text(), version);
    picked.push_back(variant + "-" + version);
  }
  std::vector<std::string> all;
  for (const Document& d : docs)
    all.push_back(std::string(d.variant) + "-" + std::string(d.version));
  // Comparing whole lists shows a rule that is missing, repeated or out of the documents' order.
  EXPECT_EQ(picked, all);
  EXPECT_EQ(skua_versions, (std::vector<std::string>{"1.0.0", "1.1.0", "1.2.0", "1.3.0", "1.4.0",
                                                     "1.5.0-experimental"}));

  // Every reference of an embedded version stays within it.
  for (const Document& d : docs) {
    const std::string stem = std::string(d.variant) + "-" + std::string(d.version);
    const Value embedded = *root.Find("definitions")->Find(stem);
    // The closing slash keeps a stem from matching a longer one that begins with it, as skua-1.5.0
    // would match skua-1.5.0-experimental.
    const std::string own = "#/definitions/" + stem + "/definitions/";
    // Walks the nested values with a list of those still to visit. References are checked but not
    // followed, so the walk stays inside this version and ends even if records refer to each
    // other.
    std::vector<Value> todo{embedded};
    while (!todo.empty()) {
      const Value v = todo.back();
      todo.pop_back();
      if (v.kind() == Value::Kind::kArray) {
        for (Value e : v.elements()) todo.push_back(e);
      } else if (v.kind() == Value::Kind::kObject) {
        for (const Value::Member& m : v.members()) {
          if (m.key == "$ref") {
            EXPECT_EQ(m.value.text().substr(0, own.size()), own);
            EXPECT_TRUE(Resolve(t, m.value.text())) << m.value.text();
          }
          todo.push_back(m.value);
        }
      }
    }
  }
  // Two runs must give the same bytes, so the output may not depend on anything that changes
  // between calls.
  EXPECT_EQ(DispatcherSchema(docs), DispatcherSchema(docs));
}

}  // namespace
}  // namespace sorrel::schema
