/*
 * Answers the questions generic code asks of a record description: which part carries out a
 * capability, which field a key names, whether a value is empty, and which record kinds a schema
 * reaches. The descriptions are constants, so these functions only read them. Capability look-ups
 * share FindCapability, and key look-ups share FieldKeyOf.
 */
#include "record/record.hpp"

#include <cstddef>
#include <unordered_set>
#include <vector>

#include "support/panic.hpp"

namespace sorrel::record {

// Called by the validate operation MakeRecord builds when the rules are null or of another kind.
// That code dereferences the rules right afterwards, so this must not return.
void PanicMissingRules(std::string_view record) {
  Panic(std::string(record) +
        " was validated without the rules of its schema version. This is a bug, please file a "
        "report");
}

namespace {

// The record's own operation wins; otherwise the chain resolved at compile time is followed. The
// operation casts its argument to the type that defines it, so it needs the embedded part's
// address and not the record's.
template <typename Fn>
Found<Fn> FindCapability(const RecordDesc& desc, const void* record, Fn RecordDesc::*member,
                         const Chain<Fn> RecordDesc::*chain) {
  if (desc.*member) return Found<Fn>{desc.*member, record};
  const Chain<Fn>& c = desc.*chain;
  if (!c.fn) return {};
  const void* part = record;
  // Outermost first, as each accessor expects the address the one before it returned.
  for (size_t i = 0; i < c.depth; ++i) part = c.via[i]->Get(part);
  return Found<Fn>{c.fn, part};
}

}  // namespace

int RecordDesc::FindFlat(std::string_view tag, std::string_view key) const {
  const auto flat = Flat();
  // A field with no key for the tag cannot be reached by any key, the empty
  // one included.
  if (key.empty() && !tag.empty()) return -1;
  // FieldName's choice made once: decoding asks this for every key it reads.
  const FieldKey name = FieldKeyOf(tag);
  if (!name) return -1;
  for (size_t i = 0; i < flat.size(); ++i) {
    // The index counts embedded fields in their place: with a base of one field embedded first,
    // the record's own first field is 1.
    if ((*flat[i].field).*name == key) return static_cast<int>(i);
  }
  return -1;
}

Found<ValidateFn> FindValidate(const RecordDesc& desc, const void* record) {
  return FindCapability(desc, record, &RecordDesc::validate, &RecordDesc::validate_chain);
}
// Needs no record, since the chain was resolved from the kind alone.
bool CanValidate(const RecordDesc& desc) { return desc.validate || desc.validate_chain.fn; }
Found<KeyFn> FindKey(const RecordDesc& desc, const void* record) {
  return FindCapability(desc, record, &RecordDesc::key, &RecordDesc::key_chain);
}
Found<NameSetFn> FindIgnoreDuplicates(const RecordDesc& desc, const void* record) {
  return FindCapability(desc, record, &RecordDesc::ignore_duplicates,
                        &RecordDesc::ignore_duplicates_chain);
}
Found<NameMapFn> FindMergedKeys(const RecordDesc& desc, const void* record) {
  return FindCapability(desc, record, &RecordDesc::merged_keys, &RecordDesc::merged_keys_chain);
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

std::span<const FlatField> GetFields(const RecordDesc& desc) { return desc.Flat(); }

std::string CallKey(ConstValueRef element) {
  const TypeDesc& t = *element.type;
  if (t.kind == TypeKind::String) return t.text(const_cast<void*>(element.ptr))->str();
  if (t.kind == TypeKind::Record) {
    // A record without a key of its own or an embedded one falls through to the panic.
    if (auto key = FindKey(t.Record(), element.ptr)) return key.fn(key.part);
  }
  Panic("list element of kind " + t.name + " has no identity. This is a bug, please file a report");
}

namespace {

// The flag is passed down the recursion, so lists inside nested records are judged in the same
// sense as the outermost value.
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
      return t.text(p)->empty();
    case TypeKind::Optional:
      // Presence alone counts: an optional holding 0 is not empty, while a plain integer 0 is.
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

std::vector<const TypeDesc*> ReachedRecords(const TypeDesc& root, bool embedded) {
  std::vector<const TypeDesc*> order{&root};
  // Marked when first reached, so kinds that refer to each other end the walk and each is listed
  // once.
  std::unordered_set<const TypeDesc*> seen{&root};
  for (size_t i = 0; i < order.size(); ++i) {
    const RecordDesc& d = order[i]->Record();
    std::vector<const TypeDesc*> reached;
    auto reach = [&](const FieldDesc& f) {
      const TypeDesc* value = &f.Type();
      while (value->kind == TypeKind::Optional || value->kind == TypeKind::List) {
        value = &value->Elem();
      }
      if (value->kind == TypeKind::Record && seen.insert(value).second) reached.push_back(value);
    };
    if (embedded) {
      for (const FieldDesc& f : d.fields) reach(f);
    } else {
      for (const FlatField& f : d.Flat()) reach(*f.field);
    }
    // Inserting right behind the current kind makes the walk depth first. If A reaches B and C,
    // and B reaches D, the list goes from A, B, C to A, B, D, C.
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(i) + 1, reached.begin(),
                 reached.end());
  }
  return order;
}

}  // namespace sorrel::record
