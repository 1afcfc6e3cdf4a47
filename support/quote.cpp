/*
 * Builds the quoted literal in one pass, decoding a character at a time and choosing between a
 * short escape, a hex escape and the original bytes.
 */
#include "support/quote.hpp"

#include <cstdint>

#include "support/utf8.hpp"

namespace sorrel {
namespace {

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (size_t i = 0; i < text.size();) {
    uint32_t r = 0;
    size_t n = DecodeRune(text, i, &r);
    // Only one byte is consumed, so decoding resumes at the very next one: a truncated "\xe2\x82"
    // yields two escapes.
    if (n == 0) {
      // Plain char may be signed; unsigned, the shift stays within 0 to 15 for kHex.
      auto c = static_cast<uint8_t>(text[i]);
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
      ++i;
      continue;
    }
    switch (r) {
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (r < 0x20 || r == 0x7f) {
          out += "\\x";
          out.push_back(kHex[r >> 4]);
          out.push_back(kHex[r & 15]);
        } else if (r >= 0x80 && r < 0xa0) {
          out += "\\u00";
          out.push_back(kHex[r >> 4]);
          out.push_back(kHex[r & 15]);
        } else {
          out.append(text.substr(i, n));
        }
    }
    i += n;
  }
  out.push_back('"');
  return out;
}

}  // namespace sorrel
