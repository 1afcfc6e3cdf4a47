#include "plinth/config/merge/merge.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>

#include "support/panic.hpp"

namespace sorrel::plinth::merge {

using record::ConstValueRef;
using record::FieldDesc;
using record::RecordDesc;
using record::TypeDesc;
using record::TypeKind;
using translate::PathId;
using translate::PathTable;

context::ContextPath Transcript::From(const Mapping& m) const {
  return table->ToPath(m.from, m.side == Side::Parent ? "parent" : "child");
}

context::ContextPath Transcript::To(const Mapping& m) const {
  return table->ToPath(m.to, "result");
}

namespace {

// A place of one side, interned only when a mapping names it or a place
// below it: most fields of a record are empty and never named, and the table
// may be shared with the translation sets, so it should not fill with them.
struct Place {
  mutable const Place* up = nullptr;  // null once `id` is known
  std::string_view key;               // the step below `up`: this key,
  int64_t index = -1;                 // or this index when not negative
  mutable PathId id = translate::kRoot;

  Place Key(std::string_view k) const { return Place{this, k, -1}; }
  Place At(size_t i) const { return Place{this, {}, static_cast<int64_t>(i)}; }
};

// One side's value. The copying merge reaches its const inputs through the
// same pointers with `consume` false and never writes through them.
struct Input {
  void* ptr;
  bool consume;
};

// The key a field adds to its record's paths; an embedded record adds none.
std::string_view JSONKey(const FieldDesc& field) {
  if (!field.embedded() && field.json_key.empty()) {
    Panic("no JSON struct tag for " + std::string(field.name));
  }
  return field.json_key;
}

// The identities of list elements, their texts in one buffer so that a key
// costs no allocation of its own, each hashed once.
class Keys {
 public:
  void Clear() {
    bytes_.clear();
    spans_.clear();
  }
  // A text is its own identity (read in place); a record has its Key().
  void AddIdentity(ConstValueRef element) {
    if (element.type->kind == TypeKind::String) {
      Add(element.type->text(const_cast<void*>(element.ptr))->view());
    } else {
      Add(record::CallKey(element));
    }
  }
  size_t Hash(size_t i) const { return spans_[i].hash; }
  // Whether key `i` here is key `j` of `other`.
  bool Same(size_t i, const Keys& other, size_t j) const {
    return spans_[i].hash == other.spans_[j].hash && Text(i) == other.Text(j);
  }

 private:
  struct Span {
    size_t offset, size, hash;
  };
  void Add(std::string_view key) {
    spans_.push_back(Span{bytes_.size(), key.size(), std::hash<std::string_view>{}(key)});
    bytes_.append(key);
  }
  std::string_view Text(size_t i) const {
    return std::string_view(bytes_).substr(spans_[i].offset, spans_[i].size);
  }

  std::string bytes_;
  std::vector<Span> spans_;
};

// Open addressing over the positions of an outside list (position + 1 in a
// slot; 0 marks a free one), at most half full.
class Slots {
 public:
  void Reset(size_t n) {
    size_t capacity = 16;
    while (capacity < 2 * n) capacity <<= 1;
    slots_.assign(capacity, 0);
  }
  // The slot of the position that `same` accepts, or the free slot where it belongs.
  template <typename Same>
  uint32_t& Find(size_t hash, Same same) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      uint32_t& slot = slots_[i];
      if (slot == 0 || same(slot - 1)) return slot;
    }
  }

 private:
  std::vector<uint32_t> slots_;
};

constexpr uint32_t kNone = UINT32_MAX;

// What the merge of one record pair knows about the pair's fields: which
// lists are concatenated, the handle of each keyed list, and the child's
// entries of every keyed list by (handle, key). Kept per nesting depth and
// reused, so that merging many records allocates nothing once grown.
struct Frame {
  struct Entry {
    uint32_t field;  // the list field, by position among the record's fields
    uint32_t index;  // the element's index in the child's list
    uint32_t uses;   // parent entries that merge with it, counted down as they do
    bool merged;     // some parent entry merged with it (or it removed one)
  };
  std::vector<uint8_t> exempt;            // per field
  std::vector<std::string_view> handles;  // per field
  std::vector<uint32_t> handle_ids;       // per field: the first field of the same handle
  std::vector<uint32_t> first;            // per field: its first entry
  std::vector<Entry> entries;             // field by field, element by element
  Keys child_keys;                        // one per entry
  Slots by_identity;                      // (handle, key) -> the first entry with them

  // Scratch of the keyed list being merged: its parent entries' keys and the
  // child entry each one finds.
  Keys parent_keys;
  std::vector<uint32_t> found;

  // The slot of the child's entry of `handle` whose key is `keys[i]`.
  uint32_t& IdentitySlot(uint32_t handle, const Keys& keys, size_t i) {
    const size_t hash = keys.Hash(i) ^ (static_cast<size_t>(handle) + 1) * 0x9E3779B97F4A7C15ull;
    return by_identity.Find(hash, [&](uint32_t x) {
      return handle_ids[entries[x].field] == handle && child_keys.Same(x, keys, i);
    });
  }
  // The child's first entry of `handle` whose key is `keys[i]`, or kNone.
  uint32_t Lookup(uint32_t handle, const Keys& keys, size_t i) {
    if (entries.empty()) return kNone;
    const uint32_t slot = IdentitySlot(handle, keys, i);
    return slot == 0 ? kNone : slot - 1;
  }
  void Prepare(const RecordDesc& desc, const void* parent, const void* child) {
    const size_t n = desc.fields.size();
    exempt.assign(n, 0);
    handles.assign(n, {});
    handle_ids.assign(n, 0);
    first.assign(n, 0);
    entries.clear();
    child_keys.Clear();
    const record::NameSet* ignored = nullptr;
    if (auto f = record::FindIgnoreDuplicates(desc, parent)) ignored = &f.fn(f.part);
    const record::NameMap* merged = nullptr;
    if (auto f = record::FindMergedKeys(desc, parent)) merged = &f.fn(f.part);

    for (size_t f = 0; f < n; ++f) {
      const FieldDesc& field = desc.fields[f];
      if (field.embedded() || field.Type().kind != TypeKind::List) continue;
      if (ignored && std::find(ignored->begin(), ignored->end(), field.name) != ignored->end()) {
        exempt[f] = 1;
        continue;
      }
      handles[f] = field.name;
      if (merged) {
        for (const auto& [name, handle] : *merged) {
          if (name == field.name) {
            handles[f] = handle;
            break;
          }
        }
      }
      handle_ids[f] = static_cast<uint32_t>(f);
      for (size_t g = 0; g < f; ++g) {
        if (!handles[g].empty() && handles[g] == handles[f]) {
          handle_ids[f] = handle_ids[g];
          break;
        }
      }
      first[f] = static_cast<uint32_t>(entries.size());
      const TypeDesc& t = field.Type();
      const void* list = field.Get(child);
      const size_t size = t.list_size(list);
      for (size_t j = 0; j < size; ++j) {
        entries.push_back(Entry{static_cast<uint32_t>(f), static_cast<uint32_t>(j), 0, false});
        child_keys.AddIdentity(ConstValueRef(&t.Elem(), t.list_at(const_cast<void*>(list), j)));
      }
    }
    if (entries.empty()) return;
    // Entries of one identity in the user's lists of one handle are a
    // mistake that the duplicate check reports at each one after the first.
    // Only the first counts for the parent: a parent entry merges with it, or
    // gives way to it when it is in another list. The others stay in the
    // result as the user wrote them and in the user's order, so the check
    // finds each one as it would in the user's config, at its own place.
    by_identity.Reset(entries.size());
    for (uint32_t e = 0; e < entries.size(); ++e) {
      uint32_t& slot = IdentitySlot(handle_ids[entries[e].field], child_keys, e);
      if (slot == 0) slot = e + 1;
    }
  }
};

// The field of a header entry whose absence in the child removes the header.
const record::FlatField& HeaderValue(const RecordDesc& header) {
  for (const record::FlatField& f : record::GetFields(header)) {
    if (f.field->name == "Value" && f.field->Type().kind == TypeKind::Optional) return f;
  }
  Panic("HTTPHeaders entries of kind " + std::string(header.name) +
        " have no optional Value. This is a bug, please file a report");
}

class Merger {
 public:
  Merger(PathTable& table, std::vector<Mapping>& out) : table_(table), out_(out) {}

  void Record(const RecordDesc& desc, Input p, Input c, void* r, const Place& pp, const Place& cp,
              const Place& rp, size_t depth) {
    Frame& frame = FrameAt(depth);
    frame.Prepare(desc, p.ptr, c.ptr);
    for (size_t f = 0; f < desc.fields.size(); ++f) {
      const FieldDesc& field = desc.fields[f];
      const std::string_view key = JSONKey(field);
      const Place pk = pp.Key(key), ck = cp.Key(key), rk = rp.Key(key);
      const bool embedded = field.embedded();
      Field(frame, f, field, Input{field.Get(p.ptr), p.consume}, Input{field.Get(c.ptr), c.consume},
            field.Get(r), embedded ? pp : pk, embedded ? cp : ck, embedded ? rp : rk, depth);
    }
  }

 private:
  void Field(Frame& frame, size_t f, const FieldDesc& field, Input p, Input c, void* r,
             const Place& pf, const Place& cf, const Place& rf, size_t depth) {
    const TypeDesc& t = field.Type();
    switch (t.kind) {
      case TypeKind::Bool:
      case TypeKind::Int:
      case TypeKind::String:
        Take(Side::Child, t, r, c, cf, rf, false);
        return;
      case TypeKind::Optional: {
        const bool has_child = t.opt_has(c.ptr);
        if (has_child && t.opt_has(p.ptr) && t.Elem().kind == TypeKind::Record) {
          void* content = t.opt_emplace(r);
          Record(t.Elem().Record(), Input{t.opt_get(p.ptr), p.consume},
                 Input{t.opt_get(c.ptr), c.consume}, content, pf, cf, rf, depth + 1);
          Add(Side::Parent, pf, rf);
          Add(Side::Child, cf, rf);
        } else if (has_child) {
          Take(Side::Child, t, r, c, cf, rf, false);
        } else {
          Take(Side::Parent, t, r, p, pf, rf, false);
        }
        return;
      }
      case TypeKind::Record:
        if (record::IsEmpty(ConstValueRef(&t, c.ptr))) {
          Take(Side::Parent, t, r, p, pf, rf, field.embedded());
        } else if (record::IsEmpty(ConstValueRef(&t, p.ptr))) {
          Take(Side::Child, t, r, c, cf, rf, field.embedded());
        } else {
          Record(t.Record(), p, c, r, pf, cf, rf, depth + 1);
          if (!field.embedded()) {
            Add(Side::Parent, pf, rf);
            Add(Side::Child, cf, rf);
          }
        }
        return;
      case TypeKind::List:
        if (frame.exempt[f]) {
          Concatenate(t, p, c, r, pf, cf, rf);
        } else {
          KeyedList(frame, f, field, p, c, r, pf, cf, rf, depth);
        }
        return;
      case TypeKind::Map:
        break;
    }
    Panic("unreachable code reached");
  }

  // Lists whose entries may repeat: the parent's, then the child's.
  void Concatenate(const TypeDesc& t, Input p, Input c, void* r, const Place& pf, const Place& cf,
                   const Place& rf) {
    const size_t np = t.list_size(p.ptr), nc = t.list_size(c.ptr);
    if (np + nc == 0) return;
    t.list_resize(r, np + nc);
    t.list_set_present(r, true);
    size_t n = 0;
    for (auto [side, in, from, size] :
         {std::tuple{Side::Parent, p, &pf, np}, std::tuple{Side::Child, c, &cf, nc}}) {
      for (size_t i = 0; i < size; ++i, ++n) {
        const Place fi = from->At(i), ri = rf.At(n);
        Take(side, t.Elem(), t.list_at(r, n), Input{t.list_at(in.ptr, i), in.consume}, fi, ri,
             false);
      }
    }
    if (np > 0) Add(Side::Parent, pf, rf);
    if (nc > 0) Add(Side::Child, cf, rf);
  }

  void KeyedList(Frame& frame, size_t f, const FieldDesc& field, Input p, Input c, void* r,
                 const Place& pf, const Place& cf, const Place& rf, size_t depth) {
    const TypeDesc& t = field.Type();
    const TypeDesc& et = t.Elem();
    const size_t np = t.list_size(p.ptr), nc = t.list_size(c.ptr);
    if (np + nc == 0) return;

    // Every key is worked out before anything is taken, as taking may move.
    const uint32_t handle = frame.handle_ids[f];
    frame.parent_keys.Clear();
    frame.found.clear();
    for (size_t i = 0; i < np; ++i) {
      frame.parent_keys.AddIdentity(ConstValueRef(&et, t.list_at(p.ptr, i)));
      const uint32_t e = frame.Lookup(handle, frame.parent_keys, i);
      frame.found.push_back(e);
      if (e != kNone && frame.entries[e].field == f) {
        ++frame.entries[e].uses;
        frame.entries[e].merged = true;
      }
    }
    const record::FlatField* header_value =
        field.name == "HTTPHeaders" && et.kind == TypeKind::Record ? &HeaderValue(et.Record())
                                                                   : nullptr;

    t.list_resize(r, np + nc);
    t.list_set_present(r, true);
    size_t n = 0;
    bool from_parent = false, from_child = false;
    for (size_t i = 0; i < np; ++i) {
      const Input pe{t.list_at(p.ptr, i), p.consume};
      const Place pi = pf.At(i);
      const uint32_t e = frame.found[i];
      if (e == kNone) {
        const Place ri = rf.At(n);
        Take(Side::Parent, et, t.list_at(r, n++), pe, pi, ri, false);
        from_parent = true;
        continue;
      }
      Frame::Entry& entry = frame.entries[e];
      // The child holds this identity in another list of the same handle,
      // and that entry stands in for this one.
      if (entry.field != f) continue;
      from_parent = from_child = true;
      // A child entry that several parent entries merge with is copied
      // until the last of them.
      const Input ce{t.list_at(c.ptr, entry.index), c.consume && --entry.uses == 0};
      const Place ci = cf.At(entry.index);
      switch (et.kind) {
        case TypeKind::Bool:
        case TypeKind::Int:
        case TypeKind::String: {
          const Place ri = rf.At(n);
          Take(Side::Child, et, t.list_at(r, n++), ce, ci, ri, false);
          break;
        }
        case TypeKind::Record: {
          if (header_value && !header_value->field->Type().opt_has(header_value->Get(ce.ptr))) {
            break;  // a child header without a value removes the header
          }
          const Place ri = rf.At(n);
          Record(et.Record(), pe, ce, t.list_at(r, n++), pi, ci, ri, depth + 1);
          Add(Side::Parent, pi, ri);
          Add(Side::Child, ci, ri);
          break;
        }
        default:
          Panic("List of pointers or slices or something else weird");
      }
    }
    const uint32_t first = frame.first[f];
    for (size_t j = 0; j < nc; ++j) {
      if (frame.entries[first + j].merged) continue;  // merged above, or removed
      const Place cj = cf.At(j), ri = rf.At(n);
      Take(Side::Child, et, t.list_at(r, n++), Input{t.list_at(c.ptr, j), c.consume}, cj, ri,
           false);
      from_child = true;
    }
    t.list_resize(r, n);
    if (from_parent) Add(Side::Parent, pf, rf);
    if (from_child) Add(Side::Child, cf, rf);
  }

  // The result place takes one side's whole value, and the value is
  // transcribed from there. It is read back from the result, which is the
  // same value whether it was copied or moved.
  void Take(Side side, const TypeDesc& t, void* r, Input in, const Place& from, const Place& to,
            bool embedded) {
    if (in.consume) {
      t.move_assign(r, in.ptr);
    } else {
      t.assign(r, in.ptr);
    }
    Transcribe(side, ConstValueRef(&t, r), from, to, embedded);
  }

  // Adds a mapping for everything non-empty in `v`, innermost first; tells
  // whether it added any.
  bool Transcribe(Side side, ConstValueRef v, const Place& from, const Place& to, bool embedded) {
    const TypeDesc& t = *v.type;
    void* ptr = const_cast<void*>(v.ptr);
    switch (t.kind) {
      case TypeKind::Bool:
      case TypeKind::Int:
      case TypeKind::String:
        if (record::IsEmpty(v)) return false;
        Add(side, from, to);
        return true;
      case TypeKind::Optional:
        if (!t.opt_has(ptr)) return false;
        if (t.Elem().kind == TypeKind::Record) {
          return Transcribe(side, ConstValueRef(&t.Elem(), t.opt_get(ptr)), from, to, false);
        }
        Add(side, from, to);  // a present optional counts, whatever it holds
        return true;
      case TypeKind::List: {
        bool any = false;
        const size_t size = t.list_size(ptr);
        for (size_t i = 0; i < size; ++i) {
          const Place fi = from.At(i), ti = to.At(i);
          any |= Transcribe(side, ConstValueRef(&t.Elem(), t.list_at(ptr, i)), fi, ti, false);
        }
        // A list written empty is a place of its own, as the translator
        // records it: without the mapping, a finding there would lose its
        // source line.
        if (size == 0 && t.list_present(ptr)) any = true;
        if (any) Add(side, from, to);
        return any;
      }
      case TypeKind::Record: {
        bool any = false;
        for (const FieldDesc& field : t.Record().fields) {
          const std::string_view key = JSONKey(field);
          const Place fk = from.Key(key), tk = to.Key(key);
          const bool e = field.embedded();
          any |= Transcribe(side, ConstValueRef(&field.Type(), field.Get(ptr)), e ? from : fk,
                            e ? to : tk, e);
        }
        if (any && !embedded) Add(side, from, to);
        return any;
      }
      case TypeKind::Map:
        break;
    }
    Panic("unreachable code reached");
  }

  PathId Node(const Place& place) {
    if (place.up) {
      const PathId base = Node(*place.up);
      place.id = place.index < 0 ? table_.Child(base, place.key) : table_.Index(base, place.index);
      place.up = nullptr;  // known from now on: later mappings of it cost nothing
    }
    return place.id;
  }

  void Add(Side side, const Place& from, const Place& to) {
    const PathId f = Node(from);
    out_.push_back(Mapping{side, f, Node(to)});
  }

  Frame& FrameAt(size_t depth) {
    while (frames_.size() <= depth) frames_.push_back(std::make_unique<Frame>());
    return *frames_[depth];
  }

  PathTable& table_;
  std::vector<Mapping>& out_;
  std::vector<std::unique_ptr<Frame>> frames_;
};

Transcript Run(record::ValueRef parent, bool consume, record::ValueRef child,
               record::ValueRef result, std::shared_ptr<PathTable> table) {
  if (parent.type != child.type || parent.type != result.type ||
      parent.type->kind != TypeKind::Record) {
    Panic("MergeStructTranscribe needs records of one kind, not " + parent.type->name + ", " +
          child.type->name + " and " + result.type->name + ". This is a bug, please file a report");
  }
  Transcript out;
  out.table = table ? std::move(table) : std::make_shared<PathTable>();
  const Place root{};
  Merger(*out.table, out.Mappings)
      .Record(parent.type->Record(), Input{parent.ptr, consume}, Input{child.ptr, consume},
              result.ptr, root, root, root, 0);
  return out;
}

}  // namespace

Transcript MergeRecords(ConstValueRef parent, ConstValueRef child, record::ValueRef result,
                        std::shared_ptr<PathTable> table) {
  return Run(record::ValueRef{parent.type, const_cast<void*>(parent.ptr)}, false,
             record::ValueRef{child.type, const_cast<void*>(child.ptr)}, result, std::move(table));
}

Transcript MergeRecordsConsuming(record::ValueRef parent, record::ValueRef child,
                                 record::ValueRef result, std::shared_ptr<PathTable> table) {
  return Run(parent, true, child, result, std::move(table));
}

}  // namespace sorrel::plinth::merge
