#include "translate/set.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "record/testing/test_records.hpp"

namespace sorrel::translate {
namespace {

using context::ContextPath;
using context::MakePath;
using context::PathElement;
using record::testing::Root;

std::vector<std::string> Lines(const std::vector<Translation>& translations) {
  std::vector<std::string> out;
  for (const Translation& t : translations) out.push_back(t.From.String() + " -> " + t.To.String());
  return out;
}

std::vector<std::string> Lines(const TranslationSet& set) { return Lines(set.Translations()); }

// One text, so that a failure shows every line.
std::string Text(const std::vector<Translation>& translations) {
  std::string out;
  for (const std::string& line : Lines(translations)) out += line + "\n";
  return out;
}

TEST(TranslationSet, LaterAdditionReplacesTheSourceOfAPlace) {
  TranslationSet ts("yaml", "json");
  ts.AddTranslation(MakePath("yaml", "a"), MakePath("json", "x"));
  ts.AddTranslation(MakePath("yaml", "b"), MakePath("json", "x"));
  EXPECT_EQ(Lines(ts), std::vector<std::string>{"$.b -> $.x"});
  auto found = ts.Lookup(MakePath("json", "x"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->From, MakePath("yaml", "b"));
  EXPECT_EQ(found->To, MakePath("json", "x"));
  EXPECT_FALSE(ts.Lookup(MakePath("json", "y")));
  EXPECT_FALSE(ts.Lookup(MakePath("json", "b")));  // a node that is only a source
}

TEST(TranslationSet, SparseAndDenseFormsAgree) {
  // A set holding few of its table's nodes is a hash map, one holding many
  // an array by node; both must answer alike, replacements included.
  auto table = std::make_shared<PathTable>();
  for (int i = 0; i < 20000; ++i) table->Child(table->Index(kRoot, i), "pad");
  TranslationSet sparse("yaml", "json", table), dense("yaml", "json", table);
  for (int i = 0; i < 30000; ++i) {
    PathId to = table->Child(table->Index(table->Child(kRoot, "files"), i % 3000), "path");
    PathId from = table->Index(kRoot, i % 777);
    if (i < 300) sparse.Add(from, to);
    dense.Add(from, to);
  }
  EXPECT_EQ(dense.size(), 3000u);
  EXPECT_EQ(sparse.size(), 300u);
  EXPECT_LT(sparse.MemoryBytes(), dense.MemoryBytes());
  for (int i = 0; i < 3000; i += 7) {
    auto to = MakePath("json", "files", int64_t{i}, "path");
    ASSERT_TRUE(dense.Lookup(to));
    // The last addition for each place wins: i + 27000 is the last of i's.
    EXPECT_EQ(dense.Lookup(to)->From, MakePath("yaml", int64_t{(i + 27000) % 777}));
    EXPECT_EQ(sparse.Lookup(to).has_value(), i < 300);
    if (i < 300) {
      EXPECT_EQ(sparse.Lookup(to)->From, MakePath("yaml", int64_t{i % 777}));
    }
  }
  TranslationSet merged("yaml", "json", table);
  merged.Merge(sparse);
  merged.Merge(dense);
  EXPECT_EQ(merged.Translations(), dense.Translations());
}

TEST(TranslationSet, ShiftsAndDescents) {
  TranslationSet ts("yaml", "json");
  ts.AddTranslation(MakePath("yaml", "path"), MakePath("json", "path"));
  EXPECT_EQ(Lines(ts.Prefix("files")), std::vector<std::string>{"$.files.path -> $.files.path"});
  EXPECT_EQ(Lines(ts), std::vector<std::string>{"$.path -> $.path"});  // unchanged

  TranslationSet args("yaml", "json");
  args.AddTranslation(MakePath("yaml", "should_exist", int64_t{0}), MakePath("json", "shouldExist", int64_t{0}));
  TranslationSet main("yaml", "json");
  main.MergeP2("kernel_arguments", "kernelArguments", args);
  EXPECT_EQ(Lines(main), std::vector<std::string>{
                             "$.kernel_arguments.should_exist.0 -> $.kernelArguments.shouldExist.0"});
  main.MergeP("x", args);  // another table: the paths are copied over
  EXPECT_EQ(main.size(), 2u);
  EXPECT_TRUE(main.Lookup(MakePath("json", "x", "shouldExist", int64_t{0})));

  TranslationSet wide("yaml", "json");
  wide.AddTranslation(MakePath("yaml", "plinth"), MakePath("json", "spec", "config"));
  wide.AddTranslation(MakePath("yaml", "storage", "files"), MakePath("json", "spec", "config", "storage", "files"));
  wide.AddTranslation(MakePath("yaml", "metadata"), MakePath("json", "metadata"));
  wide.AddTranslation(MakePath("yaml", "fips"), MakePath("json", "spec", "fips"));
  EXPECT_EQ(Lines(wide.Descend(MakePath("json", "spec", "config"))),
            (std::vector<std::string>{"$.plinth -> $", "$.storage.files -> $.storage.files"}));
  EXPECT_TRUE(wide.Descend(MakePath("json", "nowhere")).empty());
  EXPECT_EQ(wide.PrefixPaths(MakePath("yaml", "a"), MakePath("json", "b", int64_t{1}))
                .Lookup(MakePath("json", "b", int64_t{1}, "metadata"))
                ->From,
            MakePath("yaml", "a", "metadata"));
}

TEST(TranslationSet, CommonSourceCoversEveryPathEmptyOnesIncluded) {
  TranslationSet ts("yaml", "json");
  Root generated;  // every field empty
  generated.Storage.Files.emplace_back();
  ts.AddFromCommonSource(MakePath("yaml", "boot_device"), MakePath("json", "x"), record::Ref(generated));
  std::vector<std::string> lines = Lines(ts);
  for (const char* want : {"$.boot_device -> $.x", "$.boot_device -> $.x.version",
                           "$.boot_device -> $.x.storage.files.0.path",
                           "$.boot_device -> $.x.storage.files.0.contents.source",
                           "$.boot_device -> $.x.storage.files.0", "$.boot_device -> $.x.enabled"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
  }
  // An absent optional has no paths of its own; its key is still a field.
  EXPECT_TRUE(ts.Lookup(MakePath("json", "x", "meta")));
  EXPECT_FALSE(ts.Lookup(MakePath("json", "x", "meta", "name")));
}

TEST(TranslationSet, CoverageListsUncoveredNonEmptyPlacesInWalkOrder) {
  Root out;
  out.Version = "3.4.0";
  out.Labels.set_present();  // present but empty: a place of its own
  out.Storage.Files.emplace_back();
  out.Storage.Files[0].Path = "/a";
  TranslationSet ts("yaml", "json");
  ts.AddTranslation(MakePath("yaml", "version"), MakePath("json", "version"));
  Status err = ts.DebugVerifyCoverage(record::Ref(out));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text,
            "Missing paths in TranslationSet:\n$.storage.files.0.path\n$.storage.files.0\n"
            "$.storage.files\n$.storage\n$.labels\n");
  for (const char* p : {"storage.files.0.path", "storage.files.0", "storage.files", "storage", "labels"}) {
    ContextPath to("json");
    for (std::string_view rest = p; !rest.empty();) {
      size_t dot = rest.find('.');
      std::string step(rest.substr(0, dot));
      if (step == "0") {
        to.Path.push_back(int64_t{0});
      } else {
        to.Path.push_back(step);
      }
      rest = dot == std::string_view::npos ? "" : rest.substr(dot + 1);
    }
    ts.AddTranslation(MakePath("yaml", "x"), to);
  }
  EXPECT_FALSE(ts.DebugVerifyCoverage(record::Ref(out)));
  out.Labels.set_present(false);  // absent: nothing to cover
  EXPECT_FALSE(ts.DebugVerifyCoverage(record::Ref(out)));
}

TEST(TranslationSet, DebugTextIsSortedByOutputPath) {
  TranslationSet ts("yaml", "json");
  EXPECT_EQ(ts.String(), "TranslationSet: yaml \u2192 json\n");
  ts.AddTranslation(MakePath("yaml", "storage", "files", int64_t{0}, "path"),
                    MakePath("json", "storage", "files", int64_t{0}, "path"));
  ts.AddTranslation(MakePath("yaml", "version"), MakePath("json", "plinth", "version"));
  EXPECT_EQ(ts.String(),
            "TranslationSet: yaml \u2192 json\n"
            "$.version \u2192 $.plinth.version\n"
            "$.storage.files.0.path \u2192 $.storage.files.0.path\n");
}

// The path of a place, which need not be a node.
// `elem`: the index kElement stands for.
void AppendSteps(const PathTable& table, StepCode code, StepCode elem, ContextPath& path) {
  if (code == kSelf) return;
  if (!PathTable::IsCompound(code)) {
    path.Path.push_back(table.ElementOf(code == kElement ? elem : code));
    return;
  }
  AppendSteps(table, table.FirstOf(code), elem, path);  // three steps below a list's element
  AppendSteps(table, table.SecondOf(code), elem, path);
}

ContextPath PathOf(const PathTable& table, Place p, const std::string& tag, StepCode elem = kSelf) {
  ContextPath path = table.ToPath(p.node, tag);
  AppendSteps(table, p.step, elem, path);
  return path;
}

// Records' pairs kept as entries must answer exactly as the same pairs
// added one by one would: a reference map, filled with every pair as it is
// added (last one wins), is compared with the set after random runs of
// nested records (by nodes, and by places, which keeps a record one step
// below its holder within the holder's entry, and records below that),
// single pairs landing on records still open, records replacing records at
// the same places, lists too long for an entry, and look-ups that make
// nodes while records are open.
TEST(TranslationSet, RecordEntriesAnswerAsTheirPairsAddedOneByOne) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    auto table = std::make_shared<PathTable>();
    TranslationSet ts("yaml", "json", table);
    // Output path -> (source path, output path), by the output path's text.
    std::map<std::string, Translation> want;
    const StepCode codes[] = {kSelf, table->LiteralCode("a"), table->LiteralCode("b"),
                              table->KeyCode(table->KeyIdOf("c")), PathTable::IndexCode(0),
                              PathTable::IndexCode(1)};
    auto code = [&] { return codes[rng() % 6]; };
    auto step = [&] { return codes[1 + rng() % 5]; };  // never the place itself
    std::vector<PathId> nodes = {kRoot};
    auto node = [&] { return nodes[rng() % nodes.size()]; };
    auto grow = [&](PathId at) {
      PathId n = table->ChildAt(at, step());
      nodes.push_back(n);
      return n;
    };
    std::vector<std::pair<Place, Place>> open;  // the places pairs are added below
    std::vector<StepCode> elems;  // by open record: the list index its kElement stands for
    // The index kElement stands for at a list's node: the innermost open element's there.
    auto elem_at = [&](PathId list) {
      for (size_t k = open.size(); k > 0; --k) {
        if (elems[k - 1] != kSelf && (open[k - 1].first.node == list || open[k - 1].second.node == list)) {
          return elems[k - 1];
        }
      }
      return kSelf;
    };
    auto expect = [&](Place from, Place to) {
      Translation t{PathOf(*table, from, "yaml", elem_at(from.node)),
                    PathOf(*table, to, "json", elem_at(to.node))};
      want[t.To.String()] = t;
    };
    // Elements of lists translated element by element: (list, index) on the output side.
    std::vector<std::pair<PathId, StepCode>> elements;
    for (int op = 0; op < 70; ++op) {
      switch (rng() % 10) {
        case 0: {  // a record by nodes, below the innermost one or at its very nodes
          PathId f = open.empty() ? node() : ts.NodeAt(open.back().first);
          PathId t = open.empty() ? node() : ts.NodeAt(open.back().second);
          if (rng() % 4 != 0) {
            f = grow(f);
            t = rng() % 3 == 0 ? f : grow(t);
          }
          ts.Open(f, t);
          open.emplace_back(Place{f, kSelf}, Place{t, kSelf});
          elems.push_back(kSelf);
          break;
        }
        case 1:
          if (!open.empty()) {
            ts.Close();
            open.pop_back();
            elems.pop_back();
          }
          break;
        case 2: {  // a single pair anywhere, often on or below an open record's places
          PathId to = node();
          if (rng() % 2 == 0 && !open.empty()) {
            const Place at = open[rng() % open.size()].second;
            to = ts.NodeAt(rng() % 2 == 0 ? at : table->Below(at, step()));
          }
          if (rng() % 3 == 0 && !elements.empty()) {  // into a list's element, often kept in a run
            const auto [list, at] = elements[rng() % elements.size()];
            to = table->ChildAt(list, at);
            if (rng() % 2 == 0) to = table->ChildAt(to, step());
          }
          if (rng() % 2 == 0) to = table->ChildAt(to, code());
          PathId from = node();
          ts.Add(from, to);
          expect(Place{from, kSelf}, Place{to, kSelf});
          break;
        }
        case 3:
        case 4: {  // a pair of the innermost record (or elsewhere)
          Place f{node(), kSelf}, t{node(), kSelf};
          if (!open.empty() && rng() % 5 != 0) f = open.back().first;
          if (!open.empty() && rng() % 5 != 0) t = open.back().second;
          f = table->Below(f, code());
          t = table->Below(t, code());
          ts.AddAt(f.node, f.step, t.node, t.step);
          expect(f, t);
          break;
        }
        case 5:
          if (rng() % 4 == 0 && !open.empty()) {  // a long list: more pairs than an entry holds
            for (int i = 0; i < 40; ++i) {
              const StepCode at = PathTable::IndexCode(i % 35);
              const Place f = table->Below(open.back().first, at);
              const Place t = table->Below(open.back().second, at);
              ts.AddAt(f.node, f.step, t.node, t.step);
              expect(f, t);
            }
          }
          break;
        case 6: {  // a record by places: one step below the innermost, at its places, or elsewhere
          Place f{node(), kSelf}, t{node(), kSelf};
          if (!open.empty()) {
            f = open.back().first;
            t = open.back().second;
          }
          if (rng() % 4 != 0) {
            const StepCode s = step();
            f = table->Below(f, s);
            t = table->Below(t, rng() % 2 == 0 ? s : step());
          }
          // A list's element is kept at kElement, which stands for its index.
          const StepCode elem = f.step == kElement ? elem_at(f.node) : f.step;
          open.push_back(ts.OpenAt(f.node, f.step, t.node, t.step));
          elems.push_back(open.back().first.step == kElement ? elem : kSelf);
          break;
        }
        case 8:
        case 9:  // a list of records, element by element, below the innermost open record's nodes
          if (!open.empty() && open.back().first.step == kSelf && open.back().second.step == kSelf) {
            const PathId f = open.back().first.node;
            const PathId t = open.back().second.node;
            const int first = static_cast<int>(rng() % 3);
            const int n = 1 + static_cast<int>(rng() % 6);
            for (int i = first; i < first + n; ++i) {
              // Mostly on the same index on both sides; sometimes not, which is no run.
              const StepCode at = PathTable::IndexCode(i);
              const StepCode to_at = rng() % 8 == 0 ? PathTable::IndexCode(i + 1) : at;
              auto [fe, te] = ts.OpenAt(f, at, t, to_at);
              open.emplace_back(fe, te);
              elems.push_back(fe.step == kElement ? at : kSelf);
              // Fields, by a shape that mostly repeats: a and b, sometimes c
              // and a record kept within (a, with its own field b).
              const bool other = rng() % 4 == 0;
              for (StepCode key : {codes[1], codes[2], other ? codes[3] : kSelf}) {
                if (key == kSelf) continue;
                const Place kf = table->Below(fe, key), kt = table->Below(te, key);
                ts.AddAt(kf.node, kf.step, kt.node, kt.step);
                expect(kf, kt);
              }
              if (rng() % 2 == 0) {
                auto [rf, rt] = ts.OpenAt(table->Below(fe, codes[1]).node, table->Below(fe, codes[1]).step,
                                          table->Below(te, codes[1]).node, table->Below(te, codes[1]).step);
                open.emplace_back(rf, rt);
                elems.push_back(kSelf);
                const Place kf = table->Below(rf, codes[2]), kt = table->Below(rt, codes[2]);
                ts.AddAt(kf.node, kf.step, kt.node, kt.step);
                expect(kf, kt);
                if (rng() % 4 == 0) {  // replaced while pending, from outside the element
                  const PathId node = ts.NodeAt(kt);
                  ts.Add(kRoot, node);
                  expect(Place{kRoot, kSelf}, Place{node, kSelf});
                }
                ts.AddAt(rf.node, rf.step, rt.node, rt.step);
                expect(rf, rt);
                ts.Close();
                open.pop_back();
                elems.pop_back();
              }
              ts.AddAt(fe.node, fe.step, te.node, te.step);
              expect(fe, te);
              ts.Close();
              open.pop_back();
              elems.pop_back();
              elements.emplace_back(t, to_at);
            }
          }
          break;
        case 7:  // something asks: a place below an open record becomes a node
          if (!open.empty()) {
            const Place at = open[rng() % open.size()].second;
            PathId n = ts.NodeAt(rng() % 2 == 0 ? at : table->Below(at, step()));
            nodes.push_back(n);
            ts.Lookup(table->ToPath(n, "json"));
          }
          break;
      }
    }
    while (!open.empty()) {
      ts.Close();
      open.pop_back();
      elems.pop_back();
    }
    std::vector<Translation> expected;
    for (const auto& [key, t] : want) expected.push_back(t);
    EXPECT_EQ(ts.size(), want.size()) << "round " << round;
    // Look-ups first, while most places are no nodes: every place recorded,
    // and every place one step below a node that is not.
    for (const Translation& t : expected) ASSERT_EQ(ts.Lookup(t.To), t) << "round " << round << " " << t.To.String() << "\n" << ts.String();
    const PathId made = static_cast<PathId>(table->size());
    for (PathId n = 0; n < made; ++n) {
      for (StepCode c : codes) {
        const ContextPath to = PathOf(*table, Place{n, c}, "json");
        auto it = want.find(to.String());
        ASSERT_EQ(ts.Lookup(to), it == want.end() ? std::nullopt : std::optional(it->second))
            << "round " << round << " at " << to.String();
      }
    }
    for (PathId n = 0; n < table->size(); ++n) {
      auto it = want.find(table->String(n));
      ASSERT_EQ(ts.FromOf(n).has_value(), it != want.end()) << "round " << round << " node " << table->String(n);
      if (it != want.end()) {
        ASSERT_EQ(table->ToPath(*ts.FromOf(n), "yaml"), it->second.From);
      }
    }
    for (const ContextPath& prefix : {MakePath("json", "a"), MakePath("json", "b"), MakePath("json", "a", "b"),
                                      MakePath("json", "b", int64_t{0}), MakePath("json", "a", "c", "a"),
                                      MakePath("json", "a", int64_t{0}, "a"), MakePath("json", int64_t{1}, "a", "b")}) {
      std::vector<Translation> below;
      for (const Translation& t : expected) {
        if (t.To.Path.size() >= prefix.Path.size() &&
            std::equal(prefix.Path.begin(), prefix.Path.end(), t.To.Path.begin())) {
          below.push_back({t.From, ContextPath("json", {t.To.Path.begin() + prefix.Path.size(), t.To.Path.end()})});
        }
      }
      std::sort(below.begin(), below.end(), [&](const Translation& x, const Translation& y) {
        return x.To.String() < y.To.String();
      });
      ASSERT_EQ(Text(ts.Descend(prefix).Translations()), Text(below))
          << "round " << round << " below " << prefix.String();
    }
    // Moves keep entries whole; their answers stay those of the pairs.
    TranslationSet moved = ts.PrefixPaths(MakePath("yaml", "x"), MakePath("json", "y", int64_t{2}));
    TranslationSet merged("yaml", "json", table);
    merged.AddTranslation(MakePath("yaml", "z"), MakePath("json", "a"));
    merged.Merge(ts);
    TranslationSet copied("yaml", "json");  // another table: copied pair by pair
    copied.Merge(ts);
    for (const Translation& t : expected) {
      ContextPath to = t.To;
      to.Path.insert(to.Path.begin(), {PathElement("y"), PathElement(int64_t{2})});
      ContextPath from = t.From;
      from.Path.insert(from.Path.begin(), PathElement("x"));
      ASSERT_EQ(moved.Lookup(to), (Translation{from, to}));
      ASSERT_EQ(merged.Lookup(t.To), t);
      ASSERT_EQ(copied.Lookup(t.To), t);
    }
    ASSERT_EQ(moved.size(), want.size());
    ASSERT_EQ(Text(copied.Translations()), Text(expected));
    ASSERT_EQ(Text(ts.Translations()), Text(expected)) << "round " << round;
  }
}

TEST(TranslationSet, ARecordsFieldsNeedNoNodesUntilAskedFor) {
  auto table = std::make_shared<PathTable>();
  TranslationSet ts("yaml", "json", table);
  PathId files = table->Child(table->Child(kRoot, "storage"), "files");
  for (int i = 0; i < 100; ++i) {
    PathId file = table->Index(files, i);
    ts.Open(file, file);
    ts.AddAt(file, table->LiteralCode("path"), file, table->LiteralCode("path"));
    ts.AddAt(file, table->LiteralCode("inline"), file, table->LiteralCode("source"));
    ts.AddAt(file, kSelf, file, kSelf);
    ts.Close();
  }
  const size_t nodes = table->size();
  EXPECT_EQ(nodes, 103u);  // the root, storage, files and the files themselves
  EXPECT_EQ(ts.size(), 300u);
  auto source = MakePath("json", "storage", "files", int64_t{42}, "source");
  EXPECT_FALSE(table->Find(source));
  auto found = ts.Lookup(source);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->From, MakePath("yaml", "storage", "files", int64_t{42}, "inline"));
  EXPECT_FALSE(ts.Lookup(MakePath("json", "storage", "files", int64_t{42}, "inline")));
  EXPECT_EQ(Lines(ts.Descend(MakePath("json", "storage", "files", int64_t{7}, "path"))),
            std::vector<std::string>{"$.storage.files.7.path -> $"});
}

// A record one key step below the innermost open one is kept in that
// record's entry, without nodes; stepping down to it place by place (as
// report paths are placed) still reaches what lies below it.
TEST(TranslationSet, ARecordKeptWithinItsHolderIsReachedStepByStep) {
  auto table = std::make_shared<PathTable>();
  TranslationSet ts("yaml", "json", table);
  const StepCode contents = table->LiteralCode("contents");
  for (int i = 0; i < 10; ++i) {
    PathId from = table->Index(table->Child(kRoot, "files"), i);
    PathId to = table->Index(table->Child(kRoot, "out"), i);
    ts.Open(from, to);
    auto [f, t] = ts.OpenAt(from, contents, to, contents);
    EXPECT_EQ(f, (Place{from, contents}));
    ts.AddAt(f.node, table->Below(f, table->LiteralCode("inline")).step, t.node,
             table->Below(t, table->LiteralCode("source")).step);
    ts.AddAt(f.node, f.step, t.node, t.step);
    ts.Close();
    ts.AddAt(from, kSelf, to, kSelf);
    ts.Close();
  }
  EXPECT_EQ(table->size(), 23u);  // the root, files, out and the items
  EXPECT_EQ(ts.size(), 30u);
  const PathId item = *table->Find(MakePath("json", "out", int64_t{3}));
  std::optional<PathId> from = ts.FromOfChild(item, "contents");
  ASSERT_TRUE(from);
  EXPECT_EQ(table->String(*from), "$.files.3.contents");
  std::optional<PathId> node = table->FindStep(item, "contents");
  ASSERT_TRUE(node);
  EXPECT_EQ(table->String(*ts.FromOfChild(*node, "source")), "$.files.3.contents.inline");
  EXPECT_FALSE(ts.FromOfChild(*node, "inline"));
}

TEST(TranslationSet, PrefixReportPutsTheElementInFront) {
  context::Report r;
  r.AddOnError(MakePath("yaml", "mode"), Error("bad"));
  context::Report shifted = PrefixReport(r, int64_t{2});
  EXPECT_EQ(shifted.Entries[0].Context, MakePath("yaml", int64_t{2}, "mode"));
  EXPECT_EQ(r.Entries[0].Context, MakePath("yaml", "mode"));
}

}  // namespace
}  // namespace sorrel::translate
