// Quote renders a text as a double-quoted literal with backslash escapes, the
// form messages use to show user-supplied names unambiguously:
//
//   Quote("a\"b\n") == "\"a\\\"b\\n\""
//
// Printable characters stay as they are (non-ASCII included); \a \b \f \n \r
// \t \v \\ \" use their short escapes; other control bytes and DEL become \xNN,
// C1 control characters \u00NN, and bytes that are not valid UTF-8 \xNN.
#pragma once

#include <string>
#include <string_view>

namespace sorrel {

std::string Quote(std::string_view text);

}  // namespace sorrel
