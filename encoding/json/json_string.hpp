// AppendJSONString writes a text as a quoted JSON string, in the form Sorrel's
// JSON output uses:
//
//   std::string out;
//   AppendJSONString(out, "a<b\n");  // out == R"("a\u003cb\n")"
//
// `"` and `\` are escaped, newline, carriage return and tab use their short
// escapes and other control characters \u00XX. "<", ">" and "&" become \u003c,
// \u003e and \u0026 and the line and paragraph separators \u2028 and \u2029, so
// the text can sit inside HTML or a script unchanged. Each byte that is not
// part of valid UTF-8 is replaced by the character U+FFFD itself.
#pragma once

#include <string>
#include <string_view>

namespace sorrel::encoding {

void AppendJSONString(std::string& out, std::string_view s);

}  // namespace sorrel::encoding
