// Every spec version pinned whole: the records reachable from its `Config`
// and the rules its checks read, each against the golden file in the
// version's testdata folder. A version that brings in a newer record shows
// that record under the newer namespace.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "plinth/config/util/rules.hpp"
#include "plinth/config/v3_0/types/config.hpp"
#include "record/testing/schema_dump.hpp"

namespace sorrel::plinth::testing {
namespace {

// The rules a version's checks read, one line each.
std::string DumpRules(const util::Rules& r) {
  auto yes = [](bool b) { return b ? "yes" : "no"; };
  std::string out = "rules\n  spec version " + r.SpecVersion.String() + "\n";
  out += std::string("  url scheme gs ") + yes(r.URLs.AcceptGS) + "\n";
  out += std::string("  hash sha256 ") + yes(r.Hashes.AcceptSHA256) + "\n";
  out += "  filesystem formats";
  for (std::string_view f : r.FilesystemFormats) out += " " + std::string(f);
  out += std::string("\n  link target required ") + yes(r.LinkTargetRequired) + "\n";
  out += std::string("  clevis pin required ") + yes(r.ClevisPinRequired) + "\n";
  return out;
}

template <typename Config>
std::string Dump(const util::Rules& rules) {
  return record::testing::DumpSchema(*record::TypeOf<Config>()) + DumpRules(rules);
}

TEST(SchemaTest, EveryVersionMatchesItsGoldenDump) {
  const struct {
    std::string folder;
    std::function<std::string()> dump;
  } versions[] = {
      {"v3_4_experimental",
       [] { return Dump<v3_4_experimental::Config>(v3_4_experimental::ValidationRules()); }},
      {"v3_3", [] { return Dump<v3_3::Config>(v3_3::ValidationRules()); }},
      {"v3_2", [] { return Dump<v3_2::Config>(v3_2::ValidationRules()); }},
      {"v3_1", [] { return Dump<v3_1::Config>(v3_1::ValidationRules()); }},
      {"v3_0", [] { return Dump<v3_0::Config>(v3_0::ValidationRules()); }},
  };
  for (const auto& v : versions) {
    SCOPED_TRACE(v.folder);
    const std::string dump = v.dump();
    EXPECT_EQ(dump, record::testing::Golden(std::string(SORREL_PLINTH_DIR) + "/" + v.folder +
                                                "/types/testdata/schema.txt",
                                            dump));
  }
}

}  // namespace
}  // namespace sorrel::plinth::testing
