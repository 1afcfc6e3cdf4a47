#include "unit/escape.hpp"

#include <cstdint>

namespace sorrel::unit {
namespace {

bool KeptAsIs(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
         c == '_' || c == '.';
}

}  // namespace

std::string EscapePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(path.size());
  bool in_slashes = false;
  bool first = true;
  for (char ch : path) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == '/') {
      in_slashes = true;
      continue;
    }
    // A run of slashes turns into a separator only once something follows
    // it and something came before it.
    if (in_slashes && !first) out.push_back('-');
    in_slashes = false;
    // A leading "." would make a hidden-looking name, so it is escaped.
    if (KeptAsIs(c) && !(first && c == '.')) {
      out += ch;
    } else {
      out.push_back('\\');
      out.push_back('x');
      if (c >= 0x10) out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
    first = false;
  }
  if (out.empty()) out.push_back('-');
  return out;
}

}  // namespace sorrel::unit
