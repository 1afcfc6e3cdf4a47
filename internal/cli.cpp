#include "internal/cli.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

#include "internal/flags.hpp"
#include "internal/options.hpp"
#include "internal/output.hpp"
#include "internal/version/version.hpp"
#include "support/fd.hpp"
#include "support/read.hpp"
#include "support/write.hpp"

namespace sorrel::internal {
namespace {

namespace common = config::common;

// "<op> <path>: <system error text>", the form every system failure is shown in.
std::string SystemError(std::string_view op, std::string_view path, int err) {
  std::string text(op);
  text += ' ';
  text += path;
  text += ": ";
  text += std::strerror(err);
  return text;
}

// open(2) for a path that came from the user; a path with a NUL byte cannot be
// passed to the system and fails as an invalid argument.
int OpenPath(const std::string& path, int flags) {
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  return ::open(path.c_str(), flags);
}

// Opens a file the user named, or gives the message of a failed open.
Result<int> OpenNamed(const std::string& path, int flags) {
  int fd = OpenPath(path, flags);
  if (fd < 0) return Error("failed to open " + path + ": " + SystemError("open", path, errno) + "\n");
  return fd;
}

// Shows a failure's message; the status of every failure after the options.
int Failed(int err_fd, const std::string& message) {
  WriteAll(err_fd, message);
  return 1;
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

// Reads the document, translates it and writes the result: everything Run
// does once the options are known.
int Translated(const CommandLine& line, int in_fd, int out_fd, int err_fd,
               const Translate& translate, OutputEnd output_end) {
  auto fail = [err_fd](const std::string& message) { return Failed(err_fd, message); };

  UniqueFd input_file;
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
  if (int err = ReadBounded(read_fd, kMaxDocumentBytes, &data)) {
    return fail("failed to read " + input_name + ": read " + input_name + ": " +
                ReadFailureText(err, kMaxDocumentBytes) + "\n");
  }
  input_file.Reset();

  common::BytesResult result = translate(data, line.options);
  WriteAll(err_fd, result.report.String());
  if (result.error) return fail("Error translating config: " + result.error->text + "\n");

  OutputFile output_file;
  int write_fd = out_fd;
  std::string output_name = "/dev/stdout";
  if (!line.output_path.empty()) {
    output_name = line.output_path;
    if (int err = output_file.Open(output_name)) {
      return fail("failed to open " + output_name + ": " + SystemError("open", output_name, err) +
                  "\n");
    }
    write_fd = output_file.fd();
  } else if (output_end == OutputEnd::kClose) {
    output_file.Adopt(out_fd);
  }

  if (int err = WriteAll(write_fd, result.output, "\n")) {
    std::string cause =
        err > 0 ? SystemError("write", output_name, err) : "write " + output_name + ": short write";
    return fail("Failed to write config to " + output_name + ": " + cause + "\n");
  }
  if (Status err = output_file.Commit(output_name)) {
    return fail("Failed to write config to " + output_name + ": " + err->text + "\n");
  }
  return 0;
}

}  // namespace

int Run(const std::vector<std::string>& argv, int in_fd, int out_fd, int err_fd,
        const Translate& translate, OutputEnd output_end) {
  auto fail = [err_fd](const std::string& message) { return Failed(err_fd, message); };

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

  try {
    return Translated(line, in_fd, out_fd, err_fd, translate, output_end);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Whatever was built is gone by now, so the message has room.
  return fail("Error translating config: " + std::string(common::ErrOutOfMemory) + "\n");
}

}  // namespace sorrel::internal
