#include "base/util/gzip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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

using internal::DeflaterState;
using internal::GzipCompressWith;
using internal::kSmallDeflaterMaxInput;

// Inputs of the kinds that steer deflate differently: no matches at all, many
// short ones on long hash chains, long runs, and config-like text. Only the
// generator's raw output is used, so the bytes are the same everywhere.
enum class Kind { kRandom, kTwoLetters, kRuns, kText };
constexpr Kind kKinds[] = {Kind::kRandom, Kind::kTwoLetters, Kind::kRuns, Kind::kText};

std::string Make(Kind kind, size_t n, std::mt19937& rng) {
  static constexpr const char* kWords[] = {"path", "/etc/", "mode", "0644", "contents", "inline",
                                           "user", "root",  "\n",   "  - ", ": ",       "\n  "};
  std::string s;
  s.reserve(n + 300);
  while (s.size() < n) {
    switch (kind) {
      case Kind::kRandom:
        s += static_cast<char>(rng());
        break;
      case Kind::kTwoLetters:
        s += static_cast<char>('a' + rng() % 2);
        break;
      case Kind::kRuns:
        s.append(1 + rng() % 300, static_cast<char>(rng()));
        break;
      case Kind::kText:
        s += kWords[rng() % std::size(kWords)];
        if (rng() % 4 == 0) s += std::to_string(rng() % 1000);
        break;
    }
  }
  s.resize(n);
  return s;
}

// Equal streams, or where they part (whole streams are too long to print).
::testing::AssertionResult SameStream(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t at = std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
  return ::testing::AssertionFailure()
         << "streams of " << got.size() << " and " << want.size() << " bytes part at byte " << at;
}

void ExpectSameFromBothStates(const std::string& in) {
  Result<std::string> small = GzipCompressWith(DeflaterState::kSmall, in);
  Result<std::string> big = GzipCompressWith(DeflaterState::kBig, in);
  ASSERT_TRUE(small.ok() && big.ok());
  ASSERT_TRUE(SameStream(*small, *big)) << "input of " << in.size() << " bytes";
}

// The small state is only a shortcut: every input it is given must come out
// exactly as the big state writes it. Each kind is tried at every length up to
// the bound, then on random inputs, most short and an eighth near the bound,
// all through the same two reused states.
TEST(GzipTest, SmallStateWritesTheBigStatesBytes) {
  std::mt19937 rng(20240611);
  for (Kind kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::string in = Make(kind, kSmallDeflaterMaxInput, rng);
    for (size_t n = 0; n <= in.size(); ++n) {
      ASSERT_NO_FATAL_FAILURE(ExpectSameFromBothStates(in.substr(0, n)));
    }
  }
  for (int i = 0; i < 16000; ++i) {
    const Kind kind = kKinds[rng() % std::size(kKinds)];
    SCOPED_TRACE(static_cast<int>(kind));
    const size_t n = i % 8 == 0 ? kSmallDeflaterMaxInput - rng() % 64 : rng() % 256;
    ASSERT_NO_FATAL_FAILURE(ExpectSameFromBothStates(Make(kind, n, rng)));
  }
  // The states really differ, and the bound is tight: one byte more of
  // matchless input fills the small state's symbol buffer and splits its block.
  const std::string over = Make(Kind::kRandom, kSmallDeflaterMaxInput + 1, rng);
  EXPECT_FALSE(SameStream(*GzipCompressWith(DeflaterState::kSmall, over),
                          *GzipCompressWith(DeflaterState::kBig, over)));
}

TEST(GzipTest, OnlyInputsUpToTheBoundGoToTheSmallState) {
  EXPECT_EQ(internal::DeflaterStateFor(0), DeflaterState::kSmall);
  EXPECT_EQ(internal::DeflaterStateFor(kSmallDeflaterMaxInput), DeflaterState::kSmall);
  EXPECT_EQ(internal::DeflaterStateFor(kSmallDeflaterMaxInput + 1), DeflaterState::kBig);

  // Whatever the routing, GzipCompress writes the big state's bytes, just
  // below, at and above the bound and far beyond it.
  std::mt19937 rng(7);
  std::vector<size_t> sizes = {2048, 20000};
  for (size_t n = kSmallDeflaterMaxInput - 2; n <= kSmallDeflaterMaxInput + 64; ++n) {
    sizes.push_back(n);
  }
  for (Kind kind : kKinds) {
    for (size_t n : sizes) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(kind) << " length " << n);
      const std::string in = Make(kind, n, rng);
      EXPECT_TRUE(SameStream(*GzipCompress(in), *GzipCompressWith(DeflaterState::kBig, in)));
    }
  }
}

}  // namespace
}  // namespace sorrel::base::util
