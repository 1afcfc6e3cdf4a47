// Hints for YAML syntax errors: a short clause naming the usual cause of
// what the parser stopped on (a tab in the indentation, a plain value that
// holds ": ", a line indented under a value, a quote or bracket never
// closed), worked out from the text around the place once parsing has
// failed, so that a document that parses pays nothing for them.
//
//   "a: 1\n\tb: 2\n", stopped at line 2 col 1
//     -> "line 2 is indented with a tab; YAML indents with spaces"
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorrel::context::yaml::detail {

// What the parser stopped on, in terms of the input.
struct SyntaxFault {
  std::string_view input;
  std::optional<size_t> offset;  // the byte where the problem is, when known
  int64_t line = 0;              // the problem's line, from 1
  std::string_view problem;      // the parser's words
  std::string_view context;      // what it was doing, "" when it does not say
  int64_t context_line = 0, context_column = 0;
  // The innermost flow collection open when the parser stopped: its bracket
  // ('[' or '{', 0 when none) and where it is.
  char open_flow = 0;
  int64_t flow_line = 0, flow_column = 0;
};

// The hint for a fault, or nothing when none of the usual causes fits.
std::optional<std::string> SyntaxHint(const SyntaxFault& fault);

}  // namespace sorrel::context::yaml::detail
