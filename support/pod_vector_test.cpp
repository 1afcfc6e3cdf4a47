/*
 * Exercises PodVector on uint32_t through growth, shrinking, refilling, copying and moving,
 * comparing contents as std::vector copies.
 */
#include "support/pod_vector.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace sorrel {
namespace {

std::vector<uint32_t> Items(const PodVector<uint32_t>& v) { return {v.begin(), v.end()}; }

TEST(PodVectorTest, GrowsKeepingItsElements) {
  PodVector<uint32_t> v;
  for (uint32_t i = 0; i < 100000; ++i) v.push_back(i);
  ASSERT_EQ(v.size(), 100000u);
  for (uint32_t i = 0; i < 100000; i += 997) EXPECT_EQ(v[i], i);
  // Doubling from 16 has already reached 131072 slots, so this resize only fills three new ones.
  v.resize(100003, 7);
  EXPECT_EQ(v[100002], 7u);
  EXPECT_EQ(v[99999], 99999u);
  v.resize(2, 9);
  EXPECT_EQ(Items(v), (std::vector<uint32_t>{0, 1}));
  v.assign(3, 5);
  EXPECT_EQ(Items(v), (std::vector<uint32_t>{5, 5, 5}));
}

TEST(PodVectorTest, CopiesAndMovesAreValues) {
  PodVector<uint32_t> a;
  a.assign(4, 1);
  PodVector<uint32_t> b = a;
  b[0] = 2;
  EXPECT_EQ(Items(a), (std::vector<uint32_t>{1, 1, 1, 1}));
  PodVector<uint32_t> c = std::move(b);
  EXPECT_EQ(Items(c), (std::vector<uint32_t>{2, 1, 1, 1}));
  EXPECT_TRUE(b.empty());  // NOLINT: moved-from is empty
  a = c;
  // Without operator='s self check, clear() would zero the size before it is read, leaving the
  // vector empty.
  a = a;
  EXPECT_EQ(Items(a), Items(c));
  PodVector<uint32_t> empty;
  // An empty source has a null buffer, so the copy skips memcpy.
  a = empty;
  EXPECT_TRUE(a.empty());
}

}  // namespace
}  // namespace sorrel
