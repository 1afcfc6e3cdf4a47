// Any bytes either load and decode, or fail with an error value: never a
// crash, a hang or unbounded growth. What a decoding passes over must be
// what the walk over the position tree finds, entry for entry. Also runs the dispatch and the whole
// translation, with a files directory that holds a few files, a tree with a
// link and a named pipe, so that `local` contents and trees are read for real.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "config/config.hpp"
#include "context/tree/tree.hpp"
#include "context/validate/validate.hpp"
#include "decode/decode.hpp"
#include "decode/testing/unused_walk.hpp"
#include "record/testing/test_records.hpp"

namespace {

// Made once per fuzzing process, and left behind in /tmp: libFuzzer gives
// no hook to remove it at the end.
const std::string& FilesDir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/sorrel-fuzz-files-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    const std::string d = tmpl;
    std::ofstream(d + "/a.txt") << "hello from a file\n";
    std::ofstream(d + "/big.txt") << std::string(4096, 'z');
    mkdir((d + "/tree").c_str(), 0755);
    mkdir((d + "/tree/sub").c_str(), 0755);
    std::ofstream(d + "/tree/one") << "1\n";
    std::ofstream(d + "/tree/sub/two") << "2\n";
    chmod((d + "/tree/sub/two").c_str(), 0755);
    if (symlink("../a.txt", (d + "/tree/link").c_str()) != 0) std::abort();
    mkdir((d + "/special").c_str(), 0755);
    if (mkfifo((d + "/special/pipe").c_str(), 0600) != 0) std::abort();
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Every key checked while loading, and only the top mapping's with
  // repeats allowed, as the translation loads it.
  for (bool checked : {true, false}) {
    auto doc = sorrel::context::yaml::Document::Load(
        input, {.check_nested_keys = checked, .allow_repeated_keys = !checked});
    if (!doc) continue;
    for (bool strict : {false, true}) {
      sorrel::record::testing::VariantRoot root;
      sorrel::context::Report report;
      if (!sorrel::decode::Decode(*doc, root, {.strict = strict, .unused = &report.Entries})) {
        auto tree = sorrel::context::TreeOf(*doc);
        if (report.Entries != sorrel::decode::testing::UnusedByWalk(sorrel::record::Ref(root), tree)) {
          std::abort();
        }
        report.Merge(sorrel::context::ValidateWith(root, "yaml", sorrel::context::DefaultValidator));
        sorrel::context::Correlate(report, tree);
        (void)report.String();
      }
    }
  }
  (void)sorrel::config::TranslateBytes(input, {});
  sorrel::config::common::TranslateBytesOptions options;
  options.FilesDir = FilesDir();
  (void)sorrel::config::TranslateBytes(input, options).report.String();
  // Raw changes only the cluster variant, whose raw translation is a road
  // of its own; the other variants take this run as before.
  options.Strict = options.Pretty = options.Raw = true;
  (void)sorrel::config::TranslateBytes(input, options).report.String();
  return 0;
}
