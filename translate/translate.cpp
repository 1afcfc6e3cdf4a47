#include "translate/translate.hpp"

#include "support/panic.hpp"

namespace sorrel::translate {

using context::PathElement;
using context::Report;
using record::ConstValueRef;
using record::FieldDesc;
using record::TypeDesc;
using record::TypeKind;
using record::ValueRef;

PathId Frame::From(std::initializer_list<PathElement> steps) const {
  PathId id = from_;
  for (const PathElement& e : steps) id = table().Step(id, e);
  return id;
}

PathId Frame::To(std::initializer_list<PathElement> steps) const {
  PathId id = to_;
  for (const PathElement& e : steps) id = table().Step(id, e);
  return id;
}

// How one pair of kinds translates, worked out once per translator.
struct Translator::Plan {
  enum Action : uint8_t { kUntranslatable, kCustom, kBool, kInt, kString, kOptional, kList, kRecord };
  struct Field {
    const FieldDesc* source;
    // From the output record down to the paired field: the top-level field
    // first, then the embedded records it is reached through.
    std::vector<const FieldDesc*> chain;
    bool source_embedded;
    bool output_embedded;  // the paired output field is itself an embedded record
    std::string_view source_key;
    std::string_view output_key;
    const Plan* plan;
  };

  Action action = kUntranslatable;
  const TypeDesc* from = nullptr;
  const TypeDesc* to = nullptr;
  size_t custom = 0;
  const Plan* elem = nullptr;
  std::vector<Field> fields;
};

Translator::Translator(std::string from_tag, std::string to_tag,
                       std::shared_ptr<const std::any> options)
    : from_tag_(std::move(from_tag)), to_tag_(std::move(to_tag)), options_(std::move(options)) {}
Translator::Translator(Translator&&) noexcept = default;
Translator& Translator::operator=(Translator&&) noexcept = default;
Translator::~Translator() = default;

void Translator::Register(const TypeDesc* from, const TypeDesc* to, bool options_match,
                          std::function<void(const void*, void*, Frame&)> call) {
  if (!options_match || from->kind == TypeKind::Map || to->kind == TypeKind::Map) {
    Panic("Tried to register invalid translator function");
  }
  customs_.push_back(Custom{from, to, std::move(call)});
  plans_.clear();
}

const Translator::Plan* Translator::PlanFor(const TypeDesc* from, const TypeDesc* to) {
  auto it = plans_.find({from, to});
  if (it != plans_.end()) return it->second.get();
  return Build(from, to);
}

namespace {

// The output field of a declared name: a field of the record itself first,
// then one reached through its embedded records, in declaration order.
bool FindOutputField(const record::RecordDesc& desc, std::string_view name,
                     std::vector<const FieldDesc*>& chain) {
  for (const FieldDesc& f : desc.fields) {
    if (f.name == name) {
      chain.push_back(&f);
      return true;
    }
  }
  for (const FieldDesc& f : desc.fields) {
    if (!f.embedded() || f.Type().kind != TypeKind::Record) continue;
    chain.push_back(&f);
    if (FindOutputField(f.Type().Record(), name, chain)) return true;
    chain.pop_back();
  }
  return false;
}

[[noreturn]] void InvalidKind(const TypeDesc& t) {
  Panic("Encountered invalid kind " + t.name + " in config. This is a bug, please file a report");
}

}  // namespace

const Translator::Plan* Translator::Build(const TypeDesc* from, const TypeDesc* to) {
  auto owned = std::make_unique<Plan>();
  Plan* plan = owned.get();
  plan->from = from;
  plan->to = to;
  // In place before the contents are worked out, so that a kind that
  // contains itself cannot recurse without end.
  plans_.emplace(std::make_pair(from, to), std::move(owned));

  for (size_t i = 0; i < customs_.size(); ++i) {
    if (customs_[i].from == from && customs_[i].to == to) {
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
      const Plan* elem = PlanFor(&from->Elem(), &to->Elem());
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
      for (const FieldDesc& f : src.fields) {
        if (f.auto_skip()) continue;
        Plan::Field field{&f, {}, f.embedded(), false, record::FieldName(f, from_tag_), {}, nullptr};
        if (!FindOutputField(out, f.name, field.chain)) return plan;
        const FieldDesc* found = field.chain.back();
        field.plan = PlanFor(&f.Type(), &found->Type());
        if (field.plan->action == Plan::kUntranslatable) return plan;
        field.output_embedded = found->embedded();
        // Reached through an embedded record, the field sits at the
        // enclosing record's level in the output, under its own key.
        field.output_key = record::FieldName(field.chain.front()->embedded() ? *found
                                                                             : *field.chain.front(),
                                             to_tag_);
        fields.push_back(std::move(field));
      }
      if (out.fields.size() != fields.size()) return plan;
      plan->fields = std::move(fields);
      plan->action = Plan::kRecord;
      return plan;
    }
    case TypeKind::Map:
      break;
  }
  InvalidKind(*from);
}

// One Translate call: the set and report it fills and the node it started
// from, which the custom translators' findings are re-based against.
class Translator::Walk {
 public:
  Walk(Translator& tr, TranslationSet& set, PathId root_from, Report& report)
      : tr_(tr), set_(set), table_(set.Table()), root_from_(root_from), report_(report) {}

  // Translates and tells whether the source value was empty.
  bool Run(const Plan& plan, const void* from, void* to, PathId fn, PathId tn) {
    switch (plan.action) {
      case Plan::kUntranslatable:
        Panic("Translator not defined for " + plan.from->name + " to " + plan.to->name);
      case Plan::kCustom:
        return RunCustom(plan, from, to, fn, tn);
      case Plan::kBool: {
        bool v = *static_cast<const bool*>(from);
        *static_cast<bool*>(to) = v;
        set_.Add(fn, tn);
        return !v;
      }
      case Plan::kInt: {
        int64_t v = *static_cast<const int64_t*>(from);
        *static_cast<int64_t*>(to) = v;
        set_.Add(fn, tn);
        return v == 0;
      }
      case Plan::kString: {
        const std::string& v = *plan.from->str(const_cast<void*>(from));
        *plan.to->str(to) = v;
        set_.Add(fn, tn);
        return v.empty();
      }
      case Plan::kOptional:
        if (!plan.from->opt_has(from)) return true;
        Run(*plan.elem, plan.from->opt_get(const_cast<void*>(from)), plan.to->opt_emplace(to), fn,
            tn);
        return false;
      case Plan::kList: {
        if (!plan.from->list_present(from)) return true;
        size_t n = plan.from->list_size(from);
        plan.to->list_resize(to, n);
        plan.to->list_set_present(to, true);
        for (size_t i = 0; i < n; ++i) {
          Run(*plan.elem, plan.from->list_at(const_cast<void*>(from), i), plan.to->list_at(to, i),
              table_.Index(fn, static_cast<int64_t>(i)), table_.Index(tn, static_cast<int64_t>(i)));
        }
        set_.Add(fn, tn);
        return false;
      }
      case Plan::kRecord: {
        bool empty = true;
        for (const Plan::Field& f : plan.fields) {
          void* out = to;
          for (const FieldDesc* step : f.chain) out = step->Get(out);
          PathId child_from = f.source_embedded ? fn : table_.Child(fn, f.source_key);
          PathId child_to = f.output_embedded ? tn : table_.Child(tn, f.output_key);
          empty &= Run(*f.plan, f.source->Get(from), out, child_from, child_to);
        }
        if (!empty) set_.Add(fn, tn);
        return empty;
      }
    }
    Panic("Encountered types that are not the same when they should be. This is a bug, please "
          "file a report");
  }

 private:
  bool RunCustom(const Plan& plan, const void* from, void* to, PathId fn, PathId tn) {
    Frame frame(set_, fn, tn);
    uint64_t before = set_.adds();
    tr_.customs_[plan.custom].call(from, to, frame);
    if (set_.adds() != before) set_.Add(fn, tn);
    if (!frame.report.empty()) {
      std::vector<PathElement> base;
      for (PathId step : table_.StepsBelow(root_from_, fn)) base.push_back(table_.Element(step));
      for (context::Entry& e : frame.report.Entries) {
        e.Context.Path.insert(e.Context.Path.begin(), base.begin(), base.end());
        e.Context.Tag = tr_.from_tag_;
        report_.Entries.push_back(std::move(e));
      }
    }
    return record::IsEmpty(ConstValueRef(plan.from, from));
  }

  Translator& tr_;
  TranslationSet& set_;
  PathTable& table_;
  PathId root_from_;
  Report& report_;
};

void Translator::TranslateAt(const Frame& at, ConstValueRef from, ValueRef to, Report& report) {
  if (!from.type || !from.ptr || !to.type || !to.ptr) {
    Panic("Translate needs to be called on pointers");
  }
  const Plan* plan = PlanFor(from.type, to.type);
  if (plan->action == Plan::kCustom) {
    // A custom translator's output replaces the place it fills.
    void* fresh = to.type->create();
    to.type->assign(to.ptr, fresh);
    to.type->destroy(fresh);
  }
  Walk(*this, at.set(), at.from(), report).Run(*plan, from.ptr, to.ptr, at.from(), at.to());
}

std::pair<TranslationSet, Report> Translator::TranslateRef(ConstValueRef from, ValueRef to) {
  TranslationSet set(from_tag_, to_tag_);
  Report report;
  TranslateAt(Frame(set), from, to, report);
  return {std::move(set), std::move(report)};
}

}  // namespace sorrel::translate
