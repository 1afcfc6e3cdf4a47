#include "base/util/gzip.hpp"

#include <gtest/gtest.h>

#include "base/util/gzip_testing.hpp"

namespace sorrel::base::util {
namespace {

std::string ConfigLines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += "  - path: /etc/app/conf.d/" + std::to_string(i) + ".conf\n    mode: 0644\n";
  }
  return s;
}

TEST(GzipTest, RoundTripsWithBareHeader) {
  struct Case {
    std::string name, in;
  } cases[] = {
      {"empty", ""},
      {"short", "hello world"},
      {"binary", std::string("\x00\xff\x00\x1f\x8b", 5)},
      {"config text", ConfigLines(20000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> gz = GzipCompress(c.in);
    ASSERT_TRUE(gz.ok()) << gz.error().text;
    ASSERT_GE(gz->size(), 20u);
    // Magic, deflate, no flags (no name, comment or extra), mtime 0, and the
    // "slowest, best compression" marker of level 9.
    EXPECT_EQ(gz->substr(0, 9), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02", 9));
    EXPECT_EQ(testing::Gunzip(*gz), c.in);
    EXPECT_EQ(*GzipCompress(c.in), *gz);  // nothing time-dependent in the stream
  }
}

TEST(GzipTest, CompressesRepetitiveText) {
  std::string text = ConfigLines(20000);
  Result<std::string> gz = GzipCompress(text);
  ASSERT_TRUE(gz.ok());
  EXPECT_LT(gz->size() * 10, text.size());
}

}  // namespace
}  // namespace sorrel::base::util
