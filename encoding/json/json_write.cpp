#include "encoding/json/json_write.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "encoding/json/json_string.hpp"

namespace sorrel::encoding {
namespace {

using record::TypeDesc;
using record::TypeKind;

// Writes straight into the caller's buffer. Whether a member is the first of
// its object is only known once the omission rules have run on the ones
// before it, so each container counts what it has written and the separators
// and the closing line follow from that count.
//
// The buffer grows fourfold rather than by std::string's doubling: a large
// output is then moved, and its fresh pages touched, far less often than it
// is written (with doubling, growing cost as much as writing). The space
// reserved beyond its end is never written.
class Writer {
 public:
  Writer(std::string& out, bool pretty) : out_(out), pretty_(pretty) {}

  void Value(const TypeDesc& t, const void* p) {
    // The access functions of a TypeDesc take mutable addresses; nothing
    // here writes through them.
    void* mp = const_cast<void*>(p);
    switch (t.kind) {
      case TypeKind::Bool:
        out_.append(*static_cast<const bool*>(p) ? std::string_view("true")
                                                 : std::string_view("false"));
        return;
      case TypeKind::Int: {
        char buf[24];  // INT64_MIN takes 20
        auto end = std::to_chars(buf, buf + sizeof buf, *static_cast<const int64_t*>(p)).ptr;
        out_.append(buf, end);
        return;
      }
      case TypeKind::String:
        Text(*t.str(mp));
        return;
      case TypeKind::Optional:
        if (!t.opt_has(p)) {
          out_.append("null");
        } else {
          Value(t.Elem(), t.opt_get(mp));
        }
        return;
      case TypeKind::List: {
        if (!t.list_present(p)) {
          out_.append("null");
          return;
        }
        const TypeDesc& elem = t.Elem();
        const size_t n = t.list_size(p);
        Open('[');
        for (size_t i = 0; i < n; ++i) {
          Next(i);
          Value(elem, t.list_at(mp, i));
        }
        Close(']', n);
        return;
      }
      case TypeKind::Map: {
        size_t n = 0;
        Open('{');
        for (const auto& [key, value] : *static_cast<const record::StringMap*>(p)) {
          Next(n++);
          Key(key);
          Text(value);
        }
        Close('}', n);
        return;
      }
      case TypeKind::Record: {
        size_t n = 0;
        Open('{');
        for (const record::FlatField& flat : record::GetFields(t.Record())) {
          const record::FieldDesc& f = *flat.field;
          if (f.json_key.empty()) continue;  // a source-only field
          const TypeDesc& ft = f.Type();
          const void* fp = flat.Get(p);
          if (f.omit_empty() && record::IsZeroForOmission(record::ConstValueRef(&ft, fp))) {
            continue;
          }
          Next(n++);
          Key(f.json_key);
          Value(ft, fp);
        }
        Close('}', n);
        return;
      }
    }
  }

 private:
  void Open(char c) {
    out_.push_back(c);
    ++depth_;
  }

  // Before the member or element that has `before` others ahead of it.
  void Next(size_t before) {
    if (before != 0) out_.push_back(',');
    if (pretty_) Indent();
  }

  // An empty container stays on its line: {} and [].
  void Close(char c, size_t written) {
    --depth_;
    if (pretty_ && written != 0) Indent();
    out_.push_back(c);
  }

  void Key(std::string_view key) {
    Text(key);
    out_.append(pretty_ ? std::string_view(": ") : std::string_view(":"));
  }

  // The slack also covers the punctuation, number or indentation that
  // follows; anything longer still fits through std::string's own growth.
  void Text(std::string_view s) {
    constexpr size_t kSlack = 64;
    if (out_.capacity() - out_.size() < s.size() + kSlack) {
      out_.reserve(std::max(4 * out_.capacity(), out_.size() + s.size() + kSlack));
    }
    AppendJSONString(out_, s);
  }

  void Indent() {
    out_.push_back('\n');
    out_.append(2 * static_cast<size_t>(depth_), ' ');
  }

  std::string& out_;
  const bool pretty_;
  int depth_ = 0;
};

}  // namespace

void AppendJSON(std::string& out, record::ConstValueRef value, bool pretty) {
  Writer(out, pretty).Value(*value.type, value.ptr);
}

std::string WriteJSON(record::ConstValueRef value, bool pretty) {
  std::string out;
  out.reserve(4096);  // a small config in one go
  AppendJSON(out, value, pretty);
  return out;
}

}  // namespace sorrel::encoding
