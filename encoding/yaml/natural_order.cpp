#include "encoding/yaml/natural_order.hpp"

#include <algorithm>
#include <cstdint>

#include "support/utf8.hpp"

namespace sorrel::encoding {
namespace {

struct Range {
  char32_t first, last;
};

#include "encoding/yaml/natural_order_tables.inc"

bool InRanges(const Range* begin, const Range* end, char32_t c) {
  const Range* r =
      std::upper_bound(begin, end, c, [](char32_t v, const Range& x) { return v < x.first; });
  return r != begin && c <= (r - 1)->last;
}

bool IsLetter(char32_t c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return InRanges(std::begin(kLetters), std::end(kLetters), c);
}

// The digit's value, or -1 for a character that is not a decimal digit.
int DigitValue(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9' ? static_cast<int>(c - '0') : -1;
  const Range* r = std::upper_bound(std::begin(kDigits), std::end(kDigits), c,
                                    [](char32_t v, const Range& x) { return v < x.first; });
  if (r == std::begin(kDigits) || c > (r - 1)->last) return -1;
  return static_cast<int>((c - (r - 1)->first) % 10);
}

}  // namespace

std::u32string DecodeKey(std::string_view key) {
  std::u32string out;
  out.reserve(key.size());
  for (size_t i = 0; i < key.size();) {
    uint32_t r;
    size_t n = DecodeRune(key, i, &r);
    out.push_back(n == 0 ? kReplacementRune : r);
    i += n == 0 ? 1 : n;
  }
  return out;
}

namespace {

// The order over any sequence of code points: a std::u32string_view, or a
// std::string_view of ASCII, whose bytes are its code points.
template <typename Text>
bool Less(Text a, Text b) {
  // The equal prefix a[0, i) ends in the digit run a[run, i); `run_nonzero`
  // says whether that run holds a digit other than 0, in which case every digit
  // from i on is significant.
  size_t run = 0;
  bool run_nonzero = false;
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const char32_t x = a[i], y = b[i];
    if (x == y) {
      int d = DigitValue(x);
      if (d < 0) {
        run = i + 1;
        run_nonzero = false;
      } else {
        run_nonzero |= d != 0;
      }
      continue;
    }
    const bool x_letter = IsLetter(x), y_letter = IsLetter(y);
    if (x_letter && y_letter) return x < y;
    if (x_letter || y_letter) {
      const bool after_digit = run < i;
      return after_digit ? x_letter : y_letter;
    }
    // Two non-letters: compare the runs by value, digit by digit over their
    // significant parts, so that no run is too long to compare.
    size_t x_end = i, y_end = i;
    while (x_end < a.size() && DigitValue(a[x_end]) >= 0) ++x_end;
    while (y_end < b.size() && DigitValue(b[y_end]) >= 0) ++y_end;
    size_t x_sig = i, y_sig = i;
    if (!run_nonzero) {
      while (x_sig < x_end && DigitValue(a[x_sig]) == 0) ++x_sig;
      while (y_sig < y_end && DigitValue(b[y_sig]) == 0) ++y_sig;
    }
    if (x_end - x_sig != y_end - y_sig) return x_end - x_sig < y_end - y_sig;
    for (size_t k = 0; x_sig + k < x_end; ++k) {
      int dx = DigitValue(a[x_sig + k]), dy = DigitValue(b[y_sig + k]);
      if (dx != dy) return dx < dy;
    }
    if (x_end != y_end) return x_end < y_end;
    return x < y;
  }
  return a.size() < b.size();
}

bool IsASCII(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool NaturalKeyLess(std::string_view a, std::string_view b) {
  // The keys a program writes are ASCII: no decoding, no allocation.
  if (IsASCII(a) && IsASCII(b)) return Less(a, b);
  return Less<std::u32string_view>(DecodeKey(a), DecodeKey(b));
}

bool NaturalKeyLess(std::u32string_view a, std::u32string_view b) { return Less(a, b); }

}  // namespace sorrel::encoding
