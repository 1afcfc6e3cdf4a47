/*
 * Keeps, for each output place, the source place it came from, and answers look-ups, merges,
 * prefixing and descents over those pairs. A pair is stored in one of three forms: two nodes in
 * `pairs_`, a step in the shape of a record in `entries_`, or a step in the shape of a run of list
 * elements in `runs_`. Open, OpenAt, AddAt and Close gather a record's pairs in `pending_`, and
 * Close picks the form. An output place is held in one form at a time, so additions first take the
 * place out of the others. Steps, nodes and shapes are ids of the shared `table_`.
 */
#include "translate/set.hpp"

#include <algorithm>
#include <functional>

#include "support/panic.hpp"

namespace sorrel::translate {

using context::ContextPath;
using context::PathElement;
using record::ConstValueRef;
using record::TypeKind;

namespace {

// Multiplies the id and takes bits from the upper half of the product, so that consecutive node
// ids spread over the slots. `mask` must be a power of two less one, which holds because slot
// arrays start at 16 and only double.
size_t SlotOf(PathId to, size_t mask) {
  uint64_t x = static_cast<uint64_t>(to) * 0x9e3779b97f4a7c15ULL;
  return static_cast<size_t>(x >> 32) & mask;
}

// Visits the places below `base`, children before the place that holds them; `base` itself is left
// to the caller. A record with a field `f` holding a list of two strings gives f.0, f.1 and then
// f. `skip_empty` drops empty record fields with all below them, but list elements are visited
// even when empty.
void Walk(PathTable& table, PathId base, ConstValueRef v, std::string_view tag, bool skip_empty,
          const std::function<void(PathId)>& visit) {
  const record::TypeDesc& t = *v.type;
  switch (t.kind) {
    case TypeKind::Bool:
    case TypeKind::Int:
    case TypeKind::String:
      return;
    case TypeKind::Optional:
      // An optional adds no step of its own: its content is walked at the same `base`, and an
      // absent one gives nothing.
      if (t.opt_has(v.ptr)) {
        record::OptionalSlot slot;
        Walk(table, base, record::OptionalContent(t, v.ptr, slot), tag, skip_empty, visit);
      }
      return;
    case TypeKind::List: {
      size_t n = t.list_size(v.ptr);
      for (size_t i = 0; i < n; ++i) {
        PathId at = table.Index(base, static_cast<int64_t>(i));
        Walk(table, at, ConstValueRef(&t.Elem(), t.list_at(const_cast<void*>(v.ptr), i)), tag,
             skip_empty, visit);
        visit(at);
      }
      return;
    }
    case TypeKind::Map:
      // Map entries are visited by key alone; their values are not walked.
      for (const auto& entry : *static_cast<const record::StringMap*>(v.ptr)) {
        visit(table.Child(base, entry.first));
      }
      return;
    case TypeKind::Record:
      for (const record::FieldDesc& f : t.Record().fields) {
        ConstValueRef field(&f.Type(), f.Get(v.ptr));
        if (skip_empty && record::IsEmpty(field)) continue;
        // An embedded record's fields belong to its holder's path, so they are walked at `base`
        // and the embedded field gets no visit of its own.
        if (f.embedded()) {
          Walk(table, base, field, tag, skip_empty, visit);
          continue;
        }
        PathId at = table.Child(base, record::FieldName(f, tag));
        Walk(table, at, field, tag, skip_empty, visit);
        visit(at);
      }
      return;
  }
  // The switch has no default, so a kind without a case ends up here.
  Panic("Encountered unexpected type. This is a bug, please file a report");
}

}  // namespace

// Reads whichever form the map is in; a non-empty `dense_` means the array form. There a value is
// stored plus one, so that 0 can mean absent while value 0, the root's id or the first index, is
// still kept.
std::optional<uint32_t> TranslationSet::NodeMap::Find(PathId key) const {
  if (!dense_.empty()) {
    if (key >= dense_.size() || dense_[key] == 0) return std::nullopt;
    return dense_[key] - 1;
  }
  if (slots_.empty()) return std::nullopt;
  const size_t mask = slots_.size() - 1;
  // The probe ends because Set grows the map past three quarters full, which leaves an empty slot
  // on every round.
  for (size_t i = SlotOf(key, mask);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.key == key) return s.value;
    if (s.key == kEmpty) return std::nullopt;
  }
}

// Returns whether the key is new, which callers add to their count of pairs; an existing key just
// has its value replaced.
bool TranslationSet::NodeMap::Set(PathId key, uint32_t value, size_t table_size) {
  if (!dense_.empty()) {
    // Nodes made since the array was sized lie past its end. Growing to the whole table at once
    // spares a resize for each of them.
    if (key >= dense_.size()) dense_.resize(std::max<size_t>(table_size, key + 1), 0);
    const bool added = dense_[key] == 0;
    size_ += added;
    dense_[key] = value + 1;
    return added;
  }
  if (slots_.empty()) slots_.resize(16);
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(key, mask);; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.key == key) {
      s.value = value;
      return false;
    }
    // With 16 slots the thirteenth key brings 13 * 4 = 52 over 16 * 3 = 48. The slot is written
    // before the map grows, so the new key moves along with the others.
    if (s.key == kEmpty) {
      s = Slot{key, value};
      // Up to three quarters full: linear probes stay short at that load, and
      // the set is one of the biggest structures of a run.
      if (++size_ * 4 > slots_.size() * 3) Grow(table_size);
      return true;
    }
  }
}

// Returns whether the key was held, so that callers can subtract the result from their count.
bool TranslationSet::NodeMap::Erase(PathId key) {
  if (!dense_.empty()) {
    if (key >= dense_.size() || dense_[key] == 0) return false;
    dense_[key] = 0;
    --size_;
    return true;
  }
  if (slots_.empty()) return false;
  const size_t mask = slots_.size() - 1;
  size_t i = SlotOf(key, mask);
  for (;; i = (i + 1) & mask) {
    if (slots_[i].key == key) break;
    if (slots_[i].key == kEmpty) return false;
  }
  // Linear probing without tombstones: later slots of the run move up into
  // the hole when their home is not between it and them.
  for (size_t j = i;;) {
    j = (j + 1) & mask;
    if (slots_[j].key == kEmpty) break;
    size_t home = SlotOf(slots_[j].key, mask);
    // Tells whether the slot at `j` is still reachable with a hole at `i`, in a ring that may
    // wrap. With 8 slots, hole 6 and j = 1, a key whose home is 7 stays, since its probe starts
    // after the hole. One whose home is 6 must move, or its probe would stop at the hole.
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  // Only the last hole is cleared: the earlier ones were filled by the slots that moved up.
  slots_[i] = Slot{};
  --size_;
  return true;
}

// Moves the content, from slots or from an older array, into an array indexed by key. `table_size`
// is a hint: keys beyond it still extend the array. The number of keys does not change, so `size_`
// is left alone.
void TranslationSet::NodeMap::MakeDense(size_t table_size) {
  PodVector<uint32_t> dense;
  // At least one element, because an empty `dense_` is how the other methods recognise the slot
  // form.
  dense.assign(std::max<size_t>(table_size, 1), 0);
  for (const Slot& s : slots_) {
    if (s.key == kEmpty) continue;
    if (s.key >= dense.size()) dense.resize(s.key + 1, 0);
    dense[s.key] = s.value + 1;
  }
  if (!dense_.empty()) {
    for (size_t k = 0; k < dense_.size(); ++k) {
      if (dense_[k] == 0) continue;
      if (k >= dense.size()) dense.resize(k + 1, 0);
      // Already stored plus one, so it is copied as it is.
      dense[k] = dense_[k];
    }
  }
  dense_ = std::move(dense);
  slots_ = {};
}

void TranslationSet::NodeMap::Grow(size_t table_size) {
  // An array of 4 bytes per node of the table against 8 bytes a slot at
  // this load: past a quarter of the table's nodes the array is smaller.
  if (size_ * 4 >= table_size) {
    MakeDense(table_size);
    return;
  }
  // The mask changes with the size, so each key is placed anew from its home. Keys are distinct,
  // so the first empty slot will do without comparing.
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.key == kEmpty) continue;
    size_t i = SlotOf(s.key, mask);
    while (slots_[i].key != kEmpty) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

// Sets built on the same table can exchange node and shape ids directly; a null `table` gives the
// set a table of its own.
TranslationSet::TranslationSet(std::string from_tag, std::string to_tag,
                               std::shared_ptr<PathTable> table)
    : FromTag(std::move(from_tag)),
      ToTag(std::move(to_tag)),
      table_(table ? std::move(table) : std::make_shared<PathTable>()) {}

// Counts capacity rather than size, as that is what is allocated. The path table is left out,
// since other sets may share it.
size_t TranslationSet::MemoryBytes() const {
  size_t runs = run_lists_.MemoryBytes() + runs_.capacity() * sizeof(Runs);
  for (const Runs& list : runs_) runs += list.runs.capacity() * sizeof(Run);
  return pairs_.MemoryBytes() + heads_.MemoryBytes() + entries_.capacity() * sizeof(Entry) +
         open_.capacity() * sizeof(Opened) + pending_.capacity() * sizeof(ShapeStep) + runs;
}

// `adds_` counts additions, including those that replace a pair, while `size_` counts the pairs
// held.
void TranslationSet::Add(PathId from, PathId to) {
  ++adds_;
  Put(from, to);
}

void TranslationSet::Put(PathId from, PathId to) {
  // A pair already in `pairs_` is overwritten by Set below. Only the other forms need the place
  // taken out, so a set of plain pairs skips that work.
  if (heads_.size() != 0 || !open_.empty() || run_lists_.size() != 0) Displace(to);
  size_ += pairs_.Set(to, from, table_->size());
}

// Takes the given output steps out of one entry. Shapes are shared between entries, so the entry
// is pointed at a smaller shape instead of having its own edited: {a, b, c} without b becomes {a,
// c} and `size_` drops by one. An entry left with nothing keeps its index under kNoShape, because
// the links of other entries run through it.
void TranslationSet::Remove(uint32_t index, const StepCode* steps, size_t n) {
  Entry& e = entries_[index];
  if (e.shape == kNoShape) return;
  PathTable::ShapeView shape = table_->Shape(e.shape);
  ShapeStep kept[kMaxShape];
  size_t k = 0;
  for (const ShapeStep& s : shape) {
    if (std::find(steps, steps + n, s.to) == steps + n) kept[k++] = s;
  }
  if (k == shape.size()) return;
  size_ -= shape.size() - k;
  e.shape = k == 0 ? kNoShape : table_->InternShape(kept, k);
}

// Frees an output place before a single pair is put there. Unfolding comes first: it turns a run's
// element into an entry, which the two releases after it can then take the place from.
void TranslationSet::Displace(PathId to) {
  Unfold(to, kSelf);
  Release(to, kSelf);
  ReleaseAbove(to, kSelf);
}

// Takes the place `step` below `holder` out of the entries at that node and out of the records
// still open.
void TranslationSet::Release(PathId holder, StepCode step) {
  if (heads_.size() != 0) {
    if (std::optional<uint32_t> head = heads_.Find(holder)) {
      // Links and list heads are walked as index plus one, so that 0 can end the list.
      for (uint32_t i = *head + 1; i != 0; i = entries_[i - 1].next) Remove(i - 1, &step, 1);
    }
  }
  ForgetAt(holder, &step, 1);
}

// Drops pending pairs of open records that name the given steps below `holder`. An open list
// element keeps its steps relative to the element, though it is opened at the list's node, so
// steps counted from the list have to be converted first.
void TranslationSet::ForgetAt(PathId holder, const StepCode* steps, size_t n) {
  for (size_t i = 0; i < open_.size(); ++i) {
    const Opened& o = open_[i];
    if (o.elem == kSelf) {
      if (o.to == holder) Forget(i, steps, n);
    } else if (holder != kRoot && table_->Parent(holder) == o.to && table_->CodeAt(holder) == o.elem) {
      Forget(i, steps, n);  // at the element's node: the same steps
    } else if (o.to == holder) {
      StepCode below[kMaxShape];
      size_t k = 0;
      for (size_t j = 0; j < n && k < kMaxShape; ++j) {
        if (std::optional<StepCode> rel = BelowElement(steps[j], o.elem)) below[k++] = *rel;
      }
      if (k != 0) Forget(i, below, k);
    }
  }
}

// Gives what remains of `code` after the element step `elem`, or nothing when it does not begin
// with it. For element 3: code 3 gives kSelf, (3, a) gives a, and ((3, a), b) gives (a, b).
std::optional<StepCode> TranslationSet::BelowElement(StepCode code, StepCode elem) const {
  if (code == elem) return kSelf;
  if (!PathTable::IsCompound(code)) return std::nullopt;
  const StepCode first = table_->FirstOf(code);
  const StepCode second = table_->SecondOf(code);
  if (first == elem) return second;
  // Three steps are nested to the left, so the element is the first of the first. The remaining
  // two need a code of their own; if they have none, no pair can name them.
  if (!PathTable::IsCompound(first) || table_->FirstOf(first) != elem) return std::nullopt;
  return table_->FindCompound(table_->SecondOf(first), second);
}

// Runs of a list are sorted by `first` and do not overlap, so the only candidate is the last one
// starting at or before `index`. With runs 0 to 2 and 5 to 6, index 4 lands on the first run and
// misses, as 4 - 0 is not below 3. The pointer holds only until the list's runs change.
const TranslationSet::Run* TranslationSet::RunAt(PathId to, uint32_t index) const {
  if (run_lists_.size() == 0) return nullptr;
  std::optional<uint32_t> list = run_lists_.Find(to);
  if (!list) return nullptr;
  const std::vector<Run>& runs = runs_[*list].runs;
  auto it = std::upper_bound(runs.begin(), runs.end(), index,
                             [](uint32_t i, const Run& r) { return i < r.first; });
  if (it == runs.begin()) return nullptr;
  --it;
  return index - it->first < it->count ? &*it : nullptr;
}

// Finds a run's element that the place `step` below `node` is, or lies within. It first follows
// the steps down from `node`, then climbs from `node` towards the root.
std::optional<TranslationSet::InRun> TranslationSet::ElementHolding(PathId node, StepCode step) const {
  if (run_lists_.size() == 0) return std::nullopt;
  // The steps of the place below `node`, and an element of a list at any
  // node they pass through.
  StepCode codes[3];
  size_t depth = 0;
  // Splits a compound code into its single steps, outermost first; steps past the third are
  // dropped.
  auto flatten = [&](auto&& self, StepCode code) -> void {
    if (code == kSelf) return;
    if (PathTable::IsCompound(code)) {
      self(self, table_->FirstOf(code));
      self(self, table_->SecondOf(code));
    } else if (depth < 3) {
      codes[depth++] = code;
    }
  };
  flatten(flatten, step);
  PathId at = node;
  for (size_t j = 0; j < depth; ++j) {
    if (PathTable::IsIndexCode(codes[j])) {
      if (const Run* r = RunAt(at, PathTable::IndexOf(codes[j]))) return InRun{r, at, codes[j]};
    }
    if (j + 1 == depth) break;
    // Runs are filed under the list's node, so a step that leads to no node ends the way down.
    std::optional<PathId> next = table_->FindAt(at, codes[j]);
    if (!next) break;
    at = *next;
  }
  // An element holds places up to two steps below its own.
  for (PathId e = node; e != kRoot && depth <= 2; e = table_->Parent(e), ++depth) {
    // `depth` is now the number of steps from `e` down to the place. For node $.l.3.a and step b
    // it is 1 at a and 2 at 3, where the run of $.l is asked for element 3.
    const StepCode c = table_->CodeAt(e);
    if (!PathTable::IsIndexCode(c)) continue;
    if (const Run* r = RunAt(table_->Parent(e), PathTable::IndexOf(c))) {
      return InRun{r, table_->Parent(e), c};
    }
  }
  return std::nullopt;
}

// Answers for a place `rel` below a run's element. In a run from $.x whose shape pairs source a
// with output b, asking for b at index 3 gives $.x.3.a.
std::optional<PathId> TranslationSet::FromRun(const InRun& at, StepCode rel) const {
  for (const ShapeStep& s : table_->Shape(at.run->shape)) {
    if (s.to == rel) return table_->ChildAt(table_->ChildAt(at.run->from, at.index), s.from);
  }
  return std::nullopt;
}

// Climbs from `to` and collects the steps passed in `rel` until a run holds the element reached.
// For $.l.3.a.b, `rel` grows from b to (a, b), and at 3 the run's shape is searched for it.
std::optional<PathId> TranslationSet::FromRuns(PathId to) const {
  if (run_lists_.size() == 0) return std::nullopt;
  // `to` is the element itself, one step or two below it.
  StepCode rel = kSelf;
  PathId e = to;
  for (int depth = 0; depth < 3 && e != kRoot; ++depth) {
    const StepCode c = table_->CodeAt(e);
    const PathId up = table_->Parent(e);
    if (PathTable::IsIndexCode(c)) {
      if (const Run* r = RunAt(up, PathTable::IndexOf(c))) return FromRun(InRun{r, up, c}, rel);
    }
    if (depth == 0) {
      rel = c;
    } else if (depth == 1) {
      // Steps that have no compound code are in no shape, so climbing further would find nothing.
      std::optional<StepCode> two = table_->FindCompound(c, rel);
      if (!two) return std::nullopt;
      rel = *two;
    }
    e = up;
  }
  return std::nullopt;
}

// Takes one element out of its run and keeps it as an entry of its own, so that single steps can
// be removed from it. Does nothing when no run holds the element.
void TranslationSet::Unrun(PathId list, uint32_t index) {
  std::optional<uint32_t> at = run_lists_.Find(list);
  if (!at) return;
  std::vector<Run>& runs = runs_[*at].runs;
  auto it = std::upper_bound(runs.begin(), runs.end(), index,
                             [](uint32_t i, const Run& r) { return i < r.first; });
  if (it == runs.begin()) return;
  --it;
  // A copy, because the edits below change or move the run it came from.
  const Run run = *it;
  if (index - run.first >= run.count) return;
  // The list keeps its place in `runs_` even when its last run goes, since `run_lists_` and
  // `last_runs_` refer to it by index.
  if (run.count == 1) {
    runs.erase(it);
  } else if (index == run.first) {
    ++it->first;
    --it->count;
  } else if (index == run.first + run.count - 1) {
    --it->count;
  } else {
    // Taking 4 out of a run of 0 to 9 leaves a count of 4 here and adds a run from 5 with 0 + 10 -
    // 4 - 1 = 5 elements. Inserting right after keeps the runs sorted.
    it->count = index - run.first;
    runs.insert(it + 1, Run{run.from, index + 1, run.first + run.count - index - 1, run.shape});
  }
  // Its pairs move as they are: the set's size stays.
  const StepCode code = PathTable::IndexCode(index);
  const PathId to = table_->ChildAt(list, code);
  const PathId from = table_->ChildAt(run.from, code);
  std::optional<uint32_t> head = heads_.Find(to);
  // Indexes are stored plus one in links and dense arrays, so the top of the 32-bit range must
  // stay unused.
  if (entries_.size() >= 0xfffffffeu) Panic("too many records in one translation");
  entries_.push_back(Entry{from, to, run.shape, head ? *head + 1 : 0});
  heads_.Set(to, static_cast<uint32_t>(entries_.size() - 1), table_->size());
}

// Repeats because lists nest: a place can lie within elements of more than one run. Each turn
// takes one element out of its run, so the loop ends.
void TranslationSet::Unfold(PathId node, StepCode step) {
  while (std::optional<InRun> at = ElementHolding(node, step)) Unrun(at->list, PathTable::IndexOf(at->index));
}

// Tells whether an element can be appended to the list's runs without first freeing its places. A
// false answer is not an error: PutElements then stores the element as an entry, and PutEntry does
// the freeing.
bool TranslationSet::CanRun(PathId to, uint32_t index, const Runs* list) const {
  // Runs are only extended or added at the end, which keeps them sorted; an index at or before the
  // last one held is refused.
  if (list && !list->runs.empty() && list->runs.back().first + list->runs.back().count > index) {
    return false;
  }
  // Without a node for the element there can be no pair or entry at it or below it, which leaves
  // records at nodes above to check.
  if (table_->FindAt(to, PathTable::IndexCode(index))) return false;  // held at its nodes, maybe
  const PathId up = to == kRoot ? kRoot : table_->Parent(to);
  if (heads_.size() != 0) {
    if (heads_.Find(to)) return false;
    if (to != kRoot && HoldsBelow(up, table_->CodeAt(to))) return false;
  }
  // Pairs still pending that may lie in the element: those of records open
  // at the list or up to two steps above it with a list index in their steps.
  const PathId top = up == kRoot ? kRoot : table_->Parent(up);
  for (size_t i = 0; i < open_.size(); ++i) {
    const PathId at = open_[i].to;
    if (at != to && at != up && at != top) continue;
    // An open record's pending pairs end where those of the next open record begin.
    const size_t end = i + 1 < open_.size() ? open_[i + 1].begin : pending_.size();
    for (size_t j = open_[i].begin; j < end; ++j) {
      const StepCode s = pending_[j].to;
      if (s == kGone) continue;
      if (PathTable::IsIndexCode(table_->FirstOf(s)) || PathTable::IsIndexCode(table_->SecondOf(s))) {
        return false;
      }
    }
  }
  return true;
}

// Stores `count` elements that share a shape, each with the same index on both sides. `adds_` is
// left to the callers.
void TranslationSet::PutElements(PathId from, PathId to, uint32_t first, uint32_t count,
                                 uint32_t shape) {
  // Only runs of another list can come to hold the list's node: a list
  // being filled element by element is unfolded once.
  if (unfolded_ != to) {
    Unfold(to, kSelf);
    unfolded_ = to;
  }
  // Lists keep their place in runs_: the last one filled is found again
  // without a look-up.
  if (last_runs_ >= runs_.size() || runs_[last_runs_].to != to) {
    std::optional<uint32_t> at = run_lists_.size() != 0 ? run_lists_.Find(to) : std::nullopt;
    last_runs_ = at ? *at : kNoRuns;
  }
  const size_t n = table_->Shape(shape).size();
  // Comparing the distance from `first` keeps the number of turns right even if `first + count`
  // would wrap.
  for (uint32_t k = first; k - first < count; ++k) {
    if (!CanRun(to, k, last_runs_ != kNoRuns ? &runs_[last_runs_] : nullptr)) {
      const StepCode code = PathTable::IndexCode(k);
      PutEntry(table_->ChildAt(from, code), table_->ChildAt(to, code), shape);
      continue;
    }
    // The list is filed only when an element really goes into a run, so lists kept wholly as
    // entries take no room here.
    if (last_runs_ == kNoRuns) {
      runs_.push_back(Runs{to, {}});
      last_runs_ = static_cast<uint32_t>(runs_.size() - 1);
      run_lists_.Set(to, last_runs_, table_->size());
    }
    std::vector<Run>& runs = runs_[last_runs_].runs;
    // A run grows only by the next index with the same source list and shape. Elements 0 to 2 of
    // one shape and 3 of another make two runs, with counts 3 and 1.
    if (!runs.empty() && runs.back().from == from && runs.back().shape == shape &&
        runs.back().first + runs.back().count == k) {
      ++runs.back().count;
    } else {
      runs.push_back(Run{from, k, 1, shape});
    }
    // All of the element's pairs are new, as CanRun has ruled out replacing one.
    size_ += n;
  }
}

// Frees a place from records above its node. Shapes name places up to two steps down, so a node is
// sought one and two levels up, while a place already one step below `node` can only be reached
// from one level up.
void TranslationSet::ReleaseAbove(PathId node, StepCode step) {
  if (node == kRoot) return;
  const PathId up = table_->Parent(node);
  const StepCode at = table_->CodeAt(node);
  if (step != kSelf) {
    if (std::optional<StepCode> two = table_->FindCompound(at, step)) Release(up, *two);
    return;
  }
  Release(up, at);
  if (up == kRoot) return;
  if (std::optional<StepCode> two = table_->FindCompound(table_->CodeAt(up), at)) {
    Release(table_->Parent(up), *two);
  }
}

// Marks pairs kGone instead of erasing them: erasing would shift the ranges of the records opened
// later, whose `begin` counts from the start of `pending_`.
void TranslationSet::Forget(size_t open, const StepCode* steps, size_t n) {
  const size_t end = open + 1 < open_.size() ? open_[open + 1].begin : pending_.size();
  // Linear in the record's pending pairs; only an addition landing on a
  // record that is still being translated gets here.
  for (size_t i = open_[open].begin; i < end; ++i) {
    if (std::find(steps, steps + n, pending_[i].to) != steps + n) pending_[i].to = kGone;
  }
}

// Stores a record as one entry after freeing each output place it names, so that look-ups find a
// place once. The freeing covers runs, entries at the same node, pending pairs, single pairs, and
// records above and below.
void TranslationSet::PutEntry(PathId from, PathId to, uint32_t shape_id) {
  PathTable::ShapeView shape = table_->Shape(shape_id);
  StepCode steps[kMaxShape];
  size_t n = 0;
  for (const ShapeStep& s : shape) steps[n++] = s.to;
  if (run_lists_.size() != 0) {
    Unfold(to, kSelf);
    for (size_t i = 0; i < n; ++i) Unfold(to, steps[i]);
  }
  // Removing steps from entries leaves the entries' list at `to` as it is.
  std::optional<uint32_t> head;
  // Read after the unfolding above, which may itself have pushed an entry at `to` and changed the
  // head.
  if (heads_.size() != 0) {
    head = heads_.Find(to);
    if (head) {
      for (uint32_t i = *head + 1; i != 0; i = entries_[i - 1].next) Remove(i - 1, steps, n);
    }
  }
  ForgetAt(to, steps, n);
  // A step's place may be held in another form too: by a record above, or
  // as a node, alone, as the record there itself, or within the record
  // one step below.
  if (pairs_.size() != 0 || heads_.size() != 0 || !open_.empty()) {
    // Erase returns whether a pair was there, so `size_` falls only for pairs really removed.
    // Release keeps the count for entries by itself.
    auto release_node = [&](PathId node) {
      if (pairs_.size() != 0) size_ -= pairs_.Erase(node);
      Release(node, kSelf);
    };
    for (size_t i = 0; i < n; ++i) {
      const StepCode step = steps[i];
      if (step == kSelf) {
        if (pairs_.size() != 0) size_ -= pairs_.Erase(to);
        ReleaseAbove(to, kSelf);
        continue;
      }
      if (PathTable::IsCompound(step)) {
        std::optional<PathId> middle = table_->FindAt(to, table_->FirstOf(step));
        // With no node for the first step, nothing can be filed at it or below it.
        if (!middle) continue;
        const StepCode second = table_->SecondOf(step);
        Release(*middle, second);
        if (std::optional<PathId> node = table_->FindAt(*middle, second)) release_node(*node);
        continue;
      }
      ReleaseAbove(to, step);
      if (std::optional<PathId> node = table_->FindAt(to, step)) release_node(*node);
    }
  }
  if (entries_.size() >= 0xfffffffeu) Panic("too many records in one translation");
  // The new entry goes to the front of the node's list and links to the former head.
  entries_.push_back(Entry{from, to, shape_id, head ? *head + 1 : 0});
  heads_.Set(to, static_cast<uint32_t>(entries_.size() - 1), table_->size());
  size_ += n;
}

// Records of one type tend to follow each other with the same pairs, so the last few shapes are
// compared directly before the table is asked. Order counts: the same pairs in another order do
// not match here.
uint32_t TranslationSet::ShapeOf(const ShapeStep* steps, size_t n) {
  for (uint32_t id : recent_shapes_) {
    if (id == kNoShape) continue;
    PathTable::ShapeView s = table_->Shape(id);
    if (s.size() == n && std::equal(steps, steps + n, s.begin())) return id;
  }
  const uint32_t id = table_->InternShape(steps, n);
  // The oldest of the remembered shapes is overwritten in turn.
  recent_shapes_[next_recent_++ % kRecentShapes] = id;
  return id;
}

// Starts a record whose pairs stay pending until the matching Close. Opens and Closes must nest,
// as both work on the innermost record.
void TranslationSet::Open(PathId from, PathId to) {
  if (!open_.empty() && open_.back().from == from && open_.back().to == to &&
      open_.back().inner_from == kSelf && open_.back().elem == kSelf) {
    ++open_.back().joined;  // an embedded record: its pairs are its holder's
    return;
  }
  open_.push_back(Opened{from, to, static_cast<uint32_t>(pending_.size()), 0});
}

// Opens a record by place and returns the two places its pairs are to be added under. Where it
// can, it makes no node: a field's record is kept within its holder, and a list element is named
// by kElement at the list's node. Otherwise both nodes are made and the record opens at them.
std::pair<Place, Place> TranslationSet::OpenAt(PathId from, StepCode from_step, PathId to,
                                                StepCode to_step) {
  if (!open_.empty() && open_.back().from == from && open_.back().to == to) {
    Opened& o = open_.back();
    // Only one record is kept within another at a time, so a further one with other steps goes on
    // to open at nodes of its own. This keeps shape steps to two levels below their record.
    if (o.inner_from != kSelf) {
      if (from_step == o.inner_from && to_step == o.inner_to) {
        ++o.inner_joined;  // embedded in the record kept within
        return {Place{from, from_step}, Place{to, to_step}};
      }
    } else if (o.elem != kSelf) {
      if (from_step == kElement && to_step == kElement) {
        ++o.joined;  // an embedded record: its pairs are the element's
        return {Place{from, from_step}, Place{to, to_step}};
      }
      std::optional<StepCode> f = table_->BelowElement(from_step);
      std::optional<StepCode> t = table_->BelowElement(to_step);
      if (f && t && PathTable::IsTextCode(*f) && PathTable::IsTextCode(*t)) {
        o.inner_from = from_step;  // a field's record, kept within the element
        o.inner_to = to_step;
        return {Place{from, from_step}, Place{to, to_step}};
      }
    } else if (PathTable::IsTextCode(from_step) && PathTable::IsTextCode(to_step)) {
      // A field's record: kept within this one.
      o.inner_from = from_step;
      o.inner_to = to_step;
      return {Place{from, from_step}, Place{to, to_step}};
    } else if (from_step == to_step && PathTable::IsIndexCode(from_step)) {
      // A list's element, the same on both sides: kept in the list's runs
      // at its Close.
      open_.push_back(Opened{from, to, static_cast<uint32_t>(pending_.size()), 0});
      // Set through back(), since push_back may have moved the array and left `o` dangling.
      open_.back().elem = from_step;
      return {Place{from, kElement}, Place{to, kElement}};
    }
  }
  const PathId fn = NodeAt(Place{from, from_step});
  // Same place on both sides: the node is the same, so it is looked up once.
  const PathId tn = from == to && from_step == to_step ? fn : NodeAt(Place{to, to_step});
  Open(fn, tn);
  return {Place{fn, kSelf}, Place{tn, kSelf}};
}

// Adds a pair by place. It stays pending when both nodes are those of the innermost open record;
// otherwise it is stored at once as two nodes.
void TranslationSet::AddAt(PathId from, StepCode from_step, PathId to, StepCode to_step) {
  ++adds_;
  // With a record kept within the innermost one, the pairs of both are
  // pending alike.
  if (!open_.empty() && open_.back().from == from && open_.back().to == to) {
    const Opened& o = open_.back();
    if (o.elem != kSelf) {
      // An element's pairs are steps below the element.
      std::optional<StepCode> f = table_->BelowElement(from_step);
      std::optional<StepCode> t = table_->BelowElement(to_step);
      // A place outside the element cannot be a step of the element's shape, so the pair is stored
      // on its own.
      if (!f || !t) {
        Put(NodeAt(Place{from, from_step}), NodeAt(Place{to, to_step}));
        return;
      }
      from_step = *f;
      to_step = *t;
    }
    // A record's pairs are few; a long list is kept as single pairs at its
    // Close, in order, so its later duplicates replace there.
    if (pending_.size() - o.begin <= kMaxShape) {
      // A later addition for the same output place replaces the earlier source, here as in the
      // stored forms.
      for (size_t i = o.begin; i < pending_.size(); ++i) {
        if (pending_[i].to == to_step) {
          pending_[i].from = from_step;
          return;
        }
      }
    }
    pending_.push_back(ShapeStep{from_step, to_step});
    return;
  }
  Put(NodeAt(Place{from, from_step}), NodeAt(Place{to, to_step}));
}

// Makes the node of a place, putting the real index in for kElement, which has a meaning only
// while the list's element is open.
PathId TranslationSet::NodeAt(Place place) {
  if (place.step == kElement) {
    // Innermost first, so that with nested records the element being translated now is the one
    // named. The node may be the list on either side.
    for (size_t i = open_.size(); i > 0; --i) {
      const Opened& o = open_[i - 1];
      if (o.elem != kSelf && (o.to == place.node || o.from == place.node)) {
        return table_->ChildAt(place.node, o.elem);
      }
    }
    Panic("a list's element named outside its translation");
  }
  if (PathTable::IsCompound(place.step) && table_->FirstOf(place.step) != place.step) {
    StepCode first = place.step;
    while (PathTable::IsCompound(first)) first = table_->FirstOf(first);
    // A compound that starts with kElement is resolved from its first step outwards: ((kElement,
    // a), b) at $.l with element 3 open goes through $.l.3 and $.l.3.a to $.l.3.a.b.
    if (first == kElement) {
      const PathId up = NodeAt(Place{place.node, table_->FirstOf(place.step)});
      return table_->ChildAt(up, table_->SecondOf(place.step));
    }
  }
  return table_->ChildAt(place);
}

// Ends the innermost record in the reverse order of opening: first a record joined to the one kept
// within, then that one, then records joined to the holder, and last the holder itself. Only the
// last of these stores anything.
void TranslationSet::Close() {
  if (open_.empty()) Panic("TranslationSet::Close without Open");
  if (open_.back().inner_from != kSelf) {
    // The record kept within: its pairs are pending in its holder's.
    Opened& o = open_.back();
    if (o.inner_joined != 0) {
      --o.inner_joined;
    } else {
      o.inner_from = o.inner_to = kSelf;
    }
    return;
  }
  if (open_.back().joined != 0) {
    --open_.back().joined;
    return;
  }
  const Opened o = open_.back();
  open_.pop_back();
  // Out of pending_ first: what the record puts below may take pending
  // pairs of the records around it, never its own.
  closing_.assign(pending_.begin() + o.begin, pending_.end());
  pending_.resize(o.begin);
  if (closing_.size() > kMaxShape) {
    // Kept without folding repeats (see AddAt): in order, later ones replace.
    const PathId from = table_->ChildAt(o.from, o.elem);
    const PathId to = table_->ChildAt(o.to, o.elem);
    // A step of kSelf stands for the record's or element's own node.
    for (const ShapeStep& s : closing_) {
      if (s.to != kGone) Put(table_->ChildAt(from, s.from), table_->ChildAt(to, s.to));
    }
    return;
  }
  size_t count = 0;
  for (const ShapeStep& s : closing_) {
    // Packs the remaining pairs to the front; `count` does not run ahead of the read position, so
    // nothing unread is overwritten.
    if (s.to != kGone) closing_[count++] = s;
  }
  if (o.elem != kSelf) {
    if (count != 0) {
      PutElements(o.from, o.to, PathTable::IndexOf(o.elem), 1, ShapeOf(closing_.data(), count));
    }
    return;
  }
  if (count == 1 && closing_[0].from == kSelf && closing_[0].to == kSelf) {
    Put(o.from, o.to);  // the nodes are made already: a single pair is smaller
  } else if (count != 0) {
    PutEntry(o.from, o.to, ShapeOf(closing_.data(), count));
  }
}

// The first match is enough, as a step is held by one entry of a node at most. Emptied entries are
// skipped, but their links are still followed.
std::optional<PathId> TranslationSet::FromEntries(PathId to, StepCode step) const {
  std::optional<uint32_t> head = heads_.Find(to);
  if (!head) return std::nullopt;
  for (uint32_t i = *head + 1; i != 0; i = entries_[i - 1].next) {
    const Entry& e = entries_[i - 1];
    if (e.shape == kNoShape) continue;
    for (const ShapeStep& s : table_->Shape(e.shape)) {
      if (s.to == step) return SourceOf(e, s.from);
    }
  }
  return std::nullopt;
}

// Tells whether a record at `to` holds a place one step below `step`, that is, a two-step place
// that begins with it.
bool TranslationSet::HoldsBelow(PathId to, StepCode step) const {
  std::optional<uint32_t> head = heads_.Find(to);
  if (!head) return false;
  for (uint32_t i = *head + 1; i != 0; i = entries_[i - 1].next) {
    const Entry& e = entries_[i - 1];
    if (e.shape == kNoShape) continue;
    for (const ShapeStep& s : table_->Shape(e.shape)) {
      if (PathTable::IsCompound(s.to) && table_->FirstOf(s.to) == step) return true;
    }
  }
  return false;
}

// Tries single pairs, then records at the node, one level up and two levels up, then runs. A place
// is held only once, so the order affects cost, not the answer. Pairs of a record still open are
// not seen before its Close.
std::optional<PathId> TranslationSet::FromOf(PathId to) const {
  if (std::optional<uint32_t> from = pairs_.Find(to)) return *from;
  if (heads_.size() != 0) {
    if (std::optional<PathId> from = FromEntries(to, kSelf)) return from;
    if (to == kRoot) return std::nullopt;
    const PathId up = table_->Parent(to);
    if (std::optional<PathId> from = FromEntries(up, table_->CodeAt(to))) return from;
    if (up != kRoot) {
      std::optional<StepCode> two = table_->FindCompound(table_->CodeAt(up), table_->CodeAt(to));
      if (two) {
        if (std::optional<PathId> from = FromEntries(table_->Parent(up), *two)) return from;
      }
    }
  }
  return FromRuns(to);
}

// Looks up one step below `parent`, and avoids making a node when the step has none and the answer
// is not there.
std::optional<PathId> TranslationSet::FromOfChild(PathId parent, const PathElement& step) const {
  if (std::optional<PathId> node = table_->FindStep(parent, step)) return FromOf(*node);
  // Not a node: only records' entries one or two steps up can hold it.
  std::optional<StepCode> code = table_->FindCode(step);
  // A step the table has no code for occurs in no stored pair.
  if (!code) return std::nullopt;
  // Within a list's element: found at its node.
  if (ElementHolding(parent, *code)) return FromOf(table_->ChildAt(parent, *code));
  if (heads_.size() == 0) return std::nullopt;
  // Places below it are kept there too; those who step down from it find
  // its node.
  if (HoldsBelow(parent, *code)) return FromOf(table_->ChildAt(parent, *code));
  if (std::optional<PathId> from = FromEntries(parent, *code)) return from;
  if (parent == kRoot) return std::nullopt;
  std::optional<StepCode> two = table_->FindCompound(table_->CodeAt(parent), *code);
  return two ? FromEntries(table_->Parent(parent), *two) : std::nullopt;
}

// Looks up a path by its deepest existing node and the number of steps left. None left is a plain
// look-up and one left goes to FromOfChild. With more left, only a run's element or a record's
// two-step place can still hold the path.
std::optional<PathId> TranslationSet::FromOfPath(const ContextPath& to) const {
  const auto [at, i] = table_->Deepest(to);
  if (i == to.Path.size()) return FromOf(at);
  if (i + 1 == to.Path.size()) return FromOfChild(at, to.Path[i]);
  if (run_lists_.size() != 0 && to.Path.size() - i <= 3) {
    // Up to three steps below a list: perhaps within one of its elements.
    std::optional<StepCode> first = table_->FindCode(to.Path[i]);
    if (first && ElementHolding(at, *first)) {
      // Turns the remaining steps into nodes, which lets FromOf climb back to the run's element.
      std::optional<PathId> node = table_->ExtendByKnownSteps(at, to, i);
      return node ? FromOf(*node) : std::nullopt;
    }
  }
  // Two steps below the last node: only a record's entry there holds it.
  if (i + 2 != to.Path.size() || heads_.size() == 0) return std::nullopt;
  std::optional<StepCode> first = table_->FindCode(to.Path[i]);
  std::optional<StepCode> second = table_->FindCode(to.Path[i + 1]);
  std::optional<StepCode> two = first && second ? table_->FindCompound(*first, *second) : std::nullopt;
  return two ? FromEntries(at, *two) : std::nullopt;
}

// Calls `visit` with source and output for each stored pair, in no useful order: callers that need
// one sort. Pending pairs are not included, and `visit` must not add to this set.
void TranslationSet::ForEach(const std::function<void(PathId, PathId)>& visit) const {
  pairs_.ForEach([&](PathId to, uint32_t from) { visit(from, to); });
  // By index: visiting may make nodes, never entries.
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry e = entries_[i];
    if (e.shape == kNoShape) continue;
    for (const ShapeStep& s : table_->Shape(e.shape)) {
      visit(SourceOf(e, s.from), table_->ChildAt(e.to, s.to));
    }
  }
  for (size_t l = 0; l < runs_.size(); ++l) {
    const PathId list = runs_[l].to;
    for (size_t r = 0; r < runs_[l].runs.size(); ++r) {
      const Run run = runs_[l].runs[r];
      // Runs are spelled out here: 3 elements with a shape of 2 pairs give 6 visits and make the
      // nodes for them.
      for (uint32_t k = 0; k < run.count; ++k) {
        const StepCode code = PathTable::IndexCode(run.first + k);
        const PathId from = table_->ChildAt(run.from, code);
        const PathId to = table_->ChildAt(list, code);
        for (const ShapeStep& s : table_->Shape(run.shape)) {
          visit(table_->ChildAt(from, s.from), table_->ChildAt(to, s.to));
        }
      }
    }
  }
}

void TranslationSet::AddTranslation(const ContextPath& from, const ContextPath& to) {
  Add(table_->Extend(kRoot, from), table_->Extend(kRoot, to));
}

// Maps every place of a generated value to one source. Walk leaves out the base, so the prefix is
// added at the end. Empty fields are included, and field names are read by the output's tag.
void TranslationSet::AddFromCommonSource(PathId common, PathId prefix, ConstValueRef generated) {
  Walk(*table_, prefix, generated, ToTag, false, [&](PathId at) { Add(common, at); });
  Add(common, prefix);
}

void TranslationSet::AddFromCommonSource(const ContextPath& common, const ContextPath& prefix,
                                         ConstValueRef generated) {
  AddFromCommonSource(table_->Extend(kRoot, common), table_->Extend(kRoot, prefix), generated);
}

// Adds the pairs of `other` with their sources moved below `from_base` and their outputs below
// `to_base`. Where both sets have an output place, the pair of `other` replaces the one here.
void TranslationSet::MergeBelow(PathId from_base, PathId to_base, const TranslationSet& other) {
  if (&other == this) {
    // Adding while walking the same slots would see entries twice.
    TranslationSet copy = other;
    MergeBelow(from_base, to_base, copy);
    return;
  }
  if (other.table_ != table_) {
    // Shapes name keys by the other table's ids: the pairs are copied one
    // by one.
    other.ForEach([&](PathId from, PathId to) {
      Add(table_->Graft(from_base, *other.table_, from), table_->Graft(to_base, *other.table_, to));
    });
    return;
  }
  // The pairs of one set never share an output place, so their order does
  // not matter here.
  for (const Runs& list : other.runs_) {
    for (const Run& r : list.runs) {
      // PutElements and PutEntry do not count additions, so that is done here, one for each
      // element and pair; Add counts its own.
      adds_ += static_cast<uint64_t>(r.count) * table_->Shape(r.shape).size();
      PutElements(table_->Graft(from_base, *table_, r.from), table_->Graft(to_base, *table_, list.to),
                  r.first, r.count, r.shape);
    }
  }
  other.pairs_.ForEach([&](PathId to, uint32_t from) {
    Add(table_->Graft(from_base, *table_, from), table_->Graft(to_base, *table_, to));
  });
  for (const Entry& e : other.entries_) {
    if (e.shape == kNoShape) continue;
    adds_ += table_->Shape(e.shape).size();
    PutEntry(table_->Graft(from_base, *table_, e.from), table_->Graft(to_base, *table_, e.to), e.shape);
  }
}

void TranslationSet::Merge(const TranslationSet& other) { MergeBelow(kRoot, kRoot, other); }

// Returns a new set with both ends moved: $.a → $.b under x and y becomes $.x.a → $.y.b. This set
// keeps its pairs, and the new one shares its table, which gains the nodes.
TranslationSet TranslationSet::PrefixPaths(const ContextPath& from, const ContextPath& to) const {
  TranslationSet out(FromTag, ToTag, table_);
  // A whole set moves: its paths share most of their steps.
  PathTable::Grafter from_below(*table_, table_->Extend(kRoot, from));
  PathTable::Grafter to_below(*table_, table_->Extend(kRoot, to));
  // A dense set stays dense there, over the nodes the move is about to make.
  if (pairs_.dense()) out.pairs_.MakeDense(table_->size() + pairs_.size());
  for (const Runs& list : runs_) {
    for (const Run& r : list.runs) {
      out.adds_ += static_cast<uint64_t>(r.count) * table_->Shape(r.shape).size();
      out.PutElements(from_below(r.from), to_below(list.to), r.first, r.count, r.shape);
    }
  }
  pairs_.ForEach([&](PathId t, uint32_t f) { out.Add(from_below(f), to_below(t)); });
  for (const Entry& e : entries_) {
    if (e.shape == kNoShape) continue;
    out.adds_ += table_->Shape(e.shape).size();
    out.PutEntry(from_below(e.from), to_below(e.to), e.shape);
  }
  return out;
}

TranslationSet TranslationSet::Prefix(const PathElement& element) const {
  return PrefixPaths(ContextPath(FromTag, {element}), ContextPath(ToTag, {element}));
}

void TranslationSet::MergeP(const PathElement& element, const TranslationSet& other) {
  MergeP2(element, element, other);
}

void TranslationSet::MergeP2(const PathElement& from, const PathElement& to,
                             const TranslationSet& other) {
  MergeBelow(table_->Step(kRoot, from), table_->Step(kRoot, to), other);
}

// Returns the pairs whose output lies at or below `prefix`, with the prefix cut from the output
// and the source left whole. For prefix b, $.a → $.b.c becomes $.a → $.c, and a pair at b itself
// becomes one at the root.
TranslationSet TranslationSet::Descend(const ContextPath& prefix) const {
  TranslationSet out(FromTag, ToTag, table_);
  auto [base, i] = table_->Deepest(prefix);
  if (i < prefix.Path.size()) {
    // Records hold places up to two steps below their nodes: the prefix is
    // made a node when it may be one of them, and nothing lies below it
    // otherwise.
    if (prefix.Path.size() - i > (run_lists_.size() != 0 ? 3 : 2)) return out;
    std::optional<PathId> node = table_->ExtendByKnownSteps(base, prefix, i);
    if (!node) return out;
    base = *node;
  }
  pairs_.ForEach([&](PathId to, uint32_t from) {
    // With `base` as the last argument, Graft copies only the steps below it.
    if (table_->IsAncestorOrSelf(base, to)) out.Add(from, table_->Graft(kRoot, *table_, to, base));
  });
  // The records one and two levels up may hold the prefix and what lies
  // below it.
  const StepCode base_step = base == kRoot ? kSelf : table_->CodeAt(base);
  const PathId up = base == kRoot ? kRoot : table_->Parent(base);
  const std::optional<StepCode> two = base != kRoot && up != kRoot
                                          ? table_->FindCompound(table_->CodeAt(up), base_step)
                                          : std::nullopt;
  for (const Runs& list : runs_) {
    if (!table_->IsAncestorOrSelf(base, list.to)) continue;
    const PathId to = table_->Graft(kRoot, *table_, list.to, base);
    for (const Run& r : list.runs) {
      out.adds_ += static_cast<uint64_t>(r.count) * table_->Shape(r.shape).size();
      out.PutElements(r.from, to, r.first, r.count, r.shape);
    }
  }
  // Handles an entry by where it lies: at or below the prefix it moves whole, one level above it
  // gives the prefix and the places one step below, and two levels above it can give only the
  // prefix itself.
  auto descend = [&](const Entry& e) {
    if (table_->IsAncestorOrSelf(base, e.to)) {
      out.adds_ += table_->Shape(e.shape).size();
      out.PutEntry(e.from, table_->Graft(kRoot, *table_, e.to, base), e.shape);
    } else if (base != kRoot && e.to == up) {
      for (const ShapeStep& s : table_->Shape(e.shape)) {
        if (s.to == base_step) {
          out.Add(SourceOf(e, s.from), kRoot);
        } else if (PathTable::IsCompound(s.to) && table_->FirstOf(s.to) == base_step) {
          // The first step is the prefix and falls away, so only the second remains below the new
          // root.
          out.Add(SourceOf(e, s.from), table_->ChildAt(kRoot, table_->SecondOf(s.to)));
        }
      }
    } else if (two && e.to == table_->Parent(up)) {
      for (const ShapeStep& s : table_->Shape(e.shape)) {
        if (s.to == *two) out.Add(SourceOf(e, s.from), kRoot);
      }
    }
  };
  for (const Entry& e : entries_) {
    if (e.shape != kNoShape) descend(e);
  }
  // An element of a list's runs that holds the prefix: as its entry would.
  if (std::optional<InRun> at = ElementHolding(base, kSelf)) {
    descend(Entry{table_->ChildAt(at->run->from, at->index), table_->ChildAt(at->list, at->index),
                  at->run->shape, 0});
  }
  return out;
}

// Checks that each place of the value has a source, and returns nullopt when none is missing.
// Empty fields are left out, and the root is not checked, as Walk does not visit its base.
Status TranslationSet::DebugVerifyCoverage(ConstValueRef generated) const {
  std::string missing;
  Walk(*table_, kRoot, generated, ToTag, true, [&](PathId at) {
    if (FromOf(at)) return;
    if (!missing.empty()) missing.push_back('\n');
    table_->AppendString(missing, at);
  });
  if (missing.empty()) return std::nullopt;
  return Error("Missing paths in TranslationSet:\n" + missing + "\n");
}

// Answers for the exact output path only: a source known for a parent does not count for its
// children.
std::optional<Translation> TranslationSet::Lookup(const ContextPath& to) const {
  std::optional<PathId> from = FromOfPath(to);
  if (!from) return std::nullopt;
  return Translation{table_->ToPath(*from, FromTag), ContextPath(ToTag, to.Path)};
}

// Lists the pairs sorted by the text of the output path. This is text order, so $.l.10 comes
// before $.l.2.
std::vector<Translation> TranslationSet::Translations() const {
  std::vector<std::pair<std::string, Translation>> keyed;
  keyed.reserve(size_);
  ForEach([&](PathId from, PathId to) {
    keyed.emplace_back(table_->String(to),
                       Translation{table_->ToPath(from, FromTag), table_->ToPath(to, ToTag)});
  });
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Translation> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

std::string TranslationSet::String() const {
  // The key of an entry is its output node, so it always reads as the
  // output path: no line needs a "(key: ...)" note.
  std::vector<std::pair<std::string, std::string>> lines;
  lines.reserve(size_);
  ForEach([&](PathId from, PathId to) {
    std::string line;
    table_->AppendString(line, from);
    line += " \u2192 ";
    std::string key = table_->String(to);
    line += key;
    lines.emplace_back(std::move(key), std::move(line));
  });
  // Lines with the same output text, such as index 0 and key "0", are ordered by the whole line,
  // so the result does not depend on the order of visiting.
  std::sort(lines.begin(), lines.end());
  std::string out = "TranslationSet: " + FromTag + " \u2192 " + ToTag + "\n";
  for (const auto& l : lines) {
    out += l.second;
    out.push_back('\n');
  }
  return out;
}

// Copies the report with `element` put in front of each entry's path; the report passed in is left
// as it was.
context::Report PrefixReport(const context::Report& report, const PathElement& element) {
  context::Report out;
  out.Entries.reserve(report.Entries.size());
  for (const context::Entry& e : report.Entries) {
    context::Entry copy = e;
    copy.Context.Path.insert(copy.Context.Path.begin(), element);
    out.Entries.push_back(std::move(copy));
  }
  return out;
}

}  // namespace sorrel::translate
