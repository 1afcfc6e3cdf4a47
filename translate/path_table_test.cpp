#include "translate/path_table.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace sorrel::translate {
namespace {

using context::ContextPath;
using context::Key;
using context::MakePath;
using context::PathElement;

TEST(PathTable, StepsAreInternedOnceAndReadBack) {
  PathTable t;
  PathId files = t.Child(t.Child(kRoot, "storage"), "files");
  PathId path = t.Child(t.Index(files, 0), "path");
  EXPECT_EQ(t.Child(t.Index(t.Child(t.Child(kRoot, "storage"), "files"), 0), "path"), path);
  EXPECT_EQ(t.String(path), "$.storage.files.0.path");
  EXPECT_EQ(t.String(kRoot), "$");
  EXPECT_EQ(t.ToPath(path, "json"), MakePath("json", "storage", "files", int64_t{0}, "path"));
  EXPECT_EQ(t.Depth(path), 4u);
  EXPECT_TRUE(t.IsAncestorOrSelf(files, path));
  EXPECT_FALSE(t.IsAncestorOrSelf(path, files));
}

// The step below a list's element is read off the code made for the place:
// one step after kElement, two after an element's field kept within it, and
// none for a code that does not begin with kElement.
TEST(PathTable, PlacesBelowAnElementGiveTheirStepBelowIt) {
  PathTable t;
  const StepCode contents = t.CodeOf(PathElement("contents"));
  const StepCode source = t.CodeOf(PathElement("source"));
  const Place element{kRoot, kElement};
  const Place field = t.Below(element, contents);
  const Place inner = t.Below(field, source);
  EXPECT_EQ(t.BelowElement(kElement), kSelf);
  EXPECT_EQ(t.BelowElement(field.step), contents);
  EXPECT_EQ(t.BelowElement(inner.step), t.Compound(contents, source));
  EXPECT_EQ(t.BelowElement(contents), std::nullopt);
  EXPECT_EQ(t.BelowElement(t.Compound(contents, source)), std::nullopt);
  EXPECT_EQ(t.BelowElement(t.Compound(PathTable::IndexCode(0), source)), std::nullopt);
}

TEST(PathTable, StepKindsStayApartWhereTheirTextsMeet) {
  PathTable t;
  PathId index = t.Index(kRoot, 0);
  PathId text = t.Child(kRoot, "0");
  PathId key = t.KeyStep(kRoot, "0");
  EXPECT_NE(index, text);
  EXPECT_NE(text, key);
  EXPECT_EQ(t.String(index), t.String(text));
  EXPECT_EQ(t.ToPath(key, "yaml"), ContextPath("yaml", {Key{"0"}}));
  EXPECT_EQ(t.Find(ContextPath("json", {int64_t{0}})), index);
  EXPECT_EQ(t.Find(ContextPath("json", {std::string("0")})), text);
}

TEST(PathTable, FindAddsNothing) {
  PathTable t;
  t.Child(kRoot, "storage");
  size_t before = t.size();
  EXPECT_FALSE(t.Find(MakePath("json", "storage", "files")));
  EXPECT_FALSE(t.Find(MakePath("json", "nowhere")));
  EXPECT_FALSE(t.Find(MakePath("json", int64_t{-1})));
  EXPECT_EQ(t.size(), before);
  EXPECT_EQ(t.Find(ContextPath("json")), kRoot);
}

TEST(PathTable, GraftCopiesStepsFromAnotherTableAndDeepPaths) {
  PathTable a, b;
  PathId deep = kRoot;
  for (int i = 0; i < 100; ++i) deep = i % 2 ? a.Index(deep, i) : a.Child(deep, "k" + std::to_string(i));
  PathId base = b.Child(kRoot, "spec");
  PathId grafted = b.Graft(base, a, deep);
  EXPECT_EQ(b.String(grafted), "$.spec" + a.String(deep).substr(1));
  EXPECT_EQ(b.Graft(kRoot, b, grafted), grafted);
  PathId x = a.Child(kRoot, "x"), y = a.Child(kRoot, "y");
  PathId xy = a.Graft(x, a, y);
  EXPECT_EQ(a.Find(MakePath("", "x", "y")), xy);
}

TEST(PathTable, ManyNodesKeepTheirIdentity) {
  PathTable t;
  std::vector<PathId> ids;
  for (int i = 0; i < 50000; ++i) ids.push_back(t.Child(t.Index(kRoot, i), i % 3 ? "path" : "mode"));
  for (int i = 0; i < 50000; ++i) {
    ASSERT_EQ(t.Child(t.Index(kRoot, i), i % 3 ? "path" : "mode"), ids[i]);
  }
  EXPECT_EQ(t.String(ids[49999]), "$.49999.path");

  // A mapping with many keys: every key found again, before and after the
  // parent has more keys than a look-up reads one by one.
  PathId labels = t.Child(kRoot, "labels");
  std::vector<PathId> keys;
  for (int i = 0; i < 1000; ++i) {
    keys.push_back(t.Child(labels, "k" + std::to_string(i)));
    ASSERT_EQ(t.Find(MakePath("", "labels", "k" + std::to_string(i))), keys.back());
    ASSERT_EQ(t.Child(labels, "k0"), keys[0]);
  }
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(t.Child(labels, "k" + std::to_string(i)), keys[i]);
  EXPECT_EQ(t.KeyStep(labels, "k5"), t.KeyStep(labels, "k5"));
  EXPECT_NE(t.KeyStep(labels, "k5"), keys[5]);
  EXPECT_FALSE(t.Find(MakePath("", "labels", "k1000")));
}

}  // namespace
}  // namespace sorrel::translate

namespace sorrel::translate {
namespace {

// Keys are found by their address first; a text that changed in place is
// still told apart by its bytes.
TEST(PathTableLiteralTest, SameAddressOtherText) {
  PathTable t;
  char buf[8] = "alpha";
  const PathId a = t.ChildOfLiteral(kRoot, std::string_view(buf, 5));
  EXPECT_EQ(a, t.Child(kRoot, "alpha"));
  EXPECT_EQ(t.ChildOfLiteral(kRoot, std::string_view(buf, 5)), a);
  std::memcpy(buf, "omega", 5);
  const PathId b = t.ChildOfLiteral(kRoot, std::string_view(buf, 5));
  EXPECT_NE(a, b);
  EXPECT_EQ(b, t.Child(kRoot, "omega"));
  EXPECT_EQ(t.ChildOfLiteral(kRoot, std::string_view(buf, 3)), t.Child(kRoot, "ome"));
}

}  // namespace
}  // namespace sorrel::translate
