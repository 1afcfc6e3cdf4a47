/*
 * Checks two agreements in the shared header: a message that repeats the role label's text, and
 * byte-level options that extend the base ones with every flag off.
 */
#include "config/common/common.hpp"

#include <gtest/gtest.h>

namespace sorrel::config::common {
namespace {

TEST(CommonTest, RoleLabelMessageStartsWithTheLabelKey) {
  EXPECT_EQ(std::string(ErrRoleLabelMissing), std::string(kRoleLabelKey) + " label is required");
}

TEST(CommonTest, BytesOptionsCarryTheTranslateOptions) {
  TranslateBytesOptions o;
  o.FilesDir = "d";
  const TranslateOptions& inner = o;
  EXPECT_EQ(inner.FilesDir, "d");
  EXPECT_FALSE(o.NoResourceAutoCompression || o.DebugPrintTranslations || o.Pretty || o.Raw || o.Strict);
}

}  // namespace
}  // namespace sorrel::config::common
