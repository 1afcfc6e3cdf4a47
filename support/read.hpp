// ReadBounded: a whole stream into memory, never more than a stated limit.
//
//   std::string bytes;
//   if (int err = ReadBounded(fd, kLimit, &bytes)) return ReadFailureText(err, kLimit);
//
// A regular file's length only sizes the first buffer: a sparse file, a
// file that grows while it is read, or a stream without a length (a pipe,
// /dev/zero) are read in steps that grow with what actually arrived, and
// reading stops as soon as the limit is passed. A file whose length already
// passes the limit is refused before anything is read or allocated.
#pragma once

#include <cstddef>
#include <string>

namespace sorrel {

// ReadBounded's result for a stream that holds more than the limit.
inline constexpr int kReadTooLarge = -1;

// 0 when `out` holds the whole stream; kReadTooLarge; ENOMEM when memory
// ran out on the way; or the errno of a failed read. `out` is untouched
// on failure.
int ReadBounded(int fd, size_t limit, std::string* out);

// The text after "read <path>: " for a ReadBounded failure: "larger than
// the 1 GiB limit", or the system's text.
std::string ReadFailureText(int err, size_t limit);

// A byte count for people: "1 GiB", "64 MiB", "3 KiB", "17 bytes"; whole
// units only, so a limit reads as it was set.
std::string ByteCountText(size_t n);

}  // namespace sorrel
