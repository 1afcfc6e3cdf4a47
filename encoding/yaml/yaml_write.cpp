#include "encoding/yaml/yaml_write.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "encoding/yaml/natural_order.hpp"
#include "support/grow.hpp"
#include "support/utf8.hpp"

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

constexpr std::array<bool, 256> kIndicators = [] {
  std::array<bool, 256> t{};
  for (char c : std::string_view("-?:,[]{}#&*!|>'\"%@`")) t[static_cast<uint8_t>(c)] = true;
  return t;
}();

bool IsIndicator(char c) { return kIndicators[static_cast<uint8_t>(c)]; }

// For a text without line breaks, tabs or special characters.
bool CanStandPlain(std::string_view s) {
  if (s.empty() || s.front() == ' ' || s.back() == ' ' || s.back() == ':') return false;
  if (IsIndicator(s.front()) || s.starts_with("...")) return false;
  // ": " and " #", in one pass.
  for (size_t i = 1; i < s.size(); ++i) {
    if ((s[i] == ' ' && s[i - 1] == ':') || (s[i] == '#' && s[i - 1] == ' ')) return false;
  }
  constexpr size_t kLongestWord = 5;  // "false"
  if (s.size() <= kLongestWord &&
      std::find(kReservedWords.begin(), kReservedWords.end(), s) != kReservedWords.end()) {
    return false;
  }
  return !LooksNumeric(s) && !LooksLikeTimestamp(s);
}

// Longer keys, and keys over several lines, are written as explicit keys, as
// a reader may refuse a long implicit one.
constexpr size_t kMaxSimpleKey = 128;

// Sorts the members of one object by key, stably, so that of a repeated key
// the last comes last and is the one written. Objects are mostly small, and
// sorting them in place spares the buffer a merge sort takes.
template <typename Members>
void SortMembers(Members first, Members last) {
  auto less = [](const Value::Member& a, const Value::Member& b) {
    return NaturalKeyLess(a.key, b.key);
  };
  if (last - first > 16) {
    std::stable_sort(first, last, less);
    return;
  }
  for (auto i = first + (first != last); i < last; ++i) {
    Value::Member m = *i;
    auto j = i;
    for (; j != first && less(m, *(j - 1)); --j) *j = *(j - 1);
    *j = m;
  }
}

// What the scalar or collection being written follows.
enum class After {
  kRoot,  // nothing: it is the document
  kKey,   // "key:" at column `col`
  kDash,  // "-", "?" or ":" at column `col`
};

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  Status Run(Value root);

 private:
  // An array or object whose entries are being written.
  struct Frame {
    Value node;
    Value::Range<Value>::iterator next;  // an array's next element
    size_t order_begin = 0;              // an object's members in order_
    size_t order_next = 0;
    size_t order_end = 0;
    int indent = 0;             // column of the entries
    bool inline_first = false;  // the first entry goes on the line begun
  };

  // Writes `v`, which follows `after`: a scalar or an empty collection whole,
  // a collection by pushing its frame.
  Status Begin(Value v, After after, int col);
  // The next entry of the top frame, or its end.
  Status Step();
  Status Scalar(Value v, After after, int col);
  void Text(std::string_view s, uint8_t facts, int col, bool key);
  // Whether a simple key stands plain. Keys repeat (a tree built from records
  // holds one copy of each), so the answer is kept by the key's address.
  bool PlainKey(std::string_view key, uint8_t facts);
  void Literal(std::string_view s, int indent);
  void DoubleQuoted(std::string_view s);
  void Number(Value v);
  void Indent(int n) { out_.append(static_cast<size_t>(n), ' '); }

  struct KeySlot {
    const char* data = nullptr;
    size_t size = 0;
    bool plain = false;
  };

  // Sorts an object's members as SortMembers does. A tree built from records
  // holds one copy of each key, so the objects of one record kind come with
  // the same keys in the same order: the order found for such a run of keys
  // is kept by their addresses and lengths, and the next object like it is
  // put in that order without comparing a key.
  void Sort(std::vector<Value::Member>::iterator first, std::vector<Value::Member>::iterator last);
  static constexpr size_t kKeptOrderMembers = 16;
  struct KeptOrder {
    size_t n = 0;
    std::array<std::string_view, kKeptOrderMembers> keys;
    std::array<uint8_t, kKeptOrderMembers> order;  // the i-th member in order is keys[order[i]]
  };

  std::string& out_;
  FaultAhead ahead_;
  std::vector<Frame> stack_;
  std::array<KeySlot, 64> plain_keys_{};
  std::array<KeptOrder, 16> orders_{};
  std::vector<Value::Member> scratch_;  // the members being put in order
  // The members of the objects on the stack, each object's in key order.
  std::vector<Value::Member> order_;
  // The literal block written last, as a value: where it starts and ends in
  // out_, and its text.
  size_t literal_start_ = 0, literal_end_ = 0;
  std::string_view literal_text_;
};

Status Writer::Run(Value root) {
  if (Status e = Begin(root, After::kRoot, 0)) return e;
  while (!stack_.empty()) {
    if (Status e = Step()) return e;
  }
  // The final line breaks of the document may be trimmed, and with them
  // those of a literal block that ends it: such a text is written quoted.
  if (literal_end_ != 0 && out_.size() == literal_end_ && literal_text_.ends_with('\n')) {
    out_.resize(literal_start_);
    DoubleQuoted(literal_text_);
    out_.push_back('\n');
  }
  return {};
}

void Writer::Sort(std::vector<Value::Member>::iterator first,
                  std::vector<Value::Member>::iterator last) {
  const auto n = static_cast<size_t>(last - first);
  if (n < 2 || n > kKeptOrderMembers) {
    SortMembers(first, last);
    return;
  }
  KeptOrder& kept = orders_[((reinterpret_cast<uintptr_t>(first->key.data()) >> 3) ^ n) % orders_.size()];
  bool same = kept.n == n;
  for (size_t i = 0; same && i < n; ++i) {
    same = kept.keys[i].data() == first[i].key.data() && kept.keys[i].size() == first[i].key.size();
  }
  scratch_.assign(first, last);
  if (!same) {
    // The same stable sort on copies whose key facts carry the member's
    // index: the sort reads the keys alone.
    for (size_t i = 0; i < n; ++i) first[i].key_facts = static_cast<uint8_t>(i);
    SortMembers(first, last);
    kept.n = n;
    for (size_t i = 0; i < n; ++i) {
      kept.keys[i] = scratch_[i].key;
      kept.order[i] = first[i].key_facts;
    }
  }
  for (size_t i = 0; i < n; ++i) first[i] = scratch_[kept.order[i]];
}

Status Writer::Begin(Value v, After after, int col) {
  const Value::Kind kind = v.kind();
  if ((kind != Value::Kind::kArray && kind != Value::Kind::kObject) || v.empty()) {
    return Scalar(v, after, col);
  }
  if (stack_.size() == kMaxYAMLDepth) {
    return Error("YAML writer error: value nested deeper than " + std::to_string(kMaxYAMLDepth) +
                 " levels");
  }
  Frame f{v, {}, 0, 0, 0, 0, false};
  switch (after) {
    case After::kRoot:
      f.indent = 0;
      break;
    case After::kKey:
      out_.push_back('\n');
      // A list under a key starts at the key's column; a mapping goes deeper.
      f.indent = kind == Value::Kind::kArray ? col : col + 2;
      break;
    case After::kDash:
      out_.push_back(' ');
      f.indent = col + 2;
      f.inline_first = true;
      break;
  }
  if (kind == Value::Kind::kArray) {
    f.next = v.elements().begin();
  } else {
    f.order_begin = f.order_next = order_.size();
    for (const Value::Member& m : v.members()) order_.push_back(m);
    f.order_end = order_.size();
    Sort(order_.begin() + static_cast<std::ptrdiff_t>(f.order_begin), order_.end());
  }
  stack_.push_back(f);
  return {};
}

Status Writer::Step() {
  Frame& f = stack_.back();
  const bool array = f.node.kind() == Value::Kind::kArray;
  if (array ? f.next == f.node.elements().end() : f.order_next == f.order_end) {
    if (!array) order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(f.order_begin), order_.end());
    stack_.pop_back();
    return {};
  }
  if (!array) {
    // Of a repeated key, only the last value is written.
    while (f.order_next + 1 < f.order_end &&
           order_[f.order_next + 1].key == order_[f.order_next].key) {
      ++f.order_next;
    }
  }
  if (f.inline_first) {
    f.inline_first = false;
  } else {
    Indent(f.indent);
  }
  const int col = f.indent;
  if (array) {
    const Value element = *f.next++;
    out_.push_back('-');
    return Begin(element, After::kDash, col);
  }
  const Value::Member m = order_[f.order_next++];
  const uint8_t facts = m.key_facts;
  if (facts & kTextInvalidUTF8) return Error("YAML writer error: key is not valid UTF-8");
  if (m.key.size() > kMaxSimpleKey || (facts & kTextLineFeed) != 0) {
    out_.push_back('?');
    Text(m.key, facts, col, true);
    Indent(col);
    out_.push_back(':');
    return Begin(m.value, After::kDash, col);
  }
  if (PlainKey(m.key, facts)) {
    out_.append(m.key);
  } else {
    DoubleQuoted(m.key);
  }
  out_.push_back(':');
  return Begin(m.value, After::kKey, col);
}

Status Writer::Scalar(Value v, After after, int col) {
  if (after != After::kRoot) out_.push_back(' ');
  switch (v.kind()) {
    case Value::Kind::kNull:
      out_.append("null");
      break;
    case Value::Kind::kBool:
      out_.append(v.boolean() ? "true"sv : "false"sv);
      break;
    case Value::Kind::kNumber:
      Number(v);
      break;
    case Value::Kind::kText: {
      const uint8_t facts = v.text_facts();
      if (facts & kTextInvalidUTF8) return Error("YAML writer error: text is not valid UTF-8");
      Text(v.text(), facts, col, false);
      return {};  // a text ends its own line
    }
    case Value::Kind::kArray:
      out_.append("[]");
      break;
    case Value::Kind::kObject:
      out_.append("{}");
      break;
  }
  out_.push_back('\n');
  return {};
}

bool Writer::PlainKey(std::string_view key, uint8_t facts) {
  KeySlot& slot = plain_keys_[(reinterpret_cast<uintptr_t>(key.data()) >> 3) % plain_keys_.size()];
  if (slot.data != key.data() || slot.size != key.size()) {
    const bool plain = (facts & (kTextSpecial | kTextLineFeed | kTextTab)) == 0 && CanStandPlain(key);
    slot = KeySlot{key.data(), key.size(), plain};
  }
  return slot.plain;
}

// Writes the text and the line break that ends it; `key` marks an explicit
// key ("? " written).
void Writer::Text(std::string_view s, uint8_t facts, int col, bool key) {
  ahead_.Room(out_, s.size() + 16);
  if (key) out_.push_back(' ');
  if ((facts & kTextSpecial) == 0 && (facts & kTextLineFeed) != 0) {
    const size_t start = out_.size();
    Literal(s, col + 2);
    if (!key) {
      literal_start_ = start;
      literal_end_ = out_.size();
      literal_text_ = s;
    }
    return;
  }
  if ((facts & (kTextSpecial | kTextLineFeed | kTextTab)) == 0 && CanStandPlain(s)) {
    out_.append(s);
  } else {
    DoubleQuoted(s);
  }
  out_.push_back('\n');
}

void Writer::Literal(std::string_view s, int indent) {
  out_.push_back('|');
  if (s.front() == ' ' || s.front() == '\t' || s.front() == '\n') out_.push_back('2');
  const size_t last = s.find_last_not_of('\n');
  const size_t trailing = last == s.npos ? s.size() : s.size() - 1 - last;
  if (trailing == 0) {
    out_.push_back('-');
  } else if (trailing > 1 || last == s.npos) {
    out_.push_back('+');
  }
  out_.push_back('\n');
  size_t lines = 0;
  for (char c : s) lines += c == '\n';
  ReserveFor(out_, s.size() + (lines + 1) * (static_cast<size_t>(indent) + 1));
  for (size_t pos = 0; pos < s.size();) {
    size_t end = s.find('\n', pos);
    if (end == s.npos) end = s.size();
    if (end != pos) {
      Indent(indent);
      out_.append(s.substr(pos, end - pos));
    }
    out_.push_back('\n');
    pos = end + 1;
  }
}

void Writer::DoubleQuoted(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto hex = [&](char prefix, uint32_t r, int digits) {
    out_.push_back('\\');
    out_.push_back(prefix);
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out_.push_back(kHex[(r >> shift) & 0xf]);
  };
  out_.push_back('"');
  size_t run = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    uint32_t r = c;
    size_t n = 1;
    if (c >= 0x80) {
      n = DecodeRune(s, i, &r);  // the text is valid UTF-8
      if ((RuneFacts(r) & kTextSpecial) == 0) {
        i += n;
        continue;
      }
    }
    out_.append(s.substr(run, i - run));
    switch (r) {
      case 0: out_.append("\\0"); break;
      case 0x07: out_.append("\\a"); break;
      case '\b': out_.append("\\b"); break;
      case '\t': out_.append("\\t"); break;
      case '\n': out_.append("\\n"); break;
      case 0x0b: out_.append("\\v"); break;
      case '\f': out_.append("\\f"); break;
      case '\r': out_.append("\\r"); break;
      case 0x1b: out_.append("\\e"); break;
      case '"': out_.append("\\\""); break;
      case '\\': out_.append("\\\\"); break;
      case 0x85: out_.append("\\N"); break;
      case 0x2028: out_.append("\\L"); break;
      case 0x2029: out_.append("\\P"); break;
      default:
        if (r <= 0xff) {
          hex('x', r, 2);
        } else {
          hex('u', r, 4);
        }
    }
    i += n;
    run = i;
  }
  out_.append(s.substr(run));
  out_.push_back('"');
}

void Writer::Number(Value v) {
  if (v.is_integer()) {
    out_.append(v.number_text());
    return;
  }
  const double d = v.number();
  // 2^63: every integral double below it has an int64.
  constexpr double kLimit = 9223372036854775808.0;
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < kLimit) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(d)).ptr;
    out_.append(buf, end);
    return;
  }
  out_.append(FormatYAMLNumber(d));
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

Status AppendYAML(std::string& out, Value value) { return Writer(out).Run(value); }

Result<std::string> WriteYAML(Value value) {
  std::string out;
  if (Status e = AppendYAML(out, value)) return *e;
  return out;
}

}  // namespace sorrel::encoding
