// The confinement of local contents to the files directory.
//
// The test is lexical: both paths are made absolute against the working
// directory and cleaned, and the path must lie strictly below the directory.
// Symbolic links are not resolved.
//
//   EnsurePathWithinFilesDir("files/a/../b", "files")  // ok
//   EnsurePathWithinFilesDir("files/../x", "files")    // ErrLocalPathEscapes
//   EnsurePathWithinFilesDir("files", "files")         // ErrLocalPathEscapes
#pragma once

#include <string_view>

#include "support/error.hpp"

namespace sorrel::base::util {

// Nothing when `path` lies below `filesDir`; otherwise the error
// "local file path traverses outside the files directory", or the error of
// finding the working directory when a relative path needs it.
Status EnsurePathWithinFilesDir(std::string_view path, std::string_view filesDir);

}  // namespace sorrel::base::util
