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

}  // namespace
}  // namespace sorrel::plinth::v3_4_experimental
