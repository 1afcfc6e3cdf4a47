// The JSON reader of Document: one pass over the text, without recursion,
// straight into the node table the YAML loader fills, so that the decoder
// and the position tree read a Plinth config as they read a Sorrel one.
//
// Positions follow the YAML loader's: lines and columns from 1, columns in
// characters; a collection at its "{" or "[", a string at its opening
// quote. Strings without escapes point into the input; the others are
// decoded into the pool.
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "context/yaml/document.hpp"
#include "support/quote.hpp"
#include "support/utf8.hpp"

namespace sorrel::context::yaml {

namespace {

constexpr std::string_view kIntTag = "tag:yaml.org,2002:int";
constexpr std::string_view kFloatTag = "tag:yaml.org,2002:float";
constexpr std::string_view kBoolTag = "tag:yaml.org,2002:bool";
constexpr std::string_view kNullTag = "tag:yaml.org,2002:null";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The -1 for anything else lets Hex() fold a bad digit and the end of the input into one test.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Pads to four digits and lets longer values through: 0xA gives "000A", 0x1F600 gives "1F600". The
// largest code point, 10FFFF, takes six digits and the terminator, which the buffer holds.
std::string Hex4(uint32_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

// Works the tag out from the text alone, since Number() and Literal() set only the kTagged flag on
// a node. The text must already be a valid JSON number or literal. The letters are tested first
// because "true" and "false" hold an 'e' and would otherwise pass for floats. "420" is an int;
// "-1.5e3" and "1e5" are floats.
std::string_view Document::JSONTag(std::string_view text) {
  if (text.starts_with('t') || text.starts_with('f')) return kBoolTag;
  if (text.starts_with('n')) return kNullTag;
  return text.find_first_of(".eE") == std::string_view::npos ? kIntTag : kFloatTag;
}

class JSONLoader {
 public:
  JSONLoader(std::string_view input, Pool pool) : in_(input) {
    doc_.StartPool(pool);
    doc_.input_ = input;
    doc_.json_ = true;
    // Claimed before anything is read. It holds because Close() runs the key check on each
    // collection, and a repeated key fails the load instead of returning the document.
    doc_.keys_unique_ = true;
    // Compact JSON has a node every 8 bytes or so and a link every 15.
    doc_.nodes_.reserve_hint(input.size() / 4 + 16);
    // Both hints are about twice the averages above: 800 bytes of input get room for 216 nodes and
    // 116 links, where some 100 and 53 are expected.
    doc_.links_.reserve_hint(input.size() / 8 + 16);
  }

  // Moves the document out at the end, so a loader can be run once only.
  Result<Document> Run() {
    // Offsets and lengths are stored in 32 bits. This check comes first so that the casts in
    // Number(), Literal() and String() lose nothing.
    if (in_.size() >= std::numeric_limits<uint32_t>::max()) {
      return Error("the document is larger than 4 GiB");
    }
    // A byte order mark is skipped without being counted, as the YAML
    // loader does.
    if (in_.starts_with("\xef\xbb\xbf")) pos_ = line_start_ = 3;
    // The two byte order marks of UTF-16, or a leading zero byte, as big-endian UTF-16 or UTF-32
    // has before an ASCII character. Without this the reader would complain about a stray byte and
    // not about the encoding.
    if (in_.starts_with("\xff\xfe") || in_.starts_with("\xfe\xff") ||
        (!in_.empty() && in_[0] == '\0')) {
      return Fail("the document is not UTF-8, which JSON is written in");
    }
    if (Status err = Parse()) return *err;
    doc_.Trim();
    return std::move(doc_);
  }

 private:
  struct Place {
    uint32_t line, column;
  };
  // A collection whose closing bracket has not been read. Its children so far are the entries of
  // pending_ from first_child to the end, so collections must close innermost first.
  struct Open {
    uint32_t node;
    size_t first_child;  // index into pending_
    bool first;          // nothing read since the bracket
  };

  // The current place. Only strings hold characters of more than one
  // byte, and no line break, so the column is the bytes since the line's
  // start less the continuation bytes the strings of this line held.
  Place Here() const {
    // For the value in {"é€": "x"}, the opening quote is byte 10, and é and € have left 1 + 2
    // continuation bytes: 10 - 0 - 3 + 1 = column 8.
    const size_t column = pos_ - line_start_ - continuation_ + 1;
    // NewNode() packs the line into one word with the node's kind, so a line beyond the mask would
    // change the kind. It is capped instead.
    return {static_cast<uint32_t>(std::min<size_t>(line_, Document::Node::kLineMask)),
            static_cast<uint32_t>(std::min<size_t>(column, std::numeric_limits<uint32_t>::max()))};
  }

  static std::string At(Place p) {
    return "line " + std::to_string(p.line) + " col " + std::to_string(p.column);
  }

  // Gives the problem twice, as one line of text and taken apart for callers that place it
  // themselves. The text is built first because `what` is moved away afterwards.
  Error Fail(Place at, std::string what) const {
    Error e(At(at) + ": " + what);
    e.problems.push_back(Problem{at.line, at.column, "", std::move(what)});
    return e;
  }
  Error Fail(std::string what) const { return Fail(Here(), std::move(what)); }

  // The character at the current place, for messages.
  std::string Found() const {
    if (pos_ >= in_.size()) return "the end of the input";
    const unsigned char c = static_cast<unsigned char>(in_[pos_]);
    if (c >= 0x20 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
    uint32_t rune;
    const size_t n = DecodeRune(in_, pos_, &rune);
    // Hex4 gives "00FF" for the byte FF; the first two digits are dropped.
    if (n == 0) return "the byte 0x" + Hex4(c).substr(2) + ", which is not UTF-8";
    // A single byte that gets here is a control character or DEL, and U+0080 to U+009F are
    // controls too. They are named by number, as they would not show in a message.
    if (n == 1 || rune < 0xa0) return "the character U+" + Hex4(rune);
    return "'" + std::string(in_.substr(pos_, n)) + "'";
  }

  void SkipSpace() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == ' ' || c == '\t') {
        ++pos_;
      } else if (c == '\n' || c == '\r') {
        // "\r\n" is one line break, and so is a "\r" alone, as for YAML.
        pos_ += c == '\r' && pos_ + 1 < in_.size() && in_[pos_ + 1] == '\n' ? 2 : 1;
        // These three change together, or Here() would subtract a former line's start or
        // continuation bytes. No other code moves to a new line, since String() refuses a raw line
        // break.
        ++line_;
        line_start_ = pos_;
        continuation_ = 0;
      } else {
        return;
      }
    }
  }

  // Called before each NewNode(), so that a node's index fits in 32 bits.
  Status CheckSize() const {
    if (doc_.nodes_.size() >= std::numeric_limits<uint32_t>::max() - 1) {
      return Fail("document has too many nodes");
    }
    return std::nullopt;
  }

  uint32_t NewNode(Place at, NodeKind kind, uint8_t flags) {
    Document::Node n{};
    n.line_kind = at.line | (static_cast<uint32_t>(kind) << 27);
    n.add_flags(flags);
    doc_.nodes_.push_back(n);
    const auto id = static_cast<uint32_t>(doc_.nodes_.size() - 1);
    doc_.SetColumnCount(id, at.column, 0);
    // With no bracket open the node is the root, which happens once, as Parse() reads a single
    // value outside the loop. Any other node waits in pending_ until its collection closes.
    if (stack_.empty()) {
      doc_.root_ = id;
      doc_.has_root_ = true;
    } else {
      pending_.push_back(id);
    }
    return id;
  }

  // Each turn of the loop reads one item or member of the innermost open collection, or closes it.
  // Value() only opens a nested collection, and the next turn carries on inside it, so depth costs
  // an entry in stack_ and no call frames. A bare scalar leaves stack_ empty and skips the loop.
  Status Parse() {
    SkipSpace();
    if (Status s = Value()) return s;
    while (!stack_.empty()) {
      SkipSpace();
      // The reference goes stale once Start() pushes or Close() pops, so what is needed later is
      // copied out first.
      Open& top = stack_.back();
      const bool mapping = doc_.nodes_[top.node].kind() == NodeKind::Mapping;
      const char close = mapping ? '}' : ']';
      const bool first = std::exchange(top.first, false);
      // Looked for before the comma, so "[]" and "[1]" end here. After a comma it is not looked
      // for again: in "[1,]" the ']' reaches Value(), which refuses it.
      if (pos_ < in_.size() && in_[pos_] == close) {
        ++pos_;
        if (Status s = Close()) return s;
        continue;
      }
      if (!first) {
        if (pos_ >= in_.size() || in_[pos_] != ',') {
          return Fail(mapping ? "expected ',' or '}' after an object member, found " + Found()
                              : "expected ',' or ']' after an array item, found " + Found());
        }
        ++pos_;
        SkipSpace();
      }
      if (Status s = mapping ? Member(first) : Value()) return s;
    }
    SkipSpace();
    if (pos_ < in_.size()) return Fail("expected the end of the input after the JSON value, found " + Found());
    return std::nullopt;
  }

  // A key, its ':' and its value.
  Status Member(bool first) {
    if (pos_ >= in_.size() || in_[pos_] != '"') {
      return Fail(std::string(first ? "expected a string key or '}'" : "expected a string key after ','") +
                  ", found " + Found());
    }
    // String() adds exactly one node, so the index it will get is known beforehand. The message
    // below uses it to show the key with its escapes decoded.
    const uint32_t key = static_cast<uint32_t>(doc_.nodes_.size());
    if (Status s = String()) return s;
    SkipSpace();
    if (pos_ >= in_.size() || in_[pos_] != ':') {
      return Fail("expected ':' after the key " + Quote(DocNodeRef(&doc_, key).text()) + ", found " +
                  Found());
    }
    ++pos_;
    SkipSpace();
    // The key's node is already pending, so keys and values alternate in pending_.
    return Value();
  }

  Status Value() {
    if (pos_ >= in_.size()) return Fail("expected a value, found the end of the input");
    const char c = in_[pos_];
    switch (c) {
      case '{':
      case '[':
        return Start(c == '{' ? NodeKind::Mapping : NodeKind::Sequence);
      case '"':
        return String();
      case '-':
        return Number();
      default:
        break;
    }
    // Digits must be tested before word characters, which include them. A word goes to Literal()
    // whole, so that the message can show all of "xfs" and not just its 'x'.
    if (IsDigit(c)) return Number();
    if (IsWordChar(c)) return Literal();
    return Fail("expected a value, found " + Found());
  }

  Status Start(NodeKind kind) {
    if (Status s = CheckSize()) return s;
    // Tested before the push: with kMaxDepth brackets open, one more is refused, and the error
    // points at that bracket.
    if (stack_.size() >= static_cast<size_t>(kMaxDepth)) {
      return Fail("document is nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    const uint32_t id = NewNode(Here(), kind, 0);
    ++pos_;
    // Taken after NewNode() has put the collection itself into pending_ as a child of its parent,
    // so first_child is the index just past it. Pushing before that would make the collection its
    // own child.
    stack_.push_back(Open{id, pending_.size(), true});
    return std::nullopt;
  }

  // The entry is copied because the pop destroys it. Link() must also cut pending_ back to
  // first_child, as the loader never shrinks it; otherwise these children would be given to the
  // parent as well. The key check comes last, since it reads the keys through the links.
  Status Close() {
    const Open open = stack_.back();
    stack_.pop_back();
    if (!doc_.Link(open.node, pending_, open.first_child)) return Fail("document has too many nodes");
    // The YAML loader's check and message, its problem placed already.
    return CheckKeysOf(DocNodeRef(&doc_, open.node));
  }

  // `first` is an offset into the input when flags has kInInput, else into the pool. `at` is
  // passed in because pos_ is already past the text.
  Status Scalar(Place at, uint8_t flags, uint32_t first, size_t length) {
    if (Status s = CheckSize()) return s;
    const uint32_t id = NewNode(at, NodeKind::Scalar, flags);
    doc_.nodes_[id].first = first;
    doc_.SetCount(id, static_cast<uint32_t>(length));
    return std::nullopt;
  }

  // Checks the form only and computes no value, so the size of a number is not limited here. It
  // stops at the first character that cannot continue the number: in "[1x]" the 'x' is reported by
  // Parse() as a missing comma.
  Status Number() {
    const Place at = Here();
    const size_t start = pos_;
    auto digits = [&](const char* after) -> Status {
      if (pos_ >= in_.size() || !IsDigit(in_[pos_])) {
        return Fail(std::string("invalid number: expected a digit ") + after + ", found " + Found());
      }
      while (pos_ < in_.size() && IsDigit(in_[pos_])) ++pos_;
      return std::nullopt;
    };
    if (in_[pos_] == '-') ++pos_;
    // A zero must stand alone before the fraction or exponent: "0", "-0" and "0.5" pass, "0644"
    // does not. The whole run of digits is collected so that the message quotes the number as
    // written.
    if (pos_ < in_.size() && in_[pos_] == '0') {
      ++pos_;
      if (pos_ < in_.size() && IsDigit(in_[pos_])) {
        size_t end = pos_;
        while (end < in_.size() && IsDigit(in_[end])) ++end;
        return Fail(at, "invalid number " + std::string(in_.substr(start, end - start)) +
                            ": JSON numbers have no leading zeros (a mode is written in decimal)");
      }
    } else if (Status s = digits("after '-'")) {
      return s;
    }
    if (pos_ < in_.size() && in_[pos_] == '.') {
      ++pos_;
      if (Status s = digits("after '.'")) return s;
    }
    if (pos_ < in_.size() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
      if (Status s = digits("in the exponent")) return s;
    }
    return Scalar(at, Document::kPlain | Document::kInInput | Document::kTagged,
                  static_cast<uint32_t>(start), pos_ - start);
  }

  Status Literal() {
    const Place at = Here();
    const size_t start = pos_;
    while (pos_ < in_.size() && IsWordChar(in_[pos_])) ++pos_;
    // The whole word is compared, so "nullable" is refused as one word and not read as null with
    // something left over.
    const std::string_view word = in_.substr(start, pos_ - start);
    if (word != "true" && word != "false" && word != "null") {
      constexpr size_t kShown = 40;
      return Fail(at, "expected a value, found " +
                          Quote(word.size() > kShown ? word.substr(0, kShown) : word) +
                          (word.size() > kShown ? "..." : "") +
                          " (a text is written in double quotes)");
    }
    return Scalar(at, Document::kPlain | Document::kInInput | Document::kTagged,
                  static_cast<uint32_t>(start), word.size());
  }

  // Four hexadecimal digits after "\u", at pos_.
  Result<uint32_t> Hex() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
      if (d < 0) return Fail("invalid \\u escape: expected four hexadecimal digits, found " + Found());
      v = v << 4 | static_cast<uint32_t>(d);
      ++pos_;
    }
    return v;
  }

  // After a backslash: one escape, appended to the pool.
  Status Escape() {
    const Place at = Here();
    if (pos_ >= in_.size()) return std::nullopt;  // the string's end is reported by the caller
    const char c = in_[pos_++];
    char simple = 0;
    switch (c) {
      case '"': simple = '"'; break;
      case '\\': simple = '\\'; break;
      case '/': simple = '/'; break;
      case 'b': simple = '\b'; break;
      case 'f': simple = '\f'; break;
      case 'n': simple = '\n'; break;
      case 'r': simple = '\r'; break;
      case 't': simple = '\t'; break;
      case 'u': break;
      default:
        // Steps back so that Found() shows the character after the backslash, decoded from its
        // first byte. `at` lies just past the backslash, hence the column less one.
        --pos_;
        return Fail(Place{at.line, at.column - 1},
                    "invalid escape in a string: a backslash followed by " + Found() +
                        " (escapes are \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\uXXXX)");
    }
    if (simple) {
      doc_.pool_.push_back(simple);
      return std::nullopt;
    }
    const Place escape{at.line, at.column - 1};
    Result<uint32_t> unit = Hex();
    if (!unit) return unit.error();
    uint32_t rune = *unit;
    if (rune >= 0xdc00 && rune <= 0xdfff) {
      return Fail(escape, "lone surrogate \\u" + Hex4(rune) +
                              " in a string: a low surrogate must follow a high one");
    }
    // Characters beyond U+FFFF are written as two escapes. Errors about the pair point at the
    // backslash of the first.
    if (rune >= 0xd800 && rune <= 0xdbff) {
      if (!in_.substr(pos_).starts_with("\\u")) {
        return Fail(escape, "lone surrogate \\u" + Hex4(rune) +
                                " in a string: a high surrogate must be followed by a low one");
      }
      pos_ += 2;
      Result<uint32_t> low = Hex();
      if (!low) return low.error();
      if (*low < 0xdc00 || *low > 0xdfff) {
        return Fail(escape, "lone surrogate \\u" + Hex4(rune) +
                                " in a string: a high surrogate must be followed by a low one");
      }
      // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      rune = 0x10000 + ((rune - 0xd800) << 10) + (*low - 0xdc00);
    }
    char buf[4];
    doc_.pool_.append(buf, EncodeRune(rune, buf));
    return std::nullopt;
  }

  // Scans in runs of plain bytes. While no escape is met nothing is copied and the node points
  // into the input. From the first escape on, each run and each decoded escape is appended to the
  // pool: a\nb becomes "a", a line break, "b".
  Status String() {
    const Place at = Here();
    ++pos_;  // the opening quote
    const size_t start = pos_;
    size_t pooled = 0;  // where the text starts in the pool, once an escape is met
    bool escaped = false;
    size_t run = start;  // the first byte not yet copied, once escaped
    while (true) {
      // Up to the next byte that needs a look of its own.
      while (pos_ < in_.size()) {
        const unsigned char c = static_cast<unsigned char>(in_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++pos_;
      }
      if (pos_ >= in_.size()) return Fail("unterminated string (opened at " + At(at) + ")");
      const unsigned char c = static_cast<unsigned char>(in_[pos_]);
      if (c == '"') break;
      if (c >= 0x80) {
        uint32_t rune;
        const size_t n = DecodeRune(in_, pos_, &rune);
        if (n == 0) return Fail("invalid UTF-8 in a string: " + Found());
        pos_ += n;
        continuation_ += n - 1;
        continue;
      }
      if (c < 0x20) {
        return Fail("control character U+" + Hex4(c) +
                    " in a string: write it as an escape (\\n, \\t, \\u" + Hex4(c) + ")");
      }
      // A backslash: from here on the text is the pool's.
      if (!escaped) {
        escaped = true;
        // Noted before the first append, so that the text starts with the run ahead of the escape.
        pooled = doc_.pool_.size();
      }
      doc_.pool_.append(in_.data() + run, pos_ - run);
      ++pos_;
      if (Status s = Escape()) return s;
      run = pos_;
    }
    size_t length;
    uint8_t flags = 0;
    uint32_t first;
    if (escaped) {
      doc_.pool_.append(in_.data() + run, pos_ - run);
      length = doc_.pool_.size() - pooled;
      // Bounds the text's start in the pool as well as its length, both kept in 32 bits.
      if (doc_.pool_.size() > std::numeric_limits<uint32_t>::max()) return Fail(at, "scalar too long");
      first = static_cast<uint32_t>(pooled);
    } else {
      length = pos_ - start;
      // Neither kPlain nor kTagged is set for a string, which is what tells "1" from 1 later.
      flags = Document::kInInput;
      first = static_cast<uint32_t>(start);
    }
    ++pos_;  // the closing quote
    return Scalar(at, flags, first, length);
  }

  std::string_view in_;
  size_t pos_ = 0;
  size_t line_ = 1;
  size_t line_start_ = 0;
  size_t continuation_ = 0;  // continuation bytes between line_start_ and pos_
  Document doc_;
  std::vector<Open> stack_;
  // Nodes read whose collection is still open, those of all open collections in one array,
  // outermost first.
  std::vector<uint32_t> pending_;
};

Result<Document> Document::LoadJSON(std::string_view input, Pool pool) {
  return JSONLoader(input, pool).Run();
}

}  // namespace sorrel::context::yaml
