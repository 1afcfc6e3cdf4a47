#include "encoding/json/json_string.hpp"

#include <array>
#include <cstdint>

#include "support/utf8.hpp"

namespace sorrel::encoding {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes that may be copied as they are. Everything else (escapes and the start
// of every multi-byte sequence, which must be checked) takes the slow path.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = true;
  for (char c : {'"', '\\', '<', '>', '&'}) t[static_cast<uint8_t>(c)] = false;
  return t;
}();

}  // namespace

void AppendJSONString(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out.push_back('"');
  size_t run = 0;  // start of the pending stretch of bytes copied as they are
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    // Four bytes a test while they are all plain: most texts are.
    const auto* b = reinterpret_cast<const uint8_t*>(s.data());
    while (i + 4 <= n && (kPlain[b[i]] & kPlain[b[i + 1]] & kPlain[b[i + 2]] & kPlain[b[i + 3]])) {
      i += 4;
    }
    while (i < n && kPlain[b[i]]) ++i;
    if (i == n) break;
    auto c = static_cast<uint8_t>(s[i]);
    if (c >= 0x80) {
      uint32_t r;
      size_t n = DecodeRune(s, i, &r);
      if (n != 0 && r != 0x2028 && r != 0x2029) {
        i += n;
        continue;
      }
      out.append(s.data() + run, i - run);
      if (n == 0) {
        out += "\xef\xbf\xbd";
        i += 1;
      } else {
        out += r == 0x2028 ? "\\u2028" : "\\u2029";
        i += n;
      }
      run = i;
      continue;
    }
    out.append(s.data() + run, i - run);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:  // other control characters and < > &
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xf]);
    }
    ++i;
    run = i;
  }
  out.append(s.data() + run, i - run);
  out.push_back('"');
}

}  // namespace sorrel::encoding
