// ParseJSON decodes one JSON text (RFC 8259, nothing more) into a generic
// value tree:
//
//   Result<Tree> t = ParseJSON(R"({"ports": [80, 443], "name": "web"})");
//   t->root().Find("name")->text();  // "web"
//
// The tree takes the text over and decodes its strings in place, so parsing
// allocates little beyond the node array. Numbers keep their literals:
// integers stay exact however long, and any other number must stand for a
// double (a magnitude too small reads as zero, one too large is an error).
// \u escapes may form surrogate pairs, and a lone surrogate reads as U+FFFD.
// Text must be valid UTF-8. Nesting is bounded by kMaxJSONDepth; the parser
// itself never recurses.
//
// Errors name the byte offset (from 0) and the problem:
//   ParseJSON("[1, 2}")  // invalid JSON at offset 5: expected "," or "]", found "}"
#pragma once

#include <cstddef>
#include <string>

#include "encoding/value/value.hpp"
#include "support/error.hpp"

namespace sorrel::encoding {

inline constexpr size_t kMaxJSONDepth = 10000;

Result<Tree> ParseJSON(std::string text);

}  // namespace sorrel::encoding
