/*
 * Keeps the command line's options in one constant table and hands it out as a read-only span. An
 * entry pairs an option's texts with a function that returns the address of the CommandLine field
 * it sets, so the table holds no parsed values and can serve any CommandLine. Strict, raw and
 * files_dir land in the nested sorrel::Options, the rest in CommandLine itself. Text is kept as
 * given: "--jobs 4" leaves the string "4" in jobs. The names in the format option's choices have
 * to be ones ParseFormat accepts, or a name offered here would be refused there.
 */
#include "checker/options.hpp"

namespace sorrel::checker {
namespace {

using internal::Completes;
using internal::kHelpOption;

// clang-format off
constexpr Option kOptions[] = {
    Option::Bool(kHelpOption, [](CommandLine& c) { return &c.help; }),
    Option::Bool({.name = "version", .shorthand = "V", .usage = "print the version and exit",
      .manual = "Print the release (\"sorrel-check 1.2.3\") on standard output and exit with "
                "status 0."},
        [](CommandLine& c) { return &c.version; }),
    Option::Text({.name = "format", .shorthand = "f",
      .usage = "how findings are written: gnu, json or github",
      .manual = "Write each finding in this form: gnu (the default), one line "
                "\"file:line:column: severity: message [path]\" as compilers and editors "
                "show them; json, one JSON object a line; or github, a workflow command that "
                "annotates the file in a CI run.",
      .argument = "format", .completes = Completes::Choice, .choices = "gnu json github"},
        [](CommandLine& c) { return &c.format; }),
    Option::Text({.name = "jobs", .shorthand = "j",
      .usage = "check this many files at once (default: one per CPU)",
      .manual = "Check up to this many files at the same time; 1 checks them one after "
                "the other. Without it, one file per CPU the program may run on. The "
                "output is the same either way.",
      .argument = "n"},
        [](CommandLine& c) { return &c.jobs; }),
    Option::Bool({.name = "strict", .shorthand = "s",
      .usage = "fail on unknown keys and on any warning",
      .manual = "Refuse keys a document's version does not know, as sorrel --strict does, "
                "and end with status 1 when any file draws a warning."},
        [](CommandLine& c) { return &c.options.strict; }),
    Option::Bool({.name = "raw", .shorthand = "r", .usage = "check albatross configs as bare Plinth configs",
      .manual = "Check albatross documents as sorrel --raw translates them: into the bare "
                "Plinth config, with the warning \"field ignored in raw mode\" for settings "
                "that have no place in it."},
        [](CommandLine& c) { return &c.options.raw; }),
    Option::Text({.name = "files-dir", .shorthand = "d",
      .usage = "allow embedding local files from this directory",
      .manual = "Read the local file contents and trees that Sorrel configs name from this "
                "directory, and only from below it, as sorrel -d does. Without it a config "
                "that names local contents or a tree is an error.",
      .argument = "dir", .completes = Completes::Directory},
        [](CommandLine& c) { return &c.options.files_dir; }),
};
// clang-format on

}  // namespace

// The span views an array with static storage, so it stays valid for the whole run and nothing is
// copied. Its length comes from the array: an entry added to the table shows up here by itself, in
// table order.
std::span<const Option> Options() { return kOptions; }

}  // namespace sorrel::checker
