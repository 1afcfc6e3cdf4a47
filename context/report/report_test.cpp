/*
 * Pins down the exact text that entries, markers and whole reports turn into, and how a report
 * collects its entries. Paths and markers are built by hand with no YAML involved, and full
 * strings are compared, so a change in wording, separators or line ends fails here. The later
 * tests cover merging, including a report merged into itself, and the independence of an entry
 * from the path it was made with.
 */
#include "context/report/report.hpp"

#include <gtest/gtest.h>

namespace sorrel::context {
namespace {

// The end position is left absent, which is why End() is expected to read as zeros below.
Marker At(int64_t line, int64_t col) { return Marker{Pos{0, line, col}, std::nullopt}; }

TEST(EntryTest, TextInAllFourLocationForms) {
  struct Case {
    Entry entry;
    std::string want;
  } cases[] = {
      {{Kind::Error, "path not absolute", MakePath("yaml", "storage", "files", 0, "path"), At(5, 13)},
       "error at $.storage.files.0.path, line 5 col 13: path not absolute"},
      {{Kind::Warn, "w", ContextPath("yaml"), At(1, 1)}, "warning at line 1 col 1: w"},
      {{Kind::Info, "i", MakePath("json", "a", 2), Marker{}}, "info at $.a.2: i"},
      {{Kind::Error, "m", ContextPath(), Marker{}}, "error: m"},
      {{Kind(7), "m", ContextPath(), Marker{}}, "unknown severity: m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.entry.String(), c.want);
  }
}

TEST(MarkerTest, AbsentPositionsReadAsZero) {
  Marker m;
  EXPECT_EQ(m.Start(), std::make_pair(int64_t{0}, int64_t{0}));
  EXPECT_EQ(m.String(), "");
  m = At(3, 4);
  EXPECT_EQ(m.Start(), std::make_pair(int64_t{3}, int64_t{4}));
  EXPECT_EQ(m.End(), std::make_pair(int64_t{0}, int64_t{0}));
}

TEST(ReportTest, AddOnMergeFatalAndText) {
  Report r;
  r.AddOnError(MakePath("yaml", "x"), std::nullopt);  // no error, no entry
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(r.String(), "");
  // Warnings and infos alone must leave the report non-fatal; only the error merged in further
  // down turns it fatal.
  r.AddOnWarn(MakePath("yaml", "a"), Error("first"));
  r.AddOnInfo(ContextPath("yaml"), Error("second"));
  EXPECT_FALSE(r.IsFatal());

  Report other;
  other.AddOnError(ContextPath(), Error("third"));
  r.Merge(other);
  EXPECT_TRUE(r.IsFatal());
  EXPECT_EQ(r.String(), "warning at $.a: first\ninfo: second\nerror: third\n");
}

TEST(ReportTest, MergingAReportIntoItselfAppendsACopy) {
  // Enough entries that the vector has to grow while it is being copied.
  Report r;
  for (int i = 0; i < 5; ++i) r.AddOnWarn(MakePath("yaml", "a", i), Error("w" + std::to_string(i)));
  // Drops spare capacity, so the merge must reallocate the very vector it is reading from.
  r.Entries.shrink_to_fit();
  const std::string once = r.String();
  r.Merge(r);
  ASSERT_EQ(r.Entries.size(), 10u);
  EXPECT_EQ(r.String(), once + once);

  Report moved;
  moved.AddOnError(MakePath("yaml", "b"), Error("e"));
  moved.Entries.shrink_to_fit();
  // Lets the report be passed to itself as an rvalue: its entry must come out twice, not be moved
  // away and lost.
  Report& same = moved;
  moved.Merge(std::move(same));
  EXPECT_EQ(moved.String(), "error at $.b: e\nerror at $.b: e\n");

  Report empty;
  empty.Merge(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(ReportTest, EntryKeepsACopyOfThePath) {
  ContextPath p = MakePath("yaml", "a");
  Report r;
  r.AddOnError(p, Error("e"));
  // Changes the caller's path after the entry was added; the entry must still print the old one.
  p = p.Append("b");
  EXPECT_EQ(r.Entries[0].Context.String(), "$.a");
}

}  // namespace
}  // namespace sorrel::context
