// The whole 3.4.0-experimental schema against its golden dump, and the small
// operations the records carry.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "record/testing/schema_dump.hpp"

namespace sorrel::plinth::v3_4_experimental {
namespace {

std::string ReadTestdata(const std::string& name) {
  std::ifstream in(std::string(SORREL_TESTDATA) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SchemaTest, EveryRecordMatchesTheGoldenDump) {
  std::string dump = record::testing::DumpSchema(*record::TypeOf<Config>());
  if (std::getenv("SORREL_UPDATE_GOLDEN")) {
    std::ofstream(std::string(SORREL_TESTDATA) + "/schema.txt", std::ios::binary) << dump;
  }
  EXPECT_EQ(dump, ReadTestdata("schema.txt"));
}

TEST(OperationsTest, DepthHashPartsAndSemver) {
  Link l;
  l.Path = "/a/./b//c/";
  EXPECT_EQ(l.Depth(), 3);
  Directory d;
  d.Path = "/";
  EXPECT_EQ(d.Depth(), 0);

  Verification v;
  EXPECT_EQ(*v.HashParts(), (util::HashSpec{"", ""}));
  v.Hash = "sha512-abc-def";
  EXPECT_EQ(*v.HashParts(), (util::HashSpec{"sha512", "abc-def"}));
  v.Hash = "sha512";
  EXPECT_EQ(v.HashParts().error().text, "malformed hash specifier");

  Plinth p;
  p.Version = "3.4.0-experimental";
  ASSERT_TRUE(p.Semver());
  EXPECT_EQ(*p.Semver(), SpecVersion);
  EXPECT_EQ(SpecVersion.String(), "3.4.0-experimental");
  p.Version = "3.4";
  EXPECT_FALSE(p.Semver());
  EXPECT_EQ(ValidationRules().SpecVersion, SpecVersion);
}

}  // namespace
}  // namespace sorrel::plinth::v3_4_experimental
