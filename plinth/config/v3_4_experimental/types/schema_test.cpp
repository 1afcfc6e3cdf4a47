// The small operations the records carry (the schema's golden dump is
// plinth/config/testing/schema_test.cpp's, beside the older versions').
#include <gtest/gtest.h>

#include "plinth/config/v3_4_experimental/types/config.hpp"

namespace sorrel::plinth::v3_4_experimental {
namespace {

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
