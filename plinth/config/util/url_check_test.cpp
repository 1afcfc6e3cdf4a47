/*
 * Table-driven checks of the URL validators. They compare the exact message of a finding, so they
 * fail when the wording changes as well as when a verdict does. A Status goes through Text, which
 * makes an empty string stand for no error, and the tables keep their expected results in that
 * same form. Many rows sit on a border: between a text that fails to parse and one that parses
 * with a scheme not accepted, or between absent and empty. The loops trace the input, so a failure
 * names its row.
 */
#include "plinth/config/util/url_check.hpp"

#include <gtest/gtest.h>

namespace sorrel::plinth::util {
namespace {

// A finding with an empty message would read as no error here, so these tests cannot tell the two
// apart.
std::string Text(const Status& s) { return s ? s->text : ""; }

constexpr char kUnparsable[] = "unable to parse url";
constexpr char kScheme[] = "invalid url scheme";

// Two s3 rows rest on how the query is read. In "a=1;versionId=&versionId=x" the ";" separates
// pairs as "&" does, so the first versionId is empty and the later "x" does not help. In
// "version%49d=" the name is decoded before it is compared: %49 is "I", which gives "versionId".
TEST(ValidateURLTest, Table) {
  struct Case {
    std::string in, want;  // want "" = no error
  } cases[] = {
      {"http://example.com/x", ""},
      {"https://example.com/x", ""},
      {"HTTPS://example.com/x", ""},
      {"tftp://10.0.0.1/boot", ""},
      {"http:", ""},
      {"gs://bucket/object", ""},
      {"s3://bucket/key", ""},
      {"s3://bucket/key?versionId=abc", ""},
      {"s3://bucket/key?other=", ""},
      {"s3://bucket/key?versionId", "invalid S3 object VersionId"},
      {"s3://bucket/key?versionId=", "invalid S3 object VersionId"},
      {"s3://bucket/key?a=1;versionId=&versionId=x", "invalid S3 object VersionId"},
      {"s3://bucket/key?versionId=x&versionId=", ""},
      {"S3://bucket/key?version%49d=", "invalid S3 object VersionId"},
      // A value that does not decode is still the first value: not empty.
      {"s3://bucket/key?versionId=%zz", ""},
      {"s3://b/k?versionId=%zz&versionId=", ""},
      {"s3://b/k?versionId=&versionId=%zz", "invalid S3 object VersionId"},
      {"s3:b?versionId=%zz&versionId=", ""},
      {"data:,hello%20world", ""},
      {"data:,", ""},
      {"DATA:text/plain;base64,aGk=", ""},
      // A data URL must parse as a URL before it is decoded: a malformed
      // escape in its payload is a parse failure.
      {"data:,%zz", kUnparsable},
      {"data:,100%", kUnparsable},
      {"data:text/plain;charset=%zz,x", kUnparsable},
      {"data:;base64,%zz", kUnparsable},
      {"data:,a%zz?q", kUnparsable},
      // The query is not the parse's business, so there the decoder judges.
      {"data:,a?b", ""},
      {"data:,a?%zz", "invalid percent-encoding \"%zz\""},
      {"data:;base64,aGk", "illegal base64 data at input byte 0"},
      {"data:text", "missing comma"},
      {"data:,#!/bin/sh", ""},  // the whole text is data
      {"", kScheme},
      {"/etc/x", kScheme},
      {"x", kScheme},
      {"ftp://example.com/x", kScheme},
      {"file:///etc/x", kScheme},
      {"https\x01://h/", kUnparsable},
      {"http://h/%zz", kUnparsable},
      // A malformed escape in the opaque part fails to parse too.
      {"https:foo%zz", kUnparsable},
      {"http:a%zz", kUnparsable},
      {"tftp:%", kUnparsable},
      {"gs:%zz", kUnparsable},
      {"s3:b%zz", kUnparsable},
      {"mailto:%zz", kUnparsable},
      {"https:foo%20bar", ""},
      {"mailto:a@b", kScheme},
      {"http://h:port/", kUnparsable},
      {"http://[::1/", kUnparsable},
      {"1a:b", kUnparsable},
      {":", kUnparsable},
      // A text that fails to parse is unparsable whatever its scheme.
      {"ftp://h:x/", kUnparsable},
      {"s3://bucket/\x7f?versionId=", kUnparsable},
      {"data:,a\nb", kUnparsable},
  };
  // No options are passed, so the defaults apply and the "gs" row expects no error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Text(validateURL(c.in)), c.want);
  }
}

// Clearing AcceptGS must turn away "gs" in either letter case and leave the rest alone: the other
// schemes still pass and an empty versionId is still found.
TEST(ValidateURLTest, SchemesBySpecVersion) {
  URLCheckOptions old{.AcceptGS = false};
  EXPECT_EQ(Text(validateURL("gs://bucket/object", old)), kScheme);
  EXPECT_EQ(Text(validateURL("GS://bucket/object", old)), kScheme);
  EXPECT_EQ(Text(validateURL("gs://bucket/object")), "");
  for (const char* ok : {"http://h/", "https://h/", "tftp://h/", "s3://b/k", "data:,x"}) {
    SCOPED_TRACE(ok);
    EXPECT_EQ(Text(validateURL(ok, old)), "");
  }
  EXPECT_EQ(Text(validateURL("s3://b/k?versionId=", old)), "invalid S3 object VersionId");
}

// An empty text passes here although validateURL reports its missing scheme. The last line shows
// that the options reach the inner check, since "gs" passes by default.
TEST(ValidateURLTest, NilOK) {
  EXPECT_EQ(Text(validateURLNilOK(std::nullopt)), "");
  EXPECT_EQ(Text(validateURLNilOK("")), "");
  EXPECT_EQ(Text(validateURLNilOK("ftp://h/")), kScheme);
  EXPECT_EQ(Text(validateURLNilOK("gs://b/o", {.AcceptGS = false})), kScheme);
}

// Two rows without "//" fail for different reasons. "tang.example:80" parses, with "tang.example"
// as a legal scheme name, and fails on the scheme. "1tang:80" has no scheme because one may not
// start with a digit, so its colon stands in the first path segment and the parse fails.
TEST(ValidateTangURLTest, Table) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"http://tang.example:7500", ""}, {"HTTPS://tang.example", ""}, {"", kScheme},
      {"tftp://tang", kScheme},         {"data:,x", kScheme},         {"tang.example:80", kScheme},
      {"http://tang:x", kUnparsable},   {"1tang:80", kUnparsable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Text(validateTangURL(c.in)), c.want);
  }
}

TEST(ValidateProxyURLTest, Table) {
  constexpr char kNotHTTP[] = "proxies must be http(s)";
  constexpr char kInsecure[] = "insecure plaintext HTTP proxy specified for HTTPS resources";
  // Both findings are compared for each row, so a warning that appears beside an error, or for the
  // HTTP field, fails the test.
  struct Case {
    std::optional<std::string> in;
    ProxyField field;
    std::string error, warning;
  } cases[] = {
      {std::nullopt, ProxyField::HTTP, "", ""},
      {std::nullopt, ProxyField::HTTPS, "", ""},
      {"http://proxy:3128", ProxyField::HTTP, "", ""},
      {"http://proxy:3128", ProxyField::HTTPS, "", kInsecure},
      {"HTTP://proxy", ProxyField::HTTPS, "", kInsecure},
      {"https://proxy", ProxyField::HTTP, "", ""},
      {"https://proxy", ProxyField::HTTPS, "", ""},
      {"", ProxyField::HTTP, kNotHTTP, ""},
      {"", ProxyField::HTTPS, kNotHTTP, ""},
      {"socks5://proxy:1080", ProxyField::HTTP, kNotHTTP, ""},
      {"proxy.example", ProxyField::HTTPS, kNotHTTP, ""},
      {"http://proxy:31x8", ProxyField::HTTPS, kUnparsable, ""},
      {"socks5://[::1", ProxyField::HTTP, kUnparsable, ""},
  };
  for (const auto& c : cases) {
    // The same URL is listed for both fields, so the trace adds the field to tell the rows apart.
    SCOPED_TRACE(c.in.value_or("(absent)") + (c.field == ProxyField::HTTPS ? " https" : " http"));
    ProxyFindings f = validateProxyURL(c.in, c.field);
    EXPECT_EQ(Text(f.error), c.error);
    EXPECT_EQ(Text(f.warning), c.warning);
  }
}

// Unlike the validators, URLScheme passes on the parser's own message, here the one about the
// port. A text without a scheme is a success with an empty string, not an error.
TEST(URLSchemeTest, LowerCasedOrParseError) {
  EXPECT_EQ(*URLScheme("TFTP://h/x"), "tftp");
  EXPECT_EQ(*URLScheme("/etc/x"), "");
  EXPECT_EQ(URLScheme("http://h:x/").error().text, "invalid port \"x\"");
}

// An absent or empty source counts as unparsable, whereas "/etc/x" parses, has no scheme and gets
// the scheme message. The empty text needs a test of its own for this, since ParseURL accepts it.
TEST(ValidateHTTPHeadersSourceTest, Table) {
  constexpr char kHeaders[] = "cannot use HTTP headers with this source scheme";
  struct Case {
    std::optional<std::string> in;
    std::string want;
  } cases[] = {
      {"http://h/x", ""},          {"HTTPS://h/x", ""},   {"tftp://h/x", kHeaders},
      {"s3://b/k", kHeaders},      {"data:,x", kHeaders}, {"/etc/x", kHeaders},
      {std::nullopt, kUnparsable}, {"", kUnparsable},     {"http://h/%", kUnparsable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.value_or("(absent)"));
    EXPECT_EQ(Text(validateHTTPHeadersSource(c.in)), c.want);
  }
}

}  // namespace
}  // namespace sorrel::plinth::util
