// ParseJSON decodes one JSON text (RFC 8259, nothing more) into a generic
// Value tree:
//
//   Result<Value> v = ParseJSON(R"({"ports": [80, 443], "name": "web"})");
//   v->object().Find("ports")->array()[1].number();  // 443
//
// Numbers become doubles (a magnitude too small for a double reads as zero,
// one too large is an error); \u escapes may form surrogate pairs, and a lone
// surrogate reads as U+FFFD. Text must be valid UTF-8. A repeated member name
// keeps its first place and takes the later value. Nesting is bounded by
// kMaxJSONDepth; the parser itself never recurses.
//
// Errors name the byte offset (from 0) and the problem:
//   ParseJSON("[1, 2}")  // invalid JSON at offset 5: expected "," or "]", found "}"
#pragma once

#include <cstddef>
#include <string_view>

#include "encoding/value/value.hpp"
#include "support/error.hpp"

namespace sorrel::encoding {

inline constexpr size_t kMaxJSONDepth = 10000;

Result<Value> ParseJSON(std::string_view text);

}  // namespace sorrel::encoding
