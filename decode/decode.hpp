// Decoding a loaded YAML document into a record, through the record's
// description.
//
//   Root root;
//   if (Status err = decode::Decode(doc, root, {.strict = true})) return *err;
//
// Rules: mappings fill records (by YAML key, embedded records' keys at the
// same level) and text maps; sequences fill lists; scalars fill texts (any
// scalar, as written), integers (YAML integer syntax: sign, leading 0 octal,
// 0o, 0x, 0b, underscores between digits) and booleans (true/false in their
// usual spellings). An explicit null (~, null, or nothing) reads as absent.
// A value of the wrong kind, an integer outside 64 bits, a key repeated in a
// mapping (refused while loading, or here when the document was loaded with
// repeats allowed), and in strict mode a key the record lacks (the empty key
// included: a field without a YAML key cannot be reached) fail with a
// message naming the line and column.
// Aliases are followed within two budgets, so that a small document cannot
// expand without bound: the nodes they add (ten times the document's nodes
// plus 100,000), and the bytes of the texts they add, keys and values (ten
// times the document's size plus 1 MiB: a few aliases of even large texts
// stay far below it, a large text aliased many times does not). A text is
// counted before it is copied, so the decoded record never holds more, and
// crossing the byte budget names the alias being followed, the outermost
// one where aliases lead through further aliases.
//
// Asked to, the decoding also reports what it passes over, as warnings for
// the source report: each key that no field reads ("Unused key K", at the
// key), and each record written where the position tree cannot follow (an
// alias, or a null that leaves the record as it is: "context tree does not
// match content tree at ..."). Nothing is reported from inside what an alias
// brings, since no path of the tree leads there. Strict mode refuses the
// unused keys instead; the second warning stays.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "context/report/report.hpp"
#include "context/yaml/document.hpp"
#include "record/record.hpp"
#include "support/error.hpp"

namespace sorrel::decode {

// A newer version of the document's variant, for telling the user that an
// unknown key belongs to it.
struct OtherVersion {
  std::string_view variant;  // "skua"
  std::string_view version;  // "1.1.0"
  const record::TypeDesc* root = nullptr;
};

struct DecodeOptions {
  bool strict = false;  // a key without a field is an error instead of being passed over
  // Which of the fields' keys the mapping keys are: "yaml" for a Sorrel
  // config, "json" for a Plinth config; also the tag of the paths reported.
  std::string_view tag = "yaml";
  // The variant's versions newer than the one decoded, oldest first (see
  // SuggestKey); empty when there are none or the caller does not know them.
  std::span<const OtherVersion> newer = {};
  // When set, the warnings above are appended here (only when the decoding
  // succeeds), paths tagged "yaml", without positions. They come record by
  // record in the record's own order, not the document's: a record's own
  // warnings (its keys in document order), then what lies below each field
  // in turn, in the order of its flattened fields, list items in order.
  std::vector<context::Entry>* unused = nullptr;
};

// Decodes the document's root into `target` (a value of any record layer
// kind, normally a record). An empty document leaves the target as it is.
Status DecodeInto(const context::yaml::Document& doc, record::ValueRef target,
                  const DecodeOptions& options);

template <typename T>
Status Decode(const context::yaml::Document& doc, T& target, const DecodeOptions& options = {}) {
  return DecodeInto(doc, record::Ref(target), options);
}

// The YAML integer syntax on its own; nullopt when the text is not an
// integer, and an error for an integer outside the 64-bit range.
Result<std::optional<int64_t>> ParseYAMLInt(std::string_view text);

// True for the texts of an explicit null.
bool IsNullText(std::string_view text);

}  // namespace sorrel::decode
