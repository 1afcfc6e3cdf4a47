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

size_t SlotOf(PathId to, size_t mask) {
  uint64_t x = static_cast<uint64_t>(to) * 0x9e3779b97f4a7c15ULL;
  return static_cast<size_t>(x >> 32) & mask;
}

void Walk(PathTable& table, PathId base, ConstValueRef v, std::string_view tag, bool skip_empty,
          const std::function<void(PathId)>& visit) {
  const record::TypeDesc& t = *v.type;
  switch (t.kind) {
    case TypeKind::Bool:
    case TypeKind::Int:
    case TypeKind::String:
      return;
    case TypeKind::Optional:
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
      for (const auto& entry : *static_cast<const record::StringMap*>(v.ptr)) {
        visit(table.Child(base, entry.first));
      }
      return;
    case TypeKind::Record:
      for (const record::FieldDesc& f : t.Record().fields) {
        ConstValueRef field(&f.Type(), f.Get(v.ptr));
        if (skip_empty && record::IsEmpty(field)) continue;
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
  Panic("Encountered unexpected type. This is a bug, please file a report");
}

}  // namespace

std::optional<uint32_t> TranslationSet::NodeMap::Find(PathId key) const {
  if (!dense_.empty()) {
    if (key >= dense_.size() || dense_[key] == 0) return std::nullopt;
    return dense_[key] - 1;
  }
  if (slots_.empty()) return std::nullopt;
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(key, mask);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.key == key) return s.value;
    if (s.key == kEmpty) return std::nullopt;
  }
}

bool TranslationSet::NodeMap::Set(PathId key, uint32_t value, size_t table_size) {
  if (!dense_.empty()) {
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
    if (s.key == kEmpty) {
      s = Slot{key, value};
      // Up to three quarters full: linear probes stay short at that load, and
      // the set is one of the biggest structures of a run.
      if (++size_ * 4 > slots_.size() * 3) Grow(table_size);
      return true;
    }
  }
}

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
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = Slot{};
  --size_;
  return true;
}

void TranslationSet::NodeMap::MakeDense(size_t table_size) {
  PodVector<uint32_t> dense;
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

TranslationSet::TranslationSet(std::string from_tag, std::string to_tag,
                               std::shared_ptr<PathTable> table)
    : FromTag(std::move(from_tag)),
      ToTag(std::move(to_tag)),
      table_(table ? std::move(table) : std::make_shared<PathTable>()) {}

size_t TranslationSet::MemoryBytes() const {
  return pairs_.MemoryBytes() + heads_.MemoryBytes() + entries_.capacity() * sizeof(Entry) +
         open_.capacity() * sizeof(Opened) + pending_.capacity() * sizeof(ShapeStep);
}

void TranslationSet::Add(PathId from, PathId to) {
  ++adds_;
  Put(from, to);
}

void TranslationSet::Put(PathId from, PathId to) {
  if (heads_.size() != 0 || !open_.empty()) Displace(to, kSelf, true);
  size_ += pairs_.Set(to, from, table_->size());
}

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

void TranslationSet::Displace(PathId to, StepCode step, bool pending) {
  // The place is `to` itself or the step below it; with the node itself, a
  // record one level up may hold it as one of its steps.
  const bool self = step == kSelf;
  const PathId up = self && to != kRoot ? table_->Parent(to) : to;
  const StepCode up_step = self && to != kRoot ? table_->CodeAt(to) : step;
  if (heads_.size() != 0) {
    if (std::optional<uint32_t> head = heads_.Find(to)) {
      for (uint32_t i = *head + 1; i != 0; i = entries_[i - 1].next) Remove(i - 1, &step, 1);
    }
    if (self && to != kRoot) {
      if (std::optional<uint32_t> head = heads_.Find(up)) {
        for (uint32_t i = *head + 1; i != 0; i = entries_[i - 1].next) Remove(i - 1, &up_step, 1);
      }
    }
  }
  if (!pending) return;
  for (size_t i = 0; i < open_.size(); ++i) {
    const bool here = open_[i].to == to;
    const bool above = self && to != kRoot && open_[i].to == up;
    if (here || above) Forget(i, here ? &step : &up_step, 1);
  }
}

void TranslationSet::Forget(size_t open, const StepCode* steps, size_t n) {
  const size_t end = open + 1 < open_.size() ? open_[open + 1].begin : pending_.size();
  // Linear in the record's pending pairs; only an addition landing on a
  // record that is still being translated gets here.
  for (size_t i = open_[open].begin; i < end; ++i) {
    if (std::find(steps, steps + n, pending_[i].to) != steps + n) pending_[i].to = kGone;
  }
}

void TranslationSet::PutEntry(PathId from, PathId to, uint32_t shape_id) {
  PathTable::ShapeView shape = table_->Shape(shape_id);
  StepCode steps[kMaxShape];
  size_t n = 0;
  bool self = false;
  for (const ShapeStep& s : shape) {
    steps[n++] = s.to;
    self |= s.to == kSelf;
  }
  // With the node itself, a record one level up may hold it as one of its
  // steps.
  const bool above = self && to != kRoot;
  const PathId up = above ? table_->Parent(to) : kRoot;
  const StepCode at = above ? table_->CodeAt(to) : kSelf;
  // Removing steps from entries leaves the entries' list at `to` as it is.
  std::optional<uint32_t> head;
  if (heads_.size() != 0) {
    head = heads_.Find(to);
    if (head) {
      for (uint32_t i = *head + 1; i != 0; i = entries_[i - 1].next) Remove(i - 1, steps, n);
    }
    if (above) {
      if (std::optional<uint32_t> over = heads_.Find(up)) {
        for (uint32_t i = *over + 1; i != 0; i = entries_[i - 1].next) Remove(i - 1, &at, 1);
      }
    }
  }
  for (size_t i = 0; i < open_.size(); ++i) {
    if (open_[i].to == to) {
      Forget(i, steps, n);
    } else if (above && open_[i].to == up) {
      Forget(i, &at, 1);
    }
  }
  // A step's place may be a node already, held alone or as the record
  // there itself.
  if (pairs_.size() != 0 || heads_.size() != 0 || !open_.empty()) {
    for (size_t i = 0; i < n; ++i) {
      if (steps[i] == kSelf) {
        if (pairs_.size() != 0) size_ -= pairs_.Erase(to);
        continue;
      }
      std::optional<PathId> node = table_->FindAt(to, steps[i]);
      if (!node) continue;
      if (pairs_.size() != 0) size_ -= pairs_.Erase(*node);
      if (heads_.size() != 0) {
        if (std::optional<uint32_t> below = heads_.Find(*node)) {
          for (uint32_t j = *below + 1; j != 0; j = entries_[j - 1].next) Remove(j - 1, &kSelf, 1);
        }
      }
      for (size_t k = 0; k < open_.size(); ++k) {
        if (open_[k].to == *node) Forget(k, &kSelf, 1);
      }
    }
  }
  if (entries_.size() >= 0xfffffffeu) Panic("too many records in one translation");
  entries_.push_back(Entry{from, to, shape_id, head ? *head + 1 : 0});
  heads_.Set(to, static_cast<uint32_t>(entries_.size() - 1), table_->size());
  size_ += n;
}

uint32_t TranslationSet::ShapeOf(const ShapeStep* steps, size_t n) {
  for (uint32_t id : recent_shapes_) {
    if (id == kNoShape) continue;
    PathTable::ShapeView s = table_->Shape(id);
    if (s.size() == n && std::equal(steps, steps + n, s.begin())) return id;
  }
  const uint32_t id = table_->InternShape(steps, n);
  recent_shapes_[next_recent_++ % kRecentShapes] = id;
  return id;
}

void TranslationSet::Open(PathId from, PathId to) {
  if (!open_.empty() && open_.back().from == from && open_.back().to == to) {
    ++open_.back().joined;  // an embedded record: its pairs are its holder's
    return;
  }
  open_.push_back(Opened{from, to, static_cast<uint32_t>(pending_.size()), 0});
}

void TranslationSet::AddAt(PathId from, StepCode from_step, PathId to, StepCode to_step) {
  ++adds_;
  if (!open_.empty() && open_.back().from == from && open_.back().to == to) {
    const Opened& o = open_.back();
    // A record's pairs are few; a long list is kept as single pairs at its
    // Close, in order, so its later duplicates replace there.
    if (pending_.size() - o.begin <= kMaxShape) {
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
  Put(table_->ChildAt(from, from_step), table_->ChildAt(to, to_step));
}

void TranslationSet::Close() {
  if (open_.empty()) Panic("TranslationSet::Close without Open");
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
    for (const ShapeStep& s : closing_) {
      if (s.to != kGone) Put(table_->ChildAt(o.from, s.from), table_->ChildAt(o.to, s.to));
    }
    return;
  }
  size_t count = 0;
  for (const ShapeStep& s : closing_) {
    if (s.to != kGone) closing_[count++] = s;
  }
  if (count == 1 && closing_[0].from == kSelf && closing_[0].to == kSelf) {
    Put(o.from, o.to);  // the nodes are made already: a single pair is smaller
  } else if (count != 0) {
    PutEntry(o.from, o.to, ShapeOf(closing_.data(), count));
  }
}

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

std::optional<PathId> TranslationSet::FromOf(PathId to) const {
  if (std::optional<uint32_t> from = pairs_.Find(to)) return *from;
  if (heads_.size() == 0) return std::nullopt;
  if (std::optional<PathId> from = FromEntries(to, kSelf)) return from;
  if (to == kRoot) return std::nullopt;
  return FromEntries(table_->Parent(to), table_->CodeAt(to));
}

std::optional<PathId> TranslationSet::FromOfChild(PathId parent, const PathElement& step) const {
  if (std::optional<PathId> node = table_->FindStep(parent, step)) return FromOf(*node);
  // Not a node: only a record's entry one step up can hold it.
  std::optional<StepCode> code = table_->FindCode(step);
  if (!code || heads_.size() == 0) return std::nullopt;
  return FromEntries(parent, *code);
}

std::optional<PathId> TranslationSet::FromOfPath(const ContextPath& to) const {
  if (to.Path.empty()) return FromOf(kRoot);
  PathId at = kRoot;
  for (size_t i = 0; i + 1 < to.Path.size(); ++i) {
    std::optional<PathId> next = table_->FindStep(at, to.Path[i]);
    if (!next) return std::nullopt;
    at = *next;
  }
  return FromOfChild(at, to.Path.back());
}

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
}

void TranslationSet::AddTranslation(const ContextPath& from, const ContextPath& to) {
  Add(table_->Extend(kRoot, from), table_->Extend(kRoot, to));
}

void TranslationSet::AddFromCommonSource(PathId common, PathId prefix, ConstValueRef generated) {
  Walk(*table_, prefix, generated, ToTag, false, [&](PathId at) { Add(common, at); });
  Add(common, prefix);
}

void TranslationSet::AddFromCommonSource(const ContextPath& common, const ContextPath& prefix,
                                         ConstValueRef generated) {
  AddFromCommonSource(table_->Extend(kRoot, common), table_->Extend(kRoot, prefix), generated);
}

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

TranslationSet TranslationSet::PrefixPaths(const ContextPath& from, const ContextPath& to) const {
  TranslationSet out(FromTag, ToTag, table_);
  // A whole set moves: its paths share most of their steps.
  PathTable::Grafter from_below(*table_, table_->Extend(kRoot, from));
  PathTable::Grafter to_below(*table_, table_->Extend(kRoot, to));
  // A dense set stays dense there, over the nodes the move is about to make.
  if (pairs_.dense()) out.pairs_.MakeDense(table_->size() + pairs_.size());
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

TranslationSet TranslationSet::Descend(const ContextPath& prefix) const {
  TranslationSet out(FromTag, ToTag, table_);
  PathId base = kRoot;
  for (size_t i = 0; i < prefix.Path.size(); ++i) {
    std::optional<PathId> next = table_->FindStep(base, prefix.Path[i]);
    if (next) {
      base = *next;
      continue;
    }
    // No node there, so nothing lies below it, but a record one step up
    // may hold the place itself.
    if (i + 1 == prefix.Path.size()) {
      std::optional<StepCode> code = table_->FindCode(prefix.Path[i]);
      std::optional<PathId> from = code ? FromEntries(base, *code) : std::nullopt;
      if (from) out.Add(*from, kRoot);
    }
    return out;
  }
  pairs_.ForEach([&](PathId to, uint32_t from) {
    if (table_->IsAncestorOrSelf(base, to)) out.Add(from, table_->Graft(kRoot, *table_, to, base));
  });
  const StepCode base_step = base == kRoot ? kSelf : table_->CodeAt(base);
  for (const Entry& e : entries_) {
    if (e.shape == kNoShape) continue;
    if (table_->IsAncestorOrSelf(base, e.to)) {
      out.adds_ += table_->Shape(e.shape).size();
      out.PutEntry(e.from, table_->Graft(kRoot, *table_, e.to, base), e.shape);
    } else if (base != kRoot && e.to == table_->Parent(base)) {
      for (const ShapeStep& s : table_->Shape(e.shape)) {
        if (s.to == base_step) out.Add(SourceOf(e, s.from), kRoot);
      }
    }
  }
  return out;
}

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

std::optional<Translation> TranslationSet::Lookup(const ContextPath& to) const {
  std::optional<PathId> from = FromOfPath(to);
  if (!from) return std::nullopt;
  return Translation{table_->ToPath(*from, FromTag), ContextPath(ToTag, to.Path)};
}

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
  std::sort(lines.begin(), lines.end());
  std::string out = "TranslationSet: " + FromTag + " \u2192 " + ToTag + "\n";
  for (const auto& l : lines) {
    out += l.second;
    out.push_back('\n');
  }
  return out;
}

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
