// WriteJSON serialises any record (or any value of a record field kind) as
// JSON, compact or indented by two spaces:
//
//   plinth::v3_4_experimental::Config cfg;
//   cfg.Plinth.Version = "3.4.0-experimental";
//   WriteJSON(cfg, false);  // {"plinth":{"version":"3.4.0-experimental"}}
//   WriteJSON(cfg, true);   // "{\n  \"plinth\": {\n    \"version\": ...\n  }\n}"
//
// Members follow the declaration order of the record's fields, with the
// fields of embedded records in their place; fields without a JSON key are
// never written, and omit-empty fields are left out when
// record::IsZeroForOmission holds. Without omit-empty, an absent optional or
// list is written as null. Map keys come in byte order, texts are escaped by
// AppendJSONString, so any bytes give valid JSON. Neither form ends with a
// newline.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "encoding/json/json_string.hpp"
#include "record/record.hpp"
#include "support/grow.hpp"

namespace sorrel::encoding {

// The text of JSON tokens, written straight into the caller's buffer: the
// sink of WalkJSON behind WriteJSON, and the writer of any other JSON Sorrel
// makes (the editor schemas), so that every JSON text has one layout.
// Whether a member is the first of its object is only known once the
// omission rules have run on the ones before it, so each container counts
// what it has written and the separators and the closing line follow from
// that count. The buffer grows fourfold (ReserveFor).
class JSONTextWriter {
 public:
  JSONTextWriter(std::string& out, bool pretty) : out_(out), pretty_(pretty) {}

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
    ahead_.Room(out_, s.size() + kSlack);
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

  // A record's member: its key already quoted, with the comma ahead of it
  // and the space the indented form puts after the colon (`,"path": `).
  void Member(size_t before, std::string_view, std::string_view piece) {
    if (pretty_) {
      if (before != 0) out_.push_back(',');
      Indent();
      out_.append(piece.substr(1));
    } else {
      out_.append(piece.substr(before == 0, piece.size() - 1 - (before == 0)));
    }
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
  FaultAhead ahead_;
};

// Appends the JSON of `value` to `out`.
void AppendJSON(std::string& out, record::ConstValueRef value, bool pretty);

// `expected`, the length the text is likely to reach (the input's, say),
// is reserved up front: pages reserved and never written cost nothing.
std::string WriteJSON(record::ConstValueRef value, bool pretty, size_t expected = 0);

template <typename T>
requires(!std::is_convertible_v<T, record::ConstValueRef>) std::string
    WriteJSON(const T& value, bool pretty) {
  return WriteJSON(record::Ref(value), pretty);
}

}  // namespace sorrel::encoding
