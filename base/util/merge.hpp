// Merging a generated Plinth config fragment (the parent) with the config
// translated from the user's document (the child), together with the
// translation sets that say where each of their values came from.
//
//   auto [merged, set] = MergeTranslatedConfigs(std::move(fragment), fragmentSet,
//                                               std::move(user), userSet);
//
// The child's values win (the transcribing merge). Every place of the result
// is attributed through the side its value came from; where both sides
// contributed to one place, the user's attribution wins, so a finding about
// a value the user wrote points at the user's line.
//
// Both sets should share one PathTable (a fragment's set is made with the
// main set's SharedTable()); the result does too. A parent set of another
// table still works, at the cost of copying its paths over.
#pragma once

#include <utility>

#include "plinth/config/merge/merge.hpp"
#include "translate/set.hpp"

namespace sorrel::base::util {

// The new set from a merge's transcript: each result place takes the source
// of the place it was copied from, looked up in that side's set. Panics on
// sets with different tags.
translate::TranslationSet ApplyTranscript(const plinth::merge::Transcript& transcript,
                                          const translate::TranslationSet& parent,
                                          const translate::TranslationSet& child);

template <typename T>
std::pair<T, translate::TranslationSet> MergeTranslatedConfigs(
    T parent, const translate::TranslationSet& parentSet, T child,
    const translate::TranslationSet& childSet) {
  auto [merged, transcript] =
      plinth::merge::MergeStructTranscribe(std::move(parent), std::move(child), childSet.SharedTable());
  return {std::move(merged), ApplyTranscript(transcript, parentSet, childSet)};
}

}  // namespace sorrel::base::util
