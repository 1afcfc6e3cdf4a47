#include "encoding/json/json_string.hpp"

#include <gtest/gtest.h>

#include "encoding/json/json_parse.hpp"

namespace sorrel::encoding {
namespace {

using namespace std::string_literals;

const std::string kFFFD = "\xef\xbf\xbd";

TEST(JSONStringTest, Escapes) {
  struct Case {
    std::string in, want;
    // What a JSON reader gets back; empty means the input itself.
    std::string decoded = {};
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {R"(a"b\c/)", R"("a\"b\\c/")"},
      {"\n\r\t", R"("\n\r\t")"},
      {"\b\f\x01\x1f\x7f", "\"\\u0008\\u000c\\u0001\\u001f\x7f\""},
      {"a\0b"s, R"("a\u0000b")"},
      {"<a href='x?y&z'>", R"("\u003ca href='x?y\u0026z'\u003e")"},
      {"é日😀", "\"é日😀\""},
      // Only the two separators: their neighbours U+2027 and U+202A stay.
      {"\u2027\u2028\u2029\u202a", "\"\u2027\\u2028\\u2029\u202a\""},
      {"a\xff", "\"a" + kFFFD + "\"", "a" + kFFFD},
      // One replacement per byte that is not part of a valid sequence:
      // truncated, surrogate, overlong, above U+10FFFF, stray continuation.
      {"\xe2\x82", "\"" + kFFFD + kFFFD + "\"", kFFFD + kFFFD},
      {"\xed\xa0\x80", "\"" + kFFFD + kFFFD + kFFFD + "\"", kFFFD + kFFFD + kFFFD},
      {"\xc0\xaf<", "\"" + kFFFD + kFFFD + "\\u003c\"", kFFFD + kFFFD + "<"},
      {"\xf4\x90\x80\x80", "\"" + kFFFD + kFFFD + kFFFD + kFFFD + "\"",
       kFFFD + kFFFD + kFFFD + kFFFD},
      {"\x80z\xc3\xa9", "\"" + kFFFD + "zé\"", kFFFD + "zé"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::string out = "prefix:";
    AppendJSONString(out, c.in);
    EXPECT_EQ(out, "prefix:" + c.want);

    auto back = ParseJSON(c.want);
    ASSERT_TRUE(back.ok()) << back.error().text;
    EXPECT_EQ(back->root().text(), c.decoded.empty() ? c.in : c.decoded);
  }
}

TEST(JSONStringTest, LongTextWithScatteredEscapes) {
  std::string in, want = "\"";
  for (int i = 0; i < 20000; ++i) {
    in += "some plain words é <";
    want += "some plain words é \\u003c";
  }
  want += "\"";
  std::string out;
  AppendJSONString(out, in);
  EXPECT_EQ(out, want);
}

}  // namespace
}  // namespace sorrel::encoding
