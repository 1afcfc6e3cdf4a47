#include "encoding/json/json_walk.hpp"

#include <unordered_map>

#include "encoding/json/json_string.hpp"

namespace sorrel::encoding::internal {
namespace {

using record::TypeDesc;
using record::TypeKind;

// The fields of the record at `at` in the sample, nested records' in their
// place: the fields EmptyImpl looks at, in its order.
void AddLeaves(JSONPlan& plan, const TypeDesc& t, const record::FieldOffsets& offsets, void* at) {
  for (const record::FlatField& flat : record::GetFields(t.Record())) {
    const TypeDesc& ft = flat.field->Type();
    if (ft.kind == TypeKind::Record) {
      AddLeaves(plan, ft, offsets, flat.Get(at));
    } else {
      plan.leaves.push_back({&ft, offsets.Of(flat, at)});
    }
  }
}

void Build(JSONPlan& plan, const TypeDesc& t) {
  const record::FieldOffsets offsets(t);
  for (const record::FlatField& flat : record::GetFields(t.Record())) {
    const record::FieldDesc& f = *flat.field;
    if (f.json_key.empty()) continue;  // a source-only field
    JSONPlan::Member m;
    m.key = f.json_key;
    m.piece = ",";
    AppendJSONString(m.piece, f.json_key);
    m.piece += ": ";
    m.type = &f.Type();
    m.offset = offsets.Of(flat);
    m.omit_empty = f.omit_empty();
    if (m.type->kind == TypeKind::Record) m.record = &JSONPlanFor(*m.type);
    plan.members.push_back(std::move(m));
  }
  AddLeaves(plan, t, offsets, offsets.sample());
}

}  // namespace

const JSONPlan& JSONPlanFor(const TypeDesc& t) {
  // Nodes of an unordered_map stay where they are, so plans may point to
  // each other.
  thread_local std::unordered_map<const TypeDesc*, JSONPlan> plans;
  auto [it, fresh] = plans.try_emplace(&t);
  JSONPlan& plan = it->second;
  if (fresh) Build(plan, t);
  return plan;
}

bool IsZeroRecord(const JSONPlan& plan, const void* p) {
  for (const JSONPlan::Leaf& leaf : plan.leaves) {
    if (!IsZeroLeaf(*leaf.type, static_cast<const char*>(p) + leaf.offset)) return false;
  }
  return true;
}

}  // namespace sorrel::encoding::internal
