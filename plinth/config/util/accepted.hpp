// What the checks of an output config accept of the texts and numbers a
// document gives them, stated for the key reference and editors. Each is an
// `AcceptedFn` over the rules of the spec version a document is translated
// for, so a set that changes between versions (the filesystem formats)
// follows the version.
#pragma once

#include "record/record.hpp"

namespace sorrel::plinth::util {

// The formats the version knows, and the empty text (no format: the
// filesystem is only referred to).
record::Accepted AcceptedFormats(const record::Rules* rules);
// A known hash function, "-", and a digest of that function's length.
record::Accepted AcceptedHash(const record::Rules* rules);
// Permission bits: 0 to 07777.
record::Accepted AcceptedMode(const record::Rules* rules);
// "gzip", or the empty text for none.
record::Accepted AcceptedCompression(const record::Rules* rules);

}  // namespace sorrel::plinth::util
