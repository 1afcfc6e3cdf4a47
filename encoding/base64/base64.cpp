/*
 * Turns bytes into padded base64 text and back. The encoding forms all end in Base64EncodeAt,
 * which writes into memory already sized for the result; the other two size a string first and
 * hand it down. Decoding works group by group and stops at the first problem, reporting an offset
 * into the text. Both directions rest on one alphabet, from which the reverse table is computed at
 * compile time.
 */
#include "encoding/base64/base64.hpp"

#include <array>
#include <cstdint>

namespace sorrel::encoding {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet, '=' among them, stay at -1, so the decoder can refuse them with one
// sign test.
constexpr std::array<int8_t, 256> MakeReverse() {
  std::array<int8_t, 256> r{};
  for (auto& v : r) v = -1;
  for (int i = 0; i < 64; ++i) r[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return r;
}
constexpr std::array<int8_t, 256> kReverse = MakeReverse();

Error IllegalAt(size_t offset) {
  return Error("illegal base64 data at input byte " + std::to_string(offset));
}

}  // namespace

char* Base64EncodeAt(std::string_view bytes, char* o) {
  const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size();
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  // One or two bytes are left, padded with zero bits. For "f" (0x66) v is 0x660000, giving symbols
  // 25 and 32, "Zg", then "==".
  if (size_t rest = n - i; rest > 0) {
    uint32_t v = uint32_t{in[i]} << 16;
    if (rest == 2) v |= uint32_t{in[i + 1]} << 8;
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
  return o;
}

void Base64EncodeTo(std::string_view bytes, std::string& out) {
  size_t start = out.size();
  // Grow first and take the pointer afterwards, since resizing may move the buffer.
  out.resize(start + Base64EncodedLen(bytes.size()));
  Base64EncodeAt(bytes, out.data() + start);
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  Base64EncodeTo(bytes, out);
  return out;
}

Result<std::string> Base64Decode(std::string_view text) {
  // Names the start of the incomplete group: 3 characters give offset 0, 6 give offset 4.
  if (text.size() % 4 != 0) return IllegalAt(text.size() / 4 * 4);
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int8_t s[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // An '=' anywhere else falls through to the table, where it is illegal.
      if (c == '=' && last && k >= 2) {
        // Padding may only close the final group: "xx==" or "xxx=".
        if (k == 2 && text[i + 3] != '=') return IllegalAt(i + 2);
        s[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return IllegalAt(i + k);
      s[k] = kReverse[static_cast<uint8_t>(c)];
      if (s[k] < 0) return IllegalAt(i + k);
    }
    uint32_t v = (uint32_t(s[0]) << 18) | (uint32_t(s[1]) << 12) | (uint32_t(s[2]) << 6) | uint32_t(s[3]);
    // Bits beyond the data of a padded group must be zero, so that every
    // byte string has exactly one encoding.
    if ((pad == 1 && (v & 0xff) != 0) || (pad == 2 && (v & 0xffff) != 0)) {
      // The last symbol before the padding: 1 for "Zh==".
      return IllegalAt(i + 3 - pad);
    }
    out.push_back(static_cast<char>(v >> 16));
    if (pad < 2) out.push_back(static_cast<char>((v >> 8) & 0xff));
    if (pad < 1) out.push_back(static_cast<char>(v & 0xff));
  }
  return out;
}

}  // namespace sorrel::encoding
