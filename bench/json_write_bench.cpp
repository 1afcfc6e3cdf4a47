// Writing the JSON of a large Plinth config, compact and indented, reported
// as megabytes of output per second.
//
// The config holds 10,000 files (path, mode, overwrite, owner names, contents
// given as a data URL with a sha512 hash, one in ten with an appended piece),
// a few directories and links, and units with their texts; its numbers come
// from a fixed-seed generator, so every run writes the same bytes.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORREL_BENCH=ON
//   cmake --build build-bench --target json_write_bench && build-bench/bench/json_write_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "encoding/json/json_write.hpp"
#include "plinth/config/v3_4_experimental/types/config.hpp"

namespace {

namespace types = sorrel::plinth::v3_4_experimental;

constexpr int kFiles = 10000;

class Gen {
 public:
  uint64_t Next(uint64_t mod) {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return (state_ >> 33) % mod;
  }

  std::string Hex(size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s(n, '0');
    for (char& c : s) c = kDigits[Next(16)];
    return s;
  }

 private:
  uint64_t state_ = 0x9e3779b97f4a7c15u;
};

types::Resource DataURL(Gen& g, int i) {
  char buf[160];
  std::snprintf(buf, sizeof buf,
                "data:,port%%3D%d%%0Atimeout%%3D%dms%%0Ahost%%3Dnode%d.example.internal"
                "%%0Aretries%%3D%d%%0Aname%%3Dsvc%04d",
                static_cast<int>(1024 + g.Next(60000)), static_cast<int>(g.Next(30000)),
                static_cast<int>(g.Next(512)), static_cast<int>(g.Next(10)), i);
  types::Resource r;
  r.Source = buf;
  r.Verification.Hash = "sha512-" + g.Hex(128);
  return r;
}

const types::Config& Config() {
  static const types::Config cfg = [] {
    Gen g;
    types::Config c;
    c.Plinth.Version = "3.4.0-experimental";
    char path[64];
    for (int i = 0; i < kFiles; ++i) {
      types::File f;
      std::snprintf(path, sizeof path, "/etc/app/%04d/config.toml", i);
      f.Path = path;
      f.Mode = g.Next(2) == 0 ? 0644 : 0600;
      f.Overwrite = true;
      f.User.Name = "app";
      f.Group.Name = "app";
      f.Contents = DataURL(g, i);
      if (i % 10 == 0) f.Append.push_back(DataURL(g, i));
      c.Storage.Files.push_back(std::move(f));
    }
    for (int i = 0; i < 8; ++i) {
      types::Directory d;
      std::snprintf(path, sizeof path, "/var/lib/app/%d", i);
      d.Path = path;
      d.Mode = 0750;
      d.User.Name = "app";
      c.Storage.Directories.push_back(std::move(d));

      types::Link l;
      std::snprintf(path, sizeof path, "/etc/app/current-%d", i);
      l.Path = path;
      std::snprintf(path, sizeof path, "/etc/app/%04d", i);
      l.Target = path;
      l.Hard = false;
      c.Storage.Links.push_back(std::move(l));

      types::Unit u;
      u.Name = "app-worker@" + std::to_string(i) + ".service";
      u.Enabled = true;
      u.Contents = "[Unit]\nDescription=App worker " + std::to_string(i) +
                   "\nAfter=network-online.target\nWants=network-online.target\n\n[Service]\n"
                   "ExecStart=/usr/bin/app --worker " +
                   std::to_string(i) +
                   " --config /etc/app/config.toml\nRestart=on-failure\n\n[Install]\n"
                   "WantedBy=multi-user.target\n";
      c.Systemd.Units.push_back(std::move(u));
    }
    return c;
  }();
  return cfg;
}

void BM_WriteJSON(benchmark::State& state) {
  const types::Config& cfg = Config();
  const bool pretty = state.range(0) != 0;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = sorrel::encoding::WriteJSON(cfg, pretty);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["output_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_WriteJSON)
    ->ArgName("pretty")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
