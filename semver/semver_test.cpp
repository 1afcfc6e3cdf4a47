/*
 * Checks version parsing and printing with two tables, one of accepted texts and one of rejected
 * texts with their exact messages. Two further tests cover what a failed or successful Set leaves
 * in the record, and which fields equality compares. The loops trace the current case, so a
 * failure names its input.
 */
#include "semver/semver.hpp"

#include <gtest/gtest.h>

namespace sorrel::semver {
namespace {

// Leading zeros vanish because the numbers are converted and printed again, and a bare trailing
// "-" or "+" counts as no suffix. Only the first hyphen separates, so "rc-1.2" keeps its own.
TEST(VersionTest, ParsesAndPrintsCanonically) {
  struct Case {
    std::string in;
    Version want;
    std::string text;
  } cases[] = {
      {"1.4.0", {1, 4, 0, "", ""}, "1.4.0"},
      {"01.4.00", {1, 4, 0, "", ""}, "1.4.0"},
      {"1.5.0-experimental", {1, 5, 0, "experimental", ""}, "1.5.0-experimental"},
      {"1.0.0+build.7", {1, 0, 0, "", "build.7"}, "1.0.0+build.7"},
      // The metadata is split off first, so its hyphen starts no pre-release.
      {"1.0.0+build-7", {1, 0, 0, "", "build-7"}, "1.0.0+build-7"},
      {"1.0.0-rc-1.2+x.y-z", {1, 0, 0, "rc-1.2", "x.y-z"}, "1.0.0-rc-1.2+x.y-z"},
      {"1.2.3-", {1, 2, 3, "", ""}, "1.2.3"},
      {"1.2.3+", {1, 2, 3, "", ""}, "1.2.3"},
      {"9223372036854775807.0.0", {INT64_MAX, 0, 0, "", ""}, "9223372036854775807.0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Result<Version> v = NewVersion(c.in);
    // Stops the test here on failure, before the result is dereferenced.
    ASSERT_TRUE(v.ok()) << v.error().text;
    EXPECT_EQ(*v, c.want);
    EXPECT_EQ(v->String(), c.text);
  }
}

// The expected texts fix the order of the parsing steps as well as the wording. "1.-2.3" is cut at
// the hyphen first, which leaves "1." with two pieces.
TEST(VersionTest, RejectsWithTheTextOfTheFailingStep) {
  // The case with a NUL passes its length, 6, since construction from a plain literal would end at
  // the NUL. 9223372036854775808 is one above the signed 64-bit maximum, and its last digit trips
  // the range check before it is added.
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", " is not in dotted-tri format"},
      {"1.2", "1.2 is not in dotted-tri format"},
      {"1.-2.3", "1. is not in dotted-tri format"},
      {"1.2+a.3", "1.2 is not in dotted-tri format"},
      // The dotted-tri check comes before the identifier checks.
      {"1.2-a..b", "1.2 is not in dotted-tri format"},
      {"1.2.3-rc..1", "failed to validate pre-release: rc..1 is not a valid semver identifier"},
      {"1.2.3-rc.", "failed to validate pre-release: rc. is not a valid semver identifier"},
      {"1.2.3-r_c", "failed to validate pre-release: r_c is not a valid semver identifier"},
      // The pre-release is checked before the metadata.
      {"1.2.3-a!+b!", "failed to validate pre-release: a! is not a valid semver identifier"},
      {"1.2.3+a+b", "failed to validate metadata: a+b is not a valid semver identifier"},
      {"1.2.3+.a", "failed to validate metadata: .a is not a valid semver identifier"},
      {"1.2.3+\xc3\xa9", "failed to validate metadata: \xc3\xa9 is not a valid semver identifier"},
      {"v1.4.0", R"(parsing "v1": invalid syntax)"},
      {"1.2.3.4", R"(parsing "3.4": invalid syntax)"},
      {"1..3", R"(parsing "": invalid syntax)"},
      {"1.2. 3", R"(parsing " 3": invalid syntax)"},
      // The first failing piece is the one reported.
      {"x.y.z", R"(parsing "x": invalid syntax)"},
      {std::string("1.2.3\0", 6), R"(parsing "3\x00": invalid syntax)"},
      {"12345678901234567890.0.0", R"(parsing "12345678901234567890": value out of range)"},
      {"9223372036854775808.0.0", R"(parsing "9223372036854775808": value out of range)"},
      {"1.99999999999999999999x.0", R"(parsing "99999999999999999999x": value out of range)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Result<Version> v = NewVersion(c.in);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error().text, c.want);
  }
}

TEST(VersionTest, SetLeavesTheRecordAloneOnFailure) {
  Version v{1, 2, 3, "rc", "m"};
  // The 4 and 5 convert before "x" fails, so this catches numbers being stored one by one instead
  // of together at the end.
  EXPECT_EQ(v.Set("4.5.x-beta"), Error(R"(parsing "x": invalid syntax)"));
  EXPECT_EQ(v, (Version{1, 2, 3, "rc", "m"}));
  EXPECT_EQ(v.Set("4.5.6"), std::nullopt);
  // The old "rc" and "m" must be cleared, not kept. The outer parentheses stop the macro from
  // splitting the braces at their commas.
  EXPECT_EQ(v, (Version{4, 5, 6, "", ""}));
}

// Each entry in `others` differs from `base` in exactly one field, so leaving a field out of the
// comparison fails one case.
TEST(VersionTest, EqualityCoversEveryField) {
  const Version base{1, 2, 3, "rc", "m"};
  const Version others[] = {
      {0, 2, 3, "rc", "m"}, {1, 0, 3, "rc", "m"}, {1, 2, 0, "rc", "m"},
      {1, 2, 3, "", "m"},   {1, 2, 3, "rc", ""},
  };
  EXPECT_EQ(base, (Version{1, 2, 3, "rc", "m"}));
  for (const auto& o : others) {
    SCOPED_TRACE(o.String());
    EXPECT_NE(base, o);
  }
}

}  // namespace
}  // namespace sorrel::semver
