#include "base/util/url.hpp"

#include <gtest/gtest.h>

#include "base/util/gzip.hpp"
#include "base/util/gzip_testing.hpp"
#include "encoding/base64/base64.hpp"
#include "plinth/config/util/data_url.hpp"
#include "plinth/config/util/url_check.hpp"

namespace sorrel::base::util {
namespace {

constexpr std::string_view kGzipPrefix = "data:;base64,";

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The contents a compressed URL carries, or nothing when it is not a
// well-formed gzip data URL.
std::optional<std::string> Unpack(std::string_view url) {
  if (!url.starts_with(kGzipPrefix)) return std::nullopt;
  auto gz = encoding::Base64Decode(url.substr(kGzipPrefix.size()));
  if (!gz) return std::nullopt;
  return testing::Gunzip(*gz);
}

TEST(MakeDataURLTest, UncompressedForms) {
  struct Case {
    std::string name, in, want;
  } cases[] = {
      {"empty", "", "data:,"},
      {"hello world", "hello world", "data:,hello%20world"},
      {"unreserved kept", "azAZ09-_.!~*'()", "data:,azAZ09-_.!~*'()"},
      {"reserved escaped", "/etc/a b", "data:,%2Fetc%2Fa%20b"},
      {"controls and high bytes upper-case", std::string("\n\t\x00\xff", 4), "data:,%0A%09%00%FF"},
      {"utf-8", "\xc3\xa9", "data:,%C3%A9"},
      // Five escaped bytes: both forms are 16 characters, and a tie keeps the
      // percent form.
      {"tie", "\x01\x02\x03\x04\x05", "data:,%01%02%03%04%05"},
      {"base64 strictly shorter", "\x01\x02\x03\x04\x05\x06", "data:;base64,AQIDBAUG"},
      {"binary", std::string(6, '\xff'), "data:;base64,////////"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<DataURL> got = MakeDataURL(c.in, std::nullopt, true);
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(got->url, c.want);
    EXPECT_FALSE(got->compressed);
  }
}

// Small contents are encoded before the form is chosen, big ones counted
// first: the same URL on both sides of the bound, escaped bytes at the very
// end included.
TEST(MakeDataURLTest, PercentFormAlikeForSmallAndBigContents) {
  for (int n : {1, 8191, 8192, 8193, 20000}) {
    SCOPED_TRACE(n);
    const std::string in = Repeat("abcdefg ", n);
    Result<DataURL> got = MakeDataURL(in, std::nullopt, false);
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(got->url, "data:," + Repeat("abcdefg%20", n));
  }
}

TEST(MakeDataURLTest, CompressionFollowsTheResource) {
  const std::string text = Repeat("key: value\n", 200);
  // Escapes make the percent form the longer one here.
  const std::string plain = "data:;base64," + encoding::Base64Encode(text);
  struct Case {
    std::string name;
    std::optional<std::string> compression;
    bool allow;
    bool want_compressed;
  } cases[] = {
      {"no compression named", std::nullopt, true, true},
      {"empty compression", "", true, true},
      {"already gzip", "gzip", true, false},
      {"other compression", "zstd", true, false},
      {"compression not allowed", std::nullopt, false, false},
      {"empty compression, not allowed", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<DataURL> got = MakeDataURL(text, c.compression, c.allow);
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(got->compressed, c.want_compressed);
    if (c.want_compressed) {
      EXPECT_EQ(Unpack(got->url), text);
    } else {
      EXPECT_EQ(got->url, plain);
    }
  }
}

// The gzip form must be more than 25 characters shorter than the form it
// would replace. Growing a run of one byte lengthens the uncompressed forms
// one step at a time while the gzip stream barely changes, so every margin
// around the threshold shows up; runs of an escaped byte compare against the
// base64 form instead.
TEST(MakeDataURLTest, GzipMustSaveMoreThan25Characters) {
  bool seen25 = false, seen26 = false;
  for (char byte : {'a', '\x01'}) {
    SCOPED_TRACE(static_cast<int>(byte));
    for (size_t n = 0; n <= 400; ++n) {
      SCOPED_TRACE(n);
      const std::string in(n, byte);
      Result<DataURL> plain = MakeDataURL(in, std::nullopt, false);
      Result<std::string> gz = GzipCompress(in);
      Result<DataURL> got = MakeDataURL(in, std::nullopt, true);
      ASSERT_TRUE(plain.ok() && gz.ok() && got.ok());
      const size_t gzip_url_len = kGzipPrefix.size() + encoding::Base64EncodedLen(gz->size());
      const long saved = static_cast<long>(plain->url.size()) - static_cast<long>(gzip_url_len);
      seen25 |= saved == 25;
      seen26 |= saved == 26;
      EXPECT_EQ(got->compressed, saved > 25) << "saved " << saved;
      if (got->compressed) {
        EXPECT_EQ(got->url.size(), gzip_url_len);
        EXPECT_EQ(Unpack(got->url), in);
      } else {
        EXPECT_EQ(got->url, plain->url);
      }
    }
  }
  EXPECT_TRUE(seen25);
  EXPECT_TRUE(seen26);
}

// The output check spares a source the translator encoded (Resource's
// SourceEncoded): that holds only while every URL these write passes it, as
// the data URL of exactly the contents, whatever the contents and options.
TEST(MakeDataURLTest, EveryFormPassesTheOutputCheck) {
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte.push_back(static_cast<char>(c));
  std::string noise;  // incompressible: base64, however large
  uint32_t x = 1;
  for (int i = 0; i < (1 << 20); ++i) {
    x = x * 1664525 + 1013904223;
    noise.push_back(static_cast<char>(x >> 24));
  }
  const struct {
    std::string name, contents;
  } contents[] = {
      {"empty", ""},
      {"one byte", "a"},
      {"NUL", std::string(1, '\0')},
      {"text", "hello world\n"},
      {"reserved and percent", "a/b?c#d%e+f=g&h:i;j,k %41 data:,x"},
      {"every byte", every_byte},
      {"binary", std::string(300, '\xff')},
      {"repetitive", Repeat("net.core.somaxconn = 1024\n", 4000)},
      {"huge incompressible", noise},
  };
  const struct {
    std::string name;
    std::optional<std::string> compression;
    bool allow;
  } options[] = {
      {"compression allowed", std::nullopt, true},
      {"compression off", std::nullopt, false},
      {"empty compression", "", true},
      {"given gzip", "gzip", true},
  };
  bool compressed = false;
  for (const auto& c : contents) {
    SCOPED_TRACE(c.name);
    for (const auto& o : options) {
      SCOPED_TRACE(o.name);
      Result<DataURL> url = MakeDataURL(c.contents, o.compression, o.allow);
      ASSERT_TRUE(url.ok());
      EXPECT_EQ(plinth::util::validateURL(url->url), std::nullopt);
      Result<plinth::util::DataURL> decoded = plinth::util::DecodeDataURL(url->url);
      ASSERT_TRUE(decoded.ok());
      const std::optional<std::string> data =
          url->compressed ? testing::Gunzip(decoded->Data) : std::optional(decoded->Data);
      EXPECT_EQ(data, c.contents);
      compressed |= url->compressed;
    }
    const std::string percent = MakePercentDataURL(c.contents).str();
    EXPECT_EQ(plinth::util::validateURL(percent), std::nullopt);
    EXPECT_EQ(plinth::util::DecodeDataURL(percent)->Data, c.contents);
  }
  EXPECT_TRUE(compressed);
}

TEST(MakePercentDataURLTest, AlwaysPercentForm) {
  struct Case {
    std::string name, in, want;
  } cases[] = {
      {"empty", "", "data:,"},
      {"hello world", "hello world", "data:,hello%20world"},
      {"reserved escaped", "a/b?c#d%e+f=g&h:i;j,k",
       "data:,a%2Fb%3Fc%23d%25e%2Bf%3Dg%26h%3Ai%3Bj%2Ck"},
      {"binary stays percent", std::string(6, '\xff'), "data:,%FF%FF%FF%FF%FF%FF"},
      {"repetitive stays uncompressed", Repeat("a b", 100), "data:," + Repeat("a%20b", 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MakePercentDataURL(c.in), c.want);
  }
}

}  // namespace
}  // namespace sorrel::base::util
