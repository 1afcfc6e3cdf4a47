// The transcribing merge: combines a generated Plinth config (the parent)
// with the config translated from the user's document (the child), and
// writes down, for every value of the result, where it came from.
//
//   auto [merged, transcript] = merge::MergeStructTranscribe(generated, user, set.SharedTable());
//   for (const merge::Mapping& m : transcript.Mappings) {
//     transcript.From(m);  // e.g. $.systemd.units.0.contents, tagged "parent"
//     transcript.To(m);    // e.g. $.systemd.units.0.contents, tagged "result"
//   }
//
// The child wins wherever both say something: its scalars replace the
// parent's (an empty text too), and present optionals replace absent ones.
// Records that both sides fill are merged field by field. Lists are merged by
// the identity of their entries (`Key()`, or the text itself): the parent's
// entries in their order, each merged with the child's entry of the same
// identity, then the child's remaining entries in the child's order. When
// the child holds one identity more than once, the parent's entry merges
// with the first, and the others stay among the remaining ones, so nothing
// the user wrote is lost and its duplicates remain to be reported. Lists
// that share an identity space through `MergedKeys()` let a child entry in one
// of them replace a parent entry in another; lists named by
// `IgnoreDuplicates()` are simply concatenated; and a child HTTP header
// without a value removes the parent's header of that name.
//
// Paths are built from JSON keys and list indices; an embedded record adds no
// step. The three sides' paths are nodes of one PathTable, which may be the
// table of the translation sets the transcript is later applied to, so that
// a mapping's place is looked up there by node, never by text.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "context/path/path.hpp"
#include "record/record.hpp"
#include "translate/path_table.hpp"

namespace sorrel::plinth::merge {

enum class Side : uint8_t { Parent, Child };

// The result place `to` took its value from the place `from` of `side`.
struct Mapping {
  Side side;
  translate::PathId from;
  translate::PathId to;
  bool operator==(const Mapping&) const = default;
};

struct Transcript {
  std::shared_ptr<translate::PathTable> table;  // the nodes of every mapping
  std::vector<Mapping> Mappings;                // in the order the merge produced them

  context::ContextPath From(const Mapping& m) const;  // tagged "parent" or "child"
  context::ContextPath To(const Mapping& m) const;    // tagged "result"
};

// The type-erased merges. `result` is a default value of the parent's kind,
// filled in place; `table` null makes a new one. The consuming form leaves
// its inputs valid but unspecified.
Transcript MergeRecords(record::ConstValueRef parent, record::ConstValueRef child,
                        record::ValueRef result, std::shared_ptr<translate::PathTable> table);
Transcript MergeRecordsConsuming(record::ValueRef parent, record::ValueRef child,
                                 record::ValueRef result,
                                 std::shared_ptr<translate::PathTable> table);

// Both of one record kind; the inputs are unchanged.
template <typename T>
std::pair<T, Transcript> MergeStructTranscribe(
    const T& parent, const T& child, std::shared_ptr<translate::PathTable> table = nullptr) {
  static_assert(record::internal::Described<T>, "the merge takes records");
  std::pair<T, Transcript> out;
  out.second = MergeRecords(record::Ref(parent), record::Ref(child), record::Ref(out.first),
                            std::move(table));
  return out;
}

// The same, moving values out of its inputs instead of copying them, so that
// a generated fragment is not held twice. Result and transcript are those of
// the copying form.
template <typename T>
requires(!std::is_reference_v<T>) std::pair<T, Transcript> MergeStructTranscribe(
    T&& parent, T&& child, std::shared_ptr<translate::PathTable> table = nullptr) {
  static_assert(record::internal::Described<T>, "the merge takes records");
  std::pair<T, Transcript> out;
  out.second = MergeRecordsConsuming(record::Ref(parent), record::Ref(child),
                                     record::Ref(out.first), std::move(table));
  return out;
}

}  // namespace sorrel::plinth::merge
