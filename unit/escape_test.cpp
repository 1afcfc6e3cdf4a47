/*
 * Checks EscapePath against a table of paths and expected names, from slash runs and empty input
 * to control and non-ASCII bytes.
 */
#include "unit/escape.hpp"

#include <gtest/gtest.h>

namespace sorrel::unit {
namespace {

TEST(EscapePathTest, WritesUnitNames) {
  struct Case {
    // Strings with a stored length let an input hold a NUL: the one built with length 2 keeps its
    // zero byte after the slash.
    std::string in, want;
  } cases[] = {
      {"/var/lib/data", "var-lib-data"},
      {"/", "-"},
      {"", "-"},
      {"///", "-"},
      {"/dev/sdb2", "dev-sdb2"},
      {"/dev/disk/by-label/data", "dev-disk-by\\x2dlabel-data"},
      {"//var//lib///data//", "var-lib-data"},
      {"var/lib", "var-lib"},
      {"/.hidden/a.b", "\\x2ehidden-a.b"},
      {"/a/.b", "a-.b"},
      {"/Az09:_.", "Az09:_."},
      {"/a b\t\\", "a\\x20b\\x9\\x5c"},
      {std::string("/\0", 2), "\\x0"},
      {"/caf\xc3\xa9/\xff", "caf\\xc3\\xa9-\\xff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(EscapePath(c.in), c.want);
  }
}

}  // namespace
}  // namespace sorrel::unit
