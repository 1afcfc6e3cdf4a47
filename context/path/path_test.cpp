/*
 * Pins down how paths print, derive and compare. The cases build paths with MakePath or a
 * constructor, apply the operations, and check both the text and the tag, because the text leaves
 * the tag out.
 */
#include "context/path/path.hpp"

#include <gtest/gtest.h>

namespace sorrel::context {
namespace {

TEST(ContextPathTest, TextForm) {
  struct Case {
    ContextPath path;
    std::string want;
  } cases[] = {
      {ContextPath("yaml"), "$"},
      {MakePath("yaml", "storage", "files", 0, "path"), "$.storage.files.0.path"},
      {MakePath("json", "a", Key{"b"}), "$.a.b"},
      {MakePath("", int64_t{-3}), "$.-3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.path.String(), c.want);
  }
}

TEST(ContextPathTest, OperationsReturnNewPathsAndKeepTheTag) {
  // The plain int 0 becomes the int64_t alternative of PathElement.
  ContextPath p = MakePath("json", "storage", "files", 0);
  ContextPath q = p.Append({"path", Key{"k"}});
  EXPECT_EQ(p.String(), "$.storage.files.0");
  EXPECT_EQ(q.String(), "$.storage.files.0.path.k");
  EXPECT_EQ(q.Tag, "json");
  EXPECT_EQ(std::get<std::string>(q.Head()), "storage");
  EXPECT_EQ(q.Tail().String(), "$.files.0.path.k");
  EXPECT_EQ(q.Tail().Tag, "json");
  EXPECT_EQ(q.Pop().String(), "$.storage.files.0.path");
  EXPECT_EQ(q.Len(), 5u);
  // Only the steps of the right-hand path are taken; its tag "other" is dropped.
  EXPECT_EQ(p.Concat(MakePath("other", "x")).String(), "$.storage.files.0.x");
  EXPECT_EQ(p.Concat(MakePath("other", "x")).Tag, "json");
}

TEST(ContextPathTest, PopAndTailAtTheEnds) {
  ContextPath one = MakePath("yaml", "a");
  EXPECT_EQ(one.Pop().String(), "$");
  EXPECT_EQ(one.Pop().Tag, "yaml");
  EXPECT_EQ(one.Tail().Tag, "yaml");
  ContextPath empty("yaml");
  // Popping an already empty path loses the tag, unlike popping the last step above.
  EXPECT_EQ(empty.Pop().Tag, "");
  EXPECT_EQ(empty.Tail().Tag, "");
  EXPECT_EQ(empty.Pop().Len(), 0u);
}

TEST(ContextPathTest, ElementKindsAreDistinct) {
  // Both print as "$.0", but equality also compares which alternative a step holds.
  EXPECT_NE(MakePath("", "0"), MakePath("", 0));
  EXPECT_NE(MakePath("", "k"), MakePath("", Key{"k"}));
  EXPECT_EQ(MakePath("a", "k").String(), MakePath("b", "k").String());
}

TEST(ContextPathDeathTest, HeadOfEmptyPathPanics) {
  // The panic ends the process, so the call runs in a child whose exit code and stderr are
  // matched.
  EXPECT_EXIT(ContextPath().Head(), testing::ExitedWithCode(2), "panic: ");
}

}  // namespace
}  // namespace sorrel::context
