#include "encoding/json/json_parse.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/utf8.hpp"
#include "support/quote.hpp"

namespace sorrel::encoding {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes a string holds as they are: printable ASCII but the quote and
// the backslash.
constexpr std::array<bool, 256> kVerbatim = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x7f; ++c) t[c] = c != '"' && c != '\\';
  return t;
}();

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  explicit Parser(std::string text)
      : builder_(std::move(text)), in_(builder_.bytes()), buf_(builder_.bytes().data()) {}

  Result<Tree> Parse();

 private:
  bool AtEnd() const { return pos_ == in_.size(); }
  bool Peek(char c) const { return pos_ < in_.size() && in_[pos_] == c; }
  void SkipSpace();
  // What sits at `at`, for messages: the byte quoted, or "end of input".
  std::string Found(size_t at) const;
  Error Fail(size_t at, std::string_view problem) const;

  Status ParseMemberName();
  // Reads the string at pos_ into the tree. Its text is decoded in place:
  // every escape is longer than what it stands for, so the decoded bytes
  // never overtake the ones still to be read.
  Status ParseString();
  // The escape at pos_, inside the string that opens at `start`, decoded to
  // buf_[*out...]; adds its TextFacts to `facts`.
  Status ParseEscape(size_t* out, size_t start, uint8_t* facts);
  // Four hex digits at `at`, or -1.
  int32_t HexQuad(size_t at) const;
  Status ParseNumber();
  Status ParseLiteral(std::string_view word);

  TreeBuilder builder_;
  std::string_view in_;
  char* buf_;
  size_t pos_ = 0;
  // Whether each open container is an object (1) or an array (0), innermost last.
  std::vector<char> objects_;
};

void Parser::SkipSpace() {
  while (pos_ < in_.size()) {
    char c = in_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

std::string Parser::Found(size_t at) const {
  if (at >= in_.size()) return "end of input";
  return Quote(in_.substr(at, 1));
}

Error Parser::Fail(size_t at, std::string_view problem) const {
  return Error("invalid JSON at offset " + std::to_string(at) + ": " + std::string(problem));
}

Result<Tree> Parser::Parse() {
  // Offsets into the text are 32 bits wide in the tree.
  if (in_.size() >= std::numeric_limits<uint32_t>::max()) {
    return Error("invalid JSON: text of " + std::to_string(in_.size()) +
                 " bytes is larger than 4 GiB");
  }
  while (true) {
    // A value starts here.
    SkipSpace();
    if (AtEnd()) return Fail(pos_, "expected a value, found end of input");
    const char c = in_[pos_];
    if (c == '[' || c == '{') {
      if (objects_.size() == kMaxJSONDepth) {
        return Fail(pos_, "nesting deeper than " + std::to_string(kMaxJSONDepth) + " levels");
      }
      ++pos_;
      builder_.Open(c == '{' ? Value::Kind::kObject : Value::Kind::kArray);
      SkipSpace();
      if (Peek(c == '[' ? ']' : '}')) {
        ++pos_;
        builder_.Close();
      } else {
        objects_.push_back(c == '{');
        if (c == '{') {
          if (Status e = ParseMemberName()) return *e;
        }
        continue;
      }
    } else if (c == '"') {
      if (Status e = ParseString()) return *e;
    } else if (c == '-' || IsDigit(c)) {
      if (Status e = ParseNumber()) return *e;
    } else if (c == 't' || c == 'f') {
      if (Status e = ParseLiteral(c == 't' ? "true" : "false")) return *e;
      builder_.Bool(c == 't');
    } else if (c == 'n') {
      if (Status e = ParseLiteral("null")) return *e;
      builder_.Null();
    } else {
      return Fail(pos_, "expected a value, found " + Found(pos_));
    }

    // After a value: its container goes on, or ends, and maybe the one around
    // it too.
    while (true) {
      SkipSpace();
      if (objects_.empty()) {
        if (!AtEnd()) return Fail(pos_, "expected end of input, found " + Found(pos_));
        return std::move(builder_).Finish();
      }
      const bool object = objects_.back();
      if (Peek(',')) {
        ++pos_;
        if (object) {
          SkipSpace();
          if (Status e = ParseMemberName()) return *e;
        }
        break;
      }
      if (Peek(object ? '}' : ']')) {
        ++pos_;
        builder_.Close();
        objects_.pop_back();
        continue;
      }
      return Fail(pos_, std::string(object ? R"(expected "," or "}", found )"
                                           : R"(expected "," or "]", found )") +
                            Found(pos_));
    }
  }
}

Status Parser::ParseMemberName() {
  if (!Peek('"')) return Fail(pos_, "expected a member name, found " + Found(pos_));
  if (Status e = ParseString()) return e;
  SkipSpace();
  if (!Peek(':')) return Fail(pos_, R"(expected ":", found )" + Found(pos_));
  ++pos_;
  return {};
}

Status Parser::ParseString() {
  const size_t start = pos_;
  ++pos_;  // the opening quote
  const size_t text = pos_;
  size_t out = pos_;  // where the next decoded byte goes; equals pos_ until an escape
  uint8_t facts = 0;
  while (true) {
    // A run of verbatim bytes, moved down once an escape has shrunk the text.
    const size_t run = pos_;
    while (pos_ < in_.size() && kVerbatim[static_cast<uint8_t>(in_[pos_])]) ++pos_;
    if (out != run) std::memmove(buf_ + out, buf_ + run, pos_ - run);
    out += pos_ - run;
    if (AtEnd()) return Fail(start, "unterminated string");
    auto c = static_cast<uint8_t>(in_[pos_]);
    if (c >= 0x7f) {
      uint32_t r;
      size_t n = DecodeRune(in_, pos_, &r);
      if (n == 0) return Fail(pos_, "invalid UTF-8 in string");
      facts |= RuneFacts(r);
      if (out != pos_) std::memmove(buf_ + out, buf_ + pos_, n);
      out += n;
      pos_ += n;
      continue;
    }
    if (c == '"') {
      ++pos_;
      builder_.TextAt(text, out - text, facts);
      return {};
    }
    if (c != '\\') return Fail(pos_, "unescaped control character " + Found(pos_) + " in string");
    if (Status e = ParseEscape(&out, start, &facts)) return e;
  }
}

Status Parser::ParseEscape(size_t* out, size_t start, uint8_t* facts) {
  const size_t backslash = pos_;
  ++pos_;
  if (AtEnd()) return Fail(start, "unterminated string");
  const char c = in_[pos_++];
  char plain;
  switch (c) {
    case '"':
    case '\\':
    case '/':
      plain = c;
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u':
      plain = 0;
      break;
    default:
      return Fail(pos_ - 1, "invalid escape character " + Found(pos_ - 1));
  }
  uint32_t rune = static_cast<uint8_t>(plain);
  if (c == 'u') {
    int32_t r = HexQuad(pos_);
    if (r < 0) return Fail(backslash, R"(invalid \u escape, expected four hexadecimal digits)");
    pos_ += 4;
    rune = static_cast<uint32_t>(r);
    if (r >= 0xd800 && r <= 0xdbff && in_.substr(pos_, 2) == "\\u") {
      int32_t low = HexQuad(pos_ + 2);
      if (low >= 0xdc00 && low <= 0xdfff) {
        pos_ += 6;
        rune = 0x10000 + ((static_cast<uint32_t>(r) - 0xd800) << 10) +
               (static_cast<uint32_t>(low) - 0xdc00);
      }
    }
    // A surrogate without its partner stands for no character.
    if (rune >= 0xd800 && rune <= 0xdfff) rune = kReplacementRune;
  }
  *facts |= RuneFacts(rune);
  char encoded[4];
  const size_t n = EncodeRune(rune, encoded);
  std::memcpy(buf_ + *out, encoded, n);
  *out += n;
  return {};
}

int32_t Parser::HexQuad(size_t at) const {
  if (at > in_.size() || in_.size() - at < 4) return -1;
  int32_t r = 0;
  for (size_t k = 0; k < 4; ++k) {
    int h = HexValue(in_[at + k]);
    if (h < 0) return -1;
    r = r * 16 + h;
  }
  return r;
}

Status Parser::ParseNumber() {
  const size_t start = pos_;
  auto digits = [&]() -> Status {
    if (AtEnd() || !IsDigit(in_[pos_])) return Fail(pos_, "expected a digit, found " + Found(pos_));
    while (!AtEnd() && IsDigit(in_[pos_])) ++pos_;
    return {};
  };
  if (Peek('-')) ++pos_;
  if (Peek('0')) {
    ++pos_;
  } else if (Status e = digits()) {
    return e;
  }
  bool integer = true;
  if (Peek('.')) {
    ++pos_;
    integer = false;
    if (Status e = digits()) return e;
  }
  if (Peek('e') || Peek('E')) {
    ++pos_;
    integer = false;
    if (Peek('+') || Peek('-')) ++pos_;
    if (Status e = digits()) return e;
  }
  // An integer is kept by its digits, however long; any other number must
  // stand for a double (one too small rounds to zero, as arithmetic would).
  if (!integer) {
    double d;
    const char* first = in_.data() + start;
    const char* last = in_.data() + pos_;
    auto [end, ec] = std::from_chars(first, last, d);
    if (ec == std::errc::result_out_of_range &&
        std::isinf(std::strtod(std::string(first, last).c_str(), nullptr))) {
      return Fail(start, "number " + std::string(first, last) + " out of range");
    }
  }
  builder_.NumberAt(start, pos_ - start, integer);
  return {};
}

Status Parser::ParseLiteral(std::string_view word) {
  if (in_.substr(pos_, word.size()) != word) {
    return Fail(pos_,
                "expected " + Quote(word) + ", found " + Quote(in_.substr(pos_, word.size())));
  }
  pos_ += word.size();
  return {};
}

}  // namespace

Result<Tree> ParseJSON(std::string text) { return Parser(std::move(text)).Parse(); }

}  // namespace sorrel::encoding
