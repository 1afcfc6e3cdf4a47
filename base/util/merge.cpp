#include "base/util/merge.hpp"

#include <optional>
#include <string>

#include "support/panic.hpp"

namespace sorrel::base::util {

using translate::PathId;
using translate::TranslationSet;

namespace {

// The transcript's nodes are looked up in each side's set by node, so a side
// kept in another table is first copied into the transcript's.
const TranslationSet& InTable(const TranslationSet& set,
                              const std::shared_ptr<translate::PathTable>& table,
                              std::optional<TranslationSet>& copy) {
  if (set.SharedTable() == table) return set;
  copy.emplace(set.FromTag, set.ToTag, table);
  copy->Merge(set);
  return *copy;
}

}  // namespace

TranslationSet ApplyTranscript(const plinth::merge::Transcript& transcript,
                               const TranslationSet& parent, const TranslationSet& child) {
  if (parent.FromTag != child.FromTag || parent.ToTag != child.ToTag) {
    Panic("mismatched translation tags, " + parent.FromTag + " != " + child.FromTag + " || " +
          parent.ToTag + " != " + child.ToTag);
  }
  std::optional<TranslationSet> parentCopy, childCopy;
  const TranslationSet& p = InTable(parent, transcript.table, parentCopy);
  const TranslationSet& c = InTable(child, transcript.table, childCopy);

  TranslationSet result(parent.FromTag, parent.ToTag, transcript.table);
  for (const plinth::merge::Mapping& m : transcript.Mappings) {
    const bool fromChild = m.side == plinth::merge::Side::Child;
    const std::optional<PathId> source = (fromChild ? c : p).FromOf(m.from);
    if (!source) continue;
    // A parent entry never replaces what the child said about a place.
    if (fromChild || !result.FromOf(m.to)) result.Add(*source, m.to);
  }
  return result;
}

}  // namespace sorrel::base::util
