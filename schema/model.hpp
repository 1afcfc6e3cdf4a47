// What a document of each registered version may hold, worked out once from
// the record descriptions: every record it can reach, every key of each
// with its kind, its meaning, the first version of the variant that has it
// and what its checks accept. The editor schemas, the key reference and the
// schema dumps of the tests are all written from this one walk, so no key
// is listed anywhere by hand.
//
//   for (const schema::Document& d : schema::Documents())
//     for (const schema::Record& r : d.records) ...   // root first
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "record/record.hpp"

namespace sorrel::schema {

// A key of a record, as its decoder reads it (the keys of embedded records
// at the level of the record that embeds them).
struct Key {
  std::string_view name;  // the YAML key
  const record::FieldDesc* field = nullptr;
  // What the key means: the field's own description or, where an older
  // version's field says nothing, that of the key at the same place in a
  // newer version (the variant's first, then any variant's newest).
  std::string_view doc;
  // The newer version's field `doc` was taken from, or null.
  const record::FieldDesc* lender = nullptr;
  // One of the header keys of the root: what picks the version.
  bool header = false;
  // What the checks accept, for this version's output; absent where the
  // kind says all.
  std::optional<record::Accepted> accepted;
  // The record the key holds (through optionals and lists): an index into
  // Document::records, or -1 for a text, number, flag or map.
  int record = -1;

  const record::TypeDesc& Type() const { return field->Type(); }
};

struct Record {
  const record::RecordDesc* desc = nullptr;
  // Unique within the document: the kind's short name, with a number
  // after it where two kinds of the document share one.
  std::string name;
  // Where the walk first reached it, as keys and "[]" for list items
  // ("storage.files[].contents"); "" for the root.
  std::string place;
  std::vector<Key> keys;
};

// A key at one place of a document, by the full path that leads to it. A
// record reached at several places has its keys at each (the contents of
// a file and a config to merge are both resources); a record that holds
// itself (through lists) is not entered again below itself.
struct Place {
  std::string path;  // "storage.files[].contents.source"
  int record = -1, key = -1;  // the key: Document::records[record].keys[key]
  int parent = -1;  // the place of the key that holds this one's record; -1 at the top
  // The oldest version of the variant that reads a key at this path.
  std::string_view since;
};

// A registered version's documents.
struct Document {
  std::string_view variant, version;
  std::string spec;              // the output's spec version ("3.4.0-experimental")
  std::vector<Record> records;  // the root first, then in the order first reached
  std::vector<Place> places;     // parents before the keys below them, in key order

  // The place at `path`, or null.
  const Place* Find(std::string_view path) const;
  const Key& KeyOf(const Place& p) const {
    return records[static_cast<size_t>(p.record)].keys[static_cast<size_t>(p.key)];
  }

  std::unordered_map<std::string, size_t> by_path;  // into `places`
};

// The keys the dispatch reads first, at the root of every document, to
// pick the version that reads the rest.
inline constexpr std::string_view kHeaderKeys[] = {"variant", "version"};

// Every registered version, in registration order (each variant's oldest
// first). Worked out on first use.
const std::vector<Document>& Documents();

// `docs` (in registration order) cut into each variant's run of versions,
// oldest first, the variants in the order first registered.
std::vector<std::span<const Document>> ByVariant(std::span<const Document> docs);

// A kind with its optionals and lists taken off: the kind of one value.
struct Shape {
  const record::TypeDesc* value = nullptr;  // Bool, Int, String, Map or Record
  bool list = false;                         // a list of such values
  bool optional = false;                     // absent is not the zero value
};
Shape ShapeOf(const record::TypeDesc& type);

}  // namespace sorrel::schema
