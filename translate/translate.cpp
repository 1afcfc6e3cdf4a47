#include "translate/translate.hpp"

#include <array>
#include <cstring>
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
  // Translating is copying the value as it is and recording its one pair:
  // a scalar, or an optional scalar, of the same kind on both sides.
  bool copies = false;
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

  // The last place step a key was taken below, and where that led: the
  // fields of a list's elements are two-step codes below the list's node
  // (PathTable::Below), the same for every element.
  struct Memo {
    StepCode in = kSelf;
    StepCode out = kSelf;

    Place Below(PathTable& table, Place at, StepCode code) {
      if (at.step == kSelf) return Place{at.node, code};
      if (at.step == in) return Place{at.node, out};
      const Place p = table.Below(at, code);
      // Only a step within the same node depends on nothing but the two codes.
      if (p.node == at.node) *this = Memo{at.step, p.step};
      return p;
    }
  };

  // What one call site with literal keys uses on every call, kept between
  // calls: the plan of its kinds and its keys' step codes in the table
  // translated into last. The site is told by the keys' addresses and the
  // kinds, and the texts are compared too, so that a buffer used again for
  // another key is never taken for the one it held.
  struct Site {
    static constexpr size_t kKeyBytes = 24;
    const char* from_key = nullptr;  // null: a free slot
    const char* to_key = nullptr;
    const TypeDesc* from = nullptr;
    const TypeDesc* to = nullptr;
    const Plan* plan = nullptr;
    uint64_t serial = 0;
    StepCode from_code = 0;
    StepCode to_code = 0;
    Memo from_below;
    Memo to_below;
    uint8_t from_size = 0;
    uint8_t to_size = 0;
    char from_text[kKeyBytes];
    char to_text[kKeyBytes];

    bool Is(std::string_view from_key_text, std::string_view to_key_text, const TypeDesc* from_kind,
            const TypeDesc* to_kind) const {
      return from_key == from_key_text.data() && to_key == to_key_text.data() && from == from_kind &&
             to == to_kind;
    }
    bool SameTexts(std::string_view from_key_text, std::string_view to_key_text) const {
      return from_size == from_key_text.size() && to_size == to_key_text.size() &&
             std::memcmp(from_text, from_key_text.data(), from_size) == 0 &&
             (from_key == to_key || std::memcmp(to_text, to_key_text.data(), to_size) == 0);
    }
  };

  // The site of two keys and kinds. The reference is good until the next
  // call; keys too long to keep are looked up on every call, in a slot of
  // their own.
  Site& SiteOf(std::string_view from_key, std::string_view to_key, const TypeDesc* from,
               const TypeDesc* to, PathTable& table) {
    // Mostly the site is there, its codes made for this table.
    const size_t mask = sites_.size() - 1;
    for (size_t i = SiteHash(from_key.data(), from) & mask; sites_[i].from_key; i = (i + 1) & mask) {
      Site& s = sites_[i];
      if (!s.Is(from_key, to_key, from, to)) continue;
      if (s.serial == table.serial() && s.SameTexts(from_key, to_key)) return s;
      break;
    }
    return FindSite(from_key, to_key, from, to, table);
  }

 private:
  [[gnu::noinline]] Site& FindSite(std::string_view from_key, std::string_view to_key,
                                   const TypeDesc* from, const TypeDesc* to, PathTable& table) {
    Site* site = &scratch_;
    if (from_key.size() <= Site::kKeyBytes && to_key.size() <= Site::kKeyBytes) {
      const size_t mask = sites_.size() - 1;
      for (size_t i = SiteHash(from_key.data(), from) & mask;; i = (i + 1) & mask) {
        Site& s = sites_[i];
        if (s.Is(from_key, to_key, from, to)) {
          if (s.SameTexts(from_key, to_key)) return Kept(s, from_key, to_key, table);
          site = &s;
          break;
        }
        if (!s.from_key) {
          if (4 * (used_sites_ + 1) > sites_.size()) {
            GrowSites();
            return FindSite(from_key, to_key, from, to, table);
          }
          ++used_sites_;
          site = &s;
          break;
        }
      }
    }
    Site& s = *site;
    s.from_key = from_key.data();
    s.to_key = to_key.data();
    s.from = from;
    s.to = to;
    s.plan = For(from, to);
    s.serial = 0;
    if (site != &scratch_) {
      s.from_size = static_cast<uint8_t>(from_key.size());
      s.to_size = static_cast<uint8_t>(to_key.size());
      std::memcpy(s.from_text, from_key.data(), from_key.size());
      std::memcpy(s.to_text, to_key.data(), to_key.size());
    }
    return Kept(s, from_key, to_key, table);
  }

  // The site with its codes for `table`.
  static Site& Kept(Site& s, std::string_view from_key, std::string_view to_key, PathTable& table) {
    if (s.serial != table.serial()) {
      s.from_code = table.LiteralCode(from_key);
      s.to_code = table.LiteralCode(to_key);
      s.from_below = Memo{};
      s.to_below = Memo{};
      s.serial = table.serial();
    }
    return s;
  }
  static size_t SiteHash(const char* from_key, const TypeDesc* from) {
    const uint64_t h = (reinterpret_cast<uintptr_t>(from_key) * 0x9E3779B97F4A7C15u) ^
                       (reinterpret_cast<uintptr_t>(from) * 0xC2B2AE3D27D4EB4Fu);
    return static_cast<size_t>(h >> 40);
  }
  void GrowSites() {
    std::vector<Site> old(2 * sites_.size());
    old.swap(sites_);
    const size_t mask = sites_.size() - 1;
    for (const Site& s : old) {
      if (!s.from_key) continue;
      size_t i = SiteHash(s.from_key, s.from) & mask;
      while (sites_[i].from_key) i = (i + 1) & mask;
      sites_[i] = s;
    }
  }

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
  std::vector<Site> sites_ = std::vector<Site>(64);  // a quarter used at most
  size_t used_sites_ = 0;
  Site scratch_;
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

Translator::Plans& Translator::FindPairings() {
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
      plan->copies = from == to;
      return plan;
    case TypeKind::Int:
      plan->action = Plan::kInt;
      plan->copies = from == to;
      return plan;
    case TypeKind::String:
      plan->action = Plan::kString;
      plan->copies = from == to;
      return plan;
    case TypeKind::Optional:
    case TypeKind::List: {
      const Plan* elem = For(&from->Elem(), &to->Elem());
      if (elem->action == Plan::kUntranslatable) return plan;
      plan->elem = elem;
      plan->action = from->kind == TypeKind::Optional ? Plan::kOptional : Plan::kList;
      plan->copies = plan->action == Plan::kOptional && from == to && elem->copies;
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

  // Translates and, when `tell_empty`, tells whether the source value was
  // empty (only a record's fields need to know, while the record may still be).
  bool Run(const Plan& plan, const void* from, void* to, Place fp, Place tp, bool tell_empty) {
    switch (plan.action) {
      case Plan::kUntranslatable:
        Panic("Translator not defined for " + plan.from->name + " to " + plan.to->name);
      case Plan::kCustom:
        return RunCustom(plan, from, to, fp, tp, tell_empty);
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
                              [&](ValueRef out) { Run(*plan.elem, content, out.ptr, fp, tp, false); });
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
              Place{fn, at}, Place{tn, at}, false);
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
          empty &= Run(*f.plan, in, out, child_from, child_to, empty);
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

  bool RunCustom(const Plan& plan, const void* from, void* to, Place fp, Place tp, bool tell_empty) {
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
    return tell_empty && record::IsEmpty(ConstValueRef(plan.from, from));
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
  if (!plan->Acts(from.ptr)) return;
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

void Translator::TranslateBelowKeys(Frame& at, std::string_view from_key, std::string_view to_key,
                                    ConstValueRef from, ValueRef to) {
  PathTable& table = at.table();
  Plans::Site& site = Pairings().SiteOf(from_key, to_key, from.type, to.type, table);
  const Plan& plan = *site.plan;
  // Nothing there (an absent value, a record of absent fields): no path made.
  if (!plan.Acts(from.ptr)) return;
  const Place fp = site.from_below.Below(table, at.from_place(), site.from_code);
  const Place tp = site.from_code == site.to_code && at.from_place() == at.to_place()
                       ? fp
                       : site.to_below.Below(table, at.to_place(), site.to_code);
  if (plan.copies) {
    // What the walk does with such a value, without the walk.
    plan.from->assign(to.ptr, from.ptr);
    at.set().AddAt(fp.node, fp.step, tp.node, tp.step);
    return;
  }
  Report report;
  Run(plan, at.set(), fp, tp, from, to, report);
  if (!report.empty()) at.report.Merge(PrefixReport(report, PathElement(std::string(from_key))));
}

void Translator::Run(const Plan& plan, TranslationSet& set, Place fp, Place tp, ConstValueRef from,
                     ValueRef to, Report& report) {
  // A custom translator's output replaces the place it fills.
  if (plan.action == Plan::kCustom) to.type->reset(to.ptr);
  Walk(*this, set, fp, report).Run(plan, from.ptr, to.ptr, fp, tp, false);
}

std::pair<TranslationSet, Report> Translator::TranslateRef(ConstValueRef from, ValueRef to) {
  TranslationSet set(from_tag_, to_tag_);
  Report report;
  TranslateAt(Frame(set), from, to, report);
  return {std::move(set), std::move(report)};
}

}  // namespace sorrel::translate
