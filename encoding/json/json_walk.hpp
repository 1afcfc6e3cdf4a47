// WalkJSON: the JSON form of any record, as a walk that hands each token to
// a sink, so that the text writer (json_write.hpp) and the value tree of the
// same form (json_tree.hpp) follow one set of rules:
//
//   members in the declaration order of the record's fields, with the fields
//   of embedded records in their place; fields without a JSON key never
//   written, omit-empty fields left out when record::IsZeroForOmission holds,
//   an absent optional or list without omit-empty written as null; map keys
//   in byte order.
//
// A sink has Null(), Bool(bool), Int(int64_t), Text(std::string_view),
// Open(char) with '[' or '{', Next(size_t before) ahead of each element or
// member (`before` of them written already), Key(std::string_view) ahead of
// a member's value, and Close(char, size_t written) with ']' or '}'.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/record.hpp"

namespace sorrel::encoding {

template <typename Sink>
void WalkJSON(Sink& sink, const record::TypeDesc& t, const void* p) {
  using record::TypeKind;
  // The access functions of a TypeDesc take mutable addresses; nothing here
  // writes through them.
  void* mp = const_cast<void*>(p);
  switch (t.kind) {
    case TypeKind::Bool:
      sink.Bool(*static_cast<const bool*>(p));
      return;
    case TypeKind::Int:
      sink.Int(*static_cast<const int64_t*>(p));
      return;
    case TypeKind::String:
      sink.Text(t.text(mp)->view());
      return;
    case TypeKind::Optional:
      if (!t.opt_has(p)) {
        sink.Null();
      } else {
        record::OptionalSlot slot;
        WalkJSON(sink, t.Elem(), record::OptionalContent(t, p, slot).ptr);
      }
      return;
    case TypeKind::List: {
      if (!t.list_present(p)) {
        sink.Null();
        return;
      }
      const record::TypeDesc& elem = t.Elem();
      const size_t n = t.list_size(p);
      sink.Open('[');
      for (size_t i = 0; i < n; ++i) {
        sink.Next(i);
        WalkJSON(sink, elem, t.list_at(mp, i));
      }
      sink.Close(']', n);
      return;
    }
    case TypeKind::Map: {
      size_t n = 0;
      sink.Open('{');
      for (const auto& [key, value] : *static_cast<const record::StringMap*>(p)) {
        sink.Next(n++);
        sink.Key(key);
        sink.Text(value);
      }
      sink.Close('}', n);
      return;
    }
    case TypeKind::Record: {
      size_t n = 0;
      sink.Open('{');
      for (const record::FlatField& flat : record::GetFields(t.Record())) {
        const record::FieldDesc& f = *flat.field;
        if (f.json_key.empty()) continue;  // a source-only field
        const record::TypeDesc& ft = f.Type();
        const void* fp = flat.Get(p);
        if (f.omit_empty() && record::IsZeroForOmission(record::ConstValueRef(&ft, fp))) continue;
        sink.Next(n++);
        sink.Key(f.json_key);
        WalkJSON(sink, ft, fp);
      }
      sink.Close('}', n);
      return;
    }
  }
}

}  // namespace sorrel::encoding
