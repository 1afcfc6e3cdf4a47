/*
 * Holds DecodeDataURL to two tables, one of URLs it must decode and one of texts it must refuse.
 * Accepted rows check all four parts of the result: media type, parameters, base64 flag and data
 * bytes. Refused rows compare the whole error text, so rewording a message breaks them.
 */
#include "plinth/config/util/data_url.hpp"

#include <gtest/gtest.h>

namespace sorrel::plinth::util {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

TEST(DecodeDataURLTest, Decodes) {
  // Expected when a URL names neither a type nor a parameter. A lone ";charset=utf-8" replaces it,
  // and a named type such as Text/HTML gets no parameters at all.
  const Params ascii = {{"charset", "US-ASCII"}};
  // Rows with binary data give std::string an explicit length, because building it from the bare
  // literal would stop at the leading zero byte and expect empty data.
  struct Case {
    std::string in;
    std::string type;
    Params params;
    bool base64;
    std::string data;
  } cases[] = {
      {"data:,", "text/plain", ascii, false, ""},
      {"data:,hello%20world", "text/plain", ascii, false, "hello world"},
      {"data:,a+b%2Bc", "text/plain", ascii, false, "a+b+c"},
      {"data:,%00%FF%0a", "text/plain", ascii, false, std::string("\0\xff\n", 3)},
      {"data:,raw bytes \xc3\xa9 \"<>\"", "text/plain", ascii, false, "raw bytes \xc3\xa9 \"<>\""},
      {"data:,a,b", "text/plain", ascii, false, "a,b"},
      {"data:,#!/bin/sh", "text/plain", ascii, false, "#!/bin/sh"},
      {"data:;base64,aGk=", "text/plain", ascii, true, "hi"},
      {"data:;BASE64,aGk=", "text/plain", ascii, true, "hi"},
      {"data:;base64,", "text/plain", ascii, true, ""},
      {"data:;base64,aGk%3D", "text/plain", ascii, true, "hi"},
      {"DaTa:Text/HTML,<p>", "text/html", {}, false, "<p>"},
      {"data:;charset=utf-8,x", "text/plain", {{"charset", "utf-8"}}, false, "x"},
      {"data:image/svg%2Bxml;Name=a%20b;x=,<svg/>",
       "image/svg+xml",
       {{"name", "a b"}, {"x", ""}},
       false,
       "<svg/>"},
      {"data:application/octet-stream;a=b;base64,AAEC",
       "application/octet-stream",
       {{"a", "b"}},
       true,
       std::string("\0\1\2", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto d = DecodeDataURL(c.in);
    // The streamed error is evaluated only on failure, when there is one to read. ASSERT leaves
    // the test here, so the lines below never read a missing value.
    ASSERT_TRUE(d.ok()) << d.error().text;
    EXPECT_EQ(d->MediaType, c.type);
    EXPECT_EQ(d->Params, c.params);
    EXPECT_EQ(d->Base64, c.base64);
    EXPECT_EQ(d->Data, c.data);
  }
}

// Percent-escapes are undone before base64 is read, so offsets count decoded bytes:
// "%61%47%6B%3D%3D" becomes "aGk==", whose surplus "=" is byte 4. "aGl=" fails where "aGk=" gives
// "hi", because "l" stands for 37 and leaves nonzero bits after the last whole byte.
TEST(DecodeDataURLTest, Errors) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", "missing data prefix"},
      {"dat", "missing data prefix"},
      {"http://h/", "missing data prefix"},
      {" data:,x", "missing data prefix"},
      {"data:", "missing comma"},
      {"data:text/plain;base64", "missing comma"},
      {"data:text,x", "invalid media type \"text\""},
      {"data:base64,aGk=", "invalid media type \"base64\""},
      {"data:text/,x", "invalid media type \"text/\""},
      {"data:/plain,x", "invalid media type \"/plain\""},
      {"data:a/b/c,x", "invalid media type \"a/b/c\""},
      {"data:text/pl ain,x", "invalid media type \"text/pl ain\""},
      {"data:text/pl%20ain,x", "invalid media type \"text/pl%20ain\""},
      {"data:text/p%zz,x", "invalid percent-encoding \"%zz\""},
      {"data:text/plain;charset,x", "invalid media type parameter \"charset\""},
      {"data:text/plain;=x,x", "invalid media type parameter \"=x\""},
      {"data:text/plain;;a=b,x", "invalid media type parameter \"\""},
      {"data:text/plain;base64;a=b,x", "invalid media type parameter \"base64\""},
      {"data:;a=%,x", "invalid percent-encoding \"%\""},
      {"data:,100%", "invalid percent-encoding \"%\""},
      {"data:,%4g", "invalid percent-encoding \"%4g\""},
      // Base64 is the standard padded form; offsets count the data's bytes.
      {"data:;base64,aGk", "illegal base64 data at input byte 0"},
      {"data:;base64,aGk=aGk=", "illegal base64 data at input byte 3"},
      {"data:;base64,aG k", "illegal base64 data at input byte 2"},
      {"data:;base64,aGl=", "illegal base64 data at input byte 2"},
      {"data:;base64,aG%6B=%", "invalid percent-encoding \"%\""},
      {"data:;base64,%61%47%6B%3D%3D", "illegal base64 data at input byte 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto d = DecodeDataURL(c.in);
    ASSERT_FALSE(d.ok()) << d->Data;
    EXPECT_EQ(d.error().text, c.want);
  }
}

}  // namespace
}  // namespace sorrel::plinth::util
