#include "encoding/yaml/natural_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sorrel::encoding {
namespace {

TEST(NaturalKeyLessTest, Pairs) {
  // Each pair is in order: first < second, and never the reverse.
  struct Case {
    std::string first, second;
  } cases[] = {
      {"", "a"},
      {"a", "ab"},
      {"a", "b"},
      {"B", "a"},  // code points, upper case first
      {"apiVersion", "kind"},
      {"z", "é"},    // two letters, even beyond ASCII
      {"_a", "aa"},  // a non-letter before a letter
      {"a_", "ab"},
      {"a_", "aé"},
      {"a-", "a_"},    // two non-digits: code points
      {"a1b", "a10"},  // right after a digit a letter comes first
      {"1b", "1_"},
      {"x1y", "x12"},
      {"a2", "a10"},  // digit runs by value
      {"a9", "a10"},
      {"19", "100"},
      {"v10.2", "v10.10"},
      {"k99999999999999999999", "k100000000000000000000"},  // beyond 64 bits
      {"a1", "a01"},                                        // equal value: the shorter run first
      {"a01", "a001"},
      {"a0", "a1"},
      {"a_", "a0"},  // no digits against "0": equal value, the shorter first
      {"1-", "10"},
      {"1", "\u0661\u0662"},  // Arabic-Indic 12
      {"\u0663", "4"},
      {"\xff", "a"},  // a stray byte counts as U+FFFD, a non-letter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + " < " + c.second);
    EXPECT_TRUE(NaturalKeyLess(c.first, c.second));
    EXPECT_FALSE(NaturalKeyLess(c.second, c.first));
  }
}

// std::stable_sort needs a strict weak order; over every short key made of
// letters, digits and other characters the order must be total.
TEST(NaturalKeyLessTest, IsAStrictTotalOrder) {
  const std::vector<std::string> alphabet = {"a", "B", "0", "1", "9", "-", "é", "\u0663"};
  std::vector<std::string> keys = {""};
  for (size_t begin = 0, len = 0; len < 3; ++len) {
    size_t end = keys.size();
    for (size_t i = begin; i < end; ++i) {
      for (const auto& c : alphabet) keys.push_back(keys[i] + c);
    }
    begin = end;
  }
  std::vector<std::u32string> decoded;
  for (const auto& k : keys) decoded.push_back(DecodeKey(k));
  std::stable_sort(decoded.begin(), decoded.end(),
                   [](const auto& a, const auto& b) { return NaturalKeyLess(a, b); });
  size_t failures = 0;
  for (size_t i = 0; i < decoded.size() && failures < 5; ++i) {
    EXPECT_FALSE(NaturalKeyLess(decoded[i], decoded[i]));
    for (size_t j = i + 1; j < decoded.size(); ++j) {
      if (!NaturalKeyLess(decoded[i], decoded[j]) || NaturalKeyLess(decoded[j], decoded[i])) {
        ADD_FAILURE() << "out of order at " << i << " and " << j;
        ++failures;
        break;
      }
    }
  }
}

}  // namespace
}  // namespace sorrel::encoding
