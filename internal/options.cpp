/*
 * Holds the table of sorrel's options, each row pairing the texts of an option with a lambda that
 * picks the CommandLine field its value goes to. The rows are compile-time constants made of
 * string views and plain function pointers, so the lambdas must not capture anything. No
 * CommandLine is involved until Register, where RegisterTable calls each lambda on the given line
 * and passes the resulting address to the FlagSet. Names and shorthands must differ between rows,
 * those of kHelpOption included; a clash compiles and panics at registration.
 */
#include "internal/options.hpp"

namespace sorrel::internal {
namespace {

// clang-format off
constexpr Option kOptions[] = {
    Option::Bool(kHelpOption, [](CommandLine& c) { return &c.help; }),
    Option::Bool({.name = "version", .shorthand = "V", .usage = "print the version and exit",
      .manual = "Print the release of Sorrel (\"Sorrel 1.2.3\") on standard output and exit "
                "with status 0."},
        [](CommandLine& c) { return &c.version; }),
    Option::Bool({.name = "debug", .shorthand = "D", .usage = "log translations",
      .manual = "Print the translation set of every step on standard error.",
      .hidden = true},
        [](CommandLine& c) { return &c.options.DebugPrintTranslations; }),
    Option::Bool({.name = "strict", .shorthand = "s", .usage = "fail on any warning",
      .manual = "Refuse keys the document's version does not know: the translation fails "
                "(exit status 1), naming each unknown key with its place and what it may have "
                "been, where it would otherwise warn \"Unused key\" and go on. Other warnings "
                "do not make it fail."},
        [](CommandLine& c) { return &c.options.Strict; }),
    Option::Bool({.name = "pretty", .shorthand = "p", .usage = "output formatted json",
      .manual = "Indent the JSON output by two spaces, one field per line. Without it the "
                "JSON is one line."},
        [](CommandLine& c) { return &c.options.Pretty; }),
    Option::Bool({.name = "raw", .shorthand = "r", .usage = "never wrap in a MachineConfig; force Plinth output",
      .manual = "For the albatross variant, write the bare Plinth config as JSON instead of "
                "a MachineConfig resource as YAML. Settings of the albatross section that "
                "have no place in a Plinth config draw the warning \"field ignored in raw "
                "mode\". Other variants ignore it."},
        [](CommandLine& c) { return &c.options.Raw; }),
    Option::Text({.name = "input", .shorthand = "", .usage = "read from input file instead of stdin",
      .manual = "Read the document from this file instead of standard input.",
      .argument = "file", .completes = Completes::Document,
      .deprecated = "specify filename directly on command line"},
        [](CommandLine& c) { return &c.input_path; }),
    Option::Text({.name = "output", .shorthand = "o", .usage = "write to output file instead of stdout",
      .manual = "Write the result to this file instead of standard output. A regular file "
                "is replaced whole or not at all: the result is written to a temporary file "
                "beside it, which takes its place only once every byte is on disk, so a full "
                "disk or a signal leaves the previous contents. The file keeps its mode; a new "
                "one gets 0644 (before the umask). Symbolic links are followed. A device, a "
                "named pipe or a file with several hard links is written in place. Nothing is "
                "written when the translation fails.",
      .argument = "file", .completes = Completes::File},
        [](CommandLine& c) { return &c.output_path; }),
    Option::Text({.name = "files-dir", .shorthand = "d",
      .usage = "allow embedding local files from this directory",
      .manual = "Read local file contents and trees from this directory, and only from "
                "below it: symbolic links are followed only while they stay inside, and at "
                "most 1 GiB is read from any one file. Without it a document that names local "
                "contents or a tree fails.",
      .argument = "dir", .completes = Completes::Directory},
        [](CommandLine& c) { return &c.options.FilesDir; }),
};
// clang-format on

}  // namespace

// The span views a constant array with static storage, so it and the texts in it stay valid for
// the whole run. The rows come in the order written above, which DocsOf keeps as well.
std::span<const Option> Options() { return kOptions; }

// `flags` keeps pointers into `line`, so `line` must stay in place and alive until parsing is
// done. Use a FlagSet that does not have these options yet, as a second call on the same one
// panics on the first repeated name. Rows with a `deprecated` text or `hidden` are marked right
// after they are added: "input" will give a notice when used, while "debug" is just left out of
// the usage text.
void Register(CommandLine& line, FlagSet& flags) { RegisterTable(Options(), line, flags); }

}  // namespace sorrel::internal
