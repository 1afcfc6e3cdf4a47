// The output file of `-o`, replaced whole or not at all.
//
//   OutputFile out;
//   if (int err = out.Open(path)) ...            // errno of the open, as open(2) gives it
//   WriteAll(out.fd(), bytes);
//   if (Status err = out.Commit(path)) ...       // "fsync <path>: ...", "rename <path>: ..."
//   // an OutputFile dropped before Commit leaves the target as it was
//
// A regular file, or a name where nothing is yet, is written as a new
// temporary file beside it, flushed to disk, and renamed over it only once
// every byte is there: a full disk, a file size limit or a signal leaves the
// previous contents in place and no temporary behind (the signals that end
// the program by default remove it first; SIGKILL cannot be caught).
// Symbolic links are followed, so the file they lead to is the one
// replaced. The new file gets the old one's mode (and owner, where the
// system allows), or, for a new name, 0644 less the umask.
//
// Anything else is written in place, as open(2) with O_TRUNC would: a device
// (/dev/stdout, /dev/full), a FIFO, a file with more than one hard link
// (replacing it would cut it off from its other names), and any target
// whose directory will not take the temporary file (a writable file in a
// read-only directory is still written).
#pragma once

#include <sys/stat.h>

#include <string>

#include "support/error.hpp"

namespace sorrel::internal {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Discard(); }

  // 0, or the errno of opening `path` in place (the open whose message the
  // program has always shown).
  int Open(const std::string& path);
  // Writes in place to `fd`, opened by the caller (standard output); Commit
  // closes it.
  void Adopt(int fd);
  int fd() const { return fd_; }
  // Makes what was written the target's contents; errors name `shown`.
  Status Commit(const std::string& shown);

 private:
  bool OpenTemporary(const std::string& target, const struct stat* existing);
  void Discard();

  int fd_ = -1;
  std::string temporary_;  // empty when writing in place
  std::string target_;
};

}  // namespace sorrel::internal
