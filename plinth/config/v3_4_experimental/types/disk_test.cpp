// Disks and partitions, checked through the validator walk so that each
// finding is seen at the path where a user would be shown it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "plinth/config/v3_4_experimental/types/validation_testing.hpp"

namespace sorrel::plinth::v3_4_experimental {
namespace {

// The ends of the 64-bit range: a start and a size near them add up to more than int64_t holds, so
// cases built on them exercise the arithmetic as well as the comparisons.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// A partition with only the fields a case names; the others stay absent.
struct P {
  // The tables use designated initializers, which must follow declaration order, so moving a field
  // here breaks the cases that name it. The defaults let a case leave out the rest.
  std::optional<std::string> GUID = {};
  std::optional<std::string> Label = {};
  int64_t Number = 0;
  std::optional<bool> ShouldExist = {};
  std::optional<int64_t> SizeMiB = {};
  std::optional<int64_t> StartMiB = {};
  std::optional<std::string> TypeGUID = {};

  // Works for both the range assign in MakeDisk and the explicit Partition(c.p) in the key test. A
  // field added to P has to be copied here too, or a case that sets it would silently test
  // nothing. Resize and WipePartitionEntry have no counterpart and stay absent.
  operator Partition() const {  // NOLINT: implicit, so that tables read as records
    Partition p;
    p.GUID = GUID;
    p.Label = Label;
    p.Number = Number;
    p.ShouldExist = ShouldExist;
    p.SizeMiB = SizeMiB;
    p.StartMiB = StartMiB;
    p.TypeGUID = TypeGUID;
    return p;
  }
};

Disk MakeDisk(std::string device, const std::vector<P>& partitions) {
  Disk d;
  d.Device = std::move(device);
  // Converts each P in list order, so a partition's index in a finding is its position in the
  // case.
  d.Partitions.assign(partitions.begin(), partitions.end());
  return d;
}

// Puts the disk in place of whatever disks the valid config has, so its findings are at
// $.storage.disks.0. The result is the whole report as text, empty when nothing is found, so the
// rest of the config must yield no findings of its own.
std::string WalkDisk(std::string device, const std::vector<P>& partitions) {
  Config c = testing::ValidConfig();
  c.Storage.Disks = {MakeDisk(std::move(device), partitions)};
  return testing::Validated(c);
}

// Numbered 1, 2, ... so that only the extents can be at fault.
std::string WalkExtents(
    const std::vector<std::pair<std::optional<int64_t>, std::optional<int64_t>>>& extents) {
  std::vector<P> ps;
  for (const auto& [start, size] : extents) {
    // The number is taken before the push, so the first partition gets 1. Pairs are given as start
    // then size, while the designators must name SizeMiB first: {10, 5} becomes start 10, size 5.
    ps.push_back(
        {.Number = static_cast<int64_t>(ps.size()) + 1, .SizeMiB = size, .StartMiB = start});
  }
  return WalkDisk("/dev/sda", ps);
}

std::string OverlapAt(int index) {
  // A negative index stands for no finding, which matches the empty report.
  if (index < 0) return "";
  return "error at $.storage.disks.0.partitions." + std::to_string(index) +
         ": partitions overlap\n";
}

TEST(PartitionTest, KeyByNumberElseLabel) {
  // A number wins over a label, and only 0 counts as no number, so kMin still gives a number key.
  // An empty label gives "label:", which stays distinct from the empty key of a partition with
  // neither.
  struct Case {
    P p;
    std::string want;
  } cases[] = {
      {{.Label = "root", .Number = 2}, "number:2"},
      {{.Label = "root"}, "label:root"},
      {{.Label = ""}, "label:"},
      {{}, ""},
      {{.Number = kMin}, "number:-9223372036854775808"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Partition(c.p).Key(), c.want);
  }
}

TEST(PartitionTest, OwnChecksInOrderAtTheirPaths) {
  const std::string at = "error at $.storage.disks.0.partitions.0";
  const std::string options =
      at + ": shouldExist specified false with other options also specified\n";
  // The label limit is counted in bytes: 18 characters of two bytes each make exactly 36 and pass,
  // while a nineteenth makes 38 and fails.
  std::string accented18;  // 36 bytes
  for (int i = 0; i < 18; ++i) accented18 += "\xc3\xa9";
  const std::string guid = ": doesn't match the form \"01234567-89AB-CDEF-EDCB-A98765432101\"\n";
  // With shouldExist false, an empty guid counts as not given, but an empty label, a size of 0 or
  // a start of 0 counts as another option. The last case fixes the order of findings: the
  // partition's own, then label, guid and type guid.
  struct Case {
    std::string name;
    P p;
    std::string want;
  } cases[] = {
      {"numbered", {.Number = 1}, ""},
      {"neither number nor label",
       {},
       at + ": a partition number >= 1 or a label must be specified\n"},
      {"an empty label stands for a label", {.Label = ""}, ""},
      {"not to exist, alone", {.Number = 1, .ShouldExist = false}, ""},
      {"not to exist, with empty guids",
       {.GUID = "", .Number = 1, .ShouldExist = false, .TypeGUID = ""},
       ""},
      {"not to exist, with a label", {.Label = "", .Number = 1, .ShouldExist = false}, options},
      {"not to exist, with a guid",
       {.GUID = "0FC63DAF-8483-4772-8E79-3D69D8477DE4", .Number = 1, .ShouldExist = false},
       options},
      {"not to exist, with a type guid",
       {.Number = 1, .ShouldExist = false, .TypeGUID = "0FC63DAF-8483-4772-8E79-3D69D8477DE4"},
       options},
      {"not to exist, with size 0", {.Number = 1, .ShouldExist = false, .SizeMiB = 0}, options},
      {"not to exist, with start 0", {.Number = 1, .ShouldExist = false, .StartMiB = 0}, options},
      {"to exist, with everything",
       {.Label = "l", .Number = 1, .ShouldExist = true, .SizeMiB = 1, .StartMiB = 1},
       ""},
      {"label of 36 bytes", {.Label = std::string(36, 'x'), .Number = 1}, ""},
      {"label of 37 bytes",
       {.Label = std::string(37, 'x'), .Number = 1},
       at + ".label: partition labels may not exceed 36 characters\n"},
      {"label of 18 two-byte characters", {.Label = accented18, .Number = 1}, ""},
      {"label of 19 two-byte characters",
       {.Label = accented18 + "\xc3\xa9", .Number = 1},
       at + ".label: partition labels may not exceed 36 characters\n"},
      {"a long label with a colon is only too long",
       {.Label = std::string(36, 'x') + ":", .Number = 1},
       at + ".label: partition labels may not exceed 36 characters\n"},
      {"label with a colon",
       {.Label = "boot:efi", .Number = 1},
       at + ".label: partition label will be truncated to text before the colon\n"},
      {"malformed guid", {.GUID = "0FC63DAF", .Number = 1}, at + ".guid" + guid},
      {"malformed type guid", {.Number = 1, .TypeGUID = "\xff\x00-"}, at + ".typeGuid" + guid},
      {"every check at once",
       {.GUID = "g", .Label = ":", .Number = 1, .ShouldExist = false, .TypeGUID = "t"},
       options + at + ".label: partition label will be truncated to text before the colon\n" + at +
           ".guid" + guid + at + ".typeGuid" + guid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WalkDisk("/dev/sda", {c.p}), c.want);
  }
}

TEST(DiskTest, OverlapOfExtents) {
  struct Case {
    std::string name;
    // Each pair is start, then size. {1, 10} covers 1 to 10, so a second extent starting at 10
    // meets it and one starting at 11 does not.
    std::vector<std::pair<std::optional<int64_t>, std::optional<int64_t>>> extents;
    int at;  // index of the finding, -1 for none
  } cases[] = {
      {"the first ends where the second starts", {{1, 10}, {10, 5}}, 1},
      {"the second starts after the first", {{1, 10}, {11, 5}}, -1},
      {"size 0 takes the MiB at its start", {{100, 0}, {100, 5}}, 1},
      {"size 0 next to a partition", {{100, 0}, {101, 5}}, -1},
      {"start 0 takes no part", {{0, 10}, {1, 10}}, -1},
      {"no size takes no part", {{1, std::nullopt}, {1, 10}}, -1},
      {"no start takes no part", {{std::nullopt, 10}, {1, 10}}, -1},
      {"the second inside the first", {{1, 100}, {10, 5}}, 1},
      {"the first inside the second", {{10, 5}, {1, 100}}, 1},
      {"the first pair in order wins", {{1, 5}, {20, 10}, {3, 1}, {25, 1}}, 2},
      {"the third meets the first", {{20, 10}, {40, 1}, {5, 16}}, 2},
      {"negative starts take part", {{-5, 3}, {-4, 1}}, 1},
      // Read from the second partition's side the first one, ending before it
      // starts, lies around it: the finding is at the first.
      {"a negative size", {{10, -5}, {5, 3}}, 0},
      {"ends at the largest start", {{1, kMax}, {kMax, 1}}, 1},
      {"ends past the largest start", {{2, kMax}, {kMax, 1}}, 1},
      {"both at the largest start", {{kMax, kMax}, {kMax, 1}}, 1},
      {"the smallest start and size", {{kMin, kMin}, {kMin, 1}}, 1},
      {"the smallest start, far from the largest", {{kMin, 1}, {kMax, kMax}}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WalkExtents(c.extents), OverlapAt(c.at));
  }
}

// Placed extents [start, start + max(size, 1) - 1] meet exactly when each
// starts no later than the other ends: checked over the extremes of 64 bits.
TEST(DiskTest, OverlapIsExactAtTheEdgesOfSixtyFourBits) {
  // Starts leave out 0, since an extent starting there takes no part in the search and the formula
  // below would not apply.
  const int64_t starts[] = {1, 2, kMax / 2, kMax - 1, kMax};
  const int64_t sizes[] = {0, 1, 2, kMax / 2, kMax - 1, kMax};
  for (int64_t s1 : starts) {
    for (int64_t z1 : sizes) {
      for (int64_t s2 : starts) {
        for (int64_t z2 : sizes) {
          // kMax + kMax - 1 does not fit in 64 bits, so the expected ends are worked out in 128.
          // __extension__ keeps pedantic builds from warning about the type.
          __extension__ typedef __int128 Wide;
          Wide e1 = Wide{s1} + (z1 == 0 ? 1 : z1) - 1;
          Wide e2 = Wide{s2} + (z2 == 0 ? 1 : z2) - 1;
          bool meet = s1 <= e2 && s2 <= e1;
          SCOPED_TRACE(std::to_string(s1) + "+" + std::to_string(z1) + " " + std::to_string(s2) +
                       "+" + std::to_string(z2));
          // Sizes are not negative here, so overlap reads the same from either side. The first
          // extent is examined first and the finding falls on its partner, index 1.
          EXPECT_EQ(WalkExtents({{s1, z1}, {s2, z2}}), OverlapAt(meet ? 1 : -1));
        }
      }
    }
  }
}

// The overlap search answers as the pairwise search in list order would,
// negative sizes and repeated extents included, however it gets there.
TEST(DiskTest, OverlapAgreesWithThePairwiseOrder) {
  using Extents = std::vector<std::pair<std::optional<int64_t>, std::optional<int64_t>>>;
  // The reference answer: a plain double loop whose order defines which finding is expected. Its
  // 64-bit arithmetic cannot overflow because the generated starts and sizes are small.
  auto pairwise = [](const Extents& extents) {
    struct E {
      // Position in the full list, kept because skipped extents make positions in placed differ
      // from it.
      int index;
      int64_t start, end;
    };
    std::vector<E> placed;
    for (size_t j = 0; j < extents.size(); ++j) {
      auto [start, size] = extents[j];
      if (!start || !size || *start == 0) continue;
      placed.push_back({static_cast<int>(j), *start, *size == 0 ? *start : *start + *size - 1});
    }
    // The outer loop picks the earliest extent that meets another, and the index returned is the
    // partner's. For {1, 5}, {20, 10}, {3, 1}, {25, 1} the first extent meets the third, giving 2,
    // though the second and fourth also meet.
    for (const E& p1 : placed) {
      for (const E& p2 : placed) {
        if (p1.index == p2.index) continue;
        // p1 starts inside p2, ends inside p2, or lies strictly around it. A negative size puts
        // the end before the start, so the test is not symmetric: {10, -5} runs from 10 to 4 and
        // {5, 3} from 5 to 7. Nothing holds with the first as p1, but as p1 the second has 5 < 10
        // and 4 < 7, so the answer is index 0.
        if ((p2.start <= p1.start && p1.start <= p2.end) ||
            (p2.start <= p1.end && p1.end <= p2.end) || (p1.start < p2.start && p2.end < p1.end)) {
          return p2.index;
        }
      }
    }
    return -1;
  };
  // A fixed seed makes every run generate the same tables, so a failing round can be reproduced
  // from its traced number.
  uint64_t seed = 42;
  auto next = [&](int64_t lo, int64_t hi) {
    // Unsigned arithmetic wraps by definition, which the generator relies on. The high bits are
    // used because the low bits of such a sequence repeat after short periods. Both bounds are
    // inclusive: next(0, 9) yields ten values.
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return lo + static_cast<int64_t>((seed >> 33) % static_cast<uint64_t>(hi - lo + 1));
  };
  for (int round = 0; round < 2000; ++round) {
    Extents extents;
    const int n = static_cast<int>(next(0, 7));
    for (int i = 0; i < n; ++i) {
      std::optional<int64_t> start, size;
      // About one start and one size in ten stay absent. The narrow ranges make overlaps and
      // repeats frequent, and also produce starts of 0 and negative sizes.
      if (next(0, 9) != 0) start = next(-3, 40);
      if (next(0, 9) != 0) size = next(-8, 15);
      extents.push_back({start, size});
    }
    const int want = pairwise(extents);
    SCOPED_TRACE(round);
    EXPECT_EQ(WalkExtents(extents), OverlapAt(want));
  }
}

// A long table is searched without comparing every pair.
TEST(DiskTest, OverlapInALongTable) {
  std::vector<std::pair<std::optional<int64_t>, std::optional<int64_t>>> extents;
  // Extents touch without meeting: 1 to 10, 11 to 20, and so on. With no overlap to stop at, the
  // search has to cover the whole table, where comparing every pair would take billions of steps.
  for (int64_t i = 0; i < 100000; ++i) extents.push_back({1 + 10 * i, 10});
  EXPECT_EQ(WalkExtents(extents), "");
  // Comes last in the list but near the front by position, so the finding must carry its list
  // index, 100000, rather than its place in start order.
  extents.push_back({5, 1});  // inside the first
  EXPECT_EQ(WalkExtents(extents), OverlapAt(100000));
}

TEST(DiskTest, SearchesAcrossPartitions) {
  const std::string at = "error at $.storage.disks.0";
  const std::string collide = ": partition numbers collide\n";
  const std::string labels = ": cannot use the same partition label twice\n";
  const std::string removed =
      at +
      ".partitions: shouldExist is false for a partition and other partition(s) has start or "
      "size 0\n";
  // Findings come in a fixed order: device, number, overlap, shouldExist, label, then each
  // partition's own. Each search reports only its first finding: numbers 1, 2, 2, 1 give index 2,
  // where a repeat is first completed. An empty device skips the searches, yet the partitions are
  // still checked one by one. Texts holding zero bytes are built with an explicit length, or they
  // would end at the first one.
  struct Case {
    std::string name;
    std::string device;
    std::vector<P> partitions;
    std::string want;
  } cases[] = {
      {"one number twice",
       "/dev/sda",
       {{.Number = 1}, {.Number = 1}},
       at + ".partitions.1" + collide},
      {"the first repeat in list order",
       "/dev/sda",
       {{.Number = 1}, {.Number = 2}, {.Number = 2}, {.Number = 1}},
       at + ".partitions.2" + collide},
      {"unnumbered partitions do not collide",
       "/dev/sda",
       {{.Label = "a"}, {.Label = "b"}, {.Label = "c"}},
       ""},
      {"negative numbers collide too",
       "/dev/sda",
       {{.Number = -1}, {.Number = kMin}, {.Number = -1}},
       at + ".partitions.2" + collide},
      {"one label twice",
       "/dev/sda",
       {{.Label = "a", .Number = 1},
        {.Label = "b", .Number = 2},
        {.Label = "a", .Number = 3},
        {.Label = "b", .Number = 4}},
       at + ".partitions.2" + labels},
      {"the empty label twice",
       "/dev/sda",
       {{.Label = "", .Number = 1}, {.Label = "", .Number = 2}},
       at + ".partitions.1" + labels},
      {"labels that differ after a zero byte",
       "/dev/sda",
       {{.Label = std::string("a\0b", 3), .Number = 1},
        {.Label = std::string("a\0c", 3), .Number = 2}},
       ""},
      {"one not to exist beside an unnumbered one",
       "/dev/sda",
       {{.Number = 1, .ShouldExist = false}, {.Label = "x"}},
       removed},
      {"the same partition not to exist and unnumbered",
       "/dev/sda",
       {{.ShouldExist = false}},
       removed + at + ".partitions.0: a partition number >= 1 or a label must be specified\n"},
      {"unnumbered, not to exist, with a label",
       "/dev/sda",
       {{.Label = "x", .ShouldExist = false}},
       removed + at +
           ".partitions.0: shouldExist specified false with other options also specified\n"},
      {"to exist beside an unnumbered one",
       "/dev/sda",
       {{.Number = 1, .ShouldExist = true}, {.Label = "x"}},
       ""},
      {"a relative device, then every search in order",
       "dev/sda",
       {{.Label = "a", .Number = 1, .ShouldExist = false},
        {.Label = "a", .Number = 1, .SizeMiB = 10, .StartMiB = 1},
        {.Label = "b", .SizeMiB = 10, .StartMiB = 5}},
       at + ".device: path not absolute\n" + at + ".partitions.1" + collide + at +
           ".partitions.2: partitions overlap\n" + removed + at + ".partitions.1" + labels + at +
           ".partitions.0: shouldExist specified false with other options also specified\n"},
      {"a device that is not simplified",
       "/dev/sda/",
       {{.Number = 1}},
       at + ".device: path is not fully simplified\n"},
      {"an empty device stops the disk's own checks",
       "",
       {{.Label = "a", .Number = 1, .ShouldExist = false},
        {.Label = "a", .Number = 1, .SizeMiB = 10, .StartMiB = 1},
        {.Label = "a", .SizeMiB = 10, .StartMiB = 5}},
       at + ".device: disk device is required\n" + at +
           ".partitions.0: shouldExist specified false with other options also specified\n"},
      {"every field empty",
       "",
       {{}, {}},
       at + ".device: disk device is required\n" + at +
           ".partitions.0: a partition number >= 1 or a label must be specified\n" + at +
           ".partitions.1: a partition number >= 1 or a label must be specified\n"},
      {"a device of arbitrary bytes", std::string("/\xff\x00\x01", 4), {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WalkDisk(c.device, c.partitions), c.want);
  }
}

TEST(DiskTest, EachDiskIsCheckedAtItsOwnIndex) {
  Config c = testing::ValidConfig();
  // Number 1 stands on both disks without colliding, since numbers are compared within one disk
  // only. The clean first disk shows that the finding carries the index of the second.
  c.Storage.Disks = {MakeDisk("/dev/sda", {{.Number = 1}, {.Number = 2}}),
                     MakeDisk("/dev/sdb", {{.Number = 1}, {.Number = 1}})};
  EXPECT_EQ(testing::Validated(c),
            "error at $.storage.disks.1.partitions.1: partition numbers collide\n");
}

}  // namespace
}  // namespace sorrel::plinth::v3_4_experimental
