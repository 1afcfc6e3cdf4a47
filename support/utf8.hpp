// Decoding of one UTF-8 sequence, shared by the encoders that must tell valid
// text from stray bytes.
//
//   uint32_t rune;
//   size_t n = DecodeRune("\xc3\xa9!", 0, &rune);  // n == 2, rune == 0xe9
//   DecodeRune("\xff", 0, &rune);                  // 0: not valid UTF-8
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorrel {

inline constexpr uint32_t kReplacementRune = 0xfffd;

// Length of the valid UTF-8 sequence that starts at s[i] (1 to 4), storing its
// code point in *rune; 0 when the bytes there are not valid UTF-8: a stray
// continuation byte, a truncated sequence, an overlong form, a surrogate or a
// value above U+10FFFF. `i` must be below s.size().
inline size_t DecodeRune(std::string_view s, size_t i, uint32_t* rune) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
  uint8_t c = byte(0);
  if (c < 0x80) {
    *rune = c;
    return 1;
  }
  size_t n;
  uint32_t r;
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
    r = c & 0x1f;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    r = c & 0x0f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    r = c & 0x07;
  } else {
    return 0;
  }
  if (s.size() - i < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(k) & 0xc0) != 0x80) return 0;
    r = (r << 6) | (byte(k) & 0x3f);
  }
  if ((n == 3 && r < 0x800) || (n == 4 && (r < 0x10000 || r > 0x10ffff)) ||
      (r >= 0xd800 && r <= 0xdfff)) {
    return 0;
  }
  *rune = r;
  return n;
}

// Writes the UTF-8 form of a code point (which must be a valid scalar value)
// to out[0..3], returning its length.
inline size_t EncodeRune(uint32_t r, char* out) {
  if (r < 0x80) {
    out[0] = static_cast<char>(r);
    return 1;
  }
  if (r < 0x800) {
    out[0] = static_cast<char>(0xc0 | (r >> 6));
    out[1] = static_cast<char>(0x80 | (r & 0x3f));
    return 2;
  }
  if (r < 0x10000) {
    out[0] = static_cast<char>(0xe0 | (r >> 12));
    out[1] = static_cast<char>(0x80 | ((r >> 6) & 0x3f));
    out[2] = static_cast<char>(0x80 | (r & 0x3f));
    return 3;
  }
  out[0] = static_cast<char>(0xf0 | (r >> 18));
  out[1] = static_cast<char>(0x80 | ((r >> 12) & 0x3f));
  out[2] = static_cast<char>(0x80 | ((r >> 6) & 0x3f));
  out[3] = static_cast<char>(0x80 | (r & 0x3f));
  return 4;
}

// Appends the UTF-8 form of a code point (which must be a valid scalar value).
inline void AppendRune(std::string& out, uint32_t r) {
  char buf[4];
  out.append(buf, EncodeRune(r, buf));
}

// Appends `s` with each byte that is not part of valid UTF-8 replaced by the
// character U+FFFD, as Sorrel's JSON holds such bytes.
inline void AppendValidUTF8(std::string& out, std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    uint32_t r;
    const size_t n = DecodeRune(s, i, &r);
    if (n == 0) {
      AppendRune(out, kReplacementRune);
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
}

}  // namespace sorrel
