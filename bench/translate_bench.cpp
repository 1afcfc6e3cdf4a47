// The translation engine on configs of 10,000 and 20,000 files: translating
// the records with the generic translator and custom translators written
// the way the base schema's are (a translator per file, one field at a
// time), merging a generated fragment under the result with its transcript,
// and mapping one output finding per file back to the source. Against
// libyaml's bare event parse of the same YAML.
//
// main() prints, per size: the time of each step per file, the translations
// recorded, the bytes the translation set and its path table keep per
// translation and per file, and the ratios the engine is held to (20,000
// files within 2.2x the time of 10,000; the set within 64 bytes per
// translation; building it for 10,000 files within half the bare parse).
#include <benchmark/benchmark.h>
#include <yaml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_util.hpp"
#include "config/common/common.hpp"
#include "config/util/pipeline.hpp"
#include "context/yaml/document.hpp"
#include "decode/decode.hpp"
#include "plinth/config/merge/merge.hpp"
#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "translate/translate.hpp"

namespace bench {

using sorrel::bench::BareParse;
using sorrel::bench::BestSeconds;

using sorrel::config::common::TranslateOptions;
using sorrel::translate::Frame;
using sorrel::translate::Translator;
namespace out = sorrel::plinth::v3_4_experimental;

// Source records shaped like the base schema's files.
struct NodeUser {
  record::Optional<int64_t> ID;
  record::Optional<record::Text> Name;
  SORREL_RECORD(NodeUser);
};
SORREL_DESCRIBE(NodeUser, SORREL_YAML(ID, "id"), SORREL_YAML(Name, "name"))

struct NodeGroup {
  record::Optional<int64_t> ID;
  record::Optional<record::Text> Name;
  SORREL_RECORD(NodeGroup);
};
SORREL_DESCRIBE(NodeGroup, SORREL_YAML(ID, "id"), SORREL_YAML(Name, "name"))

struct Resource {
  record::Optional<record::Text> Compression;
  record::Optional<record::Text> Source;
  record::Optional<record::Text> Inline;
  SORREL_RECORD(Resource);
};
SORREL_DESCRIBE(Resource, SORREL_YAML(Compression, "compression"), SORREL_YAML(Source, "source"),
                SORREL_YAML(Inline, "inline"))

struct File {
  NodeGroup Group;
  record::Text Path;
  NodeUser User;
  std::optional<bool> Overwrite;
  record::Optional<int64_t> Mode;
  Resource Contents;
  SORREL_RECORD(File);
};
SORREL_DESCRIBE(File, SORREL_YAML(Group, "group"), SORREL_YAML(Path, "path"), SORREL_YAML(User, "user"),
                SORREL_YAML(Overwrite, "overwrite"), SORREL_YAML(Mode, "mode"),
                SORREL_YAML(Contents, "contents"))

struct Storage {
  sorrel::record::List<File> Files;
  SORREL_RECORD(Storage);
};
SORREL_DESCRIBE(Storage, SORREL_YAML(Files, "files"))

struct Config {
  record::Text Version;
  record::Text Variant;
  struct Storage Storage;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_YAML(Version, "version"), SORREL_YAML(Variant, "variant"),
                SORREL_YAML(Storage, "storage"))

void translateResource(const Resource& from, out::Resource& to, const TranslateOptions& options,
                       Frame& f) {
  Translator tr("yaml", "json", options);
  MergeP(tr, f, "compression", from.Compression, to.Compression);
  MergeP(tr, f, "source", from.Source, to.Source);
  if (from.Inline) {
    to.Source = "data:," + *from.Inline;
    f.Add({"inline"}, {"source"});
  }
}

void translateFile(const File& from, out::File& to, const TranslateOptions& options, Frame& f) {
  Translator tr("yaml", "json", options);
  tr.AddCustomTranslator(translateResource);
  Prefixed(tr, f, "group", from.Group, to.Group);
  MergeP(tr, f, "user", from.User, to.User);
  MergeP(tr, f, "contents", from.Contents, to.Contents);
  MergeP(tr, f, "overwrite", from.Overwrite, to.Overwrite);
  MergeP(tr, f, "path", from.Path, to.Path);
  MergeP(tr, f, "mode", from.Mode, to.Mode);
}

std::string MakeDocument(int files) {
  std::string s = "variant: bench\nversion: 1.0.0\nstorage:\n  files:\n";
  char entry[256];
  for (int i = 0; i < files; ++i) {
    std::snprintf(entry, sizeof entry,
                  "    - path: /etc/sorrel/file%07d\n"
                  "      mode: 0644\n"
                  "      overwrite: true\n"
                  "      user: {name: core}\n"
                  "      contents:\n"
                  "        inline: \"line %d\"\n",
                  i, i);
    s += entry;
  }
  return s;
}


Config Decoded(const std::string& doc) {
  auto loaded = sorrel::context::yaml::Document::Load(doc);
  Config c;
  if (!loaded || sorrel::decode::Decode(*loaded, c)) std::abort();
  return c;
}

struct Translated {
  out::Config config;
  sorrel::translate::TranslationSet set{"yaml", "json"};
};

Translated Translate(const Config& c) {
  Translated t;
  Translator tr("yaml", "json", TranslateOptions{});
  tr.AddCustomTranslator(translateFile);
  tr.AddCustomTranslator(translateResource);
  auto& table = t.set.Table();
  Frame storage(t.set, table.Child(sorrel::translate::kRoot, "storage"),
                table.Child(sorrel::translate::kRoot, "storage"));
  MergeP(tr, storage, "files", c.Storage.Files, t.config.Storage.Files);
  t.set.Add(storage.from(), storage.to());
  Frame top(t.set);
  top.Add({"version"}, {"plinth", "version"});
  t.config.Plinth.Version = "3.4.0-experimental";
  return t;
}

// A generated fragment: one directory per ten files, attributed to one
// source place, as generated configs are.
Translated Generated(int files, const std::shared_ptr<sorrel::translate::PathTable>& table) {
  Translated g;
  g.set = sorrel::translate::TranslationSet("yaml", "json", table);
  for (int i = 0; i < files / 10; ++i) {
    out::Directory d;
    d.Path = "/etc/sorrel/dir" + std::to_string(i);
    d.Mode = 0755;
    g.config.Storage.Directories.push_back(std::move(d));
  }
  g.set.AddFromCommonSource(sorrel::context::MakePath("yaml", "storage"),
                            sorrel::context::MakePath("json", "storage"),
                            sorrel::record::Ref(g.config.Storage));
  return g;
}

// Carries both sides' translations through the transcript, the child's
// winning.
Translated Merge(Translated parent, Translated child) {
  namespace merge = sorrel::plinth::merge;
  auto [config, transcript] = merge::MergeStructTranscribe(std::move(parent.config), std::move(child.config),
                                                          child.set.SharedTable());
  Translated result;
  result.config = std::move(config);
  result.set = sorrel::translate::TranslationSet("yaml", "json", child.set.SharedTable());
  // Parent places first, so that the child's replace them.
  for (merge::Side pass : {merge::Side::Parent, merge::Side::Child}) {
    const auto& side = pass == merge::Side::Child ? child.set : parent.set;
    for (const merge::Mapping& m : transcript.Mappings) {
      if (m.side != pass) continue;
      if (auto from = side.FromOf(m.from)) result.set.Add(*from, m.to);
    }
  }
  return result;
}

Translated MergeFresh(int files, const Config& c) {
  Translated child = Translate(c);
  Translated parent = Generated(files, child.set.SharedTable());
  return Merge(std::move(parent), std::move(child));
}

// One output finding per file, half of them at places the translation
// recorded and half at places it did not.
std::vector<sorrel::context::Entry> Findings(int files) {
  std::vector<sorrel::context::Entry> entries(static_cast<size_t>(files));
  for (int i = 0; i < files; ++i) {
    entries[static_cast<size_t>(i)].Context = sorrel::context::MakePath(
        "json", "storage", "files", int64_t{i}, i % 2 ? "path" : "verification");
  }
  return entries;
}

size_t MapFindings(const Translated& t, const std::vector<sorrel::context::Entry>& entries) {
  return sorrel::config::util::TranslateReportPaths(entries, t.set).size();
}


struct Inputs {
  std::string doc;
  Config config;
  std::vector<sorrel::context::Entry> findings;
};

const Inputs& For(int files) {
  static Inputs ten{MakeDocument(10000), {}, {}}, twenty{MakeDocument(20000), {}, {}};
  Inputs& in = files == 10000 ? ten : twenty;
  if (in.config.Storage.Files.empty()) {
    in.config = Decoded(in.doc);
    in.findings = Findings(files);
  }
  return in;
}

// The machine may be shared: the best of many runs is the figure least
// disturbed by others.
constexpr int kRuns = 15;

void BM_BareParse(benchmark::State& state) {
  const Inputs& in = For(static_cast<int>(state.range(0)));
  for (auto _ : state) BareParse(in.doc);
}
BENCHMARK(BM_BareParse)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_Translate(benchmark::State& state) {
  const Inputs& in = For(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Translate(in.config));
}
BENCHMARK(BM_Translate)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_TranslateMergeMap(benchmark::State& state) {
  int files = static_cast<int>(state.range(0));
  const Inputs& in = For(files);
  for (auto _ : state) {
    Translated merged = MergeFresh(files, in.config);
    benchmark::DoNotOptimize(MapFindings(merged, in.findings));
  }
}
BENCHMARK(BM_TranslateMergeMap)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void Summary() {
  double whole[2] = {0, 0};
  int k = 0;
  for (int files : {10000, 20000}) {
    const Inputs& in = For(files);
    double bare = BestSeconds([&] { BareParse(in.doc); }, kRuns);
    double translate = BestSeconds([&] { benchmark::DoNotOptimize(Translate(in.config)); }, kRuns);
    Translated t = Translate(in.config);
    size_t translations = t.set.size();
    size_t set_bytes = t.set.MemoryBytes() + t.set.Table().MemoryBytes();
    double merge = BestSeconds([&] { benchmark::DoNotOptimize(MergeFresh(files, in.config)); }, kRuns) -
                   translate;
    Translated merged = MergeFresh(files, in.config);
    double map = BestSeconds([&] { benchmark::DoNotOptimize(MapFindings(merged, in.findings)); }, kRuns);
    whole[k++] = translate + merge + map;
    std::printf(
        "%d files (%.1f MB of YAML): bare parse %.1f ms; translate %.1f ms (%.2f us/file), merge %.1f ms, "
        "map findings %.1f ms; total %.1f ms (%.2f us/file)\n",
        files, in.doc.size() / 1048576.0, bare * 1e3, translate * 1e3, translate * 1e6 / files, merge * 1e3,
        map * 1e3, whole[k - 1] * 1e3, whole[k - 1] * 1e6 / files);
    std::printf(
        "   %zu translations (%.1f per file); set + table %.2f MB = %.1f bytes per translation, %.0f bytes "
        "per file; building the set is %.2fx the bare parse\n",
        translations, static_cast<double>(translations) / files, set_bytes / 1048576.0,
        static_cast<double>(set_bytes) / translations, static_cast<double>(set_bytes) / files,
        translate / bare);
  }
  std::printf("20,000 files cost %.2fx the time of 10,000\n", whole[1] / whole[0]);
}

}  // namespace bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::Summary();
  return 0;
}
