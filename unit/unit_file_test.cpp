/*
 * Checks Deserialize and TrimSpace against tables of inputs with exact expected results: the
 * options read, the first problem reported, where the line limit applies, characters split by a
 * refill, and inputs of several megabytes. The table tests feed their rows one at a time to the
 * function under test and label failures through SCOPED_TRACE. Cases about the read-ahead buffer
 * depend on byte offsets, so PadTo fills the text before them with comments that yield no options.
 * The tests share no state and can run in any order.
 */
#include "unit/unit_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorrel::unit {
namespace {

using Options = std::vector<UnitOption>;

// Pads `text` with short comment lines until it is exactly `size` bytes long,
// to put what follows at a chosen offset of the read-ahead buffer.
std::string PadTo(std::string text, size_t size) {
  while (text.size() + 200 < size) text += "#" + std::string(98, 'p') + "\n";
  // The last comment takes up the exact remainder, with 2 bytes going to "#" and the line feed.
  // `size` must exceed the text by at least 2, or the unsigned subtraction wraps. For "[S]\n" and
  // 3000, the loop stops at 2804 bytes and this line adds 194 p's, 196 bytes in all, far below
  // kLineMax.
  text += "#" + std::string(size - text.size() - 2, 'p') + "\n";
  return text;
}

// A failed ASSERT here returns from this helper only, so a calling loop still goes on to its next
// case.
void ExpectOptions(const std::string& text, const Options& want) {
  DeserializeResult got = Deserialize(text);
  // The streamed message is evaluated only on failure, so `error` is dereferenced only when it is
  // set.
  ASSERT_FALSE(got.error) << got.error->text;
  // Vector equality covers the count, the order and the exact bytes of section, name and value, so
  // a kept backslash or a missed trim shows up.
  EXPECT_EQ(got.options, want);
}

TEST(DeserializeTest, ReadsOptions) {
  // The NUL row passes its lengths (9 and 2) because a std::string built from a bare literal would
  // stop at the NUL. Rows with invalid bytes expect U+FFFD ("\xef\xbf\xbd") in names, but the raw
  // bytes in sections and values.
  struct Case {
    std::string name, text;
    Options want;
  } cases[] = {
      {"one option", "[Service]\nExecStart=/bin/true\n", {{"Service", "ExecStart", "/bin/true"}}},
      {"sections in order",
       "[Unit]\nA=1\n\n[Install]\nB=2\nC=3",
       {{"Unit", "A", "1"}, {"Install", "B", "2"}, {"Install", "C", "3"}}},
      {"headers and comments only", "# c\n[Unit]\n; c\n[Install]\n", {}},
      {"empty text", "", {}},
      {"text before the first section is skipped",
       "Foo=bar\n  junk ; # \\\nX=y\n[Unit]\nA=b\n",
       {{"Unit", "A", "b"}}},
      {"bracket before the first section opens one", "Foo=[Unit]\nA=b", {{"Unit", "A", "b"}}},
      {"section name kept as written", "[ My Sec ]\nA=1", {{" My Sec ", "A", "1"}}},
      {"section name across lines", "[a\nb]\nA=1", {{"a\nb", "A", "1"}}},
      {"name and value trimmed", "[S]\n  Name\t =  v a l  \n", {{"S", "Name", "v a l"}}},
      {"empty value and empty name", "[S]\nA=\n=1\n", {{"S", "A", ""}, {"S", "", "1"}}},
      {"only the first = splits", "[S]\nA=b=c\n", {{"S", "A", "b=c"}}},
      {"Unicode white space trimmed",
       "[S]\n\u00a0\u2000Name\u3000=\u2003v\u2003\u0085\n",
       {{"S", "Name", "v"}}},
      {"invalid bytes: replaced in names, kept in values",
       "[S\xff]\nN\xff=\xfe\xff\n",
       {{"S\xff", "N\xef\xbf\xbd", "\xfe\xff"}}},
      {"invalid byte is not white space", "[S]\nA=\xa0\n", {{"S", "A", "\xa0"}}},
      {"NUL is an ordinary byte",
       std::string("[S]\nA=\0b\n", 9),
       {{"S", "A", std::string("\0b", 2)}}},
      {"CR LF line ends", "[S]\r\nA=b\r\nC=d\r\n", {{"S", "A", "b"}, {"S", "C", "d"}}},
      {"white space after the header", "[S] \t\r\nA=1", {{"S", "A", "1"}}},
      {"continued value keeps backslash and LF",
       "[Service]\nExecStart=a \\\n  b\n",
       {{"Service", "ExecStart", "a \\\n  b"}}},
      {"blank line after continuation keeps one LF",
       "[S]\nA=a \\\n\nB=c",
       {{"S", "A", "a \\\n"}, {"S", "B", "c"}}},
      {"white-space line after continuation", "[S]\nA=a\\\n  \n", {{"S", "A", "a\\\n"}}},
      {"continuation at the end of the text", "[S]\nA=a \\", {{"S", "A", "a \\"}}},
      {"three continued lines",
       "[S]\nA=1\\\n2\\\n3\nB=4",
       {{"S", "A", "1\\\n2\\\n3"}, {"S", "B", "4"}}},
      {"comment continued by space and backslash",
       "[S]\n# one \\\nA=hidden\nB=shown\n",
       {{"S", "B", "shown"}}},
      {"comment continued by backslash over two lines",
       "[S]\n;x\\\nA=hidden\\\nB=hidden\nC=shown",
       {{"S", "C", "shown"}}},
      {"two spaces after the backslash end the comment", "[S]\n#a\\  \nA=1", {{"S", "A", "1"}}},
      {"comment continued to the end of the text", "[S]\nA=1\n# \\", {{"S", "A", "1"}}},
      {"new section right after an option",
       "[A]\nX=1\n[B]\nY=2",
       {{"A", "X", "1"}, {"B", "Y", "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOptions(c.text, c.want);
  }
}

TEST(DeserializeTest, FailsWithFirstProblem) {
  // Garbage is reported as decimal byte values after trimming: "C=2" gives [67 61 50], and the
  // space inside "x y" stays as 32. A name that meets the end of the text gives "EOF", while one
  // that meets a CR or LF gives the newline error.
  struct Case {
    std::string name, text, want;
  } cases[] = {
      {"name without = then LF", "[Unit]\nDescription\n", std::string(ErrNewlineInOptionName)},
      {"name without = then end", "[Unit]\nDescription", "EOF"},
      {"CR in a name", "[S]\nA\r=1", std::string(ErrNewlineInOptionName)},
      {"section never closed", "[Unit\nA=1\n", "unable to find end of section"},
      {"garbage after a header", "[Unit] x\n", "found garbage after section name Unit: [120]"},
      {"garbage trimmed, inner space kept", "[Unit]\t x y \r\n",
       "found garbage after section name Unit: [120 32 121]"},
      {"garbage names the new section", "[A]\nX=1\n[B]C=2\n",
       "found garbage after section name B: [67 61 50]"},
      {"garbage bytes above 0x7f", "[U]\xff\n", "found garbage after section name U: [255]"},
      {"long line", "[Service]\nExecStart=" + std::string(3000, 'x'),
       "line too long (max 2048 bytes)"},
      // The CR stays in the line read, so the backslash is not its last
      // byte and " b" is read as an option name.
      {"CR LF does not continue a value", "[Service]\r\nExecStart=a \\\r\n b\r\n",
       std::string(ErrNewlineInOptionName)},
      {"options before the problem are dropped", "[S]\nA=1\nB", "EOF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeserializeResult got = Deserialize(c.text);
    // Fatal, since the next line dereferences `error`; a failure here ends the whole test and
    // skips the remaining rows.
    ASSERT_TRUE(got.error);
    EXPECT_EQ(got.error->text, c.want);
    // Options parsed before the problem must not leak out: in "[S]\nA=1\nB", A=1 was already
    // complete when B failed.
    EXPECT_TRUE(got.options.empty());
  }
}

TEST(DeserializeTest, LineLimitLooksAtTheReadAheadBuffer) {
  // `line_bytes` counts the "A=" too and must be at least 2, or the unsigned subtraction wraps;
  // option(2047) holds 2045 x's.
  auto option = [](size_t line_bytes) {  // "A=xxx", line_bytes long without its LF
    return "A=" + std::string(line_bytes - 2, 'x');
  };
  // The leading line feed ends the line under test. Putting "\r" before it makes a CR LF ending,
  // and that row passes at 2047 bytes, so the CR does not count towards the limit.
  const std::string tail = "\nB=1\n";
  // Offsets decide several rows. A 2500-byte line at offset 3000 passes because the first
  // 4096-byte fill holds only 1096 bytes of it, yet the same line at offset 5000 fails because a
  // later fill holds at least 2048 of its bytes.
  struct Case {
    std::string name, text;
    bool fails;
  } cases[] = {
      {"2047 bytes and LF fit", "[S]\n" + option(2047) + tail, false},
      {"2048 bytes and LF do not", "[S]\n" + option(2048) + tail, true},
      {"2047 bytes and CR LF fit", "[S]\n" + option(2047) + "\r" + tail, false},
      {"long comment", "[S]\n#" + std::string(2100, 'x') + tail, true},
      // Nothing is buffered before the first read, so the test is skipped,
      // and the comment is skipped within the same state.
      {"long comment opening the text", "#" + std::string(2100, 'x') + "\n[S]\nA=1", false},
      {"long text before the first section", std::string(2100, 'x') + "\n[S]", true},
      {"long section name", "[" + std::string(2100, 'x') + "]\n", true},
      // At offset 3000 only 1096 bytes are buffered, so the test is skipped
      // and the line is read whole.
      {"long line with little buffered", PadTo("[S]\n", 3000) + option(2500) + tail, false},
      {"long line after a refill", PadTo("[S]\n", 5000) + option(2500) + tail, true},
      // The "#" is read by a refill; the comment is skipped in the same state.
      {"long comment right after a refill",
       PadTo("[S]\n", kReadAhead) + "#" + std::string(3000, 'y') + "\nC=d\n", false},
      {"2047-byte lines throughout",
       "[S]\n" + (option(2046) + "\n") + (option(2046) + "\n") + (option(2046) + "\n") +
           option(2046),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeserializeResult got = Deserialize(c.text);
    if (c.fails) {
      ASSERT_TRUE(got.error);
      EXPECT_EQ(got.error->text, ErrLineTooLong);
    } else {
      // Passing rows check only that no error came back; the options themselves are not compared
      // here.
      EXPECT_FALSE(got.error) << got.error->text;
    }
  }
}

// A character split by the end of the buffered bytes is read whole after a
// refill, not as two invalid bytes.
TEST(DeserializeTest, CharacterAcrossRefill) {
  // 4095 bytes, so the next byte appended is the last one of the first fill and whatever follows
  // it needs a refill.
  const std::string at_edge = PadTo("[S]\n", kReadAhead - 1);
  // U+3000 is the bytes e3 80 80, split here after e3. Read whole, it is white space and is
  // trimmed from the name; read in pieces, it would leave replacement characters before "A".
  ExpectOptions(at_edge + "\u3000A=1\n", {{"S", "A", "1"}});
  // One byte less padding, as "A" takes offset 4094 and the first byte of the two-byte character
  // lands on 4095.
  ExpectOptions(PadTo("[S]\n", kReadAhead - 2) + "A\u00e9=1\n", {{"S", "A\u00e9", "1"}});
  // A character that is really cut short must still count as invalid after the refill: e3 and 80
  // each become one U+FFFD, and the "=" after them still splits the option.
  ExpectOptions(at_edge + "\xe3\x80=1\n", {{"S", "\xef\xbf\xbd\xef\xbf\xbd", "1"}});
}

// Large inputs finish in linear time; a quadratic step would time out here.
TEST(DeserializeTest, LargeInputs) {
  const size_t huge = 10 << 20;  // one line, rejected at once
  const size_t n = 4 << 20;      // many steps
  std::string repeated;
  // Repeats `unit` until the text reaches at least `n` bytes, so it may overshoot by less than one
  // unit. `unit` must not be empty, or the loop would never end.
  auto repeat = [&](std::string_view unit) {
    repeated.clear();
    while (repeated.size() < n) repeated += unit;
    // The lambda returns a copy, so a later call that clears `repeated` leaves earlier rows
    // untouched.
    return repeated;
  };
  // "A = b\n" is 6 bytes, so the option count is n / 6 rounded up: (4194304 + 5) / 6 = 699051. In
  // the continued-comment row the extra "\n" ends the comment, which lets A=1 be read as the
  // single option.
  struct Case {
    std::string name, text, want_error;
    size_t want_options;
  } cases[] = {
      {"one huge line", "[S]\nA=" + std::string(huge, 'x'), std::string(ErrLineTooLong), 0},
      {"huge line before the first section", std::string(huge, '\xff'), std::string(ErrLineTooLong),
       0},
      {"line ends only", "[S]\n" + std::string(n, '\n'), "", 0},
      {"junk lines before the first section", repeat("x=y \\ ; # \xff\xfe\n"), "", 0},
      {"many options", "[S]\n" + repeat("A = b\n"), "", (n + 5) / 6},
      {"one long continued value", "[S]\nA=" + repeat("a\\\n"), "", 1},
      {"one long continued comment", "[S]\n#" + repeat("c \\\n") + "\nA=1", "", 1},
      {"section name over many lines", "[" + repeat("s\r\n") + "]\nA=1", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeserializeResult got = Deserialize(c.text);
    // An absent error is mapped to empty text, so one comparison serves both the rows that parse
    // and those that fail.
    EXPECT_EQ(got.error ? got.error->text : "", c.want_error);
    EXPECT_EQ(got.options.size(), c.want_options);
  }
}

TEST(TrimSpaceTest, TrimsUnicodeWhiteSpaceOnly) {
  // U+00A0 is encoded as c2 a0. A lone c2 or a0 at either end must stay, and must also stop the
  // trimming, so the spaces next to them are kept. In "\xe3\x80 " only the final space goes.
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"\u0085a\u00a0", "a"},
      {"\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000a b\u3000", "a b"},
      {"\u200ba\u200b", "\u200ba\u200b"},  // zero-width space is not white space
      {"\xc2 a \xa0", "\xc2 a \xa0"},      // halves of U+00A0 are invalid bytes
      {"\xe3\x80 ", "\xe3\x80"},
  };
  for (const auto& c : cases) {
    // These rows have no name, so the input itself labels a failure.
    SCOPED_TRACE(c.in);
    EXPECT_EQ(TrimSpace(c.in), c.want);
  }
}

}  // namespace
}  // namespace sorrel::unit
