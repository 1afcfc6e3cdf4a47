// MakeDataURL on 20 MB of config-like text against zlib's level-9 gzip of the
// same bytes alone: the data URL should cost little more than the compressor.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORREL_BENCH=ON
//   cmake --build build-bench --target data_url_bench && build-bench/bench/data_url_bench
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/util/url.hpp"

namespace {

constexpr size_t kSize = 20 << 20;

// Repeated entries of a provisioning config whose numbers vary the way real
// ones do (a fixed-seed generator, so every run sees the same bytes).
const std::string& Text() {
  static const std::string text = [] {
    std::string s;
    s.reserve(kSize + 256);
    uint64_t state = 0x9e3779b97f4a7c15u;
    auto next = [&state](uint64_t mod) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      return (state >> 33) % mod;
    };
    for (uint64_t i = 0; s.size() < kSize; ++i) {
      s += "- path: /etc/app/conf.d/service-" + std::to_string(i) + ".conf\n";
      s += "  mode: 0" + std::to_string(600 + next(178)) + "\n";
      s += "  contents:\n    inline: \"port=" + std::to_string(1024 + next(60000)) +
           " timeout=" + std::to_string(next(30000)) + "ms retries=" + std::to_string(next(10)) +
           " host=node" + std::to_string(next(512)) + ".example.internal\"\n";
    }
    s.resize(kSize);
    return s;
  }();
  return text;
}

void BM_MakeDataURL(benchmark::State& state) {
  const std::string& text = Text();
  size_t len = 0;
  for (auto _ : state) {
    auto url = sorrel::base::util::MakeDataURL(text, std::nullopt, true);
    if (!url || !url->compressed) state.SkipWithError("not compressed");
    len = url->url.size();
    benchmark::DoNotOptimize(url);
  }
  state.counters["url_bytes"] = static_cast<double>(len);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The bare compressor: one deflate call into a buffer of zlib's bound, with
// the parameters GzipCompress uses (memLevel as the argument).
void BM_Deflate(benchmark::State& state) {
  const std::string& text = Text();
  const int mem_level = static_cast<int>(state.range(0));
  std::string out;
  size_t len = 0;
  for (auto _ : state) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, mem_level, Z_DEFAULT_STRATEGY);
    out.resize(deflateBound(&zs, text.size()));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("deflate");
    len = zs.total_out;
    deflateEnd(&zs);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["gzip_bytes"] = static_cast<double>(len);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// zlib's one-call convenience (zlib wrapper, memLevel 8), for reference.
void BM_Compress2(benchmark::State& state) {
  const std::string& text = Text();
  std::string out(compressBound(text.size()), '\0');
  for (auto _ : state) {
    uLongf n = out.size();
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()),
              text.size(), 9);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_MakeDataURL)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Deflate)
    ->Arg(8)
    ->Arg(9)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_Compress2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
