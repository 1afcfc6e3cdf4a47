// Decoding a loaded YAML document into a record, through the record's
// description.
//
//   Root root;
//   if (Status err = decode::Decode(doc, root, {.strict = true})) return *err;
//
// Rules: mappings fill records (by the key of the options' tag, embedded
// records' keys at the same level) and text maps; sequences fill lists;
// scalars fill texts (any scalar, as written), integers (YAML integer
// syntax: sign, leading 0 octal, 0o, 0x, 0b, underscores between digits)
// and booleans (true/false, and YAML 1.1's yes/no, on/off, y/n, each in
// lower, capitalised and upper case, written plain or tagged !!bool). An
// explicit null (~, null, or nothing) reads as absent. A merge key "<<"
// merges a mapping or a list of mappings into the mapping it is written
// in; keys written there win, then the sources in their order.
// A value of the wrong kind, an integer outside 64 bits, a key repeated in a
// mapping (refused while loading, or here when the document was loaded with
// repeats allowed), a merge value that is no mapping, and in strict mode a
// key the record lacks (the empty key included: a field without a key
// cannot be reached) are problems. The decoding goes on past each (not into
// a value of the wrong kind) and fails with all of them: the error's
// `problems` in document order, each with its line, column and path, and
// its text one line "line L col C: $.path: message" for each.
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
// or a merge brings, since no path of the tree leads there; the merge key
// itself is an unused key of the tree. Each unused key's `Note` is
// SuggestKey's. Strict mode refuses the unused keys instead (all but the
// merge key); the other warnings stay.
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
  // succeeds), paths tagged with `tag`, without positions. They come record by
  // record in the record's own order, not the document's: a record's own
  // warnings (its keys in document order), then what lies below each field
  // in turn, in the order of its flattened fields, list items in order.
  std::vector<context::Entry>* unused = nullptr;
  // Texts that lie in the input, or in the arena the document was loaded
  // into (context::yaml::Pool), are referred to rather than copied into the
  // arena: for a caller whose input outlives the records (a translation
  // holds both to the end).
  bool share_input = false;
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

// The words a plain scalar of a boolean field reads as, YAML 1.2's and the
// YAML 1.1 spellings that configs written for older tools still use.
inline constexpr std::string_view kTrueWords[] = {"true", "True", "TRUE", "yes", "Yes", "YES",
                                                  "on",   "On",   "ON",   "y",   "Y"};
inline constexpr std::string_view kFalseWords[] = {"false", "False", "FALSE", "no", "No", "NO",
                                                   "off",   "Off",   "OFF",   "n",  "N"};

// True for the texts of an explicit null.
bool IsNullText(std::string_view text);

}  // namespace sorrel::decode
