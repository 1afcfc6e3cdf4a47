// Any bytes either load and decode, or fail with an error value: never a
// crash, a hang or unbounded growth. Also runs the dispatch's header read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/config.hpp"
#include "context/tree/tree.hpp"
#include "context/validate/validate.hpp"
#include "decode/decode.hpp"
#include "record/testing/test_records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto doc = sorrel::context::yaml::Document::Load(input);
  if (doc) {
    for (bool strict : {false, true}) {
      sorrel::record::testing::VariantRoot root;
      if (!sorrel::decode::Decode(*doc, root, {.strict = strict})) {
        auto tree = sorrel::context::TreeOf(*doc);
        auto report = sorrel::context::ValidateWith(root, "yaml", sorrel::context::UnusedKeysCheck(tree));
        report.Merge(sorrel::context::ValidateWith(root, "yaml", sorrel::context::DefaultValidator));
        sorrel::context::Correlate(report, tree);
        (void)report.String();
      }
    }
  }
  (void)sorrel::config::TranslateBytes(input, {});
  return 0;
}
