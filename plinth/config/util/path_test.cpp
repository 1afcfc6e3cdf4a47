/*
 * Tables of paths and expected results for simplifying, joining, measuring depth and validating.
 * The other functions build on SimplifyPath, so a change to it can fail several tables at once. No
 * row touches a file system; the paths are plain text.
 */
#include "plinth/config/util/path.hpp"

#include <gtest/gtest.h>

namespace sorrel::plinth::util {
namespace {

// In "../../a/../b" the two leading ".." elements raise the floor to 5, so the later ".." cuts
// "../../a" back to "../.." and no further, giving "../../b". Names such as "..." and "..d" are
// ordinary elements, since only exact "." and ".." are special.
TEST(SimplifyPathTest, Table) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", "."},
      {"/", "/"},
      {"//", "/"},
      {".", "."},
      {"./", "."},
      {"/a", "/a"},
      {"/a/", "/a"},
      {"/a//b", "/a/b"},
      {"/a/./b", "/a/b"},
      {"/a/../b", "/b"},
      {"/a/./b//c/", "/a/b/c"},
      {"/..", "/"},
      {"/../../x", "/x"},
      {"/a/b/../../..", "/"},
      {"/a/b/..", "/a"},
      {"/b.c/..d/...", "/b.c/..d/..."},
      {"/.a/a./", "/.a/a."},
      {"a", "a"},
      {"a/..", "."},
      {"a/../..", ".."},
      {"../a", "../a"},
      {"../../a/../b", "../../b"},
      {"a/b/../../../c", "../c"},
      {"./a/./", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(SimplifyPath(c.in), c.want);
    // Simplifying again changes nothing.
    EXPECT_EQ(SimplifyPath(c.want), c.want);
  }
}

TEST(SimplifyPathTest, ManyElementsStayCorrect) {
  // 100k elements, each undone by a "..": a quadratic backtrack would show
  // here as a timeout; the result must still be exact.
  std::string up, down;
  // Numbered names make every element different, so dropping or keeping the wrong one changes the
  // result.
  for (int i = 0; i < 100000; ++i) up += "/d" + std::to_string(i);
  for (int i = 0; i < 100000; ++i) down += "/..";
  EXPECT_EQ(SimplifyPath(up + down + "/x"), "/x");
  EXPECT_EQ(SimplifyPath(up + "/./"), up);
  EXPECT_EQ(PathDepth(up), 100000);
}

// Only two empty parts give an empty result; "." with "." still gives ".". Simplification runs
// over the joined text, so a ".." in the second part can remove the first: "files" with "../x" is
// "x".
TEST(JoinPathTest, Table) {
  struct Case {
    std::string a, b, want;
  } cases[] = {
      {"", "", ""},
      {"files", "", "files"},
      {"", "a/b", "a/b"},
      {"files", "a/b", "files/a/b"},
      {"files/", "/etc/x", "files/etc/x"},
      {"files", "../x", "x"},
      {"files", "a/../../..", ".."},
      {"/a/b", "c", "/a/b/c"},
      {"/a/b/", "../c/./", "/a/c"},
      {"/", "..", "/"},
      {".", ".", "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " + " + c.b);
    EXPECT_EQ(JoinPath(c.a, c.b), c.want);
  }
}

// Depth is counted after simplification: "/a/../.." is "/" and so 0, while the empty text becomes
// "." and is also 0.
TEST(PathDepthTest, Table) {
  struct Case {
    std::string in;
    int want;
  } cases[] = {
      {"/", 0},      {"/etc", 1}, {"/etc/x/", 2}, {"/a/./b//c/", 3}, {"/a/../..", 0},
      {"//a//b", 2}, {"a", 1},    {"a/b", 2},     {".", 0},          {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(PathDepth(c.in), c.want);
  }
}

// The checks run in a fixed order: empty, then not absolute, then not simplified. That is why "."
// is reported as not absolute although simplifying leaves it unchanged.
TEST(ValidatePathTest, Table) {
  struct Case {
    std::string in, want;  // want "" = no error
  } cases[] = {
      {"/", ""},
      {"/a", ""},
      {"/a/b.c", ""},
      {"/a/...", ""},
      {"/.a/..b/c.", ""},
      {"", "path not specified"},
      {"etc/x", "path not absolute"},
      {".", "path not absolute"},
      {" /a", "path not absolute"},
      {"/etc/", "path is not fully simplified"},
      {"/a//b", "path is not fully simplified"},
      {"/a/./b", "path is not fully simplified"},
      {"/a/../b", "path is not fully simplified"},
      {"/..", "path is not fully simplified"},
      {"//", "path is not fully simplified"},
      {"/a/.", "path is not fully simplified"},
      {"/a/..", "path is not fully simplified"},
      {"/./a", "path is not fully simplified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Status got = validatePath(c.in);
    // A Status without a value means success, mapped here to the empty `want`.
    EXPECT_EQ(got ? got->text : "", c.want);
  }
}

TEST(ValidatePathTest, NilOKSkipsAbsentAndEmpty) {
  EXPECT_EQ(validatePathNilOK(std::nullopt), std::nullopt);
  EXPECT_EQ(validatePathNilOK(""), std::nullopt);
  EXPECT_EQ(validatePathNilOK("/a"), std::nullopt);
  // Text that is present and not empty gets the same errors as from validatePath.
  EXPECT_EQ(validatePathNilOK("a"), Error("path not absolute"));
  EXPECT_EQ(validatePathNilOK("/a/"), Error("path is not fully simplified"));
}

}  // namespace
}  // namespace sorrel::plinth::util
