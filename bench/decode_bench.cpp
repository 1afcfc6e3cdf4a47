// Decoding a Sorrel-shaped document into records, with its position tree,
// against libyaml's bare event parse of the same bytes.
//
// The documents are lists of small file entries (1 MB and 10 MB). Besides
// the Google Benchmark timings, main() prints the ratio of the two timings
// (best of several runs) and the memory the decoded document keeps, as a
// multiple of the document's size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <yaml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_util.hpp"
#include "context/yaml/document.hpp"
#include "decode/decode.hpp"
#include "record/testing/test_records.hpp"

namespace {

using sorrel::bench::BareParse;
using sorrel::bench::BestSeconds;

using sorrel::context::yaml::Document;
using sorrel::record::testing::Root;

std::string MakeDocument(size_t bytes) {
  std::string s = "variant: bench\nversion: 1.0.0\nstorage:\n  files:\n";
  char entry[256];
  for (int i = 0; s.size() < bytes; ++i) {
    std::snprintf(entry, sizeof entry,
                  "    - path: /etc/sorrel/file%07d\n"
                  "      mode: 0644\n"
                  "      overwrite: true\n"
                  "      user: {id: %d}\n"
                  "      contents:\n"
                  "        source: \"data:,%d\"\n",
                  i, 1000 + i % 7, i);
    s += entry;
  }
  return s;
}


size_t DecodeAll(const std::string& doc) {
  auto loaded = Document::Load(doc);
  Root root;
  if (!loaded || sorrel::decode::Decode(*loaded, root)) std::abort();
  return root.Storage.Files.size();
}

const std::string& Doc(int64_t mb) {
  static std::string one = MakeDocument(1 << 20), ten = MakeDocument(10 << 20);
  return mb == 1 ? one : ten;
}

void BM_BareParse(benchmark::State& state) {
  const std::string& doc = Doc(state.range(0));
  for (auto _ : state) BareParse(doc);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_BareParse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_DecodeWithTree(benchmark::State& state) {
  const std::string& doc = Doc(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(DecodeAll(doc));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_DecodeWithTree)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);


// Bytes in use on the heap, large (mapped) blocks included.
size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void Summary() {
  for (int mb : {1, 10}) {
    const std::string& doc = Doc(mb);
    double bare = BestSeconds([&] { BareParse(doc); }, 5);
    double full = BestSeconds([&] { DecodeAll(doc); }, 5);
    // Memory kept by the loaded document plus the decoded records.
    size_t before = HeapInUse();
    auto loaded = Document::Load(doc);
    Root root;
    if (!loaded || sorrel::decode::Decode(*loaded, root)) std::abort();
    size_t after = HeapInUse();
    std::printf("   document %.1f MB (%zu nodes), records %.1f MB (%zu files, %zu bytes each)\n",
                loaded->MemoryBytes() / 1048576.0, loaded->node_count(),
                (after - before - loaded->MemoryBytes()) / 1048576.0, root.Storage.Files.size(),
                sizeof(sorrel::record::testing::File));
    std::printf("%2d MB: bare parse %.1f ms, decode + tree %.1f ms, ratio %.2f; kept %.1f MB = %.2fx the document\n",
                mb, bare * 1e3, full * 1e3, full / bare, (after - before) / 1048576.0,
                static_cast<double>(after - before) / doc.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Summary();
  return 0;
}
