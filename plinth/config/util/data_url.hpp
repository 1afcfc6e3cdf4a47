// A decoder of data URLs (RFC 2397), the form in which a Plinth config carries
// file contents inline:
//
//   data:[<type>/<subtype>][;<name>=<value>]...[;base64],<data>
//
// The "data:" prefix and "base64" are matched without regard to case. The data
// is percent-decoded; with ";base64" the decoded text must then be standard
// padded base64. Parameter values are percent-decoded too. Without a media
// type the URL means "text/plain", and with no parameters either
// "charset=US-ASCII". The whole text is the URL: a "#" is data like any other
// character, not the start of a fragment.
//
//   Result<DataURL> d = DecodeDataURL("data:text/plain;charset=utf-8,hello%20world");
//   d->MediaType == "text/plain"; d->Params == {{"charset", "utf-8"}};
//   d->Data == "hello world";
//   DecodeDataURL("data:;base64,aGk")  // -> Error("illegal base64 data at input byte 0")
//
// Each error names the problem: "missing data prefix", "missing comma",
// "invalid media type ...", "invalid media type
// parameter ...", "invalid percent-encoding ..." and the base64 decoder's
// "illegal base64 data at input byte N" (N counting bytes of the data after
// percent-decoding).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.hpp"

namespace sorrel::plinth::util {

struct DataURL {
  std::string MediaType;                                    // "type/subtype", lower-cased
  std::vector<std::pair<std::string, std::string>> Params;  // names lower-cased, in order
  bool Base64 = false;
  std::string Data;  // the decoded bytes
};

Result<DataURL> DecodeDataURL(std::string_view text);

}  // namespace sorrel::plinth::util
