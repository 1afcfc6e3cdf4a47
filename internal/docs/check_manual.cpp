/*
 * Holds the text of a manual page as data and turns worked examples into recorded runs. Small
 * functions return blocks or sections, and CheckProgram joins them with the option table and
 * operand the checker itself uses. A caller takes the examples, runs each through RunCheckExample,
 * then hands the results to CheckProgram, so the runs must exist before the page is put together.
 * The prose is written by hand, so a change in the checker's behaviour has to be carried over
 * here.
 */
#include "internal/docs/check_manual.hpp"

#include "checker/checker.hpp"
#include "checker/options.hpp"
#include "internal/docs/program.hpp"

namespace sorrel::internal::docs {
namespace {

// Adjacent literals join with nothing between them, so each piece ends in its own space. "OUTPUT
// FORMATS" is a plain-text reference to the section name set in Formats(); rename both together.
std::vector<Block> Description() {
  return {
      Prose("sorrel-check checks many configs in one run, for editors, pre-commit hooks and "
            "continuous integration. Each file is either a Sorrel config, which is checked "
            "and translated exactly as sorrel translates it, the result thrown away, or a "
            "Plinth config, checked as Sorrel checks the configs it writes. A file whose "
            "first byte other than a space, tab or line break is { is a Plinth config; any "
            "other file is a Sorrel config."),
      Paragraph("The files are checked at the same time, one per CPU unless -j says "
                "otherwise, and their findings written to standard output one a line, in the "
                "order the files were named, whichever finished first (see OUTPUT FORMATS). "
                "A summary such as \"3 files, 2 errors, 1 warning\" ends the run on standard "
                "error."),
  };
}

// The format names and the range 1 to 4096 are literal text, not read from the option table, so a
// new format or limit must be entered here as well as in Formats().
std::vector<Block> OptionNotes() {
  return {
      Paragraph("Option values and boolean options are written as for sorrel: --format=json, "
                "--format json, -f json and -fjson are the same, and -sr is -s -r. Options may "
                "come before or after the files; the argument -- ends the options."),
      Paragraph("An unknown option, a format other than gnu, json and github, a number of "
                "jobs that is not a whole number from 1 to 4096, and a run without a file "
                "print the error and the usage text on standard error, with exit status 2."),
  };
}

// An unreadable file counts as an error in the summary, but ExitStatus() gives it status 2 rather
// than 1; the two texts have to agree.
Section Files() {
  return {.name = "FILES",
          .blocks = {
              Prose("Each file argument is a file to check, the name - for standard input "
                    "(shown as <stdin> in findings), or a directory: it stands for every file "
                    "below it named *.yaml, *.yml or *.json, found recursively, names in byte "
                    "order. Entries whose names start with a dot are left out, and symbolic "
                    "links to directories are not followed."),
              Paragraph("At most 1 GiB is read from any one file. A file that cannot be read, "
                        "or a name that does not exist, is reported on standard error as "
                        "\"sorrel-check: cannot read FILE: reason\", counted as an error, and the "
                        "run goes on with the next file."),
          }};
}

// The three samples show one finding in three forms, so edit them together. Its place matches
// configs/typo.yaml in CheckExamples(): moed is on the sixth line after six spaces, hence 6:7, and
// belongs to the first list entry, hence files.0. In the json sample the source's \\\" prints as
// \", the escape JSON needs for a quote inside a string.
Section Formats() {
  return {.name = "OUTPUT FORMATS",
          .blocks = {
              Prose("Each finding has a severity (error, warning or info), a message and, where "
                    "the config allows, a line, a column and a path from the top of the config "
                    "($, then keys and list indexes joined by dots); some have a note, a hint "
                    "such as the key an unknown one most likely meant."),
              Item("gnu",
                   "The default: the form compilers write, which editors and terminals link to "
                   "the place. Without a line, the file name alone; without a path, no "
                   "brackets. A note follows on a line of its own."),
              Verbatim("web.yaml:6:7: warning: Unused key moed [$.storage.files.0.moed]\n"
                       "web.yaml:6:7: note: did you mean \"mode\"?\n"),
              Item("json",
                   "One JSON object a line, its keys in this order; line and column are 0 "
                   "without a place, path is \"\" without a path, and note is there only when "
                   "the finding has one."),
              Verbatim("{\"file\":\"web.yaml\",\"line\":6,\"column\":7,\"severity\":\"warning\","
                       "\"message\":\"Unused key moed\",\"path\":\"$.storage.files.0.moed\","
                       "\"note\":\"did you mean \\\"mode\\\"?\"}\n"),
              Item("github",
                   "A workflow command per finding (error, warning, or notice for an info), "
                   "which annotates the file in a CI run; the path and the note follow the "
                   "message."),
              Verbatim("::warning file=web.yaml,line=6,col=7::Unused key moed "
                       "[$.storage.files.0.moed] (did you mean \"mode\"?)\n"),
              Paragraph("When a config is invalid, its errors are the findings; the line that "
                        "sorrel adds after them (\"source config is invalid\") is not repeated. "
                        "An error that has no finding of its own, such as an unknown version, "
                        "is one finding without a place."),
          }};
}

Section ExitStatus() {
  return {.name = "EXIT STATUS",
          .blocks = {
              Item("0",
                   "No file has an error; or --help or --version. Warnings do not count "
                   "unless --strict is given."),
              Item("1", "A file has an error, or, with --strict, a warning."),
              Item("2",
                   "An option or the arguments are wrong, or a file could not be read; "
                   "or the program stopped on an internal defect, printing \"panic: \" "
                   "and a message on standard error."),
          }};
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// mistakes in the configs are the point of the examples: the relative path in motd.yaml is an
// error and gives the directory run its status 1, while the misspelt key in typo.yaml is only a
// warning. That is why the json run names no status and the same file needs --strict to end with
// 1.
const std::vector<Example>& CheckExamples() {
  static const std::vector<Example> examples = {
      {.title = "A directory of configs",
       .intro = "A repository's configs, one of them with a misspelt key and one with a "
                "relative path:",
       .files = {{"configs/motd.yaml",
                  "variant: skua\n"
                  "version: 1.5.0-experimental\n"
                  "storage:\n"
                  "  files:\n"
                  "    - path: etc/motd\n"},
                 {"configs/typo.yaml",
                  "variant: skua\n"
                  "version: 1.5.0-experimental\n"
                  "storage:\n"
                  "  files:\n"
                  "    - path: /etc/motd\n"
                  "      moed: 0644\n"},
                 {"configs/web.yaml",
                  "variant: skua\n"
                  "version: 1.5.0-experimental\n"
                  "systemd:\n"
                  "  units:\n"
                  "    - name: web.service\n"
                  "      enabled: true\n"}},
       .commands = {{.args = {"configs"},
                     .status = 1,
                     .before = "Every config below the directory, in the order of their "
                               "names:",
                     .after = "The summary is on standard error."},
                    {.args = {"--format=json", "configs/typo.yaml"},
                     .before = "One file, for a program to read:"},
                    {.args = {"--strict", "configs/typo.yaml"},
                     .status = 1,
                     .before = "With --strict the unknown key fails the check:"}}},
  };
  return examples;
}

// Gives RunExample a callback that calls the checker as a function on the descriptors it receives,
// so no installed sorrel-check is needed. A failure comes back in the Result.
Result<ExampleRun> RunCheckExample(const Example& example) {
  return RunExample(example, "sorrel-check",
                    [](const std::vector<std::string>& argv, int in, int out, int err) {
                      std::vector<std::string> serial = argv;
                      // Goes in after the first element, the program's name, and before the
                      // example's own arguments: sorrel-check configs becomes sorrel-check
                      // --jobs=1 configs. This needs a non-empty argv. Only the copy changes, so
                      // the caller's command line stays without the option, and the files are
                      // checked one at a time whatever the number of CPUs.
                      serial.insert(serial.begin() + 1, "--jobs=1");
                      return checker::Run(serial, in, out, err);
                    });
}

// Takes the runs by value and moves them into the result, so a caller done with them can move them
// in. The completions use just the name, options and operand from here; the name also forms the
// bash function _sorrel_check.
ProgramDoc CheckProgram(std::vector<ExampleRun> examples) {
  return {.name = "sorrel-check",
          .summary = "check Sorrel and Plinth configs",
          .options = DocsOf(checker::Options()),
          .operand = checker::kOperand,
          .description = Description(),
          .option_notes = OptionNotes(),
          .sections = {Files(), Formats(), ExitStatus()},
          .examples = std::move(examples),
          .output_first = true,
          .see_also = {"sorrel(1)", "sorrel-config(5)"}};
}

}  // namespace sorrel::internal::docs
