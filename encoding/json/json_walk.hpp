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
// a member's value, and Close(char, size_t written) with ']' or '}'. A sink
// may instead take a record's member in one call, Member(before, key,
// piece), where `piece` is the member's key as JSON text between a comma
// and ": " (`,"path": `), made once per record kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/record.hpp"

namespace sorrel::encoding {
namespace internal {

// What the walk needs of a record kind, worked out once per kind and thread
// from its description: the members it may write, each at its offset from
// the record (fields are plain members and bases, so an offset holds for
// every value of the kind), and every field below the record, nested
// records' included, for the omission test of the record as a member.
struct JSONPlan {
  struct Member {
    std::string_view key;  // the description's own text
    std::string piece;     // ,"key":<space>
    const record::TypeDesc* type = nullptr;
    size_t offset = 0;
    const JSONPlan* record = nullptr;  // a record member's plan
    bool omit_empty = false;
  };
  struct Leaf {
    const record::TypeDesc* type = nullptr;
    size_t offset = 0;
  };
  std::vector<Member> members;
  std::vector<Leaf> leaves;
};

// The plan of record kind `t`, kept for the thread: sinks on several threads
// share nothing.
const JSONPlan& JSONPlanFor(const record::TypeDesc& t);

// record::IsZeroForOmission of a record of the plan's kind.
bool IsZeroRecord(const JSONPlan& plan, const void* p);

// record::IsZeroForOmission of a value that is no record, as the walk tests
// a member before writing it.
inline bool IsZeroLeaf(const record::TypeDesc& t, const void* p) {
  using record::TypeKind;
  switch (t.kind) {
    case TypeKind::Bool:
      return !*static_cast<const bool*>(p);
    case TypeKind::Int:
      return *static_cast<const int64_t*>(p) == 0;
    case TypeKind::String:
      return t.text(const_cast<void*>(p))->empty();
    case TypeKind::Optional:
      return !t.opt_has(p);
    case TypeKind::List:
      return t.list_size(p) == 0;
    case TypeKind::Map:
      return static_cast<const record::StringMap*>(p)->empty();
    case TypeKind::Record:
      break;  // records are tested by their plans' leaves
  }
  return record::IsZeroForOmission(record::ConstValueRef(&t, p));
}

template <typename Sink>
void WalkRecord(Sink& sink, const JSONPlan& plan, const void* p);

template <typename Sink>
void WalkJSONValue(Sink& sink, const record::TypeDesc& t, const void* p);

// A value the record walk could not write itself.
template <typename Sink>
inline void WalkScalarOr(Sink& sink, const record::TypeDesc& t, const void* p) {
  switch (t.kind) {
    case record::TypeKind::Bool:
      sink.Bool(*static_cast<const bool*>(p));
      return;
    case record::TypeKind::Int:
      sink.Int(*static_cast<const int64_t*>(p));
      return;
    case record::TypeKind::String:
      sink.Text(t.text(const_cast<void*>(p))->view());
      return;
    default:
      WalkJSONValue(sink, t, p);
  }
}

template <typename Sink>
void WalkJSONValue(Sink& sink, const record::TypeDesc& t, const void* p) {
  using record::TypeKind;
  // The access functions of a TypeDesc take mutable addresses; nothing here
  // writes through them.
  void* mp = const_cast<void*>(p);
  switch (t.kind) {
    case TypeKind::Bool:
    case TypeKind::Int:
    case TypeKind::String:
      WalkScalarOr(sink, t, p);
      return;
    case TypeKind::Optional:
      if (!t.opt_has(p)) {
        sink.Null();
      } else {
        record::OptionalSlot slot;
        WalkScalarOr(sink, t.Elem(), record::OptionalContent(t, p, slot).ptr);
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
      const JSONPlan* plan = elem.kind == TypeKind::Record && n != 0 ? &JSONPlanFor(elem) : nullptr;
      for (size_t i = 0; i < n; ++i) {
        sink.Next(i);
        if (plan) {
          WalkRecord(sink, *plan, t.list_at(mp, i));
        } else {
          WalkScalarOr(sink, elem, t.list_at(mp, i));
        }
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
    case TypeKind::Record:
      WalkRecord(sink, JSONPlanFor(t), p);
      return;
  }
}

template <typename Sink>
void WalkRecord(Sink& sink, const JSONPlan& plan, const void* p) {
  size_t n = 0;
  sink.Open('{');
  for (const JSONPlan::Member& m : plan.members) {
    const void* fp = static_cast<const char*>(p) + m.offset;
    if (m.omit_empty && (m.record ? IsZeroRecord(*m.record, fp) : IsZeroLeaf(*m.type, fp))) continue;
    if constexpr (requires { sink.Member(n, m.key, std::string_view(m.piece)); }) {
      sink.Member(n, m.key, std::string_view(m.piece));
    } else {
      sink.Next(n);
      sink.Key(m.key);
    }
    ++n;
    if (m.record) {
      WalkRecord(sink, *m.record, fp);
    } else {
      WalkScalarOr(sink, *m.type, fp);
    }
  }
  sink.Close('}', n);
}

}  // namespace internal

template <typename Sink>
void WalkJSON(Sink& sink, const record::TypeDesc& t, const void* p) {
  internal::WalkJSONValue(sink, t, p);
}

}  // namespace sorrel::encoding
