#include "record/record.hpp"

#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/panic.hpp"

namespace sorrel::record {

namespace internal {

std::string_view KeyBeforeComma(std::string_view spec) { return spec.substr(0, spec.find(',')); }

std::string_view ShortName(std::string_view written) {
  // A record written once for several versions is a template; its kind is
  // named without the arguments ("Storage<Records>" is a Storage), which
  // may hold "::" of their own.
  if (auto open = written.find('<'); open != std::string_view::npos) written = written.substr(0, open);
  if (auto pos = written.rfind("::"); pos != std::string_view::npos)
    written = written.substr(pos + 2);
  while (!written.empty() && written.front() == ' ') written.remove_prefix(1);
  while (!written.empty() && written.back() == ' ') written.remove_suffix(1);
  return written;
}

uint8_t FlagsOfJSONSpec(std::string_view spec) {
  uint8_t flags = 0;
  size_t comma = spec.find(',');
  while (comma != std::string_view::npos) {
    spec = spec.substr(comma + 1);
    comma = spec.find(',');
    if (spec.substr(0, comma) == "omitempty") flags |= kOmitEmpty;
  }
  return flags;
}

}  // namespace internal

void PanicMissingRules(std::string_view record) {
  Panic(std::string(record) +
        " was validated without the rules of its schema version. This is a bug, please file a "
        "report");
}

void* FlatField::Get(void* record) const {
  for (const FieldDesc* e : via) record = e->Get(record);
  return field->Get(record);
}

namespace {

void Flatten(const RecordDesc& desc, std::vector<const FieldDesc*>& via,
             std::vector<FlatField>& out) {
  for (const FieldDesc& f : desc.fields) {
    if (f.embedded()) {
      // Only embedded records contribute fields; an embedded optional would
      // contribute none, and the schemas have no such thing.
      if (f.Type().kind != TypeKind::Record) continue;
      via.push_back(&f);
      Flatten(f.Type().Record(), via, out);
      via.pop_back();
    } else {
      out.push_back(FlatField{&f, via});
    }
  }
}

// Where a record finds a capability: the function, and the embedded fields
// leading to the record part that defines it.
template <typename Fn>
struct Chain {
  Fn fn = nullptr;
  std::vector<const FieldDesc*> via;
};

// Breadth-first search for a capability through embedded records: the
// record's own, else the only embedded record at the shallowest depth that
// has it. Two at the same depth cancel each other out.
template <typename Fn>
Chain<Fn> Resolve(const RecordDesc& desc, Fn RecordDesc::*member) {
  using Step = std::pair<const RecordDesc*, std::vector<const FieldDesc*>>;
  std::vector<Step> level{{&desc, {}}};
  while (!level.empty()) {
    std::vector<Step> next;
    Chain<Fn> found;
    int count = 0;
    for (const auto& [d, via] : level) {
      for (const FieldDesc& f : d->fields) {
        if (!f.embedded() || f.Type().kind != TypeKind::Record) continue;
        const RecordDesc& sub = f.Type().Record();
        std::vector<const FieldDesc*> path = via;
        path.push_back(&f);
        if (sub.*member) {
          found = Chain<Fn>{sub.*member, path};
          ++count;
        }
        next.emplace_back(&sub, std::move(path));
      }
    }
    if (count == 1) return found;
    if (count > 1) return {};
    level = std::move(next);
  }
  return {};
}

// The search runs once per record kind and capability: the walks ask for
// every value they visit. Descriptions live for the whole run, so their
// addresses are stable keys; each thread keeps its own answers.
template <typename Fn>
const Chain<Fn>& ChainOf(const RecordDesc& desc, Fn RecordDesc::*member,
                         std::unordered_map<const RecordDesc*, Chain<Fn>>& cache) {
  auto [it, fresh] = cache.try_emplace(&desc);
  if (fresh) it->second = Resolve(desc, member);
  return it->second;
}

template <typename Fn>
Found<Fn> FindCapability(const RecordDesc& desc, const void* record, Fn RecordDesc::*member,
                         std::unordered_map<const RecordDesc*, Chain<Fn>>& cache) {
  if (desc.*member) return Found<Fn>{desc.*member, record};
  const Chain<Fn>& chain = ChainOf(desc, member, cache);
  if (!chain.fn) return {};
  const void* part = record;
  for (const FieldDesc* f : chain.via) part = f->Get(part);
  return Found<Fn>{chain.fn, part};
}

template <auto Member>
auto& CacheOf() {
  using Fn = std::remove_reference_t<decltype(std::declval<RecordDesc>().*Member)>;
  thread_local std::unordered_map<const RecordDesc*, Chain<Fn>> cache;
  return cache;
}

}  // namespace

void RecordDesc::Seal() {
  flat_.clear();
  std::vector<const FieldDesc*> via;
  Flatten(*this, via, flat_);
}

int RecordDesc::FindFlat(std::string_view tag, std::string_view key) const {
  const auto& flat = Flat();
  // A field with no key for the tag cannot be reached by any key, the empty
  // one included.
  if (key.empty() && !tag.empty()) return -1;
  // FieldName's choice made once: decoding asks this for every key it reads.
  const FieldKey name = FieldKeyOf(tag);
  if (!name) return -1;
  for (size_t i = 0; i < flat.size(); ++i) {
    if ((*flat[i].field).*name == key) return static_cast<int>(i);
  }
  return -1;
}

Found<ValidateFn> FindValidate(const RecordDesc& desc, const void* record) {
  return FindCapability(desc, record, &RecordDesc::validate, CacheOf<&RecordDesc::validate>());
}
bool CanValidate(const RecordDesc& desc) {
  return desc.validate ||
         ChainOf(desc, &RecordDesc::validate, CacheOf<&RecordDesc::validate>()).fn != nullptr;
}
Found<KeyFn> FindKey(const RecordDesc& desc, const void* record) {
  return FindCapability(desc, record, &RecordDesc::key, CacheOf<&RecordDesc::key>());
}
Found<NameSetFn> FindIgnoreDuplicates(const RecordDesc& desc, const void* record) {
  return FindCapability(desc, record, &RecordDesc::ignore_duplicates, CacheOf<&RecordDesc::ignore_duplicates>());
}
Found<NameMapFn> FindMergedKeys(const RecordDesc& desc, const void* record) {
  return FindCapability(desc, record, &RecordDesc::merged_keys, CacheOf<&RecordDesc::merged_keys>());
}

FieldKey FieldKeyOf(std::string_view tag) {
  if (tag.empty()) return &FieldDesc::name;
  if (tag == "yaml") return &FieldDesc::yaml_key;
  if (tag == "json") return &FieldDesc::json_key;
  return nullptr;
}

std::string_view FieldName(const FieldDesc& field, std::string_view tag) {
  const FieldKey key = FieldKeyOf(tag);
  return key ? field.*key : std::string_view();
}

const std::vector<FlatField>& GetFields(const RecordDesc& desc) { return desc.Flat(); }

std::string CallKey(ConstValueRef element) {
  const TypeDesc& t = *element.type;
  if (t.kind == TypeKind::String) return *t.str(const_cast<void*>(element.ptr));
  if (t.kind == TypeKind::Record) {
    if (auto key = FindKey(t.Record(), element.ptr)) return key.fn(key.part);
  }
  Panic("list element of kind " + t.name + " has no identity. This is a bug, please file a report");
}

namespace {

template <bool kListPresenceCounts>
bool EmptyImpl(ConstValueRef v) {
  const TypeDesc& t = *v.type;
  void* p = const_cast<void*>(v.ptr);
  switch (t.kind) {
    case TypeKind::Bool:
      return !*static_cast<const bool*>(v.ptr);
    case TypeKind::Int:
      return *static_cast<const int64_t*>(v.ptr) == 0;
    case TypeKind::String:
      return t.str(p)->empty();
    case TypeKind::Optional:
      return !t.opt_has(v.ptr);
    case TypeKind::List:
      if constexpr (kListPresenceCounts) return !t.list_present(v.ptr);
      return t.list_size(v.ptr) == 0;
    case TypeKind::Map:
      return static_cast<const StringMap*>(v.ptr)->empty();
    case TypeKind::Record:
      for (const FieldDesc& f : t.Record().fields) {
        if (!EmptyImpl<kListPresenceCounts>(ConstValueRef(&f.Type(), f.Get(v.ptr)))) return false;
      }
      return true;
  }
  return true;
}

}  // namespace

bool IsEmpty(ConstValueRef value) { return EmptyImpl<true>(value); }
bool IsZeroForOmission(ConstValueRef value) { return EmptyImpl<false>(value); }

}  // namespace sorrel::record
