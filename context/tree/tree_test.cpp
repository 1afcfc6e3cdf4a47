/*
 * Checks that paths into YAML text resolve to the right line and column, and that report entries
 * receive those positions. A test parses a literal into an OwnedTree, takes its root, then either
 * resolves paths one by one through Where or runs Correlate over a report and compares the printed
 * result. Expected positions count lines and columns from 1 in the literals, so inserting a line
 * into one shifts the expectations after it. Nodes are views into the tree, so each test keeps the
 * tree in a local variable while it uses the root.
 */
#include "context/tree/tree.hpp"

#include <gtest/gtest.h>

namespace sorrel::context {
namespace {

// The text and the document sit behind unique_ptrs, so moving the tree out to the caller does not
// relocate what its nodes refer to.
OwnedTree Parse(const std::string& text) {
  auto t = UnmarshalToContext(text);
  EXPECT_TRUE(t.ok()) << t.error().text;
  return std::move(t).value();
}

// Folds both outcomes of Get into one string, so a table can list "invalid path" beside positions.
// The root is dereferenced unchecked: callers assert that it exists first.
std::string Where(const std::optional<Node>& root, const ContextPath& p) {
  auto n = root->Get(p);
  if (!n) return n.error().text;
  return n->GetMarker().String();
}

// Shared by several tests that rely on its line numbers, so new content belongs at the end. The
// last key holds a two-byte character: its value is expected at column 7, counted in characters,
// where counting bytes would give 8.
constexpr char kDoc[] =
    "variant: skua\n"
    "version: 1.5.0\n"
    "storage:\n"
    "  files:\n"
    "    - path: /a\n"
    "      mode: 420\n"
    "    - {path: /b}\n"
    "tags: &t [x, y]\n"
    "more: *t\n"
    "n\xc3\xa4me: v\n";

// The failing rows each hit a different refusal in Step: an index past the end, a negative index,
// a string used on a sequence, an index used on a mapping, a Key that is not the last step, and a
// step below a scalar or an alias.
TEST(TreeTest, GetResolvesPathsToMarkers) {
  OwnedTree t = Parse(kDoc);
  auto root = t.Root();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->kind(), NodeKind::Map);
  struct Case {
    ContextPath path;
    std::string want;
  } cases[] = {
      {ContextPath("yaml"), "line 1 col 1"},
      {MakePath("yaml", Key{"variant"}), "line 1 col 1"},
      {MakePath("yaml", "variant"), "line 1 col 10"},
      {MakePath("yaml", Key{"version"}), "line 2 col 1"},
      {MakePath("json", "storage", "files", 0), "line 5 col 7"},
      {MakePath("yaml", "storage", "files", 0, "mode"), "line 6 col 13"},
      {MakePath("yaml", "storage", "files", 1, "path"), "line 7 col 14"},
      {MakePath("yaml", "storage", "files", 7), "invalid path"},
      {MakePath("yaml", "storage", "files", -1), "invalid path"},
      {MakePath("yaml", "storage", "files", "0"), "invalid path"},
      {MakePath("yaml", "storage", 0), "invalid path"},
      {MakePath("yaml", Key{"storage"}, "files"), "invalid path"},
      {MakePath("yaml", "variant", "x"), "invalid path"},
      {MakePath("yaml", "more"), "line 9 col 7"},
      {MakePath("yaml", "more", 0), "invalid path"},  // aliases are leaves
      {MakePath("yaml", "tags", 1), "line 8 col 14"},
      {MakePath("yaml", "n\xc3\xa4me"), "line 10 col 7"},
  };
  for (const auto& c : cases) {
    // A Key step prints like a plain one, so the two "variant" rows share a trace; the expected
    // position tells them apart.
    SCOPED_TRACE(c.path.String());
    EXPECT_EQ(Where(root, c.path), c.want);
  }
}

TEST(TreeTest, AnchoredAndTaggedBlockMappingsSitAtTheirFirstKey) {
  OwnedTree t = Parse(
      "storage: &s\n"
      "  files:\n"
      "    - &f\n"
      "      path: /a\n"
      "    - !!map\n"
      "      path: /b\n"
      "    - &g !!map\n"
      "\n"
      "      # the keys come after a comment\n"
      "      path: /c\n"
      "    - &h path: /d\n"
      "flow: &x {a: 1}\n"
      "list: !!seq [1]\n"
      "plain: {a: 1}\n");
  auto root = t.Root();
  ASSERT_TRUE(root);
  struct Case {
    ContextPath path;
    std::string want;
  } cases[] = {
      {MakePath("yaml", "storage"), "line 2 col 3"},
      {MakePath("yaml", "storage", "files", 0), "line 4 col 7"},
      {MakePath("yaml", "storage", "files", 1), "line 6 col 7"},
      {MakePath("yaml", "storage", "files", 2), "line 10 col 7"},
      // The anchor belongs to the key here: the mapping starts with it.
      {MakePath("yaml", "storage", "files", 3), "line 11 col 7"},
      {MakePath("yaml", "storage", "files", 3, Key{"path"}), "line 11 col 7"},
      // Flow collections stay at their bracket.
      {MakePath("yaml", "flow"), "line 12 col 10"},
      {MakePath("yaml", "list"), "line 13 col 13"},
      {MakePath("yaml", "plain"), "line 14 col 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.String());
    EXPECT_EQ(Where(root, c.path), c.want);
  }
  // A finding about the record, and one below it that falls back to it.
  Report r;
  r.AddOnError(MakePath("yaml", "storage", "files", 0), Error("a"));
  r.AddOnError(MakePath("json", "storage", "files", 1, "contents", "source"), Error("b"));
  Correlate(r, root);
  EXPECT_EQ(r.String(),
            "error at $.storage.files.0, line 4 col 7: a\n"
            "error at $.storage.files.1.contents.source, line 6 col 7: b\n");
}

// Value and key leaf must come from the same, last pair. The rows for a.d and b.c.0 resolve only
// through the later values, since the earlier ones are scalars with nothing below them.
TEST(TreeTest, ALaterPairWithTheSameKeyReplacesAnEarlierOne) {
  OwnedTree t = Parse(
      "a: 1\n"
      "b:\n"
      "  c: x\n"
      "  c: [y]\n"
      "a: {d: 2}\n");
  auto root = t.Root();
  ASSERT_TRUE(root);
  struct Case {
    ContextPath path;
    std::string want;
  } cases[] = {
      {MakePath("yaml", "a"), "line 5 col 4"},
      {MakePath("yaml", Key{"a"}), "line 5 col 1"},
      {MakePath("yaml", "a", "d"), "line 5 col 8"},
      {MakePath("yaml", "b", "c", 0), "line 4 col 7"},
      {MakePath("yaml", "b", Key{"c"}), "line 4 col 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.String());
    EXPECT_EQ(Where(root, c.path), c.want);
  }
}

TEST(TreeTest, ARepeatedKeyInALargeMappingResolvesToTheLaterPair) {
  // More than 16 pairs, at the top and below: looked up through a key index.
  std::string text;
  for (int i = 0; i < 20; ++i) text += "k" + std::to_string(i) + ": v\n";
  text += "m:\n";
  for (int i = 0; i < 20; ++i) text += "  n" + std::to_string(i) + ": v\n";
  text += "  n7: [w]\n";
  text += "k5: again\n";
  OwnedTree t = Parse(text);
  auto root = t.Root();
  ASSERT_TRUE(root);
  EXPECT_EQ(Where(root, MakePath("yaml", "k5")), "line 43 col 5");
  EXPECT_EQ(Where(root, MakePath("yaml", Key{"k5"})), "line 43 col 1");
  EXPECT_EQ(Where(root, MakePath("yaml", "m", "n7", 0)), "line 42 col 8");
  EXPECT_EQ(Where(root, MakePath("yaml", "m", Key{"n7"})), "line 42 col 3");
  // A key that is not repeated keeps its own place: k6 is the seventh line.
  EXPECT_EQ(Where(root, MakePath("yaml", "k6")), "line 7 col 5");
  Report r;
  r.AddOnWarn(MakePath("yaml", "m", "n7", 0, "deeper"), Error("w"));
  Correlate(r, root);
  EXPECT_EQ(r.String(), "warning at $.m.n7.0.deeper, line 42 col 8: w\n");
}

TEST(TreeTest, CorrelateFallsBackToTheDeepestNode) {
  OwnedTree t = Parse(kDoc);
  Report r;
  r.AddOnError(MakePath("json", "storage", "files", 7, "path"), Error("a"));
  r.AddOnError(MakePath("json", "systemd", "units", 0), Error("b"));
  r.AddOnWarn(MakePath("yaml", "storage", "files", 0, "mode"), Error("c"));
  r.AddOnWarn(MakePath("yaml", "storage", "files", 0, Key{"mode"}), Error("d"));
  r.AddOnError(MakePath("yaml", Key{"storage"}, "deeper"), Error("e"));
  r.AddOnInfo(ContextPath("yaml"), Error("f"));
  Correlate(r, t.Root());
  EXPECT_EQ(r.String(),
            "error at $.storage.files.7.path, line 5 col 5: a\n"
            "error at $.systemd.units.0, line 1 col 1: b\n"
            "warning at $.storage.files.0.mode, line 6 col 13: c\n"
            "warning at $.storage.files.0.mode, line 6 col 7: d\n"
            "error at $.storage.deeper, line 3 col 1: e\n"
            "info at line 1 col 1: f\n");
  // Placing a report again must change nothing: markers are overwritten from paths that stayed the
  // same.
  Report again = r;
  Correlate(again, t.Root());
  EXPECT_EQ(again.String(), r.String());
}

TEST(TreeTest, CorrelateTakesTheEnclosingPlaceOnlyForRootOnlyPaths) {
  OwnedTree t = Parse(kDoc);
  const ContextPath file1 = MakePath("yaml", "storage", "files", 1);  // line 7 col 7
  struct Row {
    const char* name;
    ContextPath path;
    std::optional<ContextPath> enclosing;
    const char* want;
  };
  const std::vector<Row> rows = {
      {"only the root reached: the enclosing place's position",
       MakePath("json", "boot", "luks", 0, "thumbprint"), file1,
       "error at $.boot.luks.0.thumbprint, line 7 col 7: x\n"},
      {"a node below the root reached: its own position",
       MakePath("json", "storage", "disks", 1, "device"), file1,
       "error at $.storage.disks.1.device, line 4 col 3: x\n"},
      {"the root itself", ContextPath("json"), file1, "error at line 1 col 1: x\n"},
      {"only the root reached, no enclosing place", MakePath("json", "boot", "luks"),
       std::nullopt, "error at $.boot.luks, line 1 col 1: x\n"},
      {"an enclosing place that misses too", MakePath("json", "boot"), MakePath("yaml", "gone", 0),
       "error at $.boot, line 1 col 1: x\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Report r;
    r.AddOnError(row.path, Error("x"));
    // Has to be set before Correlate, which reads it while choosing the marker.
    r.Entries[0].Enclosing = row.enclosing;
    Correlate(r, t.Root());
    EXPECT_EQ(r.String(), row.want);
  }
}

TEST(TreeTest, CorrelateReloadedLoadsOnlyForAReportWithEntries) {
  int loads = 0;
  auto load = [&loads]() -> Result<yaml::Document> {
    ++loads;
    return yaml::Document::Load(kDoc);
  };
  Report clean;
  CorrelateReloaded(clean, load);
  EXPECT_EQ(loads, 0);

  Report r;
  r.AddOnWarn(MakePath("yaml", "storage", "files", 1, "path"), Error("x"));
  CorrelateReloaded(r, load);
  EXPECT_EQ(loads, 1);
  // The document that was loaded is already destroyed here; the entry holds its own copy of the
  // position.
  EXPECT_EQ(r.String(), "warning at $.storage.files.1.path, line 7 col 14: x\n");

  // Bytes that no longer load leave the entries unplaced rather than failing.
  Report unplaced;
  unplaced.AddOnWarn(MakePath("yaml", "a"), Error("x"));
  CorrelateReloaded(unplaced, [] { return yaml::Document::Load("a: ["); });
  EXPECT_EQ(unplaced.String(), "warning at $.a: x\n");
}

TEST(TreeTest, EmptyDocumentHasNoRoot) {
  OwnedTree t = Parse("");
  EXPECT_FALSE(t.Root());
  Report r;
  r.AddOnError(MakePath("yaml", "a"), Error("x"));
  // Without a root Correlate returns at once, so the entry prints with no position.
  Correlate(r, t.Root());
  EXPECT_EQ(r.String(), "error at $.a: x\n");
}

// The message gives the place where parsing stopped and also the bracket left open, the fourth
// character of the text.
TEST(TreeTest, SyntaxErrorsComeBackAsErrors) {
  auto t = UnmarshalToContext("a: [");
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().text,
            "line 2 col 1: did not find expected node content (the \"[\" at line 1 col 4 is never closed)");
}

}  // namespace
}  // namespace sorrel::context
