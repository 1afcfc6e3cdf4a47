#include "encoding/yaml/yaml_emit.hpp"

#include <yaml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "support/utf8.hpp"
#include "encoding/yaml/natural_order.hpp"

namespace sorrel::encoding {
namespace {

using namespace std::string_view_literals;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Plain texts that YAML 1.1 or 1.2 readers resolve to null, a boolean, a merge
// key or a value key.
constexpr std::array kReservedWords = {
    "~"sv,     "null"sv,  "Null"sv,  "NULL"sv, "true"sv, "True"sv, "TRUE"sv,
    "false"sv, "False"sv, "FALSE"sv, "yes"sv,  "Yes"sv,  "YES"sv,  "no"sv,
    "No"sv,    "NO"sv,    "on"sv,    "On"sv,   "ON"sv,   "off"sv,  "Off"sv,
    "OFF"sv,   "y"sv,     "Y"sv,     "n"sv,    "N"sv,    "<<"sv,   "="sv,
};

// Whether a plain `s` could read as a number in any YAML form: decimal,
// 0x/0o/0b, 1.1's octal, underscores and base 60, exponents, .inf and .nan.
// Generous on purpose: quoting a text that needed none costs nothing.
bool LooksNumeric(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  if (s.size() == 4 && s[0] == '.') {
    std::string lower;
    for (char c : s) lower.push_back(static_cast<char>(c | 0x20));
    if (lower == ".inf" || lower == ".nan") return true;
  }
  if (s.size() > 2 && s[0] == '0' && std::string_view("xXoObB").find(s[1]) != s.npos) {
    return std::all_of(s.begin() + 2, s.end(), [](char c) {
      return std::isxdigit(static_cast<unsigned char>(c)) || c == '_';
    });
  }
  if (!IsDigit(s[0]) && s[0] != '.') return false;
  size_t i = 0;
  while (i < s.size() && (IsDigit(s[i]) || s[i] == '_' || s[i] == '.' || s[i] == ':')) ++i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = i;
    while (i < s.size() && (IsDigit(s[i]) || s[i] == '_')) ++i;
    if (i == digits) return false;
  }
  return i == s.size();
}

// Four digits and a dash start every YAML 1.1 timestamp (2001-12-14,
// 2001-12-14t21:59:43.10-05:00, ...).
bool LooksLikeTimestamp(std::string_view s) {
  return s.size() >= 6 && IsDigit(s[0]) && IsDigit(s[1]) && IsDigit(s[2]) && IsDigit(s[3]) &&
         s[4] == '-' && IsDigit(s[5]);
}

bool IsIndicator(char c) {
  return std::string_view("-?:,[]{}#&*!|>'\"%@`").find(c) != std::string_view::npos;
}

// Characters the emitter cannot write in a plain or literal text and escapes
// in a double-quoted one: controls (tab included), DEL, C1 controls, the byte
// order mark, the noncharacters U+FFFE and U+FFFF, and anything beyond the
// Basic Multilingual Plane.
bool IsSpecial(uint32_t r) {
  return (r < 0x20 && r != '\n') || (r >= 0x7f && r <= 0x9f) || r == 0xfeff || r >= 0xfffe;
}

// Line breaks besides \n, which only a double-quoted text keeps as they are.
bool IsOtherBreak(uint32_t r) { return r == '\r' || r == 0x85 || r == 0x2028 || r == 0x2029; }

struct TextFacts {
  bool valid = true;
  bool newline = false;
  bool other_break = false;
  bool special = false;
};

TextFacts Examine(std::string_view s) {
  TextFacts f;
  for (size_t i = 0; i < s.size();) {
    uint32_t r;
    size_t n = DecodeRune(s, i, &r);
    if (n == 0) {
      f.valid = false;
      return f;
    }
    f.newline |= r == '\n';
    f.other_break |= IsOtherBreak(r);
    f.special |= IsSpecial(r);
    i += n;
  }
  return f;
}

bool CanStandPlain(std::string_view s) {
  if (s.empty() || s.front() == ' ' || s.back() == ' ' || s.back() == ':') return false;
  if (IsIndicator(s.front()) || s.starts_with("...")) return false;
  if (s.find(": ") != s.npos || s.find(" #") != s.npos) return false;
  if (std::find(kReservedWords.begin(), kReservedWords.end(), s) != kReservedWords.end()) {
    return false;
  }
  return !LooksNumeric(s) && !LooksLikeTimestamp(s);
}

class Emitter {
 public:
  Emitter() {
    yaml_emitter_initialize(&emitter_);
    yaml_emitter_set_output(&emitter_, &Emitter::Write, &out_);
    yaml_emitter_set_encoding(&emitter_, YAML_UTF8_ENCODING);
    yaml_emitter_set_indent(&emitter_, 2);
    yaml_emitter_set_width(&emitter_, -1);
    yaml_emitter_set_unicode(&emitter_, 1);
    yaml_emitter_set_break(&emitter_, YAML_LN_BREAK);
  }
  ~Emitter() { yaml_emitter_delete(&emitter_); }
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  Result<std::string> Run(const Value& root);

 private:
  // An array or object whose elements are being written.
  struct Frame {
    const Value* value;
    size_t next = 0;
    std::vector<size_t> order;  // member indexes in key order
  };

  static int Write(void* data, unsigned char* buffer, size_t size) {
    static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
    return 1;
  }

  // Hands an initialised event to the emitter, which takes it over.
  Status Emit(yaml_event_t& event, int initialised);
  Status Scalar(std::string_view text, yaml_scalar_style_t style);
  // `last` marks the scalar that ends the document.
  Status Text(std::string_view text, bool last);
  // Writes a scalar, an empty collection, or the start of a collection whose
  // frame it pushes.
  Status Node(const Value& v);

  yaml_emitter_t emitter_;
  std::string out_;
  const Value* last_ = nullptr;  // the value written last
  std::vector<Frame> stack_;
};

Status Emitter::Emit(yaml_event_t& event, int initialised) {
  if (!initialised) return Error("YAML emitter error: cannot create event");
  if (!yaml_emitter_emit(&emitter_, &event)) {
    return Error(std::string("YAML emitter error: ") +
                 (emitter_.problem != nullptr ? emitter_.problem : "unknown problem"));
  }
  return {};
}

Status Emitter::Scalar(std::string_view text, yaml_scalar_style_t style) {
  if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    return Error("YAML emitter error: text too long");
  }
  yaml_event_t event;
  int ok = yaml_scalar_event_initialize(
      &event, nullptr, nullptr, reinterpret_cast<yaml_char_t*>(const_cast<char*>(text.data())),
      static_cast<int>(text.size()), 1, 1, style);
  return Emit(event, ok);
}

Status Emitter::Text(std::string_view text, bool last) {
  TextFacts f = Examine(text);
  if (!f.valid) return Error("YAML emitter error: text is not valid UTF-8");
  yaml_scalar_style_t style = YAML_DOUBLE_QUOTED_SCALAR_STYLE;
  // No literal block that ends in a line break ends the document: that
  // break belongs to the text, and trimming the document's final line
  // breaks, as the cluster output does, would lose it.
  const bool loses_break = last && text.ends_with('\n');
  if (f.newline && !f.other_break && !f.special && !loses_break) {
    // The emitter itself turns this into a double-quoted text where a literal
    // block would not read back (a space before a line break, trailing
    // spaces, a key).
    style = YAML_LITERAL_SCALAR_STYLE;
  } else if (!f.newline && !f.other_break && !f.special && CanStandPlain(text)) {
    style = YAML_PLAIN_SCALAR_STYLE;
  }
  return Scalar(text, style);
}

Status Emitter::Node(const Value& v) {
  yaml_event_t event;
  switch (v.kind()) {
    case Value::Kind::kNull:
      return Scalar("null", YAML_PLAIN_SCALAR_STYLE);
    case Value::Kind::kBool:
      return Scalar(v.boolean() ? "true" : "false", YAML_PLAIN_SCALAR_STYLE);
    case Value::Kind::kNumber:
      return Scalar(FormatYAMLNumber(v.number()), YAML_PLAIN_SCALAR_STYLE);
    case Value::Kind::kText:
      return Text(v.text(), &v == last_);
    case Value::Kind::kArray: {
      const bool empty = v.array().empty();
      if (Status e =
              Emit(event, yaml_sequence_start_event_initialize(
                              &event, nullptr, nullptr, 1,
                              empty ? YAML_FLOW_SEQUENCE_STYLE : YAML_BLOCK_SEQUENCE_STYLE))) {
        return e;
      }
      if (empty) return Emit(event, yaml_sequence_end_event_initialize(&event));
      break;
    }
    case Value::Kind::kObject: {
      const bool empty = v.object().empty();
      if (Status e = Emit(event, yaml_mapping_start_event_initialize(
                                     &event, nullptr, nullptr, 1,
                                     empty ? YAML_FLOW_MAPPING_STYLE : YAML_BLOCK_MAPPING_STYLE))) {
        return e;
      }
      if (empty) return Emit(event, yaml_mapping_end_event_initialize(&event));
      break;
    }
  }
  if (stack_.size() == kMaxYAMLDepth) {
    return Error("YAML emitter error: value nested deeper than " + std::to_string(kMaxYAMLDepth) +
                 " levels");
  }
  Frame frame{&v, 0, {}};
  if (v.kind() == Value::Kind::kObject) {
    const auto& members = v.object().members();
    std::vector<std::u32string> keys;
    keys.reserve(members.size());
    for (const auto& m : members) keys.push_back(DecodeKey(m.first));
    frame.order.resize(members.size());
    for (size_t i = 0; i < members.size(); ++i) frame.order[i] = i;
    std::stable_sort(frame.order.begin(), frame.order.end(),
                     [&](size_t a, size_t b) { return NaturalKeyLess(keys[a], keys[b]); });
  }
  stack_.push_back(std::move(frame));
  return {};
}

// The value that ends the document: the last element or the member with the
// greatest key, down to a scalar or an empty collection.
const Value* LastValue(const Value& root) {
  const Value* v = &root;
  for (size_t depth = 0; depth <= kMaxYAMLDepth; ++depth) {
    if (v->kind() == Value::Kind::kArray && !v->array().empty()) {
      v = &v->array().back();
    } else if (v->kind() == Value::Kind::kObject && !v->object().empty()) {
      const Object::Member* greatest = &v->object().members().front();
      for (const Object::Member& m : v->object()) {
        if (!NaturalKeyLess(m.first, greatest->first)) greatest = &m;
      }
      v = &greatest->second;
    } else {
      break;
    }
  }
  return v;
}

Result<std::string> Emitter::Run(const Value& root) {
  last_ = LastValue(root);
  yaml_event_t event;
  if (Status e = Emit(event, yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING))) {
    return *e;
  }
  if (Status e =
          Emit(event, yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1))) {
    return *e;
  }
  if (Status e = Node(root)) return *e;
  while (!stack_.empty()) {
    Frame& top = stack_.back();
    const Value& v = *top.value;
    Status e;
    if (v.kind() == Value::Kind::kArray) {
      if (top.next < v.array().size()) {
        e = Node(v.array()[top.next++]);
      } else {
        stack_.pop_back();
        e = Emit(event, yaml_sequence_end_event_initialize(&event));
      }
    } else if (top.next < top.order.size()) {
      const Object::Member& m = v.object().members()[top.order[top.next++]];
      e = Text(m.first, false);
      if (!e) e = Node(m.second);
    } else {
      stack_.pop_back();
      e = Emit(event, yaml_mapping_end_event_initialize(&event));
    }
    if (e) return *e;
  }
  if (Status e = Emit(event, yaml_document_end_event_initialize(&event, 1))) return *e;
  if (Status e = Emit(event, yaml_stream_end_event_initialize(&event))) return *e;
  if (!yaml_emitter_flush(&emitter_)) return Error("YAML emitter error: cannot flush output");
  // The emitter closes the document with "..." once any text kept its
  // trailing line breaks ("|+"), though only one at the very end needs it,
  // and no text ends this document in block style.
  if (out_.ends_with("\n...\n")) out_.resize(out_.size() - 4);
  return std::move(out_);
}

}  // namespace

std::string FormatYAMLNumber(double n) {
  if (std::isnan(n)) return ".nan";
  if (std::isinf(n)) return n > 0 ? ".inf" : "-.inf";
  // The shortest digits that read back as `n`, as d.ddde±XX.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(end - buf));
  const size_t e = sci.find('e');
  int exp = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
  if (exp < -4 || exp >= 6) return std::string(sci);

  std::string out;
  std::string_view mantissa = sci.substr(0, e);
  if (mantissa[0] == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
  } else if (digits.size() <= static_cast<size_t>(exp) + 1) {
    out += digits;
    out.append(static_cast<size_t>(exp) + 1 - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(exp) + 1);
    out.push_back('.');
    out.append(digits, static_cast<size_t>(exp) + 1);
  }
  return out;
}

Result<std::string> EmitYAML(const Value& value) { return Emitter().Run(value); }

}  // namespace sorrel::encoding
