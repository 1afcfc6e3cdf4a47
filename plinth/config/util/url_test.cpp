/*
 * Tests of the URL parser and of the query and escape decoders beside it. Parse results are
 * flattened by Parts into one string, so a row checks whether a part is there as well as its
 * value; failures are compared by exact message. Parsing splits a text and checks escapes outside
 * the query, but leaves them as written. ParseQuery and PercentDecode do the decoding, the first
 * keeping a malformed escape and the second failing on it.
 */
#include "plinth/config/util/url.hpp"

#include <gtest/gtest.h>

namespace sorrel::plinth::util {
namespace {

// The parts in one line, so that a table row shows the whole parse.
std::string Parts(const URL& u) {
  // The scheme is printed even when empty, so the line for a reference without one starts with a
  // bare "scheme=".
  std::string s = "scheme=" + u.Scheme;
  auto add = [&s](std::string_view name, std::string_view value) {
    s.append(" ").append(name).append("=").append(value);
  };
  if (!u.Opaque.empty()) add("opaque", u.Opaque);
  if (u.HasAuthority) s += " //";
  if (u.UserInfo) add("user", *u.UserInfo);
  if (!u.Host.empty()) add("host", u.Host);
  if (!u.Port.empty()) add("port", u.Port);
  if (!u.Path.empty()) add("path", u.Path);
  if (u.RawQuery) add("query", *u.RawQuery);
  if (u.Fragment) add("fragment", *u.Fragment);
  return s;
}

// Some rows show where the splits fall: in "a@b@h" the user info runs to the last "@", in "a/b:c"
// the colon comes after a slash and so ends no scheme, and in "h?q/r" the host stops at "?",
// leaving the slash to the query. The host with "\xc3\xbc" is written as two literals because a
// hex escape takes in the hex digits that follow it, and the "c" of "cher" is one.
TEST(ParseURLTest, Parts) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", "scheme="},
      {"/etc/x", "scheme= path=/etc/x"},
      {"a/b:c", "scheme= path=a/b:c"},
      {"HTTPS://user:pw@Example.com:8443/a%20b?x=1&y#top",
       "scheme=https // user=user:pw host=Example.com port=8443 path=/a%20b query=x=1&y "
       "fragment=top"},
      {"http://h", "scheme=http // host=h"},
      {"http://h:", "scheme=http // host=h"},
      {"http://:80/", "scheme=http // port=80 path=/"},
      {"http://a@b@h/", "scheme=http // user=a@b host=h path=/"},
      {"http://[::1]:8080/x", "scheme=http // host=[::1] port=8080 path=/x"},
      {"http://[fe80::1%25eth0]/", "scheme=http // host=[fe80::1%25eth0] path=/"},
      {"http://[::ffff:192.0.2.1]/", "scheme=http // host=[::ffff:192.0.2.1] path=/"},
      {"http://[v1.fe:x]/", "scheme=http // host=[v1.fe:x] path=/"},
      {"file:///etc/x", "scheme=file // path=/etc/x"},
      {"//host/p", "scheme= // host=host path=/p"},
      {"s3://bucket/key?versionId=", "scheme=s3 // host=bucket path=/key query=versionId="},
      {"s3:bucket?versionId=1", "scheme=s3 opaque=bucket query=versionId=1"},
      {"data:,100%25", "scheme=data opaque=,100%25"},
      // The query is kept raw, a data URL's too.
      {"DATA:;base64,aGk=?%zz", "scheme=data opaque=;base64,aGk= query=%zz"},
      {"mailto:a%40b", "scheme=mailto opaque=a%40b"},
      {"s3:b?versionId=%zz", "scheme=s3 opaque=b query=versionId=%zz"},
      {"mailto:a@b", "scheme=mailto opaque=a@b"},
      {"http:", "scheme=http"},
      {"x+y.z-1:rest", "scheme=x+y.z-1 opaque=rest"},
      {"http://h/?", "scheme=http // host=h path=/ query="},
      {"http://h/#", "scheme=http // host=h path=/ fragment="},
      {"http://h/a#b#c", "scheme=http // host=h path=/a fragment=b#c"},
      {"http://h?q/r", "scheme=http // host=h query=q/r"},
      // Leniency: what the agent reading the config accepts as it is.
      {"http://h/a b\"<>{}|\\^`", "scheme=http // host=h path=/a b\"<>{}|\\^`"},
      {"http://h/\xc3\xa9\xff", "scheme=http // host=h path=/\xc3\xa9\xff"},
      {"http://h/?q=100% sure", "scheme=http // host=h path=/ query=q=100% sure"},
      {"http://us er@h/", "scheme=http // user=us er host=h path=/"},
      {"http://b\xc3\xbc"
       "cher.example/",
       "scheme=http // host=b\xc3\xbc"
       "cher.example path=/"},
      {"http://%C3%BC.example/", "scheme=http // host=%C3%BC.example path=/"},
      {"http://h/#a b", "scheme=http // host=h path=/ fragment=a b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto u = ParseURL(c.in);
    // ASSERT leaves the test at the first row that fails to parse, since *u would have no value to
    // read; later rows then do not run.
    ASSERT_TRUE(u.ok()) << u.error().text;
    EXPECT_EQ(Parts(*u), c.want);
  }
}

TEST(ParseURLTest, Failures) {
  // A message about an escape quotes up to three characters from the "%", cut at the end of the
  // part being checked: "charset=%2,x" quotes "%2,", while "s3:bucket%4?versionId=x" quotes "%4"
  // because the query is not in the opaque part.
  struct Case {
    std::string in, want;
  } cases[] = {
      // Control characters, wherever they stand.
      {"http://h/\x01", "invalid control character in URL"},
      {"http://h/a\x7f", "invalid control character in URL"},
      {std::string("http://h/\0", 10), "invalid control character in URL"},
      {"http://h/#\n", "invalid control character in URL"},
      {"data:,a\tb", "invalid control character in URL"},
      {"\x1f:bad%zz", "invalid control character in URL"},
      // An empty scheme.
      {":", "missing scheme before \":\""},
      {"://h/", "missing scheme before \":\""},
      // Percent-escapes.
      {"http://h/%", "invalid percent-encoding \"%\""},
      {"http://h/%4", "invalid percent-encoding \"%4\""},
      {"http://h/%zz", "invalid percent-encoding \"%zz\""},
      {"/etc/%g0", "invalid percent-encoding \"%g0\""},
      {"http://h/#%x1", "invalid percent-encoding \"%x1\""},
      {"http://u%2@h/", "invalid percent-encoding \"%2\""},
      {"http://h%/", "invalid percent-encoding \"%\""},
      // ... and in the opaque part after "scheme:", whatever the scheme.
      {"https:foo%zz", "invalid percent-encoding \"%zz\""},
      {"data:,%zz", "invalid percent-encoding \"%zz\""},
      {"DATA:;base64,%zz", "invalid percent-encoding \"%zz\""},
      {"data:text/plain;charset=%2,x", "invalid percent-encoding \"%2,\""},
      {"http:a%zz", "invalid percent-encoding \"%zz\""},
      {"gs:%zz", "invalid percent-encoding \"%zz\""},
      {"mailto:%zz", "invalid percent-encoding \"%zz\""},
      {"s3:bucket%4?versionId=x", "invalid percent-encoding \"%4\""},
      {"x:a%", "invalid percent-encoding \"%\""},
      // Hosts.
      {"http://a b/", "invalid character \" \" in host name"},
      {"http://a\"b/", "invalid character \"\\\"\" in host name"},
      {"http://a:b:80/", "invalid character \":\" in host name"},
      {"http://a[b]/", "invalid character \"[\" in host name"},
      {"http://a]/", "invalid character \"]\" in host name"},
      {"http://[::1/", "missing \"]\" in host"},
      {"http://[::1]x/", "invalid text \"x\" after IP literal"},
      {"http://[::1]]/", "invalid text \"]\" after IP literal"},
      {"http://[]/", "invalid IP literal \"\""},
      {"http://[foo]/", "invalid IP literal \"foo\""},
      {"http://[1:2:3:4:5:6:7:8:9]/", "invalid IP literal \"1:2:3:4:5:6:7:8:9\""},
      {"http://[1::2::3]/", "invalid IP literal \"1::2::3\""},
      {"http://[12345::]/", "invalid IP literal \"12345::\""},
      {"http://[1:2]/", "invalid IP literal \"1:2\""},
      {"http://[::1:]/", "invalid IP literal \"::1:\""},
      {"http://[:1::]/", "invalid IP literal \":1::\""},
      {"http://[::256.0.0.1]/", "invalid IP literal \"::256.0.0.1\""},
      {"http://[fe80::1%25]/", "invalid IP literal \"fe80::1%25\""},
      {"http://[v.x]/", "invalid IP literal \"v.x\""},
      // Ports.
      {"http://h:x/", "invalid port \"x\""},
      {"http://h:80a/", "invalid port \"80a\""},
      {"http://h:-1/", "invalid port \"-1\""},
      {"http://[::1]:8o/", "invalid port \"8o\""},
      // A colon in the first segment of a reference without scheme.
      {"1a:b", "first path segment in a reference without scheme contains \":\""},
      {"a b:c/d", "first path segment in a reference without scheme contains \":\""},
      {"_x:/y", "first path segment in a reference without scheme contains \":\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto u = ParseURL(c.in);
    // The streamed text is evaluated only when the assertion fails, that is when u holds a URL, so
    // *u can be read here.
    ASSERT_FALSE(u.ok()) << Parts(*u);
    EXPECT_EQ(u.error().text, c.want);
  }
}

TEST(ParseURLTest, IPv6Forms) {
  for (const char* literal :
       {"::", "::1", "1::", "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7::", "::2:3:4:5:6:7:8", "a:B:c:D::",
        "1:2:3:4:5:6:1.2.3.4", "::1.2.3.4", "fe80::1%25en0", "fe80::1%25a%2Fb", "V7.a!$:"}) {
    SCOPED_TRACE(literal);
    EXPECT_TRUE(ParseURL(std::string("http://[") + literal + "]/").ok());
  }
  // Near misses of the forms above, among them seven groups without "::", a quad after seven
  // groups (7 + 2 = 9), quads of three and five numbers, a raw space in the zone, and a bare IPv4
  // address in brackets.
  for (const char* literal :
       {":", ":::", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8::", "1:2:3:4:5:6:7:1.2.3.4", "::1.2.3",
        "::1.2.3.4.5", "::01.2.3.4x", "g::", "::1%25a b", "1.2.3.4"}) {
    SCOPED_TRACE(literal);
    EXPECT_FALSE(ParseURL(std::string("http://[") + literal + "]/").ok());
  }
}

// Pairs split at "&" or ";" and then at their first "=", so "k=a=b" has the value "a=b". Wholly
// empty pairs are dropped, but "=v" is kept with an empty name. In "a%2%41+" the "%2%" is no
// escape, so its first "%" stays and reading goes on at the "2"; then %41 gives "A" and "+" a
// space, which makes "a%2A ".
TEST(ParseQueryTest, Table) {
  using Pairs = QueryPairs;
  struct Case {
    std::string in;
    Pairs want;
  } cases[] = {
      {"", {}},
      {"a=1&b=2;c=3", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
      {"versionId", {{"versionId", ""}}},
      {"versionId=", {{"versionId", ""}}},
      {"k=a=b", {{"k", "a=b"}}},
      {"=v", {{"", "v"}}},
      {"&&a&;", {{"a", ""}}},
      {"a+b=c%20d+e", {{"a b", "c d e"}}},
      // A malformed escape stays as written; its pair is kept.
      {"bad=%zz&ok=1&%=x", {{"bad", "%zz"}, {"ok", "1"}, {"%", "x"}}},
      {"k%20%z=a%2%41+", {{"k %z", "a%2A "}}},
      {"versionId=%zz&versionId=", {{"versionId", "%zz"}, {"versionId", ""}}},
      {"v%65rsionId=x", {{"versionId", "x"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ParseQuery(c.in), c.want);
  }
  // Repeated names are kept in order. QueryValue takes the first match, tells upper from lower
  // case and gives nullopt when no name matches.
  Pairs repeated = ParseQuery("k=1&k=2");
  EXPECT_EQ(QueryValue(repeated, "k"), "1");
  EXPECT_EQ(QueryValue(repeated, "K"), std::nullopt);
}

// Here, unlike in ParseQuery, one malformed escape fails the whole text: "%ag%41" reports "%ag"
// though %41 is well formed. "+" becomes a space only when the flag is set. The row with %00
// passes a length of 5 to keep the NUL in the expected string.
TEST(PercentDecodeTest, Table) {
  struct Case {
    std::string in;
    bool plus;
    std::string want;  // the text, or the error
  } cases[] = {
      {"a%20b+c", false, "a b+c"},
      {"a%20b+c", true, "a b c"},
      {"%00%ff%FF%c3%A9", false, std::string("\0\xff\xff\xc3\xa9", 5)},
      {"100%", false, "invalid percent-encoding \"%\""},
      {"%a", false, "invalid percent-encoding \"%a\""},
      {"%ag%41", false, "invalid percent-encoding \"%ag\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto got = PercentDecode(c.in, c.plus);
    // One column holds either outcome, so success and failure are told apart by their text alone.
    EXPECT_EQ(got.ok() ? *got : got.error().text, c.want);
  }
}

}  // namespace
}  // namespace sorrel::plinth::util
