// The checks of resources (compression, source URL, verification, HTTP
// headers), where the walk places them, and the parse of HTTP headers.
#include <gtest/gtest.h>

#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "plinth/config/v3_4_experimental/types/validation_testing.hpp"

namespace sorrel::plinth::v3_4_experimental {
namespace {

using testing::Source;
using testing::Validated;
using testing::ValidConfig;

// A SHA-512 digest is 64 bytes, hence 128 hex digits; the tests need the right length, not the
// digest of real contents.
const std::string kSHA512 = "sha512-" + std::string(128, 'a');

// The report of one resource as a file's contents, with the prefix of its
// path taken off so that the tables read short.
std::string Contents(const Resource& r, const util::Rules& rules = ValidationRules()) {
  // The file around the resource is valid, so what is reported comes from the resource under test.
  Config c = ValidConfig();
  File f;
  f.Path = "/f";
  f.Contents = r;
  c.Storage.Files = {f};
  std::string out = Validated(c, rules);
  const std::string prefix = "$.storage.files.0.contents";
  // Searching again from the same position is enough: the prefix there has become "@", which
  // cannot begin another match. "$.storage.files.0.contents.source" turns into "@.source", and a
  // finding outside the contents would keep its full path and show up in the comparison.
  for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at)) {
    out.replace(at, prefix.size(), "@");
  }
  return out;
}

// The match is exact: "GZIP" and "gzip " with a trailing space fail, while an empty compression
// passes like an absent one.
TEST(ResourceTest, Compression) {
  struct Case {
    std::optional<std::string> compression;
    bool ok;
  } cases[] = {
      {std::nullopt, true}, {"", true},       {"gzip", true},    {"GZIP", false},
      {"xz", false},        {"gzip ", false}, {"\xff\0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compression.value_or("(absent)"));
    Resource r = Source("https://example.com/x");
    r.Compression = c.compression;
    EXPECT_EQ(Contents(r), c.ok ? "" : "error at @.compression: invalid compression method\n");
  }
}

// Schemes are matched without regard to case. A broken percent escape fails in the path ("/%4")
// but passes in the query ("x=%zz"). Where versionId comes twice, "abc" before an empty one
// passes, and an empty one before "abc" fails. The NUL case gives its length, 21, to keep the NUL
// that follows the 20 visible characters.
TEST(ResourceTest, SourceURL) {
  struct Case {
    std::string source;
    std::string message;
  } cases[] = {
      {"https://example.com/motd", ""},
      {"HTTPS://example.com/motd", ""},
      {"http://[::1]:8080/a%20b?x=%zz#frag", ""},
      {"tftp://boot/x", ""},
      {"s3://bucket/key", ""},
      {"s3://bucket/key?versionId=abc", ""},
      {"s3://bucket/key?other=&versionId=abc&versionId=", ""},
      {"s3://bucket/key?versionId", "invalid S3 object VersionId"},
      {"s3://bucket/key?versionId=", "invalid S3 object VersionId"},
      {"s3://bucket/key?a=1;versionId=&versionId=abc", "invalid S3 object VersionId"},
      {"gs://bucket/key", ""},
      {"data:,hello%20world", ""},
      {"data:;base64,aGk=", ""},
      {"data:text/plain", "missing comma"},
      {"ftp://example.com/x", "invalid url scheme"},
      {"/etc/motd", "invalid url scheme"},
      {"file:///etc/motd", "invalid url scheme"},
      {"https://example.com/%4", "unable to parse url"},
      {"https://example.com/%", "unable to parse url"},
      {"https://exa\x01mple.com/", "unable to parse url"},
      {std::string("https://example.com/\0", 21), "unable to parse url"},
      {":x", "unable to parse url"},
      {"https://example.com:8x/", "unable to parse url"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Contents(Source(c.source)),
              c.message.empty() ? "" : "error at @.source: " + c.message + "\n");
  }
  // Empty is no source at all here: a file may have empty contents.
  EXPECT_EQ(Contents(Source("")), "");
}

// The payload is 1 << 20, or 1048576, bytes long. One newline at its end must still be found, and
// it is reported as a URL that does not parse rather than as bad data.
TEST(ResourceTest, HugeDataURL) {
  const std::string payload(1 << 20, 'x');
  EXPECT_EQ(Contents(Source("data:," + payload)), "");
  EXPECT_EQ(Contents(Source("data:," + payload + "\n")),
            "error at @.source: unable to parse url\n");
}

// One resource is carried through the steps and only its source changes: absent fails, empty
// passes, a URL passes. The hash is well formed throughout, so the sole finding is about the
// missing source.
TEST(ResourceTest, VerificationNeedsASource) {
  Resource r;
  r.Verification.Hash = kSHA512;
  EXPECT_EQ(Contents(r),
            "error at @.verification.hash: source must be specified if verification is "
            "specified\n");
  r.Source = "";
  EXPECT_EQ(Contents(r), "");
  r.Source = "https://example.com/x";
  EXPECT_EQ(Contents(r), "");
}

// The first dash splits function from digest, so the 64 dashes in the third case count towards its
// 128 characters. Without a dash the specifier is malformed; with one, an unknown or empty
// function name is reported as such, and a known one goes on to the length check, where "sha512-"
// fails with a digest of length 0.
TEST(VerificationTest, HashFunctionAndLength) {
  struct Case {
    std::string hash;
    std::string message;
  } cases[] = {
      {kSHA512, ""},
      {"sha256-" + std::string(64, 'z'), ""},  // only the length is judged
      {"sha512-" + std::string(64, '-') + std::string(64, 'f'), ""},
      {"sha512-" + std::string(127, 'a'), "incorrect size for hash sum"},
      {"sha512-" + std::string(129, 'a'), "incorrect size for hash sum"},
      {"sha256-" + std::string(128, 'a'), "incorrect size for hash sum"},
      {"sha512-", "incorrect size for hash sum"},
      {"sha1-" + std::string(40, 'a'), "unrecognized hash function"},
      {"SHA512-" + std::string(128, 'a'), "unrecognized hash function"},
      {"-" + std::string(128, 'a'), "unrecognized hash function"},
      {"sha512", "malformed hash specifier"},
      {"", "malformed hash specifier"},
      {std::string("sha512\0", 7) + std::string(128, 'a'), "malformed hash specifier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hash.substr(0, 12));
    // A valid source keeps the "source must be specified" finding, which is placed at the same
    // path, out of the results.
    Resource r = Source("https://example.com/x");
    r.Verification.Hash = c.hash;
    EXPECT_EQ(Contents(r),
              c.message.empty() ? "" : "error at @.verification.hash: " + c.message + "\n");
  }
}

TEST(VerificationTest, FunctionsComeFromTheRules) {
  // A changed copy of the current rules, in which just SHA-256 is switched off. The same resource
  // is then checked under both sets, which shows that the refusal comes from the rules passed in
  // and not from the hash itself.
  util::Rules older = ValidationRules();
  older.Hashes.AcceptSHA256 = false;
  Resource r = Source("https://example.com/x");
  r.Verification.Hash = "sha256-" + std::string(64, 'a');
  EXPECT_EQ(Contents(r), "");
  EXPECT_EQ(Contents(r, older), "error at @.verification.hash: unrecognized hash function\n");
  r.Verification.Hash = kSHA512;
  EXPECT_EQ(Contents(r, older), "");
}

// An absent or empty source is fine by itself and becomes a finding once there are headers to
// send. The URL with a space is reported twice, first by the check of the source and then by the
// check of the headers, each at its own path.
TEST(ResourceTest, HeadersNeedAnHTTPSource) {
  const std::string unparsable = "error at @.httpHeaders: unable to parse url\n";
  struct Case {
    std::optional<std::string> source;
    std::string want;
  } cases[] = {
      {"https://example.com/x", ""},
      {"Http://example.com/x", ""},
      {std::nullopt, unparsable},
      {"", unparsable},
      {"tftp://boot/x",
       "error at @.httpHeaders: cannot use HTTP headers with this source scheme\n"},
      {"s3://bucket/key",
       "error at @.httpHeaders: cannot use HTTP headers with this source scheme\n"},
      {"data:,x", "error at @.httpHeaders: cannot use HTTP headers with this source scheme\n"},
      {"http://exa mple.com/", "error at @.source: unable to parse url\n" + unparsable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.value_or("(absent)"));
    Resource r;
    r.Source = c.source;
    r.HTTPHeaders = {HTTPHeader{"Accept", "text/plain"}};
    EXPECT_EQ(Contents(r), c.want);
  }
  // A present list without entries sends nothing, so it needs no source.
  Resource r;
  // Marks the list as given while it stays empty. Resource::Validate asks for entries, not for
  // presence, so the check of the source's scheme is skipped.
  r.HTTPHeaders.set_present();
  EXPECT_EQ(Contents(r), "");
}

// Header names and values are judged here by emptiness alone, so a name of raw bytes and a value
// of a million NULs pass. An absent value passes too, although Parse refuses it.
TEST(HTTPHeaderTest, NameAndValue) {
  struct Case {
    HTTPHeader header;
    std::string want;
  } cases[] = {
      {{"Accept", "*/*"}, ""},
      {{"Accept", std::nullopt}, ""},
      {{"", "*/*"}, "error at @.httpHeaders.1.name: HTTP header name can't be empty\n"},
      {{"Accept", ""}, "error at @.httpHeaders.1.value: unable to parse HTTP header\n"},
      {{"", ""},
       "error at @.httpHeaders.1.name: HTTP header name can't be empty\n"
       "error at @.httpHeaders.1.value: unable to parse HTTP header\n"},
      {{std::string("\0\xff", 2), std::string(1 << 20, '\0')}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header.Name);
    Resource r = Source("https://example.com/x");
    // A good header goes first so that the one under test stands at index 1, which proves that the
    // path carries the real index.
    r.HTTPHeaders = {HTTPHeader{"X-First", "1"}, c.header};
    EXPECT_EQ(Contents(r), c.want);
  }
}

// One resource wrong in every way: its own findings in the order of its
// checks, then those of its headers and its verification, as the walk
// descends.
TEST(ResourceTest, FindingsInWalkOrder) {
  // The hash draws two findings at one path: validateFetched misses the source, and later
  // Verification::Validate finds no dash in "md5". Those two checks run at different stages of the
  // walk, so the findings on the headers fall between them.
  Resource r;
  r.Compression = "xz";
  r.HTTPHeaders = {HTTPHeader{"", "1"}};
  r.Verification.Hash = "md5";
  EXPECT_EQ(Contents(r),
            "error at @.compression: invalid compression method\n"
            "error at @.verification.hash: source must be specified if verification is "
            "specified\n"
            "error at @.httpHeaders: unable to parse url\n"
            "error at @.httpHeaders.0.name: HTTP header name can't be empty\n"
            "error at @.verification.hash: malformed hash specifier\n");
}

// Every place a resource stands gets the resource's checks at its own path.
TEST(ResourceTest, CheckedWhereverItStands) {
  // The bad resource is appended second, after a good one, so its finding must read append.1.
  // Appended contents are reported ahead of the file's own contents.
  const Resource bad = Source("ftp://example.com/x");
  Config c = ValidConfig();
  c.Plinth.Config.Replace = bad;
  File f;
  f.Path = "/f";
  f.Contents = bad;
  f.Append = {Source("https://example.com/ok"), bad};
  c.Storage.Files = {f};
  EXPECT_EQ(Validated(c),
            "error at $.plinth.config.replace.source: invalid url scheme\n"
            "error at $.storage.files.0.append.1.source: invalid url scheme\n"
            "error at $.storage.files.0.contents.source: invalid url scheme\n");
}

// Absent fields draw no finding: a hash or headers are what make a source necessary.
TEST(ResourceTest, EmptyResourcePasses) { EXPECT_EQ(Contents(Resource{}), ""); }

// A letter is raised at the start and after a dash, and lowered elsewhere. In "1st-name" the digit
// takes the first place, so "st" stays small and the result is "1st-Name". "bad name" holds a
// space and "\xff" is no token character, so both stay as written. "x-a-b" and "X-A-B" meet under
// one name, with their values in list order, so eight headers give seven names.
TEST(HTTPHeadersParseTest, CanonicalNamesCollectValues) {
  HTTPHeaders h = {
      {"content-TYPE", "text/plain"}, {"x-a-b", "1"},         {"X-A-B", "2"},  {"1st-name", "v"},
      {"bad name", "kept"},           {"-lead--double", "x"}, {"\xff", "raw"}, {"Accept", "*/*"},
  };
  auto got = Parse(h);
  ASSERT_TRUE(got.ok()) << got.error().text;
  std::map<std::string, std::vector<std::string>> want = {
      {"Content-Type", {"text/plain"}},
      {"X-A-B", {"1", "2"}},
      {"1st-Name", {"v"}},
      {"bad name", {"kept"}},
      {"-Lead--Double", {"x"}},
      {"\xff", {"raw"}},
      {"Accept", {"*/*"}},
  };
  EXPECT_EQ(*got, want);
  // No headers is a success with an empty map, not an error.
  EXPECT_EQ(Parse(HTTPHeaders{})->size(), 0u);
}

// Parse stops at the first header it cannot use, so the first two cases hold the same three
// headers and differ in error only by their order. Unlike Validate, it has no room for a value to
// be filled in later: an absent one fails like an empty one.
TEST(HTTPHeadersParseTest, FirstBadHeaderFailsTheParse) {
  struct Case {
    HTTPHeaders headers;
    std::string error;
  } cases[] = {
      {{{"A", "1"}, {"", "2"}, {"B", ""}}, "HTTP header name can't be empty"},
      {{{"A", "1"}, {"B", ""}, {"", "2"}}, "unable to parse HTTP header"},
      {{{"A", std::nullopt}}, "unable to parse HTTP header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto got = Parse(c.headers);
    // Has to end the test on an unexpected success, since the next line reads the error.
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().text, c.error);
  }
}

}  // namespace
}  // namespace sorrel::plinth::v3_4_experimental
