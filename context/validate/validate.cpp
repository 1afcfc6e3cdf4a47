#include "context/validate/validate.hpp"

#include <algorithm>
#include <bit>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "support/panic.hpp"

namespace sorrel::context {

using record::ConstValueRef;
using record::TypeDesc;
using record::TypeKind;

namespace {

// Whether a value of `type`, or anything below one, is of interest. Worked
// out once per kind and interest; a kind that contains itself is answered
// without memoising what was found while it was still open.
class Reach {
 public:
  explicit Reach(Interest interest) : interest_(interest) {}

  // The answers for one interest, kept for the thread: the kinds never
  // change, and a run walks several trees with the same interest.
  static Reach& For(Interest interest) {
    thread_local std::unordered_map<Interest, std::unique_ptr<Reach>> all;
    std::unique_ptr<Reach>& r = all[interest];
    if (!r) r = std::make_unique<Reach>(interest);
    return *r;
  }

  bool Of(const TypeDesc& t) {
    bool open_hit = false;
    return Compute(t, open_hit);
  }

  // For each flat field of a record kind, whether to walk it: one look-up
  // per record visited rather than one per field.
  const std::vector<char>& Fields(const record::RecordDesc& desc) {
    auto [it, fresh] = fields_.try_emplace(&desc);
    if (fresh) {
      for (const record::FlatField& f : record::GetFields(desc)) it->second.push_back(Of(f.field->Type()));
    }
    return it->second;
  }

 private:
  bool Compute(const TypeDesc& t, bool& open_hit) {
    if (auto it = known_.find(&t); it != known_.end()) return it->second;
    if (open_.count(&t)) {
      open_hit = true;
      return false;
    }
    bool r = interest_(t);
    if (!r) {
      open_.insert(&t);
      bool hit = false;
      switch (t.kind) {
        case TypeKind::Optional:
        case TypeKind::List:
          r = Compute(t.Elem(), hit);
          break;
        case TypeKind::Record:
          for (const record::FlatField& f : record::GetFields(t.Record())) {
            if ((r = Compute(f.field->Type(), hit))) break;
          }
          break;
        default:
          break;
      }
      open_.erase(&t);
      // A "no" that leaned on an open kind may turn to "yes" once that kind
      // is answered; only sure answers are kept.
      if (hit && !r) {
        open_hit = true;
        return r;
      }
    }
    known_.emplace(&t, r);
    return r;
  }

  Interest interest_;
  std::unordered_map<const TypeDesc*, bool> known_;
  std::unordered_map<const record::RecordDesc*, std::vector<char>> fields_;
  std::unordered_set<const TypeDesc*> open_;
};

// One walk for one or more checks. The walk goes wherever any check has an
// interest below; each check is called only on its own kinds (all kinds
// when it has no interest) and keeps its own entries, in walk order.
class Walker {
 public:
  Walker(const std::string& tag, const std::vector<Check>& checks)
      : path_(tag),
        checks_(checks),
        out_(checks.size()),
        key_(record::FieldKeyOf(tag)) {
    for (const Check& c : checks) {
      if (!c.interest) everything_ = true;
      reach_.push_back(c.interest ? &Reach::For(c.interest) : nullptr);
    }
  }

  void Run(ConstValueRef root) {
    if (Walks(*root.type)) Visit(root, (uint64_t{1} << checks_.size()) - 1);
  }
  std::vector<std::vector<Entry>> Take() { return std::move(out_); }

 private:
  bool Walks(const TypeDesc& t) {
    if (everything_) return true;
    for (Reach* r : reach_) {
      if (r->Of(t)) return true;
    }
    return false;
  }

  // Which fields of a record kind the walk enters: those where a check
  // still walking has an interest below. Null when it enters every field.
  const std::vector<char>* FieldsToWalk(const record::RecordDesc& desc, uint64_t active) {
    for (size_t k = 0; k < checks_.size(); ++k) {
      if ((active >> k & 1) && !reach_[k]) return nullptr;  // this one walks everything
    }
    if (std::popcount(active) == 1) return &reach_[std::countr_zero(active)]->Fields(desc);
    auto [it, fresh] = fields_.try_emplace({&desc, active});
    if (fresh) {
      it->second.assign(record::GetFields(desc).size(), 0);
      for (size_t k = 0; k < checks_.size(); ++k) {
        if (!(active >> k & 1)) continue;
        const std::vector<char>& mask = reach_[k]->Fields(desc);
        for (size_t i = 0; i < mask.size(); ++i) it->second[i] |= mask[i];
      }
    }
    return &it->second;
  }

  struct DescMaskHash {
    size_t operator()(const std::pair<const record::RecordDesc*, uint64_t>& p) const {
      return std::hash<const void*>{}(p.first) ^ (p.second * 0x9e3779b97f4a7c15ULL);
    }
  };

  // `v` is of interest to some check or holds something that is; `active`
  // has a bit for each check still walking here.
  void Visit(ConstValueRef v, uint64_t active) {
    const TypeDesc& t = *v.type;
    for (size_t k = 0; k < checks_.size(); ++k) {
      const Check& c = checks_[k];
      if (!(active >> k & 1) || (c.interest && !c.interest(t))) continue;
      Report own = c.fn(v, path_);
      for (Entry& e : own.Entries) out_[k].push_back(std::move(e));
    }
    switch (t.kind) {
      case TypeKind::Optional:
        // The element holds what the optional holds: no need to ask again.
        if (t.opt_has(v.ptr)) {
          Visit(ConstValueRef(&t.Elem(), t.opt_get(const_cast<void*>(v.ptr))), active);
        }
        break;
      case TypeKind::List: {
        size_t n = t.list_size(v.ptr);
        for (size_t i = 0; i < n; ++i) {
          path_.Path.emplace_back(static_cast<int64_t>(i));
          Visit(ConstValueRef(&t.Elem(), t.list_at(const_cast<void*>(v.ptr), i)), active);
          path_.Path.pop_back();
        }
        break;
      }
      case TypeKind::Record: {
        const record::RecordDesc& desc = t.Record();
        const std::vector<record::FlatField>& fields = record::GetFields(desc);
        const std::vector<char>* walk = FieldsToWalk(desc, active);
        for (size_t i = 0; i < fields.size(); ++i) {
          const record::FlatField& f = fields[i];
          const TypeDesc& ft = f.field->Type();
          if (walk && !(*walk)[i]) continue;
          path_.Path.emplace_back(std::string(key_ ? (*f.field).*key_ : std::string_view()));
          Visit(ConstValueRef(&ft, f.Get(v.ptr)), active);
          path_.Path.pop_back();
        }
        break;
      }
      default:
        break;  // texts, numbers, booleans and maps have nothing below them
    }
  }

  ContextPath path_;  // the current path, grown and shrunk as the walk goes
  const std::vector<Check>& checks_;
  std::vector<std::vector<Entry>> out_;
  std::vector<Reach*> reach_;  // per check; null without an interest
  bool everything_ = false;    // some check looks at every kind
  std::unordered_map<std::pair<const record::RecordDesc*, uint64_t>, std::vector<char>, DescMaskHash>
      fields_;
  // The field names of the walk's tag, chosen once.
  record::FieldKey key_;
};

bool Contains(const record::NameSet* set, std::string_view name) {
  if (!set) return false;
  for (std::string_view n : *set) {
    if (n == name) return true;
  }
  return false;
}

std::string_view ListName(const record::NameMap* merged, std::string_view name) {
  if (merged) {
    for (const auto& [field, list] : *merged) {
      if (field == name) return list;
    }
  }
  return name;
}

}  // namespace

std::vector<Entry> ValidateCustom(ConstValueRef root, const std::string& tag,
                                  const CheckFn& check) {
  return ValidateCustom(root, tag, check, nullptr);
}

std::vector<Entry> ValidateCustom(ConstValueRef root, const std::string& tag, const CheckFn& check,
                                  Interest interest) {
  std::vector<std::vector<Entry>> each = ValidateEach(root, tag, {Check{check, interest}});
  return std::move(each[0]);
}

std::vector<std::vector<Entry>> ValidateEach(ConstValueRef root, const std::string& tag,
                                             const std::vector<Check>& checks) {
  if (checks.size() > 64) Panic("one walk takes at most 64 checks");
  if (!root.ptr) return std::vector<std::vector<Entry>>(checks.size());
  Walker w(tag, checks);
  w.Run(root);
  return w.Take();
}

bool ValidatesItself(const TypeDesc& t) {
  if (t.kind == TypeKind::Record) return record::CanValidate(t.Record());
  return t.kind != TypeKind::Optional && t.validate != nullptr;
}

bool HoldsLists(const TypeDesc& t) {
  if (t.kind != TypeKind::Record) return false;
  for (const record::FlatField& f : record::GetFields(t.Record())) {
    if (f.field->Type().kind == TypeKind::List) return true;
  }
  return false;
}

bool IsRecord(const TypeDesc& t) { return t.kind == TypeKind::Record; }

namespace {

Report ValidateOwn(ConstValueRef value, const ContextPath& path, const record::Rules* rules) {
  const TypeDesc& t = *value.type;
  if (t.kind == TypeKind::Record) {
    if (auto v = record::FindValidate(t.Record(), value.ptr)) return v.fn(v.part, path, rules);
  } else if (t.kind != TypeKind::Optional && t.validate) {
    return t.validate(value.ptr, path, rules);
  }
  return {};
}

}  // namespace

Report DefaultValidator(ConstValueRef value, const ContextPath& path) {
  return ValidateOwn(value, path, nullptr);
}

CheckFn DefaultValidatorFor(const record::Rules& rules) {
  return [&rules](ConstValueRef v, const ContextPath& p) { return ValidateOwn(v, p, &rules); };
}

Report ValidateDups(ConstValueRef value, const ContextPath& path) {
  Report r;
  const TypeDesc& t = *value.type;
  if (t.kind != TypeKind::Record) return r;
  const record::RecordDesc& desc = t.Record();
  // Most records hold no list with two entries: they need no sets at all.
  // Lists sharing an identity space count together.
  const record::NameMap* lists = nullptr;
  if (auto merged = record::FindMergedKeys(desc, value.ptr)) lists = &merged.fn(merged.part);
  size_t entries = 0;
  for (const record::FlatField& f : record::GetFields(desc)) {
    const TypeDesc& ft = f.field->Type();
    if (ft.kind == TypeKind::List) entries += ft.list_size(f.Get(value.ptr));
  }
  if (entries < 2) return r;

  auto ignore = record::FindIgnoreDuplicates(desc, value.ptr);
  const record::NameSet* exempt = ignore ? &ignore.fn(ignore.part) : nullptr;
  // One set of seen identities per list name, shared by merged fields; a
  // record has a handful of lists, so a short list of them is enough.
  std::vector<std::pair<std::string_view, std::unordered_set<std::string>>> seen;
  for (const record::FlatField& f : record::GetFields(desc)) {
    const TypeDesc& ft = f.field->Type();
    if (ft.kind != TypeKind::List || Contains(exempt, f.field->name)) continue;
    const void* list = f.Get(value.ptr);
    const size_t n = ft.list_size(list);
    if (n == 0) continue;
    const std::string_view name = ListName(lists, f.field->name);
    auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == name; });
    if (it == seen.end()) it = seen.insert(seen.end(), {name, {}});
    std::unordered_set<std::string>& ids = it->second;
    ids.reserve(ids.size() + n);
    for (size_t i = 0; i < n; ++i) {
      ConstValueRef elem(&ft.Elem(), ft.list_at(const_cast<void*>(list), i));
      if (!ids.insert(record::CallKey(elem)).second) {
        r.AddOnError(path.Append({std::string(record::FieldName(*f.field, path.Tag)),
                                  static_cast<int64_t>(i)}),
                     Error("duplicate entry defined"));
      }
    }
  }
  return r;
}

}  // namespace sorrel::context
