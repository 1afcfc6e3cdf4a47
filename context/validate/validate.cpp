#include "context/validate/validate.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "support/panic.hpp"

namespace sorrel::context {

using record::ConstValueRef;
using record::FlatField;
using record::TypeDesc;
using record::TypeKind;

namespace {

// A kind's own check, found once per kind rather than once per value.
struct OwnCheck {
  record::ValidateFn fn = nullptr;  // the kind's own, run on the value itself
  bool embedded = false;            // a record that finds its check through an embedded record

  static OwnCheck Of(const TypeDesc& t) {
    OwnCheck c;
    if (t.kind == TypeKind::Record) {
      c.fn = t.Record().validate;
      c.embedded = !c.fn && record::CanValidate(t.Record());
    } else if (t.kind != TypeKind::Optional) {
      c.fn = t.validate;
    }
    return c;
  }
  bool Any() const { return fn || embedded; }
  Report Run(const TypeDesc& t, const void* value, const ContextPath& path,
             const record::Rules* rules) const {
    if (fn) return fn(value, path, rules);
    if (embedded) {
      if (auto v = record::FindValidate(t.Record(), value)) return v.fn(v.part, path, rules);
    }
    return {};
  }
};

// What DefaultValidatorFor hands out: the walk recognises it and runs each
// kind's check directly.
struct OwnChecks {
  const record::Rules* rules;
  Report operator()(ConstValueRef v, const ContextPath& p) const {
    return OwnCheck::Of(*v.type).Run(*v.type, v.ptr, p, rules);
  }
};

// Appends the list fields of a record kind, which the duplicate check reads.
void AppendListFields(const record::RecordDesc& desc, std::vector<const FlatField*>& out) {
  for (const FlatField& f : record::GetFields(desc)) {
    if (f.field->Type().kind == TypeKind::List) out.push_back(&f);
  }
}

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

// The identities one duplicate check has met, over all the lists of a
// record: open addressing over 64-bit slots, each the high half of an
// identity's hash beside the entry's number among the record's list entries
// (plus one; an empty slot is zero). The identities themselves are not kept:
// the halves of two hashes are alike almost only when the identities are,
// and then the earlier entry's identity is asked for again and compared.
// Kept for the thread, so that a walk over many records allocates only when
// one of them holds more entries than any before.
class SeenIdentities {
 public:
  // Readies the table for `entries` entries, at most three in four slots taken.
  void Reset(size_t entries) {
    size_t size = 8;
    while (size - size / 4 < entries) size *= 2;
    slots_.assign(size, 0);
    lists_.clear();
    next_ = 0;
  }

  // Begins the entries of one list, numbered on from the lists before it;
  // `set` names the identity space (lists of merged fields share one).
  void BeginList(size_t list, size_t set) {
    lists_.push_back({static_cast<uint32_t>(list), static_cast<uint32_t>(set), next_});
  }

  // Records the next entry, with the hash of its identity; false when an
  // earlier entry of the same space has an identity that `same(list, index)`
  // finds equal.
  template <typename Same>
  bool Insert(uint64_t hash, Same&& same) {
    const uint32_t set = lists_.back().set;
    hash += set * 0x9e3779b97f4a7c15ULL;  // one table for every space
    const uint64_t tag = hash & ~uint64_t{0xffffffff};
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
      const uint64_t slot = slots_[i];
      if (slot == 0) {
        slots_[i] = tag | (next_++ + 1);
        return true;
      }
      if ((slot & ~uint64_t{0xffffffff}) != tag) continue;
      const uint32_t entry = static_cast<uint32_t>(slot) - 1;
      const List& of = ListOf(entry);
      if (of.set == set && same(of.list, entry - of.first)) {
        ++next_;
        return false;
      }
    }
  }

  // Gives a large table back once its check is done.
  void Done() {
    if (slots_.capacity() > kKeptSlots) std::vector<uint64_t>().swap(slots_);
  }

  static SeenIdentities& ForThread() {
    thread_local SeenIdentities seen;
    return seen;
  }

 private:
  // Kept between checks up to 32 KiB: a table for thousands of entries
  // would otherwise stay resident through the translation that follows the
  // source's check, at the run's peak, to save a few page faults.
  static constexpr size_t kKeptSlots = size_t{1} << 12;

  struct List {
    uint32_t list, set, first;
  };
  const List& ListOf(uint32_t entry) const {
    size_t l = lists_.size() - 1;
    while (lists_[l].first > entry) --l;
    return lists_[l];
  }

  std::vector<uint64_t> slots_;
  std::vector<List> lists_;  // a record has a handful of lists
  uint32_t next_ = 0;        // the number of the next entry
};

// The duplicate check of one record, given its list fields. `path` gives the
// record's path, asked for only when there is something to report.
template <typename PathOf>
Report FindDups(const record::RecordDesc& desc, const FlatField* const* lists, size_t count,
                const void* value, PathOf&& path) {
  Report r;
  // Most records hold no list with two entries: they need no table at all.
  size_t entries = 0;
  for (size_t i = 0; i < count; ++i) entries += lists[i]->field->Type().list_size(lists[i]->Get(value));
  if (entries < 2) return r;
  // Every entry holds an identity of its own read from the input, which is
  // at most 1 GiB; records built otherwise are a defect to hold this many.
  if (entries >= UINT32_MAX) Panic("more list entries in one record than the duplicate check numbers");

  // Lists sharing an identity space count together.
  const record::NameMap* merged = nullptr;
  if (auto m = record::FindMergedKeys(desc, value)) merged = &m.fn(m.part);
  auto ignore = record::FindIgnoreDuplicates(desc, value);
  const record::NameSet* exempt = ignore ? &ignore.fn(ignore.part) : nullptr;
  SeenIdentities& seen = SeenIdentities::ForThread();
  seen.Reset(entries);
  auto entry = [&](size_t l, size_t i) {
    const TypeDesc& ft = lists[l]->field->Type();
    return ConstValueRef(&ft.Elem(), ft.list_at(const_cast<void*>(lists[l]->Get(value)), i));
  };
  for (size_t l = 0; l < count; ++l) {
    const FlatField* f = lists[l];
    if (Contains(exempt, f->field->name)) continue;
    const size_t n = f->field->Type().list_size(f->Get(value));
    if (n == 0) continue;
    // A space is told by the first of the record's lists that bears its name.
    const std::string_view name = ListName(merged, f->field->name);
    size_t set = l;
    for (size_t o = 0; o < l; ++o) {
      if (ListName(merged, lists[o]->field->name) == name) {
        set = o;
        break;
      }
    }
    seen.BeginList(l, set);
    for (size_t i = 0; i < n; ++i) {
      const std::string key = record::CallKey(entry(l, i));
      const bool fresh = seen.Insert(std::hash<std::string_view>{}(key), [&](size_t ol, size_t oi) {
        return record::CallKey(entry(ol, oi)) == key;
      });
      if (!fresh) {
        const ContextPath& at = path();
        r.AddOnError(at.Append({std::string(record::FieldName(*f->field, at.Tag)),
                                static_cast<int64_t>(i)}),
                     Error("duplicate entry defined"));
      }
    }
  }
  seen.Done();
  return r;
}

// How a walk treats one kind for one set of check interests: which checks
// it calls on values of the kind, which have an interest below them, and,
// for a record, the fields worth entering with their own plans. Plans are
// made the first time a walk needs them and linked to each other, so the
// walk itself looks nothing up; what lies below a kind is settled only
// once the walk meets a value that has something below it.
struct Family;
struct Plan {
  struct Field {
    const FlatField* flat;
    Plan* plan;
    size_t offset;  // of the field's value from the record's start
  };

  const TypeDesc* type = nullptr;
  Family* family = nullptr;
  uint64_t calls = 0;  // checks called on values of this kind
  uint64_t below = 0;  // checks with an interest below it, once `settled`
  bool settled = false;
  bool built = false;      // `elem` or the fields filled in
  bool own_known = false;  // `own` found
  bool lists_known = false;
  int open = -1;          // the settling depth, while it is being settled
  Plan* elem = nullptr;   // of an optional or a list
  // Of a record: its fields in the family's table (all but those that can
  // never concern a check), and its list fields for the duplicate check.
  uint32_t first_field = 0, fields = 0;
  uint32_t first_list = 0, lists = 0;
  OwnCheck own;

  uint64_t Reach() { return calls | Below(); }
  uint64_t Below() {
    if (!settled) Settle(0);
    return below;
  }
  // Settles what lies below: the lowest depth of a plan still being
  // settled that the answer leaned on, or none. A kind that contains itself
  // is answered for sure only where the walk first entered it.
  int Settle(int depth);
  void Build();
};

// All plans of one set of interests, kept for the thread: the kinds never
// change, and a run walks several trees with the same interests. Everything
// sits in a few flat arrays, so that the first walk costs little more than
// the next.
struct Family {
  std::vector<Interest> interests;  // per check; null for every kind
  uint64_t all = 0;
  std::vector<Plan::Field> fields;
  std::vector<const FlatField*> lists;
  std::vector<size_t> list_offsets;  // beside `lists`, as Plan::Field's

  Plan& Of(const TypeDesc& t) {
    if (count_ * 2 >= slots_.size()) Grow();
    size_t i = SlotOf(&t);
    while (slots_[i] && slots_[i]->type != &t) i = (i + 1) & (slots_.size() - 1);
    if (slots_[i]) return *slots_[i];
    Plan& p = New();
    p.type = &t;
    p.family = this;
    for (size_t k = 0; k < interests.size(); ++k) {
      if (!interests[k] || interests[k](t)) p.calls |= uint64_t{1} << k;
    }
    if (t.kind != TypeKind::Optional && t.kind != TypeKind::List && t.kind != TypeKind::Record) {
      p.settled = p.built = true;  // texts, numbers, booleans and maps have nothing below them
    }
    slots_[i] = &p;
    ++count_;
    return p;
  }

  const FlatField* const* ListsOf(Plan& p) {
    if (!p.lists_known) {
      p.lists_known = true;
      p.first_list = static_cast<uint32_t>(lists.size());
      AppendListFields(p.type->Record(), lists);
      p.lists = static_cast<uint32_t>(lists.size()) - p.first_list;
      const record::FieldOffsets offsets(*p.type);
      for (uint32_t i = p.first_list; i < lists.size(); ++i) {
        list_offsets.push_back(offsets.Of(*lists[i]));
      }
    }
    return lists.data() + p.first_list;
  }

  // Whether a record of the plan's kind holds two list entries or more,
  // short of which it has no duplicates.
  bool TwoListEntries(Plan& p, const void* record) {
    ListsOf(p);
    size_t entries = 0;
    for (uint32_t i = p.first_list; i < p.first_list + p.lists && entries < 2; ++i) {
      const void* list = static_cast<const char*>(record) + list_offsets[i];
      entries += lists[i]->field->Type().list_size(list);
    }
    return entries >= 2;
  }

  static Family& For(const std::vector<Check>& checks) {
    thread_local std::vector<std::unique_ptr<Family>> families;
    for (const auto& f : families) {
      if (f->interests.size() != checks.size()) continue;
      bool same = true;
      for (size_t k = 0; k < checks.size() && same; ++k) same = f->interests[k] == checks[k].interest;
      if (same) return *f;
    }
    auto f = std::make_unique<Family>();
    for (const Check& c : checks) f->interests.push_back(c.interest);
    f->all = checks.size() == 64 ? ~uint64_t{0} : (uint64_t{1} << checks.size()) - 1;
    return *families.emplace_back(std::move(f));
  }

 private:
  static constexpr size_t kChunk = 64;

  Plan& New() {
    if (chunks_.empty() || used_ == kChunk) {
      chunks_.push_back(std::make_unique<Plan[]>(kChunk));
      used_ = 0;
    }
    return chunks_.back()[used_++];
  }
  size_t SlotOf(const TypeDesc* t) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(t) * 0x9e3779b97f4a7c15ULL) >> 32) &
           (slots_.size() - 1);
  }
  void Grow() {
    std::vector<Plan*> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : old.size() * 2, nullptr);
    for (Plan* p : old) {
      if (!p) continue;
      size_t i = SlotOf(p->type);
      while (slots_[i]) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = p;
    }
  }

  std::vector<std::unique_ptr<Plan[]>> chunks_;  // plans never move
  size_t used_ = 0;                              // plans in the last chunk
  std::vector<Plan*> slots_;                     // by kind, open addressing
  size_t count_ = 0;
};

void Plan::Build() {
  if (built) return;
  built = true;
  switch (type->kind) {
    case TypeKind::Optional:
    case TypeKind::List:
      elem = &family->Of(type->Elem());
      break;
    case TypeKind::Record: {
      first_field = static_cast<uint32_t>(family->fields.size());
      const record::FieldOffsets offsets(*type);
      for (const FlatField& f : record::GetFields(type->Record())) {
        Plan& p = family->Of(f.field->Type());
        // A field of which nothing can concern a check is left out for good.
        if (p.settled && (p.calls | p.below) == 0) continue;
        family->fields.push_back({&f, &p, offsets.Of(f)});
      }
      fields = static_cast<uint32_t>(family->fields.size()) - first_field;
      break;
    }
    default:
      break;
  }
}

int Plan::Settle(int depth) {
  if (settled) return INT_MAX;
  if (open >= 0) return open;
  open = depth;
  Build();
  uint64_t found = 0;
  int low = INT_MAX;
  auto add = [&](Plan& p) {
    low = std::min(low, p.Settle(depth + 1));
    found |= p.calls | p.below;
  };
  if (elem) {
    add(*elem);
  } else {
    // By index: settling a field may build other records, which grows the table.
    for (uint32_t i = 0; i < fields && found != family->all; ++i) {
      add(*family->fields[first_field + i].plan);
    }
  }
  below = found;
  open = -1;
  // A "no" that leaned on a kind still open further up may turn to "yes"
  // once that kind is answered; only sure answers are kept.
  if (low >= depth || found == family->all) {
    settled = true;
    return INT_MAX;
  }
  return low;
}

// One walk for one or more checks, led by the plans of their interests. The
// walk goes wherever any check has an interest below; each check is called
// only on its own kinds (all kinds when it has no interest) and keeps its
// own entries, in walk order. The path is kept as steps and spelled out as
// a ContextPath only for the checks, and then only the steps that changed.
class Walker {
 public:
  Walker(const std::string& tag, const std::vector<Check>& checks)
      : family_(Family::For(checks)),
        checks_(checks),
        out_(checks.size()),
        kinds_(checks.size(), Kind::kCustom),
        rules_(checks.size(), nullptr),
        path_(tag),
        placeholder_(tag),
        key_(record::FieldKeyOf(tag)) {
    using Fn = Report (*)(ConstValueRef, const ContextPath&);
    for (size_t k = 0; k < checks.size(); ++k) {
      if (const Fn* f = checks[k].fn.target<Fn>()) {
        if (*f == &DefaultValidator) kinds_[k] = Kind::kOwn;
        if (*f == &ValidateDups) kinds_[k] = Kind::kDups;
      } else if (const OwnChecks* own = checks[k].fn.target<OwnChecks>()) {
        kinds_[k] = Kind::kOwn;
        rules_[k] = own->rules;
      }
    }
  }

  void Run(ConstValueRef root) {
    Plan& plan = family_.Of(*root.type);
    if (plan.Reach()) Visit(root, plan, family_.all);
  }
  std::vector<std::vector<Entry>> Take() { return std::move(out_); }

 private:
  // The checks the walk calls itself, without going through their function.
  enum class Kind : uint8_t { kCustom, kOwn, kDups };

  struct Step {
    const record::FieldDesc* field;  // null for a list index
    int64_t index;
  };

  // The current path, brought up to the steps taken.
  const ContextPath& Path() {
    std::vector<PathElement>& elements = path_.Path;
    for (size_t i = spelled_; i < depth_; ++i) {
      const Step& s = steps_[i];
      if (i == elements.size()) {
        if (s.field) {
          elements.emplace_back(std::string(Key(s)));
        } else {
          elements.emplace_back(s.index);
        }
      } else if (!s.field) {
        elements[i] = s.index;
      } else if (auto* text = std::get_if<std::string>(&elements[i])) {
        text->assign(Key(s));  // in place: a sibling's text makes room for this one
      } else {
        elements[i] = std::string(Key(s));
      }
    }
    if (elements.size() > depth_) {
      elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(depth_), elements.end());
    }
    spelled_ = depth_;
    return path_;
  }
  std::string_view Key(const Step& s) const { return key_ ? (*s.field).*key_ : std::string_view(); }
  void Push(Step s) {
    if (depth_ == steps_.size()) steps_.emplace_back();
    steps_[depth_++] = s;
  }
  void Pop() {
    --depth_;
    spelled_ = std::min(spelled_, depth_);
  }

  void Keep(size_t k, Report&& r) {
    if (r.Entries.empty()) return;
    if (out_[k].empty()) {
      out_[k] = std::move(r.Entries);
      return;
    }
    for (Entry& e : r.Entries) out_[k].push_back(std::move(e));
  }

  void Call(size_t k, ConstValueRef v, Plan& plan) {
    switch (kinds_[k]) {
      case Kind::kOwn:
        if (!plan.own_known) {
          plan.own = OwnCheck::Of(*plan.type);
          plan.own_known = true;
        }
        if (plan.own.Any()) {
          // A record's own check is a function of the record, its place
          // and the rules, and nearly every record passes it: it runs at a
          // placeholder place first, and again at its own (spelled out for
          // it) only when it has something to say.
          Report r = plan.own.Run(*plan.type, v.ptr, placeholder_, rules_[k]);
          if (!r.Entries.empty()) r = plan.own.Run(*plan.type, v.ptr, Path(), rules_[k]);
          Keep(k, std::move(r));
        }
        break;
      case Kind::kDups:
        if (plan.type->kind == TypeKind::Record && family_.TwoListEntries(plan, v.ptr)) {
          CallDups(k, v, plan);
        }
        break;
      case Kind::kCustom:
        Keep(k, checks_[k].fn(v, Path()));
        break;
    }
  }

  // Kept out of Call, which runs for nearly every value: only the few
  // records with two list entries or more come here.
  [[gnu::noinline]] void CallDups(size_t k, ConstValueRef v, Plan& plan) {
    Keep(k, FindDups(plan.type->Record(), family_.ListsOf(plan), plan.lists, v.ptr,
                     [this]() -> const ContextPath& { return Path(); }));
  }

  static bool EmptyContainer(const TypeDesc& t, const void* value) {
    if (t.kind == TypeKind::List) return t.list_size(value) == 0;
    if (t.kind == TypeKind::Optional) return !t.opt_has(value);
    return false;
  }

  // `v` is of interest to some check or holds something that is; `active`
  // has a bit for each check still walking here.
  void Visit(ConstValueRef v, Plan& plan, uint64_t active) {
    const TypeDesc& t = *plan.type;
    if (uint64_t call = active & plan.calls) {
      for (size_t k = 0; call; ++k, call >>= 1) {
        if (call & 1) Call(k, v, plan);
      }
    }
    switch (t.kind) {
      case TypeKind::Optional:
        // The element stands at the optional's place.
        if (t.opt_has(v.ptr) && (plan.Below() & active)) {
          record::OptionalSlot slot;
          Visit(record::OptionalContent(t, v.ptr, slot), *plan.elem, active);
        }
        break;
      case TypeKind::List: {
        const size_t n = t.list_size(v.ptr);
        if (n == 0 || !(plan.Below() & active)) break;
        Plan& elem = *plan.elem;
        void* list = const_cast<void*>(v.ptr);
        for (size_t i = 0; i < n; ++i) {
          Push({nullptr, static_cast<int64_t>(i)});
          Visit(ConstValueRef(&t.Elem(), t.list_at(list, i)), elem, active);
          Pop();
        }
        break;
      }
      case TypeKind::Record:
        if (!(plan.Below() & active)) break;
        // By index: a field settled here may build other records, which grows the table.
        for (uint32_t i = 0; i < plan.fields; ++i) {
          const Plan::Field f = family_.fields[plan.first_field + i];
          Plan& p = *f.plan;
          if (p.settled && !((p.calls | p.below) & active)) continue;
          const void* value = static_cast<const char*>(v.ptr) + f.offset;
          // An empty list or an absent optional holds nothing to settle.
          if (!(p.calls & active) && (EmptyContainer(*p.type, value) || !(p.Reach() & active))) {
            continue;
          }
          Push({f.flat->field, 0});
          Visit(ConstValueRef(p.type, value), p, active);
          Pop();
        }
        break;
      default:
        break;
    }
  }

  Family& family_;
  const std::vector<Check>& checks_;
  std::vector<std::vector<Entry>> out_;
  std::vector<Kind> kinds_;
  std::vector<const record::Rules*> rules_;  // per check of kind kOwn
  std::vector<Step> steps_;  // the steps from the root to the current value, `depth_` of them
  size_t depth_ = 0;
  ContextPath path_;         // the steps spelled out, as far as `spelled_`
  const ContextPath placeholder_;
  size_t spelled_ = 0;
  // The field names of the walk's tag, chosen once.
  record::FieldKey key_;
};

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

Report DefaultValidator(ConstValueRef value, const ContextPath& path) {
  return OwnChecks{nullptr}(value, path);
}

CheckFn DefaultValidatorFor(const record::Rules& rules) { return OwnChecks{&rules}; }

std::vector<Entry> ValidateConfig(ConstValueRef config, const std::string& tag,
                                  const record::Rules& rules) {
  std::vector<std::vector<Entry>> found = ValidateEach(
      config, tag, {{ValidateDups, HoldsLists}, {DefaultValidatorFor(rules), ValidatesItself}});
  std::vector<Entry>& all = found[0];
  all.insert(all.end(), std::make_move_iterator(found[1].begin()),
             std::make_move_iterator(found[1].end()));
  return std::move(all);
}

Report ValidateDups(ConstValueRef value, const ContextPath& path) {
  if (value.type->kind != TypeKind::Record) return {};
  const record::RecordDesc& desc = value.type->Record();
  std::vector<const FlatField*> lists;
  AppendListFields(desc, lists);
  return FindDups(desc, lists.data(), lists.size(), value.ptr,
                  [&]() -> const ContextPath& { return path; });
}

}  // namespace sorrel::context
