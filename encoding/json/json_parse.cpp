#include "encoding/json/json_parse.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/utf8.hpp"
#include "support/quote.hpp"

namespace sorrel::encoding {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  explicit Parser(std::string_view in) : in_(in) {}

  Result<Value> Parse();

 private:
  // An array or object whose closing bracket has not been read yet.
  struct Frame {
    bool object = false;
    Value::Array elements;
    std::vector<Object::Member> members;
    std::string key;  // name of the member whose value comes next
  };

  bool AtEnd() const { return pos_ == in_.size(); }
  bool Peek(char c) const { return pos_ < in_.size() && in_[pos_] == c; }
  void SkipSpace();
  // What sits at `at`, for messages: the byte quoted, or "end of input".
  std::string Found(size_t at) const;
  Error Fail(size_t at, std::string_view problem) const;

  Status ParseMemberName(std::string& key);
  Status ParseString(std::string& out);
  // The escape at pos_, inside the string that opens at `start`.
  Status ParseEscape(std::string& out, size_t start);
  // Four hex digits at `at`, or -1.
  int32_t HexQuad(size_t at) const;
  Status ParseNumber(double& out);
  Status ParseLiteral(std::string_view word);

  std::string_view in_;
  size_t pos_ = 0;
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

Result<Value> Parser::Parse() {
  std::vector<Frame> stack;
  while (true) {
    // A value starts here.
    SkipSpace();
    if (AtEnd()) return Fail(pos_, "expected a value, found end of input");
    Value v;
    const char c = in_[pos_];
    if (c == '[' || c == '{') {
      if (stack.size() == kMaxJSONDepth) {
        return Fail(pos_, "nesting deeper than " + std::to_string(kMaxJSONDepth) + " levels");
      }
      ++pos_;
      SkipSpace();
      if (c == '[' && Peek(']')) {
        ++pos_;
        v = Value::Array{};
      } else if (c == '{' && Peek('}')) {
        ++pos_;
        v = Object{};
      } else {
        stack.emplace_back().object = c == '{';
        if (c == '{') {
          if (Status e = ParseMemberName(stack.back().key)) return *e;
        }
        continue;
      }
    } else if (c == '"') {
      std::string s;
      if (Status e = ParseString(s)) return *e;
      v = std::move(s);
    } else if (c == '-' || IsDigit(c)) {
      double d;
      if (Status e = ParseNumber(d)) return *e;
      v = d;
    } else if (c == 't' || c == 'f') {
      if (Status e = ParseLiteral(c == 't' ? "true" : "false")) return *e;
      v = c == 't';
    } else if (c == 'n') {
      if (Status e = ParseLiteral("null")) return *e;
    } else {
      return Fail(pos_, "expected a value, found " + Found(pos_));
    }

    // Hand the value to its container, closing every container that ends
    // right after it.
    while (true) {
      if (stack.empty()) {
        SkipSpace();
        if (!AtEnd()) return Fail(pos_, "expected end of input, found " + Found(pos_));
        return v;
      }
      Frame& top = stack.back();
      if (top.object) {
        top.members.emplace_back(std::move(top.key), std::move(v));
      } else {
        top.elements.push_back(std::move(v));
      }
      SkipSpace();
      if (Peek(',')) {
        ++pos_;
        if (top.object) {
          SkipSpace();
          if (Status e = ParseMemberName(top.key)) return *e;
        }
        break;
      }
      if (Peek(top.object ? '}' : ']')) {
        ++pos_;
        if (top.object) {
          v = Object(std::move(top.members));
        } else {
          v = std::move(top.elements);
        }
        stack.pop_back();
        continue;
      }
      return Fail(pos_, std::string(top.object ? R"(expected "," or "}", found )"
                                               : R"(expected "," or "]", found )") +
                            Found(pos_));
    }
  }
}

Status Parser::ParseMemberName(std::string& key) {
  key.clear();
  if (!Peek('"')) return Fail(pos_, "expected a member name, found " + Found(pos_));
  if (Status e = ParseString(key)) return e;
  SkipSpace();
  if (!Peek(':')) return Fail(pos_, R"(expected ":", found )" + Found(pos_));
  ++pos_;
  return {};
}

Status Parser::ParseString(std::string& out) {
  const size_t start = pos_;
  ++pos_;             // the opening quote
  size_t run = pos_;  // start of the bytes not yet copied to `out`
  while (true) {
    if (AtEnd()) return Fail(start, "unterminated string");
    auto c = static_cast<uint8_t>(in_[pos_]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++pos_;
      continue;
    }
    if (c >= 0x80) {
      uint32_t r;
      size_t n = DecodeRune(in_, pos_, &r);
      if (n == 0) return Fail(pos_, "invalid UTF-8 in string");
      pos_ += n;
      continue;
    }
    out.append(in_.data() + run, pos_ - run);
    if (c == '"') {
      ++pos_;
      return {};
    }
    if (c != '\\') return Fail(pos_, "unescaped control character " + Found(pos_) + " in string");
    if (Status e = ParseEscape(out, start)) return e;
    run = pos_;
  }
}

Status Parser::ParseEscape(std::string& out, size_t start) {
  const size_t backslash = pos_;
  ++pos_;
  if (AtEnd()) return Fail(start, "unterminated string");
  const char c = in_[pos_++];
  switch (c) {
    case '"':
    case '\\':
    case '/':
      out.push_back(c);
      return {};
    case 'b':
      out.push_back('\b');
      return {};
    case 'f':
      out.push_back('\f');
      return {};
    case 'n':
      out.push_back('\n');
      return {};
    case 'r':
      out.push_back('\r');
      return {};
    case 't':
      out.push_back('\t');
      return {};
    case 'u':
      break;
    default:
      return Fail(pos_ - 1, "invalid escape character " + Found(pos_ - 1));
  }
  int32_t r = HexQuad(pos_);
  if (r < 0) return Fail(backslash, R"(invalid \u escape, expected four hexadecimal digits)");
  pos_ += 4;
  if (r >= 0xd800 && r <= 0xdbff && in_.substr(pos_, 2) == "\\u") {
    int32_t low = HexQuad(pos_ + 2);
    if (low >= 0xdc00 && low <= 0xdfff) {
      pos_ += 6;
      AppendRune(out, 0x10000 + ((static_cast<uint32_t>(r) - 0xd800) << 10) +
                          (static_cast<uint32_t>(low) - 0xdc00));
      return {};
    }
  }
  // A surrogate without its partner stands for no character.
  if (r >= 0xd800 && r <= 0xdfff) r = kReplacementRune;
  AppendRune(out, static_cast<uint32_t>(r));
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

Status Parser::ParseNumber(double& out) {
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
  if (Peek('.')) {
    ++pos_;
    if (Status e = digits()) return e;
  }
  if (Peek('e') || Peek('E')) {
    ++pos_;
    if (Peek('+') || Peek('-')) ++pos_;
    if (Status e = digits()) return e;
  }
  const char* first = in_.data() + start;
  const char* last = in_.data() + pos_;
  auto [end, ec] = std::from_chars(first, last, out);
  if (ec == std::errc() && end == last) return {};
  // Out of range: tell a magnitude too small, which rounds to zero as
  // arithmetic would, from one too large for any double.
  std::string copy(first, last);
  out = std::strtod(copy.c_str(), nullptr);
  if (std::isinf(out)) return Fail(start, "number " + copy + " out of range");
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

Result<Value> ParseJSON(std::string_view text) { return Parser(text).Parse(); }

}  // namespace sorrel::encoding
