// libsorrel: Sorrel's translation as a function call.
//
// One call does what one run of the `sorrel` program does with a document
// already read: it checks the Sorrel config, translates it and gives back
// the bytes the program would write, its findings and its error line, without
// starting a process.
//
//   #include <sorrel/sorrel.hpp>
//
//   sorrel::Options options;
//   options.files_dir = "/srv/files";
//   options.pretty = true;
//   sorrel::Translation t = sorrel::Translate(yaml, options);
//   std::cerr << t.Report();                          // what the program prints on stderr ...
//   if (!t.ok()) {
//     std::cerr << "Error translating config: " << t.error << "\n";  // ... and exit status 1
//   } else {
//     std::cout << t.output;                          // ends in a newline, like the program's
//   }
//   for (const sorrel::Finding& f : t.findings)
//     if (f.kind == sorrel::Severity::Error) Flag(f.path, f.line, f.column, f.message);
//
// The header needs C++20. Build with `pkg-config --cflags --libs sorrel`, or
// in CMake with `find_package(Sorrel)` and the target `Sorrel::sorrel`
// (shared) or `Sorrel::sorrel_static` (examples/library/ shows both, and a
// static link with pkg-config).
//
// The library never writes to the standard streams and never exits on any
// input: malformed YAML, unknown versions, unreadable local files and the
// like all end in findings or an error. A defect in Sorrel itself (never a
// fault of the document) still stops the process with "panic: ..." on
// standard error and exit status 2, as the program does.
//
// Calls on separate inputs may run at the same time in any number of
// threads; they share only read-only tables. Each thread keeps caches of its
// own (translation plans, compressor state), so a few long-lived threads
// translating many documents do better than a new thread per document.
//
// Version 0.x: the ABI may change with every minor release, so the soname
// is libsorrel.so.MAJOR.MINOR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__GNUC__) || defined(__clang__)
#define SORREL_PUBLIC __attribute__((visibility("default")))
#else
#define SORREL_PUBLIC
#endif

namespace sorrel {

// The program's options, with the same meanings.
struct Options {
  std::string files_dir;  // -d/--files-dir: where local contents and trees are read ("" = nowhere)
  bool strict = false;    // -s/--strict: an unknown key fails the translation
  bool pretty = false;    // -p/--pretty: indented JSON
  bool raw = false;  // -r/--raw: for albatross, the bare Plinth config instead of a MachineConfig
};

// Only errors are fatal: a translation with warnings or infos succeeds.
enum class Severity { Error, Warning, Info };

// One finding about the document, located where the document allows.
struct Finding {
  Severity kind = Severity::Error;
  std::string message;
  std::string path;    // "$.storage.files.0.path", or "" when the finding is about no place
  int64_t line = 0;    // 1-based; 0 when the finding has no position in the document
  int64_t column = 0;  // 1-based; 0 likewise
  // A hint a tool may show beside the message, such as an unused key's
  // likely meaning ("did you mean \"mode\"?"); "" when there is none. The
  // program's report line does not show it.
  std::string note = {};

  // The program's report line, without a newline:
  // "error at $.storage.files.0.path, line 5 col 13: path not absolute".
  SORREL_PUBLIC std::string String() const;
  bool operator==(const Finding&) const = default;
};

struct Translation {
  // Exactly the bytes the program writes: the JSON (or, for albatross, the
  // YAML resource) and one newline. Empty when the translation failed.
  std::string output;
  // Every finding, in the program's order, on success and on failure alike.
  std::vector<Finding> findings;
  // "" on success; else the program's error line without its
  // "Error translating config: " and its newline.
  std::string error;
  // When the document could not be read at all (not YAML, a value of the
  // wrong kind, an unknown key with `strict`): each problem that `error`
  // names, located, in document order. The program prints no report line
  // for these, only the error line, so they are kept apart from `findings`.
  std::vector<Finding> problems;

  bool ok() const { return error.empty(); }
  // Every finding's line followed by "\n": what the program prints on
  // standard error before the error line ("" without findings).
  SORREL_PUBLIC std::string Report() const;
  bool operator==(const Translation&) const = default;
};

// Translates one document (the whole input, as the program reads it from a
// file or standard input). Relative files_dir and local paths are taken from
// the process's working directory at the time of the call. Never throws:
// running out of memory is the error "out of memory".
SORREL_PUBLIC Translation Translate(std::string_view input, const Options& options = {});

// Checks a Plinth config (JSON, spec 3.0.0 to 3.4.0-experimental, by its
// plinth.version) as Sorrel checks the configs it writes: the duplicate
// check and every record's checks of that spec version, each finding at the
// line and column of the JSON, and keys the spec version does not know as
// "Unused key K" warnings (with `strict`, problems that fail the check).
// `output` stays empty; `error` is set when the config has errors.
// files_dir, pretty and raw have no effect.
SORREL_PUBLIC Translation CheckPlinth(std::string_view json, const Options& options = {});

// The release of this library, "0.15.3": the same as `sorrel --version` names.
SORREL_PUBLIC std::string_view Version();

}  // namespace sorrel
