#include "unit/unit_file.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "support/utf8.hpp"

namespace sorrel::unit {
namespace {

static_assert(ErrLineTooLong == "line too long (max 2048 bytes)" && kLineMax == 2048,
              "the message names the limit");

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementUTF8 = "\xef\xbf\xbd";

// A decoded character. An invalid byte decodes as kReplacement of size 1,
// so every step moves forward.
struct Rune {
  char32_t value;
  size_t size;
};

// What a first byte promises: the sequence length (0 for a byte that cannot
// start one) and the range allowed for the second byte, which is where
// overlong forms, surrogates and values past U+10FFFF are ruled out.
struct Lead {
  uint8_t len, lo, hi;
};

Lead LeadOf(uint8_t b) {
  if (b < 0x80) return {1, 0, 0};
  if (b < 0xc2) return {0, 0, 0};
  if (b < 0xe0) return {2, 0x80, 0xbf};
  if (b == 0xe0) return {3, 0xa0, 0xbf};
  if (b == 0xed) return {3, 0x80, 0x9f};
  if (b < 0xf0) return {3, 0x80, 0xbf};
  if (b == 0xf0) return {4, 0x90, 0xbf};
  if (b < 0xf4) return {4, 0x80, 0xbf};
  if (b == 0xf4) return {4, 0x80, 0x8f};
  return {0, 0, 0};
}

bool IsContinuation(uint8_t b) { return (b & 0xc0) == 0x80; }

uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

// Decodes the character at the front of a non-empty `s`.
Rune DecodeRune(std::string_view s) {
  uint32_t value = 0;
  const size_t n = sorrel::DecodeRune(s, 0, &value);
  if (n == 0) return {kReplacement, 1};
  return {value, n};
}

// Whether `s` holds enough bytes to decide what its first character is: a
// complete sequence, or a prefix that is already known to be invalid.
bool FullRune(std::string_view s) {
  if (s.empty()) return false;
  const Lead lead = LeadOf(At(s, 0));
  if (lead.len <= 1 || s.size() >= lead.len) return true;
  if (s.size() > 1 && (At(s, 1) < lead.lo || At(s, 1) > lead.hi)) return true;
  return s.size() > 2 && !IsContinuation(At(s, 2));
}

// Decodes the character at the end of a non-empty `s`. Looks back at most
// four bytes, so trimming a run of invalid bytes stays linear.
Rune DecodeLastRune(std::string_view s) {
  const size_t end = s.size();
  if (At(s, end - 1) < 0x80) return {At(s, end - 1), 1};
  const size_t limit = end >= 4 ? end - 4 : 0;
  size_t start = end - 1;
  while (start > limit && IsContinuation(At(s, start))) --start;
  const Rune r = DecodeRune(s.substr(start));
  if (start + r.size != end) return {kReplacement, 1};
  return r;
}

// The read-ahead buffer. Its bytes are always one stretch of the text, so it
// is kept as the offsets [pos_, end_) of the buffered, unread bytes: moving
// them to the front of the buffer moves nothing, and a refill extends end_
// by as much as the free room (kReadAhead - Buffered()) and the text allow.
// How far the buffer has been filled matters, because the line-length test
// only looks at what is buffered.
class ReadAhead {
 public:
  explicit ReadAhead(std::string_view text) : text_(text) {}

  size_t Buffered() const { return end_ - pos_; }

  // The test made before each lexing step: kLineMax buffered bytes without
  // a CR or LF. The next line end is remembered, so that stepping through a
  // long line one character at a time does not scan it again at each step.
  bool LineTooLong() {
    if (Buffered() < kLineMax) return false;
    if (pos_ < nl_from_ || nl_ < pos_) {
      nl_from_ = pos_;
      nl_ = text_.find_first_of("\r\n", pos_);
      if (nl_ == std::string_view::npos) nl_ = text_.size();
    }
    return nl_ - pos_ >= kLineMax;
  }

  // Reads one character; false at the end of the text. Refills only when
  // the buffered bytes cannot tell what the character is.
  bool ReadRune(Rune& rune) {
    while (Buffered() < 4 && !FullRune(Unread()) && Fill()) {
    }
    if (pos_ == end_) return false;
    rune = DecodeRune(Unread());
    pos_ += rune.size;
    return true;
  }

  void UnreadRune(const Rune& rune) { pos_ -= rune.size; }

  // The bytes of the character read last.
  std::string_view JustRead(const Rune& rune) const {
    return text_.substr(pos_ - rune.size, rune.size);
  }

  // Reads up to and including `delim` into `out`; when the text ends first,
  // `out` is the rest of the text and the result is false. A buffer that
  // fills up without the delimiter is taken whole and refilled from empty.
  bool ReadThrough(char delim, std::string_view& out) {
    const size_t start = pos_;
    size_t scanned = pos_;
    for (;;) {
      const size_t at = text_.substr(0, end_).find(delim, scanned);
      if (at != std::string_view::npos) {
        pos_ = at + 1;
        out = text_.substr(start, pos_ - start);
        return true;
      }
      scanned = end_;
      if (end_ == text_.size()) {
        pos_ = end_;
        out = text_.substr(start);
        return false;
      }
      if (Buffered() >= kReadAhead) pos_ = end_;
      Fill();
    }
  }

 private:
  std::string_view Unread() const { return text_.substr(pos_, end_ - pos_); }

  bool Fill() {
    const size_t room = kReadAhead - Buffered();
    const size_t n = std::min(room, text_.size() - end_);
    end_ += n;
    return n > 0;
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t end_ = 0;
  // nl_ is the first CR or LF at or after nl_from_ (text_.size() if none).
  size_t nl_from_ = std::string_view::npos;
  size_t nl_ = 0;
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : buf_(text) {}

  DeserializeResult Run() {
    Step step = Step::kBeforeSection;
    while (step != Step::kEnd) {
      if (buf_.LineTooLong()) {
        Fail(std::string(ErrLineTooLong));
        break;
      }
      switch (step) {
        case Step::kBeforeSection:
          step = BeforeSection();
          break;
        case Step::kSectionName:
          step = SectionName();
          break;
        case Step::kSectionSuffix:
          step = SectionSuffix();
          break;
        case Step::kInSection:
          step = InSection();
          break;
        case Step::kOptionName:
          step = OptionName();
          break;
        case Step::kOptionValue:
          step = OptionValue();
          break;
        case Step::kEnd:
          break;
      }
    }
    if (result_.error) result_.options.clear();
    return std::move(result_);
  }

 private:
  // The lexer's states. Skipping a comment is not one of them: it happens
  // inside the state that met the "#" or ";", so no line-length test runs
  // between that character and the rest of its line.
  enum class Step {
    kBeforeSection,
    kSectionName,
    kSectionSuffix,
    kInSection,
    kOptionName,
    kOptionValue,
    kEnd
  };

  static bool IsComment(char32_t c) { return c == '#' || c == ';'; }

  Step Fail(std::string message) {
    result_.error = Error(std::move(message));
    return Step::kEnd;
  }

  // Reads to the end of the line: the LF goes, and a CR goes only when it is
  // the last byte of the text, so a CR before an LF stays in the line.
  // Returns whether the text ended.
  bool ReadLine(std::string_view& line) {
    const bool eof = !buf_.ReadThrough('\n', line);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.ends_with('\n')) line.remove_suffix(1);
    return eof;
  }

  Step BeforeSection() {
    Rune r;
    if (!buf_.ReadRune(r)) return Step::kEnd;
    if (r.value == '[') return Step::kSectionName;
    if (IsComment(r.value)) SkipComment();
    return Step::kBeforeSection;
  }

  Step SectionName() {
    std::string_view name;
    if (!buf_.ReadThrough(']', name)) return Fail(std::string(ErrSectionUnterminated));
    name.remove_suffix(1);
    section_.assign(name);
    return Step::kSectionSuffix;
  }

  Step SectionSuffix() {
    std::string_view rest;
    ReadLine(rest);
    const std::string_view garbage = TrimSpace(rest);
    if (garbage.empty()) return Step::kInSection;
    std::string message(ErrGarbageAfterSection);
    message += section_;
    message += ": [";
    for (size_t i = 0; i < garbage.size(); ++i) {
      if (i > 0) message += ' ';
      message += std::to_string(At(garbage, i));
    }
    message += ']';
    return Fail(std::move(message));
  }

  Step InSection() {
    Rune r;
    if (!buf_.ReadRune(r)) return Step::kEnd;
    if (IsSpace(r.value)) return Step::kInSection;
    if (r.value == '[') return Step::kSectionName;
    if (IsComment(r.value)) {
      SkipComment();
      return Step::kInSection;
    }
    buf_.UnreadRune(r);
    return Step::kOptionName;
  }

  // The name is built from characters, so an invalid byte in it becomes
  // the replacement character.
  Step OptionName() {
    name_.clear();
    Rune r;
    for (;;) {
      if (!buf_.ReadRune(r)) return Fail(std::string(ErrEOF));
      if (r.value == '\n' || r.value == '\r') return Fail(std::string(ErrNewlineInOptionName));
      if (r.value == '=') break;
      if (r.value == kReplacement && r.size == 1) {
        name_ += kReplacementUTF8;
      } else {
        name_ += buf_.JustRead(r);
      }
    }
    name_ = std::string(TrimSpace(name_));
    value_.clear();
    return Step::kOptionValue;
  }

  // One line of the value per step; a continued value comes back here.
  Step OptionValue() {
    std::string_view line;
    const bool eof = ReadLine(line);
    if (!TrimSpace(line).empty()) {
      value_ += line;
      if (line.back() == '\\') {
        if (!eof) value_ += '\n';
        return Step::kOptionValue;
      }
    }
    std::string value(TrimSpace(value_));
    if (value_.ends_with('\n')) value += '\n';
    result_.options.push_back(UnitOption{section_, name_, std::move(value)});
    return Step::kInSection;
  }

  void SkipComment() {
    std::string_view line;
    do {
      ReadLine(line);
      if (line.ends_with(' ')) line.remove_suffix(1);
    } while (line.ends_with('\\'));
  }

  ReadAhead buf_;
  DeserializeResult result_;
  std::string section_;
  std::string name_;
  std::string value_;
};

}  // namespace

bool IsSpace(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xa0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200a;
  }
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty()) {
    const Rune r = DecodeRune(text);
    if (!IsSpace(r.value)) break;
    text.remove_prefix(r.size);
  }
  while (!text.empty()) {
    const Rune r = DecodeLastRune(text);
    if (!IsSpace(r.value)) break;
    text.remove_suffix(r.size);
  }
  return text;
}

DeserializeResult Deserialize(std::string_view text) { return Lexer(text).Run(); }

}  // namespace sorrel::unit
