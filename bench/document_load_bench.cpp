// Loading config-like documents into the node table, ASCII and with one
// non-ASCII comment near the top (after which a loader that took libyaml's
// character counts for byte offsets would copy every scalar).
//
// After the Google Benchmark timings, main() prints for each document shape
// its nodes and links per input byte (what the tables' first reservation is
// sized from), the bytes the Document keeps, and how many scalar bytes were
// copied to the pool instead of pointing into the input.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "context/yaml/document.hpp"

namespace {

using sorrel::context::yaml::Document;
using sorrel::context::yaml::DocNodeRef;
using sorrel::context::yaml::NodeKind;

constexpr size_t kBytes = 1 << 20;
const char kNonAscii[] = "# Überblick — 設定ファイル 🚀\n";

// `head`, then entries up to kBytes, then `tail`. The printf format `entry`
// is given the entry's number and a port number, in that order.
std::string Generate(std::string head, const char* entry, std::string_view tail = "") {
  char buf[512];
  for (int i = 0; head.size() < kBytes; ++i) {
    std::snprintf(buf, sizeof buf, entry, i, 8000 + i % 1000);
    head += buf;
  }
  return head.append(tail);
}

// Files with a path, mode, owner name and inline contents: the common shape.
const char kFile[] =
    "    - path: /etc/app/%05d/config.toml\n"
    "      mode: 0644\n"
    "      user:\n"
    "        name: core\n"
    "      contents:\n"
    "        inline: \"port = %d\"\n";
const char kFiles[] = "variant: skua\nversion: 1.6.0\nstorage:\n  files:\n";

struct Shape {
  const char* name;
  std::string doc;
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"files", Generate(kFiles, kFile)},
      {"files, non-ASCII comment", Generate(kNonAscii + std::string(kFiles), kFile)},
      // The same files as compact JSON (an empty object first, so that each
      // entry can start with a comma).
      {"files as JSON",
       Generate("{\"variant\":\"skua\",\"version\":\"1.6.0\",\"storage\":{\"files\":[{}",
                ",{\"path\":\"/etc/app/%05d/config.toml\",\"mode\":420,\"user\":{\"name\":\"core\"},"
                "\"contents\":{\"inline\":\"port = %d\"}}",
                "]}}\n")},
      // Units with their texts as block scalars: few nodes, long texts.
      {"units", Generate("variant: skua\nversion: 1.6.0\nsystemd:\n  units:\n",
                         "    - name: app%d.service\n"
                         "      enabled: true\n"
                         "      contents: |\n"
                         "        [Unit]\n"
                         "        Description=Application\n"
                         "        After=network-online.target\n"
                         "        [Service]\n"
                         "        ExecStart=/usr/bin/app --port %d --verbose\n"
                         "        [Install]\n"
                         "        WantedBy=multi-user.target\n")},
      // Users with short lists of groups and keys: a dense shape.
      {"users", Generate("variant: skua\nversion: 1.6.0\npasswd:\n  users:\n",
                         "    - name: user%d\n"
                         "      groups: [wheel, docker, adm, video]\n"
                         "      ssh_authorized_keys:\n"
                         "        - ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI%06d\n")},
  };
  return shapes;
}

void BM_Load(benchmark::State& state) {
  const Shape& shape = Shapes()[static_cast<size_t>(state.range(0))];
  for (auto _ : state) {
    auto doc = Document::Load(shape.doc);
    if (!doc.ok()) std::abort();
    benchmark::DoNotOptimize(doc->node_count());
  }
  state.SetLabel(shape.name);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * shape.doc.size()));
}
// The machine's speed varies from run to run; the fastest repetition is the
// steadiest figure to compare loaders by.
BENCHMARK(BM_Load)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

void Summary() {
  std::printf("%-26s %9s %8s %10s %10s %12s %12s\n", "shape", "bytes", "nodes", "bytes/node",
              "bytes/link", "kept bytes", "copied bytes");
  for (const Shape& shape : Shapes()) {
    auto doc = Document::Load(shape.doc);
    if (!doc.ok()) std::abort();
    const std::less<const char*> before;
    size_t links = 0, copied = 0;
    for (uint32_t i = 0; i < doc->node_count(); ++i) {
      DocNodeRef n(&*doc, i);
      if (n.kind() == NodeKind::Mapping || n.kind() == NodeKind::Sequence) links += n.size();
      const char* text = n.text().data();
      if (n.kind() == NodeKind::Scalar &&
          (before(text, shape.doc.data()) || !before(text, shape.doc.data() + shape.doc.size()))) {
        copied += n.text().size();
      }
    }
    std::printf("%-26s %9zu %8zu %10.2f %10.2f %12zu %12zu\n", shape.name, shape.doc.size(),
                doc->node_count(), static_cast<double>(shape.doc.size()) / doc->node_count(),
                static_cast<double>(shape.doc.size()) / links, doc->MemoryBytes(), copied);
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
