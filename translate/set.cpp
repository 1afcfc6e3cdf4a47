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
        Walk(table, base, ConstValueRef(&t.Elem(), t.opt_get(const_cast<void*>(v.ptr))), tag,
             skip_empty, visit);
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

TranslationSet::TranslationSet(std::string from_tag, std::string to_tag,
                               std::shared_ptr<PathTable> table)
    : FromTag(std::move(from_tag)),
      ToTag(std::move(to_tag)),
      table_(table ? std::move(table) : std::make_shared<PathTable>()) {}

void TranslationSet::Add(PathId from, PathId to) {
  ++adds_;
  if (!dense_.empty()) {
    if (to >= dense_.size()) dense_.resize(std::max<size_t>(table_->size(), to + 1), 0);
    size_ += dense_[to] == 0;
    dense_[to] = from + 1;
    return;
  }
  if (slots_.empty()) slots_.resize(16);
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(to, mask);; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.to == to) {
      s.from = from;
      return;
    }
    if (s.to == kEmpty) {
      s = Slot{to, from};
      // Up to three quarters full: linear probes stay short at that load, and
      // the set is the biggest structure of a run.
      if (++size_ * 4 > slots_.size() * 3) Grow();
      return;
    }
  }
}

void TranslationSet::MakeDense() {
  dense_.assign(std::max<size_t>(table_->size(), 1), 0);
  for (const Slot& s : slots_) {
    if (s.to == kEmpty) continue;
    if (s.to >= dense_.size()) dense_.resize(s.to + 1, 0);
    dense_[s.to] = s.from + 1;
  }
  slots_ = {};
}

void TranslationSet::Grow() {
  // An array of 4 bytes per node of the table against 8 bytes a slot at
  // this load: past a quarter of the table's nodes the array is smaller.
  if (size_ * 4 >= table_->size()) {
    MakeDense();
    return;
  }
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.to == kEmpty) continue;
    size_t i = SlotOf(s.to, mask);
    while (slots_[i].to != kEmpty) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

std::optional<PathId> TranslationSet::FromOf(PathId to) const {
  if (!dense_.empty()) {
    if (to >= dense_.size() || dense_[to] == 0) return std::nullopt;
    return dense_[to] - 1;
  }
  if (slots_.empty()) return std::nullopt;
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(to, mask);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.to == to) return s.from;
    if (s.to == kEmpty) return std::nullopt;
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
  other.ForEach([&](PathId from, PathId to) {
    Add(table_->Graft(from_base, *other.table_, from), table_->Graft(to_base, *other.table_, to));
  });
}

void TranslationSet::Merge(const TranslationSet& other) { MergeBelow(kRoot, kRoot, other); }

TranslationSet TranslationSet::PrefixPaths(const ContextPath& from, const ContextPath& to) const {
  TranslationSet out(FromTag, ToTag, table_);
  // A whole set moves: its paths share most of their steps.
  PathTable::Grafter from_below(*table_, table_->Extend(kRoot, from));
  PathTable::Grafter to_below(*table_, table_->Extend(kRoot, to));
  // A dense set stays dense there, over the nodes the move is about to make.
  if (!dense_.empty()) out.dense_.assign(table_->size() + size_, 0);
  ForEach([&](PathId f, PathId t) { out.Add(from_below(f), to_below(t)); });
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
  std::optional<PathId> base = table_->Find(prefix);
  if (!base) return out;  // no path was ever made there, so none lies below it
  ForEach([&](PathId from, PathId to) {
    if (table_->IsAncestorOrSelf(*base, to)) out.Add(from, table_->Graft(kRoot, *table_, to, *base));
  });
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
  std::optional<PathId> id = table_->Find(to);
  if (!id) return std::nullopt;
  std::optional<PathId> from = FromOf(*id);
  if (!from) return std::nullopt;
  return Translation{table_->ToPath(*from, FromTag), table_->ToPath(*id, ToTag)};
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
