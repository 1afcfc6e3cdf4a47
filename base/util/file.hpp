// Local files: what of the files directory may be read, and the reading.
//
// A local path is confined twice. First by its text: both paths are made
// absolute against the working directory and cleaned, and the path must lie
// strictly below the directory (EnsurePathWithinFilesDir). Then, when it is
// opened, by its resolution: it is resolved beneath the open files directory,
// and a symbolic link met on the way is followed only while it stays below
// it. A link with an absolute target counts as leading out wherever it
// points, as does one whose target climbs above the files directory, even to
// come back; either is an error, never read. The files directory itself may
// be a link or lie below links: only what is below it is confined.
//
//   EnsurePathWithinFilesDir("files/a/../b", "files")  // ok
//   EnsurePathWithinFilesDir("files/../x", "files")    // ErrLocalPathEscapes
//   EnsurePathWithinFilesDir("files", "files")         // ErrLocalPathEscapes
//   ReadLocalFile("files/evil", "files")  // evil -> /etc/passwd:
//                                         // ErrLocalPathLinkEscapes
//
// Every local file is read in bounded steps, at most kMaxLocalFileBytes.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "support/error.hpp"
#include "support/fd.hpp"

namespace sorrel::base::util {

// The most a local file (a `local` contents or a file of a tree) may hold.
inline constexpr size_t kMaxLocalFileBytes = size_t{1} << 30;

// Nothing when `path` lies below `filesDir`; otherwise the error
// "local file path traverses outside the files directory", or the error of
// finding the working directory when a relative path needs it.
Status EnsurePathWithinFilesDir(std::string_view path, std::string_view filesDir);

// A local path ready to be opened beneath its files directory.
struct LocalPath {
  UniqueFd filesDir;  // the files directory, open (O_PATH)
  std::string rel;    // the path below it: "a/b" for files/a/b
};

// `path` (a path joined onto `filesDir`) checked as EnsurePathWithinFilesDir
// does, with the files directory opened; when the directory cannot be
// opened, the error "<op> <path>: <system text>".
Result<LocalPath> FindLocalPath(const std::string& path, std::string_view filesDir,
                                std::string_view op);

// Opens `rel` beneath the directory open at `dir` with the open(2) `flags`
// (O_NOFOLLOW leaves a final link unfollowed; "" and "." name `dir`
// itself). Returns the new descriptor (close-on-exec), or -1 with errno:
// EXDEV when a link leads out of `dir` as described above, ELOOP after 40
// links, or the error of the open. The kernel resolves beneath the
// directory where it can; elsewhere the path is walked one name at a time,
// to the same rule.
int OpenBeneath(int dir, std::string_view rel, int flags);

// Tests only: resolve by the walk even where the kernel can, so that both
// are exercised on one machine.
void ForceResolveByWalk(bool on);

// The finding for a local `path` that OpenBeneath could not open with the
// errno `err`: "local file path resolves outside the files directory
// through a symbolic link" for EXDEV, otherwise "<op> <path>: <system text>".
Error LocalOpenError(std::string_view op, std::string_view path, int err);

// The whole contents of the file open at `fd`, named `path` in errors, and
// its status in `st` when asked. Only a regular file is read, and at most
// kMaxLocalFileBytes of it: a directory, a named pipe or a device gives an
// error instead, as does a larger file ("read <path>: larger than the 1 GiB
// limit") or a failed read.
Result<std::string> ReadRegularFile(int fd, const std::string& path, struct stat* st = nullptr);

// The whole contents of the local file at `path` (a path joined onto
// `filesDir`), confined as described above and read by ReadRegularFile. A
// named pipe is refused without blocking the run. Error texts name the
// operation and the path, then the system's text:
// "open files/x: No such file or directory".
Result<std::string> ReadLocalFile(const std::string& path, std::string_view filesDir);

// The target of the link `name` in the directory open at `dir` (with
// `name` empty: of the link open at `dir` itself). `hint` is the target's
// expected length; a longer one is read all the same. 0, or the errno.
int ReadLinkAt(int dir, const char* name, size_t hint, std::string* target);

// The system's error text for `op` on `path`, from errno: "op path: text".
Error FileError(std::string_view op, std::string_view path, int err);

}  // namespace sorrel::base::util
