// Data URLs for file contents written inline or read from the files directory.
//
// `MakeDataURL` picks the shortest of three encodings: the contents
// percent-escaped, base64, or base64 of their gzip stream. The gzip form must
// save more than 25 characters, since taking it also adds a `compression`
// field to the output.
//
//   MakeDataURL("hello world", std::nullopt, true)  // {"data:,hello%20world", false}
//   MakeDataURL("", std::nullopt, true)             // {"data:,", false}
//   MakePercentDataURL("a b")                       // "data:,a%20b"
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "record/text.hpp"
#include "support/error.hpp"

namespace sorrel::base::util {

// The URL's bytes lie in the current record arena (record/text.hpp), where
// the output record that takes it keeps them without a copy.
struct DataURL {
  record::Text url;
  // The contents were gzip-compressed: the output resource needs
  // `compression` "gzip".
  bool compressed = false;
};

// `compression` is the output resource's compression as the user gave it; a
// non-empty one means the contents are already encoded and are not
// compressed again. `allowCompression` false never compresses. The only error
// is the compressor's.
Result<DataURL> MakeDataURL(std::string_view contents,
                            std::optional<std::string_view> compression, bool allowCompression);

// "data:," and the percent form whatever its length, as the oldest base
// version writes inline contents.
record::Text MakePercentDataURL(std::string_view contents);

}  // namespace sorrel::base::util
