/*
 * Checks Quote against a table of inputs covering plain text, short and hex escapes, multi-byte
 * characters and malformed UTF-8.
 */
#include "support/quote.hpp"

#include <gtest/gtest.h>

namespace sorrel {
namespace {

TEST(QuoteTest, EscapesWhatIsNotPrintable) {
  struct Case {
    // Strings rather than char pointers, so the case starting with a NUL byte keeps all three of
    // its bytes.
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"a.service", R"("a.service")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\t\r\a\b\f\v", R"("\n\t\r\a\b\f\v")"},
      {std::string("\0\x1f\x7f", 3), R"("\x00\x1f\x7f")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xc2\x85", R"("\u0085")"},
      {"\xff", R"("\xff")"},
      {"\xe2\x82", R"("\xe2\x82")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // a surrogate is not valid UTF-8
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Quote(c.in), c.want);
  }
}

}  // namespace
}  // namespace sorrel
