#include "internal/cli.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "internal/flags.hpp"
#include "internal/options.hpp"
#include "internal/version/version.hpp"

namespace sorrel::internal {
namespace {

namespace common = config::common;

// An open descriptor that Run owns; closed at the latest when it goes out of
// scope.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }

  int fd() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// "<op> <path>: <system error text>", the form every system failure is shown in.
std::string SystemError(std::string_view op, std::string_view path, int err) {
  std::string text(op);
  text += ' ';
  text += path;
  text += ": ";
  text += std::strerror(err);
  return text;
}

// Writes `head` and then `tail` with one gather write, going on after short
// writes; the document and its added newline go out together without copying
// the document. Returns the errno of a failure, or -1 for a write that made no
// progress without saying why.
int WriteAll(int fd, std::string_view head, std::string_view tail = {}) {
  while (!head.empty() || !tail.empty()) {
    iovec iov[2] = {{const_cast<char*>(head.data()), head.size()},
                    {const_cast<char*>(tail.data()), tail.size()}};
    ssize_t n = ::writev(fd, iov, 2);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return -1;
    size_t done = static_cast<size_t>(n);
    size_t from_head = std::min(done, head.size());
    head.remove_prefix(from_head);
    tail.remove_prefix(done - from_head);
  }
  return 0;
}

// Reads the stream to its end into one buffer. A regular file's size sizes the
// buffer up front (plus one byte, so the end is seen without growing); other
// streams start at 64 KiB and double. Returns the errno of a failure.
int ReadAll(int fd, std::string* out) {
  constexpr size_t kFirstChunk = size_t{64} << 10;
  size_t size = kFirstChunk;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    size = static_cast<size_t>(st.st_size) + 1;
  }
  std::string buf(size, '\0');
  size_t len = 0;
  for (;;) {
    if (len == buf.size()) buf.resize(buf.size() * 2);
    ssize_t n = ::read(fd, buf.data() + len, buf.size() - len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    len += static_cast<size_t>(n);
  }
  buf.resize(len);
  *out = std::move(buf);
  return 0;
}

// open(2) for a path that came from the user; a path with a NUL byte cannot be
// passed to the system and fails as an invalid argument.
int OpenPath(const std::string& path, int flags, mode_t mode = 0) {
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  return ::open(path.c_str(), flags, mode);
}

// Opens a file the user named, or gives the message of a failed open.
Result<int> OpenNamed(const std::string& path, int flags, mode_t mode = 0) {
  int fd = OpenPath(path, flags, mode);
  if (fd < 0) return Error("failed to open " + path + ": " + SystemError("open", path, errno) + "\n");
  return fd;
}

std::string Usage(std::string_view program, const FlagSet& flags) {
  std::string text = "Usage: ";
  text += program;
  text += " [options] [";
  text += kInputArgument;
  text += "]\nOptions:\n";
  text += flags.FlagUsages();
  return text;
}

}  // namespace

int Run(const std::vector<std::string>& argv, int in_fd, int out_fd, int err_fd,
        const Translate& translate) {
  auto fail = [err_fd](const std::string& message) {
    WriteAll(err_fd, message);
    return 1;
  };

  std::string program = argv.empty() ? std::string() : argv[0];
  std::vector<std::string> args(argv.empty() ? argv.end() : argv.begin() + 1, argv.end());

  CommandLine line;
  FlagSet flags;
  Register(line, flags);
  flags.SetNoticeWriter([err_fd](std::string_view notice) { WriteAll(err_fd, notice); });

  if (Status err = flags.Parse(args)) {
    // The error goes to both streams: once above the usage text for a reader
    // of the terminal, once on its own for a caller that only keeps stdout.
    WriteAll(err_fd, err->text + "\n");
    WriteAll(err_fd, Usage(program, flags));
    WriteAll(out_fd, err->text + "\n");
    return 2;
  }

  const std::vector<std::string>& positional = flags.Args();
  if (positional.size() == 1 && line.input_path.empty()) {
    line.input_path = positional[0];
  } else if (!positional.empty()) {
    WriteAll(err_fd, Usage(program, flags));
    return 2;
  }

  if (line.help) {
    WriteAll(out_fd, Usage(program, flags));
    return 0;
  }
  if (line.version) {
    WriteAll(out_fd, version::String() + "\n");
    return 0;
  }

  File input_file;
  int read_fd = in_fd;
  std::string input_name = "/dev/stdin";
  if (!line.input_path.empty()) {
    Result<int> fd = OpenNamed(line.input_path, O_RDONLY);
    if (!fd) return fail(fd.error().text);
    input_file.Reset(*fd);
    read_fd = *fd;
    input_name = line.input_path;
  }

  std::string data;
  if (int err = ReadAll(read_fd, &data)) {
    return fail("failed to read " + input_name + ": " + SystemError("read", input_name, err) +
                "\n");
  }

  common::BytesResult result = translate(data, line.options);
  WriteAll(err_fd, result.report.String());
  if (result.error) return fail("Error translating config: " + result.error->text + "\n");

  File output_file;
  int write_fd = out_fd;
  std::string output_name = "/dev/stdout";
  if (!line.output_path.empty()) {
    // The flags are write-only, create and truncate, nothing else; the mode is
    // 0644 before the umask, and an existing file keeps its own.
    Result<int> fd = OpenNamed(line.output_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!fd) return fail(fd.error().text);
    output_file.Reset(*fd);
    write_fd = *fd;
    output_name = line.output_path;
  }

  if (int err = WriteAll(write_fd, result.output, "\n")) {
    std::string cause =
        err > 0 ? SystemError("write", output_name, err) : "write " + output_name + ": short write";
    return fail("Failed to write config to " + output_name + ": " + cause + "\n");
  }

  output_file.Close();
  input_file.Close();
  return 0;
}

}  // namespace sorrel::internal
