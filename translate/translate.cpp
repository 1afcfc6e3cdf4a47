#include "translate/translate.hpp"

#include <deque>

#include "support/panic.hpp"

namespace sorrel::translate {

using context::PathElement;
using context::Report;
using record::ConstValueRef;
using record::FieldDesc;
using record::TypeDesc;
using record::TypeKind;
using record::ValueRef;

namespace {

PathId Below(PathTable& table, PathId id, std::initializer_list<PathElement> steps) {
  for (const PathElement& e : steps) id = table.Step(id, e);
  return id;
}

}  // namespace

PathId Frame::From(std::initializer_list<PathElement> steps) const { return Below(table(), from(), steps); }
PathId Frame::To(std::initializer_list<PathElement> steps) const { return Below(table(), to(), steps); }

void Frame::Add(std::initializer_list<PathElement> from, std::initializer_list<PathElement> to) {
  // The last steps of each side stay steps: a pair one or two steps below
  // the frame is kept in its record's entry without nodes of its own.
  PathTable& t = table();
  auto place = [&](Place at, std::initializer_list<PathElement> steps) {
    for (const PathElement& e : steps) at = t.Below(at, t.CodeOf(e));
    return at;
  };
  const Place f = place(from_, from);
  const Place o = place(to_, to);
  set_->AddAt(f.node, f.step, o.node, o.step);
}

// How one pair of kinds translates, worked out once per translator.
struct Translator::Plan {
  enum Action : uint8_t { kUntranslatable, kCustom, kBool, kInt, kString, kOptional, kList, kRecord };
  struct Field {
    const FieldDesc* source;
    // From the output record down to the paired field: the top-level field
    // first, then the embedded records it is reached through.
    std::array<const FieldDesc*, record::kMaxEmbedding + 1> chain;
    uint8_t chain_length;
    bool source_embedded;
    bool output_embedded;  // the paired output field is itself an embedded record
    std::string_view source_key;
    std::string_view output_key;
    const Plan* plan;
    // The keys' ids in the table last translated into.
    mutable uint64_t ids_for = 0;
    mutable uint32_t source_id = 0;
    mutable uint32_t output_id = 0;
  };

  Action action = kUntranslatable;
  const TypeDesc* from = nullptr;
  const TypeDesc* to = nullptr;
  size_t custom = 0;
  const Plan* elem = nullptr;
  std::vector<Field> fields;
  // The source record's auto_skip fields: not translated here, but counted
  // when telling whether the record is empty.
  std::vector<const FieldDesc*> skipped;

  // An absent optional or list translates to nothing, so its place needs no
  // node (unless a custom translator takes the optional or list itself).
  bool Skips(const void* from) const {
    return (action == kOptional && !this->from->opt_has(from)) ||
           (action == kList && !this->from->list_present(from));
  }
  // Whether translating `from` writes or records anything: a record whose
  // fields are all absent (a file's group and user, mostly) does neither,
  // and then needs no node either.
  bool Acts(const void* from) const {
    if (action != kRecord) return !Skips(from);
    for (const Field& f : fields) {
      if (f.plan->Acts(f.source->Get(from))) return true;
    }
    for (const FieldDesc* f : skipped) {
      if (!record::IsEmpty(ConstValueRef(&f->Type(), f->Get(from)))) return true;
    }
    return false;
  }
};

Translator::Translator(std::string from_tag, std::string to_tag,
                       std::shared_ptr<const std::any> options)
    : from_tag_(std::move(from_tag)), to_tag_(std::move(to_tag)), options_(std::move(options)) {}
Translator::Translator(Translator&&) noexcept = default;
Translator& Translator::operator=(Translator&&) noexcept = default;
Translator::~Translator() = default;

void Translator::Register(const TypeDesc* from, const TypeDesc* to, const void* options,
                          void (*fn)(), Thunk thunk) {
  if (!options || from->kind == TypeKind::Map || to->kind == TypeKind::Map) {
    Panic("Tried to register invalid translator function");
  }
  customs_.push_back(Custom{from, to, fn, thunk, options});
  plans_ = nullptr;
}

namespace {

// The output field of a declared name: a field of the record itself first,
// then one reached through its embedded records, in declaration order.
// `hint` is where the field is expected: records translated into one
// another mostly declare their fields in the same order, so the search by
// name is rarely needed. Names are unique among a record's own fields.
bool FindOutputField(const record::RecordDesc& desc, std::string_view name, size_t hint,
                     const FieldDesc** chain, uint8_t& length) {
  if (length > record::kMaxEmbedding) return false;
  if (hint < desc.fields.size() && desc.fields[hint].name == name) {
    chain[length++] = &desc.fields[hint];
    return true;
  }
  for (const FieldDesc& f : desc.fields) {
    if (f.name == name) {
      chain[length++] = &f;
      return true;
    }
  }
  for (const FieldDesc& f : desc.fields) {
    if (!f.embedded() || !f.embeds) continue;
    chain[length++] = &f;
    if (FindOutputField(*f.embeds, name, SIZE_MAX, chain, length)) return true;
    --length;
  }
  return false;
}

[[noreturn]] void InvalidKind(const TypeDesc& t) {
  Panic("Encountered invalid kind " + t.name + " in config. This is a bug, please file a report");
}

}  // namespace

// The pairings of one set of tags and custom translators (by their kinds,
// in registration order, which decides which one is chosen).
class Translator::Plans {
 public:
  using Kinds = std::vector<std::pair<const TypeDesc*, const TypeDesc*>>;

  Plans(std::string from_tag, std::string to_tag, Kinds customs)
      : from_tag_(std::move(from_tag)), to_tag_(std::move(to_tag)), customs_(std::move(customs)) {}

  bool Serves(std::string_view from_tag, std::string_view to_tag, const std::vector<Custom>& c) const {
    if (from_tag != from_tag_ || to_tag != to_tag_ || c.size() != customs_.size()) return false;
    for (size_t i = 0; i < c.size(); ++i) {
      if (c[i].from != customs_[i].first || c[i].to != customs_[i].second) return false;
    }
    return true;
  }

  const Plan* For(const TypeDesc* from, const TypeDesc* to) {
    const Slot& slot = slots_[Probe(from, to)];
    return slot.plan ? slot.plan : Build(from, to);
  }

 private:
  // An open-addressing table from pairs of kinds to their plans, which sit
  // in a deque so that plans may point at each other.
  struct Slot {
    const TypeDesc* from = nullptr;
    const TypeDesc* to = nullptr;
    const Plan* plan = nullptr;
  };

  size_t Probe(const TypeDesc* from, const TypeDesc* to) const {
    const size_t mask = slots_.size() - 1;
    uint64_t h = reinterpret_cast<uintptr_t>(from) * 0x9E3779B97F4A7C15u ^ reinterpret_cast<uintptr_t>(to);
    h *= 0xC2B2AE3D27D4EB4Fu;
    for (size_t i = static_cast<size_t>(h >> 40) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.plan || (s.from == from && s.to == to)) return i;
    }
  }
  Plan* Insert(const TypeDesc* from, const TypeDesc* to);
  const Plan* Build(const TypeDesc* from, const TypeDesc* to);

  std::string from_tag_;
  std::string to_tag_;
  Kinds customs_;
  std::deque<Plan> plans_;
  std::vector<Slot> slots_ = std::vector<Slot>(128);
};

Translator::Plan* Translator::Plans::Insert(const TypeDesc* from, const TypeDesc* to) {
  if (2 * (plans_.size() + 1) > slots_.size()) {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    for (const Slot& s : old) {
      if (s.plan) slots_[Probe(s.from, s.to)] = s;
    }
  }
  Plan& plan = plans_.emplace_back();
  plan.from = from;
  plan.to = to;
  slots_[Probe(from, to)] = Slot{from, to, &plan};
  return &plan;
}

Translator::Plans& Translator::Pairings() {
  if (plans_) return *plans_;
  thread_local std::vector<std::unique_ptr<Plans>> cache;
  for (const auto& p : cache) {
    if (p->Serves(from_tag_, to_tag_, customs_)) return *(plans_ = p.get());
  }
  Plans::Kinds kinds;
  for (const Custom& c : customs_) kinds.emplace_back(c.from, c.to);
  cache.push_back(std::make_unique<Plans>(from_tag_, to_tag_, std::move(kinds)));
  return *(plans_ = cache.back().get());
}

const Translator::Plan* Translator::Plans::Build(const TypeDesc* from, const TypeDesc* to) {
  // In place before the contents are worked out, so that a kind that
  // contains itself cannot recurse without end.
  Plan* plan = Insert(from, to);

  for (size_t i = 0; i < customs_.size(); ++i) {
    if (customs_[i].first == from && customs_[i].second == to) {
      plan->action = Plan::kCustom;
      plan->custom = i;
      return plan;
    }
  }
  if (from->kind != to->kind) return plan;  // untranslatable
  switch (from->kind) {
    case TypeKind::Bool:
      plan->action = Plan::kBool;
      return plan;
    case TypeKind::Int:
      plan->action = Plan::kInt;
      return plan;
    case TypeKind::String:
      plan->action = Plan::kString;
      return plan;
    case TypeKind::Optional:
    case TypeKind::List: {
      const Plan* elem = For(&from->Elem(), &to->Elem());
      if (elem->action == Plan::kUntranslatable) return plan;
      plan->elem = elem;
      plan->action = from->kind == TypeKind::Optional ? Plan::kOptional : Plan::kList;
      return plan;
    }
    case TypeKind::Record: {
      const record::RecordDesc& src = from->Record();
      const record::RecordDesc& out = to->Record();
      if (src.name != out.name) return plan;
      std::vector<Plan::Field> fields;
      fields.reserve(src.fields.size());
      std::vector<const FieldDesc*> skipped;
      const record::FieldKey from_key = record::FieldKeyOf(from_tag_);
      const record::FieldKey to_key = record::FieldKeyOf(to_tag_);
      for (const FieldDesc& f : src.fields) {
        if (f.auto_skip()) {
          skipped.push_back(&f);
          continue;
        }
        Plan::Field field{&f, {}, 0, f.embedded(), false,
                          from_key ? f.*from_key : std::string_view(), {}, nullptr};
        if (!FindOutputField(out, f.name, fields.size(), field.chain.data(), field.chain_length)) {
          return plan;
        }
        const FieldDesc* found = field.chain[field.chain_length - 1];
        field.plan = For(&f.Type(), &found->Type());
        if (field.plan->action == Plan::kUntranslatable) return plan;
        field.output_embedded = found->embedded();
        // Reached through an embedded record, the field sits at the
        // enclosing record's level in the output, under its own key.
        const FieldDesc& named = field.chain[0]->embedded() ? *found : *field.chain[0];
        field.output_key = to_key ? named.*to_key : std::string_view();
        fields.push_back(field);
      }
      if (out.fields.size() != fields.size()) return plan;
      plan->fields = std::move(fields);
      plan->skipped = std::move(skipped);
      plan->action = Plan::kRecord;
      return plan;
    }
    case TypeKind::Map:
      break;
  }
  InvalidKind(*from);
}

// One Translate call: the set and report it fills and the place it started
// from, which the custom translators' findings are re-based against.
//
// A place is a node and a step below it (kSelf: the node itself): a field
// that holds a scalar needs no node of its own, since its record's entry in
// the set holds it as a step. Records, lists and custom translators make
// their nodes, and group what they add below them (TranslationSet::Open).
class Translator::Walk {
 public:
  Walk(Translator& tr, TranslationSet& set, Place root_from, Report& report)
      : tr_(tr), set_(set), table_(set.Table()), root_from_(root_from), report_(report) {}

  // Translates and tells whether the source value was empty.
  bool Run(const Plan& plan, const void* from, void* to, Place fp, Place tp) {
    switch (plan.action) {
      case Plan::kUntranslatable:
        Panic("Translator not defined for " + plan.from->name + " to " + plan.to->name);
      case Plan::kCustom:
        return RunCustom(plan, from, to, fp, tp);
      case Plan::kBool: {
        bool v = *static_cast<const bool*>(from);
        *static_cast<bool*>(to) = v;
        set_.AddAt(fp.node, fp.step, tp.node, tp.step);
        return !v;
      }
      case Plan::kInt: {
        int64_t v = *static_cast<const int64_t*>(from);
        *static_cast<int64_t*>(to) = v;
        set_.AddAt(fp.node, fp.step, tp.node, tp.step);
        return v == 0;
      }
      case Plan::kString: {
        // The output shares the source's bytes.
        const record::Text& v = *plan.from->text(const_cast<void*>(from));
        *plan.to->text(to) = v;
        set_.AddAt(fp.node, fp.step, tp.node, tp.step);
        return v.empty();
      }
      case Plan::kOptional: {
        if (!plan.from->opt_has(from)) return true;
        record::OptionalSlot slot;
        const void* content = record::OptionalContent(*plan.from, from, slot).ptr;
        record::OptionalStore(*plan.to, to,
                              [&](ValueRef out) { Run(*plan.elem, content, out.ptr, fp, tp); });
        return false;
      }
      case Plan::kList: {
        if (!plan.from->list_present(from)) return true;
        auto [fn, tn] = Nodes(fp, tp);
        size_t n = plan.from->list_size(from);
        plan.to->list_resize(to, n);
        plan.to->list_set_present(to, true);
        set_.Open(fn, tn);
        for (size_t i = 0; i < n; ++i) {
          const StepCode at = PathTable::IndexCode(static_cast<int64_t>(i));
          Run(*plan.elem, plan.from->list_at(const_cast<void*>(from), i), plan.to->list_at(to, i),
              Place{fn, at}, Place{tn, at});
        }
        set_.AddAt(fn, kSelf, tn, kSelf);
        set_.Close();
        return false;
      }
      case Plan::kRecord: {
        if (!plan.Acts(from)) return true;
        // Its places: its nodes, or where it is kept within its holder.
        const auto [fr, tr] = set_.OpenAt(fp.node, fp.step, tp.node, tp.step);
        bool empty = true;
        for (const Plan::Field& f : plan.fields) {
          const void* in = f.source->Get(from);
          if (f.plan->Skips(in)) continue;
          void* out = to;
          for (size_t i = 0; i < f.chain_length; ++i) out = f.chain[i]->Get(out);
          if (f.ids_for != table_.serial()) {
            f.source_id = PathTable::KeyCode(table_.KeyIdOf(f.source_key));
            f.output_id = PathTable::KeyCode(table_.KeyIdOf(f.output_key));
            f.ids_for = table_.serial();
          }
          const Place child_from = table_.Below(fr, f.source_embedded ? kSelf : f.source_id);
          const Place child_to = table_.Below(tr, f.output_embedded ? kSelf : f.output_id);
          empty &= Run(*f.plan, in, out, child_from, child_to);
        }
        // Values the hand-written code translates still make the record the user's.
        for (size_t i = 0; empty && i < plan.skipped.size(); ++i) {
          const FieldDesc& f = *plan.skipped[i];
          empty = record::IsEmpty(ConstValueRef(&f.Type(), f.Get(from)));
        }
        if (!empty) set_.AddAt(fr.node, fr.step, tr.node, tr.step);
        set_.Close();
        return empty;
      }
    }
    Panic("Encountered types that are not the same when they should be. This is a bug, please "
          "file a report");
  }

 private:
  // The nodes of two places: the same node on both sides where the places
  // coincide.
  std::pair<PathId, PathId> Nodes(Place fp, Place tp) {
    PathId fn = set_.NodeAt(fp);
    PathId tn = fp == tp ? fn : set_.NodeAt(tp);
    return {fn, tn};
  }

  bool RunCustom(const Plan& plan, const void* from, void* to, Place fp, Place tp) {
    const auto [fr, tr] = set_.OpenAt(fp.node, fp.step, tp.node, tp.step);
    Frame frame(set_, fr, tr);
    uint64_t before = set_.adds();
    const Custom& custom = tr_.customs_[plan.custom];
    custom.thunk(custom.fn, custom.options, from, to, frame);
    if (set_.adds() != before) set_.AddAt(fr.node, fr.step, tr.node, tr.step);
    if (!frame.report.empty()) {
      // Before the Close: a list's element is named through its open record.
      std::vector<PathElement> base =
          table_.ElementsBelow(set_.NodeAt(root_from_), set_.NodeAt(fr));
      for (context::Entry& e : frame.report.Entries) {
        e.Context.Path.insert(e.Context.Path.begin(), base.begin(), base.end());
        e.Context.Tag = tr_.from_tag_;
        report_.Entries.push_back(std::move(e));
      }
    }
    set_.Close();
    return record::IsEmpty(ConstValueRef(plan.from, from));
  }

  Translator& tr_;
  TranslationSet& set_;
  PathTable& table_;
  Place root_from_;
  Report& report_;
};

void Translator::TranslateAt(const Frame& at, ConstValueRef from, ValueRef to, Report& report) {
  if (!from.type || !from.ptr || !to.type || !to.ptr) {
    Panic("Translate needs to be called on pointers");
  }
  Run(*Pairings().For(from.type, to.type), at.set(), at.from_place(), at.to_place(), from, to, report);
}

template <typename Step>
void Translator::Below(const Frame& at, ConstValueRef from, ValueRef to, Report& report, Step step) {
  const Plan* plan = Pairings().For(from.type, to.type);
  // Nothing there (an absent value, a record of absent fields): no path made.
  if (plan->Skips(from.ptr) || (plan->action == Plan::kRecord && !plan->Acts(from.ptr))) return;
  auto [fp, tp] = step(at.table());
  Run(*plan, at.set(), fp, tp, from, to, report);
}

void Translator::TranslateBelow(const Frame& at, const PathElement& from_element,
                                const PathElement& to_element, ConstValueRef from, ValueRef to,
                                Report& report) {
  Below(at, from, to, report, [&](PathTable& table) {
    return std::pair{table.Below(at.from_place(), table.CodeOf(from_element)),
                     table.Below(at.to_place(), table.CodeOf(to_element))};
  });
}

void Translator::TranslateBelowKeys(const Frame& at, std::string_view from_key,
                                    std::string_view to_key, ConstValueRef from, ValueRef to,
                                    Report& report) {
  Below(at, from, to, report, [&](PathTable& table) {
    StepCode fs = table.LiteralCode(from_key);
    const Place from_place = table.Below(at.from_place(), fs);
    if (from_key == to_key && at.from_place() == at.to_place()) return std::pair{from_place, from_place};
    return std::pair{from_place, table.Below(at.to_place(), table.LiteralCode(to_key))};
  });
}

void Translator::Run(const Plan& plan, TranslationSet& set, Place fp, Place tp, ConstValueRef from,
                     ValueRef to, Report& report) {
  // A custom translator's output replaces the place it fills.
  if (plan.action == Plan::kCustom) to.type->reset(to.ptr);
  Walk(*this, set, fp, report).Run(plan, from.ptr, to.ptr, fp, tp);
}

std::pair<TranslationSet, Report> Translator::TranslateRef(ConstValueRef from, ValueRef to) {
  TranslationSet set(from_tag_, to_tag_);
  Report report;
  TranslateAt(Frame(set), from, to, report);
  return {std::move(set), std::move(report)};
}

}  // namespace sorrel::translate
