/*
 * Table-driven checks of the GUID, hash and mode validators by exact message, with an empty string
 * standing for no error. The inputs are optionals, so absent and empty are separate rows: both
 * pass as a GUID, while an empty hash is malformed.
 */
#include "plinth/config/util/validations.hpp"

#include <gtest/gtest.h>

namespace sorrel::plinth::util {
namespace {

std::string Text(const Status& s) { return s ? s->text : ""; }

// Three bad rows keep the length of 36 and so reach the character checks: the final "G", the "_"
// in place of a dash, and the leading space, which costs its row the last digit.
TEST(ValidateGUIDTest, Table) {
  const std::string bad = "doesn't match the form \"01234567-89AB-CDEF-EDCB-A98765432101\"";
  struct Case {
    std::optional<std::string> in;
    std::string want;
  } cases[] = {
      {std::nullopt, ""},
      {"", ""},
      {"01234567-89AB-CDEF-EDCB-A98765432101", ""},
      {"0fc63daf-8483-4772-8e79-3d69d8477de4", ""},
      {"0FC63DAF-8483-4772-8e79-3D69D8477DE4", ""},
      {"0FC63DAF-8483-4772-8E79-3D69D8477DE", bad},
      {"0FC63DAF-8483-4772-8E79-3D69D8477DE41", bad},
      {"0FC63DAF84834772-8E79-3D69D8477DE4-", bad},
      {"0FC63DAF-8483-4772-8E79-3D69D8477DEG", bad},
      {"{0FC63DAF-8483-4772-8E79-3D69D8477DE4}", bad},
      {" 0FC63DAF-8483-4772-8E79-3D69D8477DE", bad},
      {"0FC63DAF-8483-4772-8E79_3D69D8477DE4", bad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.value_or("(absent)"));
    EXPECT_EQ(Text(validateGUID(c.in)), c.want);
  }
}

TEST(HashPartsTest, Table) {
  struct Case {
    std::optional<std::string> in;
    std::string function, digest, error;
  } cases[] = {
      {std::nullopt, "", "", ""},
      {"sha512-abc-def", "sha512", "abc-def", ""},
      {"sha512-", "sha512", "", ""},
      {"-abc", "", "abc", ""},
      {"sha512", "", "", "malformed hash specifier"},
      {"", "", "", "malformed hash specifier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.value_or("(absent)"));
    auto got = HashParts(c.in);
    // A failed result has no parts to compare, so the row ends after its message.
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().text, c.error);
      continue;
    }
    ASSERT_TRUE(got.ok()) << got.error().text;
    // The outer parentheses keep the macro from taking the comma inside the braces as an argument
    // separator.
    EXPECT_EQ(*got, (HashSpec{c.function, c.digest}));
  }
}

TEST(ValidateHashTest, Table) {
  const std::string x64(64, 'z'), h64(64, 'a'), h128(128, 'f');
  constexpr char kSize[] = "incorrect size for hash sum";
  constexpr char kUnknown[] = "unrecognized hash function";
  // Each text is checked under both settings. Where sha256 is not accepted its name is unknown,
  // which hides a wrong length: "sha256-" with 128 digits is a size error in the first column and
  // an unrecognized function in the second.
  struct Case {
    std::optional<std::string> in;
    std::string newest, sha512_only;  // the findings with and without sha256
  } cases[] = {
      {std::nullopt, "", ""},
      {"sha512-" + h128, "", ""},
      {"sha512-" + h128 + "0", kSize, kSize},
      {"sha512-" + h64, kSize, kSize},
      {"sha256-" + h64, "", kUnknown},
      {"sha256-" + x64, "", kUnknown},  // only the length is tested
      {"sha256-" + h128, kSize, kUnknown},
      {"sha256-", kSize, kUnknown},
      {"SHA512-" + h128, kUnknown, kUnknown},
      {"sha1-" + std::string(40, 'a'), kUnknown, kUnknown},
      {"-" + h128, kUnknown, kUnknown},
      {"sha512", "malformed hash specifier", "malformed hash specifier"},
      {"", "malformed hash specifier", "malformed hash specifier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.value_or("(absent)"));
    EXPECT_EQ(Text(validateHash(c.in)), c.newest);
    EXPECT_EQ(Text(validateHash(c.in, {.AcceptSHA256 = false})), c.sha512_only);
  }
}

TEST(ValidateModeTest, Table) {
  // 0 and 4095 (07777) are the ends of the accepted range, -1 and 4096 the nearest values outside
  // it. The extremes need the full 64 bits: INT64_MIN cut to 32 bits would be 0 and pass.
  struct Case {
    std::optional<int64_t> in;
    std::string want;
  } cases[] = {
      {std::nullopt, ""},
      {0, ""},
      {0644, ""},
      {4095, ""},
      {4096, "illegal file mode"},
      {-1, "illegal file mode"},
      {INT64_MIN, "illegal file mode"},
      {INT64_MAX, "illegal file mode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in ? std::to_string(*c.in) : "(absent)");
    EXPECT_EQ(Text(validateMode(c.in)), c.want);
  }
}

}  // namespace
}  // namespace sorrel::plinth::util
