// The command line: parses the options, reads one document from a file or
// standard input, hands it to a translator, prints the report on standard
// error and writes the result to a file or standard output. Returns the exit
// status: 0 on success, --help and --version; 1 when reading, translating or
// writing failed; 2 for option and argument errors.
//
//   int status = internal::Run({"sorrel", "--pretty", "in.yaml"}, STDIN_FILENO,
//                              STDOUT_FILENO, STDERR_FILENO, config::TranslateBytes);
//
// The streams are plain descriptors and the translator is a parameter, so that
// every path through the sequence can be driven from a test. Running out of
// memory anywhere is an error like any other (status 1), never an abort.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "config/common/common.hpp"

namespace sorrel::internal {

// What the dispatch offers: input bytes and options in, output, report and
// error out.
using Translate = config::common::BytesTranslator;

// The most a document may hold: far beyond any real config, and well inside
// what the loader's 32-bit offsets can place. A larger input is refused as
// it is read, whatever the file says its length is.
inline constexpr size_t kMaxDocumentBytes = size_t{1} << 30;

// What Run does with the output descriptor once the config is written to it.
// The program closes it: close is where some file systems first report a
// write that failed, and the program ends without closing anything itself.
// A caller that reads the output back keeps it open.
enum class OutputEnd { kKeepOpen, kClose };

// `argv` includes the program name, which the usage text repeats. Files that
// Run opens are closed before it returns; the three descriptors are not,
// except the output's with OutputEnd::kClose once a config went to it (a
// failed close is a failed write).
int Run(const std::vector<std::string>& argv, int in_fd, int out_fd, int err_fd,
        const Translate& translate, OutputEnd output_end = OutputEnd::kKeepOpen);

}  // namespace sorrel::internal
