// Software RAID arrays and their device lists, through the validator walk.
#include <gtest/gtest.h>

#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "plinth/config/v3_4_experimental/types/disk_checks.hpp"
#include "plinth/config/v3_4_experimental/types/validation_testing.hpp"

namespace sorrel::plinth::v3_4_experimental {
namespace {

// An array "md0" of /dev/sda and /dev/sdb with only the fields a case names.
struct A {
  // The defaults form an array that passes, so a finding in a test comes from the fields its case
  // overrides.
  std::vector<std::string> Devices = {"/dev/sda", "/dev/sdb"};
  std::optional<std::string> Level = "raid1";
  std::optional<int64_t> Spares = {};

  operator Raid() const {  // NOLINT: implicit, so that tables read as records
    Raid r;
    r.Devices.assign(Devices.begin(), Devices.end());
    r.Level = Level;
    r.Name = "md0";
    r.Spares = Spares;
    return r;
  }
};

// The array is the sole entry of the list, which is why the expected paths below carry index 0.
std::string Walk(const A& a) {
  Config c = testing::ValidConfig();
  c.Storage.Raid = {Raid(a)};
  return testing::Validated(c);
}

// The two constants below are built from this one, so it has to stay defined before them: within
// one source file, such globals are initialized in order of definition.
const std::string kAt = "error at $.storage.raid.0";
const std::string kUnrecognized = kAt + ".level: unrecognized raid level\n";
const std::string kRequired = kAt + ".level: raid level is required\n";

// The lists of spellings are written out again here rather than taken from AcceptedRaidLevels, so
// a spelling dropped from the tables fails the test.
TEST(RaidTest, LevelsAndSpares) {
  const std::string spares = kAt + ".level: spares unsupported for linear and raid0 arrays\n";
  for (std::string level : {"linear", "raid0", "0", "stripe"}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(Walk({.Level = level}), "");
    EXPECT_EQ(Walk({.Level = level, .Spares = 0}), "");
    EXPECT_EQ(Walk({.Level = level, .Spares = 1}), spares);
    // The rule is "not zero", not "more than zero", so -1 draws the same finding as 1.
    EXPECT_EQ(Walk({.Level = level, .Spares = -1}), spares);
  }
  for (std::string level :
       {"raid1", "1", "mirror", "raid4", "4", "raid5", "5", "raid6", "6", "raid10", "10"}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(Walk({.Level = level, .Spares = 2}), "");
  }
  struct Case {
    std::optional<std::string> level;
    std::string want;
  } cases[] = {
      {std::nullopt, kRequired},
      {"", kRequired},
      {"RAID1", kUnrecognized},
      {"raid 1", kUnrecognized},
      {"raid", kUnrecognized},
      {"01", kUnrecognized},
      {std::string("raid1\0", 6), kUnrecognized},
      {"\xff\xfe", kUnrecognized},
  };
  // A spare is set in each case, yet the finding is about the level: the spares rule is reached
  // only once a level is known to be striped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level.value_or("(absent)"));
    EXPECT_EQ(Walk({.Level = c.level, .Spares = 1}), c.want);
  }
}

// Versions whose level is a plain text have no "required" rule of their own.
TEST(RaidTest, SharedLevelCheckDoesNotKnowTheEmptyLevel) {
  // Turns a passed check, which is an unset Status, into "" so that one comparison covers both
  // outcomes.
  auto text = [](const Status& s) { return s ? s->text : ""; };
  EXPECT_EQ(text(validateRaidLevel("", std::nullopt)), "unrecognized raid level");
  EXPECT_EQ(text(validateRaidLevel("stripe", 3)), "spares unsupported for linear and raid0 arrays");
  EXPECT_EQ(text(validateRaidLevel("mirror", 3)), "");
}

// Findings on the array come from validateRaid, those on a device from DeviceTag::Validate at the
// device's index. In the four-device case "/dev/sda" passes, so the findings start at index 1. The
// last case gives its length, 3, because a plain literal would end at the NUL.
TEST(RaidTest, DevicesAreRequiredAndEachIsAPath) {
  struct Case {
    std::string name;
    A a;
    std::string want;
  } cases[] = {
      {"no devices", {.Devices = {}}, kAt + ".devices: raid devices required\n"},
      {"every field empty",
       {.Devices = {}, .Level = std::nullopt},
       kRequired + kAt + ".devices: raid devices required\n"},
      {"each device at its own index",
       {.Devices = {"/dev/sda", "", "sdc", "/dev//sdd"}},
       kAt + ".devices.1: path not specified\n" + kAt + ".devices.2: path not absolute\n" + kAt +
           ".devices.3: path is not fully simplified\n"},
      {"the array's own findings first",
       {.Devices = {"sda"}, .Level = "raid7"},
       kUnrecognized + kAt + ".devices.0: path not absolute\n"},
      {"arbitrary bytes", {.Devices = {std::string("/\0\xff", 3)}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.a), c.want);
  }
}

}  // namespace
}  // namespace sorrel::plinth::v3_4_experimental
