#include <gtest/gtest.h>

#include <string>

#include "base/v0_2/schema.hpp"
#include "base/v0_5_exp/testing/versions.hpp"

namespace sorrel::base::v0_2 {
namespace {

auto Translate(std::string_view yaml) {
  return testing::TranslateYAML(yaml, &Config::ToPlinth3_1Unvalidated);
}

TEST(Base02Schema, MatchesTheGoldenDump) { testing::ExpectSchemaMatchesGolden<Config>(); }

// What 0.3 added is not read: each key is refused by a strict reading.
TEST(Base02, KeysOfLaterVersionsAreUnknown) {
  struct Case {
    const char* yaml;
    const char* error;
  } cases[] = {
      {"storage: {luks: [{name: a}]}", "line 1 col 11: unknown key \"luks\" at $.storage"},
      {"storage: {disks: [{device: /dev/a, partitions: [{number: 1, resize: true}]}]}",
       "line 1 col 61: unknown key \"resize\" at "
       "$.storage.disks.0.partitions.0"},
      {"passwd: {users: [{name: a, should_exist: false}]}",
       "line 1 col 28: unknown key \"should_exist\" at "
       "$.passwd.users.0"},
      {"passwd: {groups: [{name: a, should_exist: false}]}",
       "line 1 col 29: unknown key \"should_exist\" at "
       "$.passwd.groups.0"},
      {"kernel_arguments: {}", "line 1 col 1: unknown key \"kernel_arguments\" at $"},
  };
  for (const Case& c : cases) EXPECT_EQ(testing::StrictDecodeError<Config>(c.yaml), c.error);
}

// Into 3.1.0: users and partitions without the fields it lacks; resources
// still become data URLs where they can occur, in files and the plinth
// section; a filesystem on a mapped device mounts locally, there being no
// volumes to unlock over the network.
TEST(Base02, TranslatesIntoSpec310) {
  auto t = Translate(R"(
plinth: {config: {merge: [{inline: a}]}}
passwd: {users: [{name: core, uid: 7}], groups: [{name: g, gid: 8}]}
storage:
  disks: [{device: /dev/a, partitions: [{number: 1, size_mib: 9}]}]
  files: [{path: /f, contents: {inline: b}, append: [{inline: c}]}]
  filesystems: [{device: /dev/mapper/x, format: xfs, path: /x, with_mount_unit: true}]
)");
  ASSERT_EQ(t.report, "");
  EXPECT_EQ(t.json.substr(0, t.json.find(R"(,"systemd")")),
            R"({"plinth":{"config":{"merge":[{"source":"data:,a"}]},"version":"3.1.0"},)"
            R"("passwd":{"groups":[{"gid":8,"name":"g"}],"users":[{"name":"core","uid":7}]},)"
            R"("storage":{"disks":[{"device":"/dev/a","partitions":[{"number":1,"sizeMiB":9}]}],)"
            R"("files":[{"path":"/f","append":[{"source":"data:,c"}],"contents":{"source":"data:,b"}}],)"
            R"("filesystems":[{"device":"/dev/mapper/x","format":"xfs","path":"/x"}]})");
  EXPECT_EQ(t.SourceOf({"storage", "files", 0, "contents", "source"}),
            "$.storage.files.0.contents.inline");
  ASSERT_EQ(t.result.config.Systemd.Units.size(), 1u);
  const std::string unit(*t.result.config.Systemd.Units[0].Contents);
  EXPECT_NE(unit.find("Before=local-fs.target\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("RequiredBy=local-fs.target"), std::string::npos) << unit;
}

}  // namespace
}  // namespace sorrel::base::v0_2
