#include "record/integer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "record/record.hpp"

namespace sorrel::record {
namespace {

// The values on both sides of the 63-bit edge, where a value moves from
// the word to the arena, and the ends of the range.
constexpr int64_t kValues[] = {0,         1,          -1,          420,
                               INT64_MAX / 2,         INT64_MIN / 2,
                               INT64_MAX / 2 + 1,     INT64_MIN / 2 - 1,
                               INT64_MAX, INT64_MIN,  INT64_MAX - 1, INT64_MIN + 1};

TEST(OptionalIntegerTest, KeepsEveryValueExactly) {
  ArenaScope scope;
  const TypeDesc& t = *TypeOf<Optional<int64_t>>();
  for (int64_t v : kValues) {
    SCOPED_TRACE(v);
    Optional<int64_t> o = v;
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(*o, v);
    EXPECT_EQ(o.value(), v);
    Optional<int64_t> copy = o;
    EXPECT_EQ(copy, o);
    EXPECT_EQ(copy, v);
    EXPECT_EQ(std::optional<int64_t>(copy), std::optional<int64_t>(v));
    // Through the description, as the generic algorithms reach it.
    Optional<int64_t> written;
    OptionalStore(t, &written, [&](ValueRef content) { *static_cast<int64_t*>(content.ptr) = v; });
    EXPECT_EQ(written, v);
    OptionalSlot slot;
    EXPECT_EQ(*static_cast<const int64_t*>(OptionalContent(t, &written, slot).ptr), v);
  }
}

TEST(OptionalIntegerTest, AbsentIsNoValueAndOrdersFirst) {
  ArenaScope scope;
  const Optional<int64_t> absent;
  const Optional<int64_t> zero = 0;
  EXPECT_FALSE(absent.has_value());
  EXPECT_TRUE(zero.has_value());
  EXPECT_NE(absent, zero);
  EXPECT_THROW((void)absent.value(), std::bad_optional_access);
  EXPECT_EQ(absent.value_or(7), 7);
  // Compared with a std::optional as one std::optional with another.
  EXPECT_EQ(absent, std::optional<int64_t>());
  EXPECT_EQ(std::optional<int64_t>(), absent);
  EXPECT_NE(zero, std::optional<int64_t>());
  EXPECT_EQ(std::optional<int64_t>(0), zero);
  for (int64_t a : kValues) {
    for (int64_t b : kValues) {
      EXPECT_EQ(Optional<int64_t>(a) <=> Optional<int64_t>(b), a <=> b) << a << " " << b;
    }
    EXPECT_LT(absent, Optional<int64_t>(a));
  }
  Optional<int64_t> o = INT64_MIN;
  o.reset();
  EXPECT_EQ(o, absent);
  o = std::optional<int64_t>(5);
  EXPECT_EQ(o, 5);
  o = std::nullopt;
  EXPECT_EQ(o, absent);
}

}  // namespace
}  // namespace sorrel::record
