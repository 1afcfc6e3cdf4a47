// WriteAll: a whole text to a descriptor, going on after short writes.
//
//   if (int err = WriteAll(fd, document, "\n")) ...  // errno, or -1
#pragma once

#include <string_view>

namespace sorrel {

// Writes `head` and then `tail` with gather writes, so that a text and its
// added newline go out together without copying the text. Returns 0, the
// errno of a failure, or -1 for a write that made no progress without saying
// why.
int WriteAll(int fd, std::string_view head, std::string_view tail = {});

}  // namespace sorrel
