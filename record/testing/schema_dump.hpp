// A text dump of a schema, for golden tests that pin every record reachable
// from a root: its namespace, its fields in order with their keys, kinds and
// flags, and the capabilities it answers (its own, or which embedded record
// answers for it). A wrong order, key or kind shows as one changed line.
//
//   EXPECT_EQ(DumpSchema(*TypeOf<Config>()), ReadFile("testdata/schema.txt"));
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "record/record.hpp"

namespace sorrel::record::testing {

namespace schema_dump_internal {

inline std::string NamespaceOf(const RecordDesc& d) {
  if (!d.type) return "?";
  int status = 0;
  char* name = abi::__cxa_demangle(d.type->name(), nullptr, nullptr, &status);
  std::string full = status == 0 && name ? name : d.type->name();
  std::free(name);
  // The arguments of a templated record name other namespaces.
  full = full.substr(0, full.find('<'));
  auto pos = full.rfind("::");
  return pos == std::string::npos ? "" : full.substr(0, pos);
}

// The embedded record that sits at `part` inside `record`, deepest first (a
// record's first embedded record shares its address); "" when none does.
inline std::string EmbeddedAt(const RecordDesc& d, const void* record, const void* part) {
  for (const FieldDesc& f : d.fields) {
    if (!f.embedded() || f.Type().kind != TypeKind::Record) continue;
    const void* sub = f.Get(record);
    const RecordDesc& sd = f.Type().Record();
    std::string deeper = EmbeddedAt(sd, sub, part);
    if (!deeper.empty()) return deeper;
    if (sub == part) return std::string(sd.name);
  }
  return "";
}

template <typename Fn>
std::string Capability(std::string label, const RecordDesc& d, Fn own, const void* obj,
                       Found<Fn> found) {
  if (!found) return "";
  if (own) return " " + label;
  return " " + label + " via " + EmbeddedAt(d, obj, found.part);
}

inline void NamedTexts(const TypeDesc& t, std::set<std::string>& texts) {
  switch (t.kind) {
    case TypeKind::Optional:
    case TypeKind::List:
      NamedTexts(t.Elem(), texts);
      break;
    case TypeKind::String:
      if (t.name != "string") texts.insert("text " + t.name + (t.validate ? " validate" : ""));
      break;
    default:
      break;
  }
}

}  // namespace schema_dump_internal

// Records in the order they are first reached (fields in declaration order,
// depth first), then the named text kinds in name order.
inline std::string DumpSchema(const TypeDesc& root) {
  using namespace schema_dump_internal;
  std::set<std::string> texts;
  std::string out;
  for (const TypeDesc* record : ReachedRecords(root, true)) {
    const TypeDesc& t = *record;
    const RecordDesc& d = t.Record();
    for (const FieldDesc& f : d.fields) NamedTexts(f.Type(), texts);

    std::unique_ptr<void, void (*)(void*)> obj(t.create(), t.destroy);
    out += "record " + std::string(d.name) + " in " + NamespaceOf(d);
    out += Capability(d.validate_takes_rules ? "validate(rules)" : "validate", d, d.validate,
                      obj.get(), FindValidate(d, obj.get()));
    out += Capability("key", d, d.key, obj.get(), FindKey(d, obj.get()));
    if (auto ign = FindIgnoreDuplicates(d, obj.get())) {
      std::string names;
      for (std::string_view n : ign.fn(ign.part))
        names += (names.empty() ? "" : ",") + std::string(n);
      out += Capability("ignoreDuplicates=" + names, d, d.ignore_duplicates, obj.get(), ign);
    }
    if (auto merged = FindMergedKeys(d, obj.get())) {
      std::string pairs;
      for (auto [field, list] : merged.fn(merged.part)) {
        pairs += (pairs.empty() ? "" : ",") + std::string(field) + ">" + std::string(list);
      }
      out += Capability("mergedKeys=" + pairs, d, d.merged_keys, obj.get(), merged);
    }
    out += "\n";
    for (const FieldDesc& f : d.fields) {
      out += "  " + std::string(f.name);
      if (!f.yaml_key.empty()) out += " yaml=" + std::string(f.yaml_key);
      if (!f.json_key.empty()) out += " json=" + std::string(f.json_key);
      out += " " + (f.embedded() ? "embedded " + f.Type().name : f.Type().name);
      if (f.omit_empty()) out += " omitempty";
      if (f.auto_skip()) out += " auto_skip";
      out += "\n";
    }
  }
  for (const std::string& text : texts) out += text + "\n";
  return out;
}

// The golden file's text; with SORREL_UPDATE_GOLDEN set, `text` is written
// there first, so a changed schema is accepted by reading the diff.
inline std::string Golden(const std::string& path, const std::string& text) {
  if (std::getenv("SORREL_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << text;
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace sorrel::record::testing
