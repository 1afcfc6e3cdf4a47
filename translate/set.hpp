// TranslationSet: for every place of a generated Plinth config, the place of
// the Sorrel source it came from. Output findings are carried back to the
// user's lines through it.
//
//   TranslationSet ts("yaml", "json");
//   ts.AddTranslation(MakePath("yaml", "version"), MakePath("json", "plinth", "version"));
//   ts.Lookup(MakePath("json", "plinth", "version"))->From;  // $.version, tagged "yaml"
//
// Paths are nodes of a PathTable (path_table.hpp) that the set shares with
// every set of the same translation run. Each output place has at most one
// source, and adding another replaces it. Translation code builds its paths
// absolutely (see translate.hpp), so the shifting operations (PrefixPaths,
// MergeP2, Descend) are needed only where a whole set moves, and they work on
// nodes, never on texts.
//
// A set holds its pairs in two forms. A single pair is a (source node,
// output node) entry of a map by output node. What one record (or list)
// translated is one entry for the whole record: its source and output
// nodes and a shape, the interned list of the record's own pairs one step
// below them ((path, path), (mode, mode), (inline, source), the record
// itself). The fields of ten thousand files then make no nodes and cost
// one entry each; a field's node is made only when something asks for it
// (a look-up, the debug text, a move to another table). Translators group
// pairs through Open/AddAt/Close: pairs added between an Open and its
// Close one step below its nodes become the record's entry.
//
// A record held by a field of the record being translated (a file's
// contents) is kept in its holder's entry too, when it lies one key step
// below the holder's nodes on both sides: its own place is one of the
// holder's steps and its fields are two-step codes (PathTable::Compound),
// so that neither its nodes nor an entry of its own are made. Every reader
// therefore looks for a place at its node, one step below its parent's
// and two steps below its grandparent's.
//
// The records of a list translated element by element alike (a file for a
// file, element i of the source list to element i of the output list) are
// kept in the list's runs: (first index, count, shape) for consecutive
// elements of one shape, with neither a node nor an entry per element. A
// place of such an element (up to three steps below the list's node:
// files.i.contents.source) is found through the runs of the list, and an
// addition that lands on one takes its element out into an entry of its
// own first.
//
// The stored paths carry no tag of their own: a path read back from a set is
// tagged with the set's FromTag or ToTag.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/path/path.hpp"
#include "context/report/report.hpp"
#include "record/record.hpp"
#include "support/error.hpp"
#include "support/pod_vector.hpp"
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

  // A record translated at (from, to): until the matching Close, pairs added
  // through AddAt one step below these nodes are kept as one entry. Opens
  // nest; one at the nodes of the innermost open record joins it.
  void Open(PathId from, PathId to);
  // The same for the record at `from_step` below `from` and `to_step` below
  // `to`, which tells the places its pairs are to be added below: its
  // nodes, or, for a record one key step below the innermost open record's
  // nodes on both sides, the places themselves, kept in that record's
  // entry without nodes. One at the places of the innermost open record
  // joins it. A record at list index i on both sides below the innermost
  // open record's nodes (a list's element) is kept in that list's runs at
  // its Close: its places are then kElement below the lists' nodes.
  std::pair<Place, Place> OpenAt(PathId from, StepCode from_step, PathId to, StepCode to_step);
  // The node of a place, made here; kElement stands for the element of the
  // innermost record open at that list.
  PathId NodeAt(Place place);
  void Close();
  // Add() for the places `from_step` below `from` and `to_step` below `to`
  // (kSelf: the node itself), made into nodes only when they do not belong
  // to the innermost open record.
  void AddAt(PathId from, StepCode from_step, PathId to, StepCode to_step);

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

  // The source of the output node `to`. A source that was kept one step
  // below a record's node is made a node of the table here.
  std::optional<PathId> FromOf(PathId to) const;
  // The same for the place `step` below the output node `parent`, which
  // need not be a node of the table.
  std::optional<PathId> FromOfChild(PathId parent, const context::PathElement& step) const;
  // The same for a whole output path.
  std::optional<PathId> FromOfPath(const context::ContextPath& to) const;
  std::optional<Translation> Lookup(const context::ContextPath& to) const;
  // Every translation, sorted by the output path's text (for tests and the
  // debug text).
  std::vector<Translation> Translations() const;
  // Visits every (from, to) pair, in no particular order; the nodes of
  // pairs kept within records are made on the way.
  void ForEach(const std::function<void(PathId from, PathId to)>& visit) const;

  size_t size() const { return size_; }
  // How many additions the set has seen, replacements included: a
  // translator that added nothing leaves it unchanged.
  uint64_t adds() const { return adds_; }
  bool empty() const { return size_ == 0; }
  // Bytes held by the set itself, without its table.
  size_t MemoryBytes() const;

 private:
  // A map from nodes to 32-bit values: a hash table while it holds few of
  // the table's nodes, an array by node once the array is the smaller form.
  // The array is also the faster one: the walks that fill and read the set
  // go through nodes in the order they were made.
  class NodeMap {
   public:
    std::optional<uint32_t> Find(PathId key) const;
    // Sets the value; tells whether the key is new.
    bool Set(PathId key, uint32_t value, size_t table_size);
    bool Erase(PathId key);
    template <typename F>
    void ForEach(F&& visit) const {
      if (!dense_.empty()) {
        for (size_t k = 0; k < dense_.size(); ++k) {
          if (dense_[k] != 0) visit(static_cast<PathId>(k), dense_[k] - 1);
        }
        return;
      }
      for (const Slot& s : slots_) {
        if (s.key != kEmpty) visit(s.key, s.value);
      }
    }
    size_t size() const { return size_; }
    bool dense() const { return !dense_.empty(); }
    void MakeDense(size_t table_size);
    size_t MemoryBytes() const {
      return slots_.capacity() * sizeof(Slot) + dense_.capacity() * sizeof(uint32_t);
    }

   private:
    static constexpr PathId kEmpty = 0xffffffffu;
    struct Slot {
      PathId key = kEmpty;
      uint32_t value = 0;
    };
    void Grow(size_t table_size);

    std::vector<Slot> slots_;
    PodVector<uint32_t> dense_;  // value + 1 by key; 0: none
    size_t size_ = 0;
  };

  // The pairs one record translated: its shape's steps below `from` and `to`.
  struct Entry {
    PathId from;
    PathId to;
    uint32_t shape;  // kNoShape once later additions took every pair
    uint32_t next;   // the next entry at the same output node, + 1; 0: none
  };
  static constexpr uint32_t kNoShape = 0xffffffffu;
  static constexpr StepCode kGone = 0xfffffffeu;  // a pending pair replaced since
  // Records whose pairs would make so many nodes anyway keep them as single
  // pairs: looking a step up in a shape reads it through.
  static constexpr size_t kMaxShape = 32;
  struct Opened {
    PathId from;
    PathId to;
    uint32_t begin;  // its first pending pair
    uint32_t joined;  // opens at the same nodes folded into this one
    // The steps of the record kept within this one while it is open (see
    // OpenAt; kSelf: none), and the opens at its places that joined it.
    StepCode inner_from = kSelf;
    StepCode inner_to = kSelf;
    uint32_t inner_joined = 0;
    // For an element of the list at (from, to) kept in the list's runs: its
    // index code on both sides (kSelf: the open is at its own nodes). Its
    // pending pairs are then steps below the element.
    StepCode elem = kSelf;
  };
  // Consecutive elements of a list alike: element first + k (k < count) of
  // the output list came from element first + k of `from`, their pairs the
  // shape's steps below the elements.
  struct Run {
    PathId from;
    uint32_t first;
    uint32_t count;
    uint32_t shape;
  };
  struct Runs {
    PathId to;  // the output list
    std::vector<Run> runs;  // by index, none overlapping
  };

  // The interned id of a record's pairs, found first among the shapes met
  // last: the records of a list translate alike, a few kinds in turn.
  uint32_t ShapeOf(const ShapeStep* steps, size_t n);
  // The pair (from, to) stored alone, replacing whatever said where `to`
  // came from.
  void Put(PathId from, PathId to);
  // The entry of a record, replacing whatever said where its places came from.
  void PutEntry(PathId from, PathId to, uint32_t shape);
  // Takes the output node `to` out of every entry and of the open records'
  // pending pairs.
  void Displace(PathId to);
  // Takes the place `step` below `holder` out of the entries at `holder`
  // and the pending pairs of the records open there.
  void Release(PathId holder, StepCode step);
  // The same for the records one and two levels above `node` that may hold
  // that place (`step` kSelf or one step).
  void ReleaseAbove(PathId node, StepCode step);
  // Takes the output steps `steps` out of the pending pairs of the open
  // record `open` (an index of open_).
  void Forget(size_t open, const StepCode* steps, size_t n);
  // Takes the output steps `steps` out of the entry `index`.
  void Remove(uint32_t index, const StepCode* steps, size_t n);
  // The source of the output place `step` below `to` as a node, from the
  // entries only.
  std::optional<PathId> FromEntries(PathId to, StepCode step) const;
  // Whether an entry at `to` holds a place two steps below it that begins
  // with `step`.
  bool HoldsBelow(PathId to, StepCode step) const;
  PathId SourceOf(const Entry& e, StepCode from_step) const { return table_->ChildAt(e.from, from_step); }

  // `code` with the element step `elem` (an index code) taken off its
  // front, if it begins with it (kSelf for the element itself).
  std::optional<StepCode> BelowElement(StepCode code, StepCode elem) const;
  // Takes the pending pairs at `holder`'s step `steps` out of the records
  // open there, the elements open at `holder`'s list included.
  void ForgetAt(PathId holder, const StepCode* steps, size_t n);
  // Elements `first`.. of the list `from` translated into those of the list
  // `to` with the pairs of `shape` below each: added to a run where nothing
  // else holds their places, as entries at their nodes otherwise.
  void PutElements(PathId from, PathId to, uint32_t first, uint32_t count, uint32_t shape);
  // Whether element `index` of the output list `to`, whose runs are `list`
  // (null: none yet), may join its runs.
  bool CanRun(PathId to, uint32_t index, const Runs* list) const;
  // The run of the output list `to` that holds element `index`, if any.
  const Run* RunAt(PathId to, uint32_t index) const;
  // Takes element `index` of the output list `list` out of its run into an
  // entry at its nodes.
  void Unrun(PathId list, uint32_t index);
  // Unrun for every element that holds the place `step` below `node`.
  void Unfold(PathId node, StepCode step);
  // The element that may hold the place `step` below the output node
  // `node`: its list's run, its index code and the place's step below it.
  struct InRun {
    const Run* run;
    PathId list;
    StepCode index;
  };
  std::optional<InRun> ElementHolding(PathId node, StepCode step) const;
  // The source of the element place, as a node, from the element's shape.
  std::optional<PathId> FromRun(const InRun& at, StepCode rel) const;
  // The source of the output node `to` from the runs, if an element holds it.
  std::optional<PathId> FromRuns(PathId to) const;

  std::shared_ptr<PathTable> table_;
  NodeMap pairs_;    // source node by output node
  NodeMap heads_;    // first entry + 1 by output node
  PodVector<Entry> entries_;  // grown in place: one per record of the run
  std::vector<Opened> open_;
  NodeMap run_lists_;  // index in runs_ by output list node
  std::vector<Runs> runs_;
  // The list PutElements last filled: no run has come to hold its node since
  // it was unfolded, and its index in runs_ (kNoRuns: none).
  static constexpr uint32_t kNoRuns = 0xffffffffu;
  PathId unfolded_ = 0xffffffffu;
  uint32_t last_runs_ = kNoRuns;
  std::vector<ShapeStep> pending_;
  std::vector<ShapeStep> closing_;  // the pairs of the record being closed
  static constexpr size_t kRecentShapes = 4;
  std::array<uint32_t, kRecentShapes> recent_shapes_{kNoShape, kNoShape, kNoShape, kNoShape};
  uint32_t next_recent_ = 0;
  size_t size_ = 0;
  uint64_t adds_ = 0;
};

// A new report whose entries' paths have `element` put in front.
context::Report PrefixReport(const context::Report& report, const context::PathElement& element);

}  // namespace sorrel::translate
