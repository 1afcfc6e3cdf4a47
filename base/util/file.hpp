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

#include <string>
#include <string_view>

#include "support/error.hpp"

namespace sorrel::base::util {

// Nothing when `path` lies below `filesDir`; otherwise the error
// "local file path traverses outside the files directory", or the error of
// finding the working directory when a relative path needs it.
Status EnsurePathWithinFilesDir(std::string_view path, std::string_view filesDir);

// The whole contents of the file at `path`, symbolic links followed. Only a
// regular file is read: a directory, a named pipe (which would block the run)
// or a device gives an error instead, as does a file that cannot be opened
// or read. Error texts name the operation and the path, then the system's
// text: "open files/x: No such file or directory".
Result<std::string> ReadLocalFile(const std::string& path);

// The system's error text for `op` on `path`, from errno: "op path: text".
Error FileError(std::string_view op, std::string_view path, int err);

}  // namespace sorrel::base::util
