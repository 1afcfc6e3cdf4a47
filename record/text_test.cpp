/*
 * Exercises texts, optional texts and arenas through their public calls, comparing addresses as
 * well as bytes, since a shared text and a copied one differ only there. The tests of texts open
 * an ArenaScope first, so the copies they make go to its arena and end with the test.
 */
#include "record/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sorrel::record {
namespace {

TEST(TextTest, KeepsEveryLengthAndByte) {
  ArenaScope scope;
  // 0xfffe is the longest length the word itself carries; 0xffff equals kLong, the first length
  // kept in a Long, so the two sit on either side of the change of form.
  for (size_t n : {size_t{0}, size_t{1}, size_t{15}, size_t{0xfffe}, size_t{0xffff}, size_t{1} << 20}) {
    std::string bytes(n, '\0');
    // The factor 7 makes any 256 bytes in a row differ, with a zero byte at i = 73 (73 * 7 + 1 =
    // 512).
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    Text copied(bytes);
    Text viewed = Text::View(bytes);
    EXPECT_EQ(copied.view(), bytes) << n;
    EXPECT_EQ(viewed.view(), bytes) << n;
    EXPECT_EQ(copied.empty(), n == 0);
    // A view refers to the bytes it was made from, a copy to its own.
    if (n) {
      EXPECT_EQ(viewed.data(), bytes.data()) << n;
      EXPECT_NE(copied.data(), bytes.data()) << n;
    }
  }
}

TEST(TextTest, CopiesShareTheBytesAndAssignmentRefersElsewhere) {
  ArenaScope scope;
  std::string source = "/etc/motd";
  Text a(source);
  source.assign("changed!!");  // the text holds its own copy
  Text b = a;
  EXPECT_EQ(b.data(), a.data());
  b = std::string_view("/etc/hostname");
  EXPECT_EQ(a, "/etc/motd");
  EXPECT_EQ(b, "/etc/hostname");
  b += "-x";
  EXPECT_EQ(b, "/etc/hostname-x");
  EXPECT_EQ(a + "/x", "/etc/motd/x");
  EXPECT_LT(b, a);
  // The right side is a second copy with a word of its own, so equality has to fall back on the
  // bytes.
  EXPECT_EQ(a, Text("/etc/motd"));
  EXPECT_EQ(std::string(a), "/etc/motd");
}

TEST(TextTest, OptionalTellsAbsentFromEmpty) {
  ArenaScope scope;
  Optional<Text> absent;
  Optional<Text> empty = "";
  Optional<Text> given = "x";
  static_assert(sizeof(absent) == 8);
  EXPECT_FALSE(absent.has_value());
  EXPECT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(given, "x");
  EXPECT_NE(absent, empty);
  EXPECT_EQ(absent, std::nullopt);
  EXPECT_EQ(absent.value_or("none"), "none");
  EXPECT_THROW(absent.value(), std::bad_optional_access);
  std::optional<std::string_view> view = given;
  EXPECT_EQ(view, "x");
  given.reset();
  EXPECT_EQ(given, absent);
  EXPECT_EQ(absent.emplace("y"), "y");
}

TEST(ArenaTest, ScopesNestAndAlignedBlocksComeFromTheCurrentOne) {
  Arena& outer = Arena::Current();
  {
    ArenaScope scope;
    EXPECT_EQ(&Arena::Current(), &scope.arena());
    {
      ArenaScope inner;
      EXPECT_EQ(&Arena::Current(), &inner.arena());
    }
    EXPECT_EQ(&Arena::Current(), &scope.arena());
    for (size_t align : {1, 2, 8, 16}) {
      void* p = scope.arena().Allocate(3, align);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
    }
    // Many small blocks take a few chunks, not one each.
    for (int i = 0; i < 100000; ++i) scope.arena().Allocate(10);
    // The loop asks for 1,000,000 bytes in all; the limit of 2,097,152 leaves about as much again
    // for headers and unused room.
    EXPECT_LT(scope.arena().MemoryBytes(), size_t{2} << 20);
  }
  EXPECT_EQ(&Arena::Current(), &outer);
}

}  // namespace
}  // namespace sorrel::record
