#include "encoding/json/json_write.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "encoding/json/json_string.hpp"
#include "encoding/json/json_walk.hpp"
#include "support/grow.hpp"

namespace sorrel::encoding {
namespace {

// The sink of WalkJSON that writes straight into the caller's buffer.
// Whether a member is the first of its object is only known once the
// omission rules have run on the ones before it, so each container counts
// what it has written and the separators and the closing line follow from
// that count.
// The buffer grows fourfold (ReserveFor).
class Writer {
 public:
  Writer(std::string& out, bool pretty) : out_(out), pretty_(pretty) {}

  void Null() { out_.append("null"); }
  void Bool(bool b) { out_.append(b ? std::string_view("true") : std::string_view("false")); }
  void Int(int64_t n) {
    char buf[24];  // INT64_MIN takes 20
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out_.append(buf, end);
  }

  // The slack also covers the punctuation, number or indentation that
  // follows; anything longer still fits through std::string's own growth.
  void Text(std::string_view s) {
    constexpr size_t kSlack = 64;
    ReserveFor(out_, s.size() + kSlack);
    AppendJSONString(out_, s);
  }

  void Open(char c) {
    out_.push_back(c);
    ++depth_;
  }

  // Before the member or element that has `before` others ahead of it.
  void Next(size_t before) {
    if (before != 0) out_.push_back(',');
    if (pretty_) Indent();
  }

  void Key(std::string_view key) {
    Text(key);
    out_.append(pretty_ ? std::string_view(": ") : std::string_view(":"));
  }

  // An empty container stays on its line: {} and [].
  void Close(char c, size_t written) {
    --depth_;
    if (pretty_ && written != 0) Indent();
    out_.push_back(c);
  }

 private:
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
  Writer writer(out, pretty);
  WalkJSON(writer, *value.type, value.ptr);
}

std::string WriteJSON(record::ConstValueRef value, bool pretty) {
  std::string out;
  out.reserve(4096);  // a small config in one go
  AppendJSON(out, value, pretty);
  return out;
}

}  // namespace sorrel::encoding
