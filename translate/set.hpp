// TranslationSet: for every place of a generated Plinth config, the place of
// the Sorrel source it came from. Output findings are carried back to the
// user's lines through it.
//
//   TranslationSet ts("yaml", "json");
//   ts.AddTranslation(MakePath("yaml", "version"), MakePath("json", "plinth", "version"));
//   ts.Lookup(MakePath("json", "plinth", "version"))->From;  // $.version, tagged "yaml"
//
// Paths are nodes of a PathTable (path_table.hpp) that the set shares with
// every set of the same translation run, and the set itself is a flat hash
// map from output node to source node: each output place has at most one
// source, and adding another replaces it. Translation code builds its paths
// absolutely (see translate.hpp), so the shifting operations (PrefixPaths,
// MergeP2, Descend) are needed only where a whole set moves, and they work on
// nodes, never on texts.
//
// The stored paths carry no tag of their own: a path read back from a set is
// tagged with the set's FromTag or ToTag.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/path/path.hpp"
#include "context/report/report.hpp"
#include "record/record.hpp"
#include "support/error.hpp"
#include "translate/path_table.hpp"

namespace sorrel::translate {

struct Translation {
  context::ContextPath From;
  context::ContextPath To;
  bool operator==(const Translation&) const = default;
};

class TranslationSet {
 public:
  // An empty set; without a table it makes one of its own.
  TranslationSet(std::string from_tag, std::string to_tag,
                 std::shared_ptr<PathTable> table = nullptr);

  std::string FromTag;
  std::string ToTag;

  PathTable& Table() const { return *table_; }
  const std::shared_ptr<PathTable>& SharedTable() const { return table_; }

  // Adds (or replaces) the source of the output place `to`.
  void Add(PathId from, PathId to);
  void AddTranslation(const context::ContextPath& from, const context::ContextPath& to);
  // Attributes every path of `generated` (empty fields included) below
  // `prefix`, and `prefix` itself, to the one source place `common`.
  void AddFromCommonSource(PathId common, PathId prefix, record::ConstValueRef generated);
  void AddFromCommonSource(const context::ContextPath& common, const context::ContextPath& prefix,
                           record::ConstValueRef generated);

  // Every translation of `other` added to this set.
  void Merge(const TranslationSet& other);
  // Every translation of `other` with both paths put below the given nodes
  // of this set's table.
  void MergeBelow(PathId from_base, PathId to_base, const TranslationSet& other);
  TranslationSet PrefixPaths(const context::ContextPath& from, const context::ContextPath& to) const;
  TranslationSet Prefix(const context::PathElement& element) const;
  void MergeP(const context::PathElement& element, const TranslationSet& other);
  void MergeP2(const context::PathElement& from, const context::PathElement& to,
               const TranslationSet& other);
  // The translations whose output path lies at or below `prefix`, with the
  // prefix taken off their output paths.
  TranslationSet Descend(const context::ContextPath& prefix) const;

  // Every non-empty place of `generated` must have a source; the error lists
  // those that do not.
  Status DebugVerifyCoverage(record::ConstValueRef generated) const;
  // The debug text: a header, then one line per translation sorted by the
  // output path's text.
  std::string String() const;

  std::optional<PathId> FromOf(PathId to) const;
  std::optional<Translation> Lookup(const context::ContextPath& to) const;
  // Every translation, sorted by the output path's text (for tests and the
  // debug text).
  std::vector<Translation> Translations() const;
  // Visits every (from, to) pair, in no particular order.
  template <typename F>
  void ForEach(F&& visit) const {
    if (!dense_.empty()) {
      for (size_t to = 0; to < dense_.size(); ++to) {
        if (dense_[to] != 0) visit(dense_[to] - 1, static_cast<PathId>(to));
      }
      return;
    }
    for (const Slot& s : slots_) {
      if (s.to != kEmpty) visit(s.from, s.to);
    }
  }

  size_t size() const { return size_; }
  // How many additions the set has seen, replacements included: a
  // translator that added nothing leaves it unchanged.
  uint64_t adds() const { return adds_; }
  bool empty() const { return size_ == 0; }
  // Bytes held by the set itself, without its table.
  size_t MemoryBytes() const {
    return slots_.capacity() * sizeof(Slot) + dense_.capacity() * sizeof(PathId);
  }

 private:
  static constexpr PathId kEmpty = 0xffffffffu;
  struct Slot {
    PathId to = kEmpty;
    PathId from = 0;
  };

  void Grow();
  // Turns the set into an array indexed by output node, once it holds so
  // many of its table's nodes that the array is the smaller form. It is
  // also the faster one: the walks that fill and read the set go through
  // nodes in the order they were made.
  void MakeDense();

  std::shared_ptr<PathTable> table_;
  std::vector<Slot> slots_;
  PodVector<PathId> dense_;  // source node + 1 by output node; 0: none
  size_t size_ = 0;
  uint64_t adds_ = 0;
};

// A new report whose entries' paths have `element` put in front.
context::Report PrefixReport(const context::Report& report, const context::PathElement& element);

}  // namespace sorrel::translate
