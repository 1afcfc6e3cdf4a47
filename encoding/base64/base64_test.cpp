/*
 * Checks known pairs in both directions, then the exact message and offset for malformed text.
 */
#include "encoding/base64/base64.hpp"

#include <gtest/gtest.h>

namespace sorrel::encoding {
namespace {

TEST(Base64Test, EncodesWithPadding) {
  struct Case {
    // Strings rather than C strings, because the last input holds a zero byte and needs its
    // explicit length.
    std::string in, want;
  } cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Base64Encode(c.in), c.want);
    EXPECT_EQ(Base64EncodedLen(c.in.size()), c.want.size());
    auto back = Base64Decode(c.want);
    // Must stop the test here, as the next line reads the decoded value.
    ASSERT_TRUE(back.ok()) << back.error().text;
    EXPECT_EQ(*back, c.in);
  }
}

TEST(Base64Test, RejectsMalformedInput) {
  // "Zg=" fails on length alone, hence offset 0. "Zg==Zg==" fails at its first '=', which is
  // outside the final group, and "Zh==" at the symbol with leftover bits.
  struct Case {
    std::string in, want;
  } cases[] = {
      {"Zg=", "illegal base64 data at input byte 0"},
      {"Z===", "illegal base64 data at input byte 1"},
      {"Zg=a", "illegal base64 data at input byte 2"},
      {"Zg==Zg==", "illegal base64 data at input byte 2"},
      {"Zm9v!A==", "illegal base64 data at input byte 4"},
      {"Zh==", "illegal base64 data at input byte 1"},
      {"Zm9 ", "illegal base64 data at input byte 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto r = Base64Decode(c.in);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, c.want);
  }
}

}  // namespace
}  // namespace sorrel::encoding
