/*
 * Checks the mode rule and the decimal-mode warning against two hand-written sets of typical
 * modes, one for files and one for directories. Both exhaustive tests take these sets as the
 * truth, so a change to the rule has to be made in them too. A table of single examples covers the
 * inputs outside the four-digit range.
 */
#include "base/util/mode.hpp"

#include <gtest/gtest.h>

#include <set>

namespace sorrel::base::util {
namespace {

// Zero is listed because isTypicalMode accepts it before consulting its table. 0744 is absent: the
// owner may execute while group and others can read but not execute.
const std::set<int64_t> kTypicalFileModes = {
    0,     0400,  0440,  0444,  0500,  0550,  0555,  0600,  0640,  0644,  0660,
    0664,  0666,  0700,  0750,  0755,  0770,  0775,  0777,  02500, 02550, 02555,
    02700, 02750, 02755, 02770, 02775, 04500, 04550, 04555, 04700, 04750, 04755,
    04770, 04775, 06500, 06550, 06555, 06700, 06750, 06755, 06770, 06775,
};
// 0400 is absent because a directory needs an execute bit, and 02500 because set-GID or sticky
// needs a write bit.
const std::set<int64_t> kTypicalDirectoryModes = {
    0,     0500,  0550,  0555,  0700,  0750,  0755,  0770,  0775,  0777,
    01700, 01750, 01755, 01770, 01775, 01777, 02700, 02750, 02755, 02770,
    02775, 02777, 03700, 03750, 03755, 03770, 03775, 03777,
};

TEST(IsTypicalModeTest, MatchesTheListedSets) {
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "directory" : "file");
    const auto& want = directory ? kTypicalDirectoryModes : kTypicalFileModes;
    for (int64_t m = 0; m <= 07777; ++m) {
      EXPECT_EQ(isTypicalMode(m, directory), want.count(m) == 1) << std::oct << "0" << m;
    }
    // Only the low twelve bits count; higher ones whose low bits are all
    // clear are no mode 0.
    EXPECT_TRUE(isTypicalMode(010755, directory));
    EXPECT_FALSE(isTypicalMode(010000, directory));
    // A negative mode must still mask to a valid table index, here 0.
    EXPECT_FALSE(isTypicalMode(-010000, directory));
  }
}

TEST(CheckForDecimalModeTest, Examples) {
  const std::string warn =
      "unreasonable mode would be reasonable if specified in octal; remember to add a leading zero";
  struct Case {
    int64_t mode;
    bool directory;
    // 420 is 0644 and so already typical; 684 has a digit above 7; 1777 spells a sticky mode,
    // typical only for directories. 10644 lies above the range, though its last four digits alone
    // would warn.
    bool warns;
  } cases[] = {
      {644, false, true},   {0644, false, false}, {420, false, false},  {684, false, false},
      {0, false, false},    {4, false, false},    {744, false, false},  {1777, true, true},
      {1777, false, false}, {755, true, true},    {2755, false, true},  {7777, false, false},
      {7777, true, false},  {-644, false, false}, {7778, false, false}, {10644, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << (c.directory ? " directory" : " file"));
    Status got = CheckForDecimalMode(c.mode, c.directory);
    if (c.warns) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->text, warn);
    } else {
      EXPECT_FALSE(got.has_value()) << got->text;
    }
  }
}

// The warning fires exactly for the decimal numbers whose digits spell a
// non-zero typical mode: no such number is itself typical.
TEST(CheckForDecimalModeTest, WarnsExactlyForDigitsSpellingATypicalMode) {
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "directory" : "file");
    const auto& typical = directory ? kTypicalDirectoryModes : kTypicalFileModes;
    for (int64_t m = 0; m <= 7777; ++m) {
      int64_t octal = 0;
      bool digits_octal = true;
      // The digits are read from text, independently of the divisor loop being tested: 755 gives
      // 7*64 + 5*8 + 5 = 493, which is 0755.
      for (char d : std::to_string(m)) {
        digits_octal &= d <= '7';
        octal = octal * 8 + (d - '0');
      }
      bool want = digits_octal && octal != 0 && typical.count(octal) == 1;
      EXPECT_EQ(CheckForDecimalMode(m, directory).has_value(), want) << m;
    }
  }
}

}  // namespace
}  // namespace sorrel::base::util
