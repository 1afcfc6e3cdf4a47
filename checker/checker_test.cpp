/*
 * Runs the checker inside the test process and compares its exit status, standard output and
 * standard error with literal texts. The tests on the CheckerTest fixture write small configs into
 * a scratch directory that is also the working directory, then pass relative names to Check, which
 * calls Run on in-memory descriptors and hands back a Ran. FormatTest and ReportedTest skip that
 * path and call AppendFinding and Reported directly on findings built by hand. Expected positions
 * and counts follow from the exact bytes of the sample configs, so an edit to a sample changes the
 * texts expected of it.
 */
#include "checker/checker.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "checker/format.hpp"

namespace sorrel::checker {
namespace {

namespace fs = std::filesystem;

// What one run left behind: the value Run returned and the full contents of its two output
// descriptors.
struct Ran {
  int status = 0;
  std::string out;
  std::string err;
};

// Rewinds before reading, because the writes made through the same descriptor left its offset at
// the end. It also closes the descriptor, so each one can be read back only once.
std::string ReadBack(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buf[4096];
  // Texts longer than the buffer arrive in several pieces; the loop ends when read returns 0 at
  // the end of the file.
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

// The program run in-process, standard input holding `input`.
Ran Check(std::vector<std::string> args, std::string_view input = {}) {
  // Run takes argv[0] as the program name, drops it from the arguments and repeats it in the usage
  // text, so it has to be put in front here.
  args.insert(args.begin(), "sorrel-check");
  // Memory files take any amount of output before anyone reads it. With pipes, Run could block on
  // a full one, since the reading starts only after Run has returned.
  int in = ::memfd_create("in", 0), out = ::memfd_create("out", 0), err = ::memfd_create("err", 0);
  // The write moves the offset to the end of the file; without the seek that follows, Run would
  // find its standard input empty.
  EXPECT_EQ(::write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::lseek(in, 0, SEEK_SET);
  Ran r;
  r.status = Run(args, in, out, err);
  ::close(in);
  // Run leaves its descriptors open, so the input is closed above and ReadBack closes the other
  // two.
  r.out = ReadBack(out);
  r.err = ReadBack(err);
  return r;
}

// Each test in a scratch directory of its own, as the working directory, so
// the file names in findings are short.
class CheckerTest : public ::testing::Test {
 protected:
  // The process id keeps simultaneous runs of the test program apart, and the test name keeps the
  // tests of one run apart.
  void SetUp() override {
    saved_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("checker_test." + std::to_string(::getpid()) + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier run under the same process id could hold extra files, which
    // the tests that walk directories would count.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The working directory is restored before the scratch directory is deleted. Otherwise the
    // process would stand in a removed directory and current_path() in the next SetUp would fail.
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }
  // Creates missing parent directories, so "tree/d0/f00.yaml" works in one call; a bare name such
  // as "typo.yaml" has no parent and skips that step. The stream is a temporary, closed at the end
  // of its statement, so the bytes are in the file before a check opens it.
  static void Write(const fs::path& path, std::string_view text) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  fs::path saved_, dir_;
};

// Gives no finding in any format, and serves as the neutral file among faulty ones.
constexpr std::string_view kClean =
    "variant: skua\n"
    "version: 1.5.0-experimental\n"
    "storage:\n"
    "  files:\n"
    "    - path: /etc/motd\n"
    "      mode: 0644\n";
constexpr std::string_view kTypo =
    "variant: skua\n"
    "version: 1.5.0-experimental\n"
    "storage:\n"
    "  files:\n"
    "    - path: /etc/motd\n"
    "      moed: 0644\n";
constexpr std::string_view kRelative =
    "variant: skua\n"
    "version: 1.5.0-experimental\n"
    "storage:\n"
    "  files:\n"
    "    - path: etc/motd\n";
constexpr std::string_view kSyntax =
    "variant: skua\n"
    "version: 1.5.0-experimental\n"
    "storage: [\n";

// Each kind of file through each format, byte for byte: findings on standard
// output, the summary on standard error.
TEST_F(CheckerTest, FilesInEachFormat) {
  Write("clean.yaml", kClean);
  Write("typo.yaml", kTypo);
  Write("relative.yaml", kRelative);
  Write("syntax.yaml", kSyntax);
  // One command line with the output wanted in each format. Status and summary are given once
  // because the format must not affect them.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string_view gnu, json, github;
    std::string_view summary;
  };
  // With --strict the unknown key becomes an error whose message already holds the suggestion. No
  // separate note follows, and the summary moves from 1 warning to 1 error.
  const Case cases[] = {
      {{"clean.yaml"}, 0, "", "", "", "1 file, 0 errors, 0 warnings\n"},
      {{"typo.yaml"},
       0,
       "typo.yaml:6:7: warning: Unused key moed [$.storage.files.0.moed]\n"
       "typo.yaml:6:7: note: did you mean \"mode\"?\n",
       R"j({"file":"typo.yaml","line":6,"column":7,"severity":"warning","message":"Unused key moed","path":"$.storage.files.0.moed","note":"did you mean \"mode\"?"})j"
       "\n",
       "::warning file=typo.yaml,line=6,col=7::Unused key moed [$.storage.files.0.moed] (did you "
       "mean \"mode\"?)\n",
       "1 file, 0 errors, 1 warning\n"},
      {{"relative.yaml"},
       1,
       "relative.yaml:5:13: error: path not absolute [$.storage.files.0.path]\n",
       R"j({"file":"relative.yaml","line":5,"column":13,"severity":"error","message":"path not absolute","path":"$.storage.files.0.path"})j"
       "\n",
       "::error file=relative.yaml,line=5,col=13::path not absolute [$.storage.files.0.path]\n",
       "1 file, 1 error, 0 warnings\n"},
      {{"--strict", "typo.yaml"},
       1,
       "typo.yaml:6:7: error: unknown key \"moed\" at $.storage.files.0; did you mean \"mode\"? "
       "[$.storage.files.0.moed]\n",
       R"j({"file":"typo.yaml","line":6,"column":7,"severity":"error","message":"unknown key \"moed\" at $.storage.files.0; did you mean \"mode\"?","path":"$.storage.files.0.moed"})j"
       "\n",
       "::error file=typo.yaml,line=6,col=7::unknown key \"moed\" at $.storage.files.0; did you "
       "mean \"mode\"? [$.storage.files.0.moed]\n",
       "1 file, 1 error, 0 warnings\n"},
      {{"syntax.yaml"},
       1,
       "syntax.yaml:4:1: error: did not find expected node content (the \"[\" at line 3 col 10 "
       "is never closed) [$.storage]\n",
       R"j({"file":"syntax.yaml","line":4,"column":1,"severity":"error","message":"did not find expected node content (the \"[\" at line 3 col 10 is never closed)","path":"$.storage"})j"
       "\n",
       "::error file=syntax.yaml,line=4,col=1::did not find expected node content (the \"[\" at "
       "line 3 col 10 is never closed) [$.storage]\n",
       "1 file, 1 error, 0 warnings\n"},
  };
  for (const Case& c : cases) {
    const std::pair<const char*, std::string_view> formats[] = {
        {"gnu", c.gnu}, {"json", c.json}, {"github", c.github}};
    for (const auto& [format, want] : formats) {
      SCOPED_TRACE(c.args.back() + (c.args.size() > 1 ? " --strict " : " ") + format);
      std::vector<std::string> args = c.args;
      // The flag is added after the file name, so these cases also need flags to be accepted
      // behind an operand.
      args.push_back(std::string("--format=") + format);
      Ran r = Check(args);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, want);
      EXPECT_EQ(r.err, c.summary);
    }
  }
}

// A Plinth config is told by its first byte other than blanks, "{"; its
// unknown keys are warnings at their JSON place, errors with --strict, and
// its checks' findings stand at the JSON's lines too.
TEST_F(CheckerTest, PlinthJsonConfigs) {
  Write("plinth.json",
        " \n\t{\n"
        "  \"plinth\": {\n"
        "    \"version\": \"3.4.0-experimental\"\n"
        "  },\n"
        "  \"storage\": {\n"
        "    \"fyles\": [],\n"
        "    \"files\": [{\"path\": \"etc/motd\"}]\n"
        "  }\n"
        "}\n");
  Ran r = Check({"plinth.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "plinth.json:7:5: warning: Unused key fyles [$.storage.fyles]\n"
            "plinth.json:7:5: note: did you mean \"files\"?\n"
            "plinth.json:8:24: error: path not absolute [$.storage.files.0.path]\n");
  EXPECT_EQ(r.err, "1 file, 1 error, 1 warning\n");
  // Under --strict only the unknown key is expected; the path error from the run before does not
  // appear beside it.
  r = Check({"--strict", "plinth.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "plinth.json:7:5: error: unknown key \"fyles\" at $.storage; did you mean \"files\"? "
            "[$.storage.fyles]\n");
}

// Findings that exercise every part of each format: no place, a line
// without a column, a note, an info, and texts the formats must escape.
TEST(FormatTest, Table) {
  Finding placed{.kind = Severity::Warning,
                 .message = "Unused key moed",
                 .path = "$.storage.files.0.moed",
                 .line = 6,
                 .column = 7,
                 .note = "did you mean \"mode\"?"};
  // Only the message is set, so the expected texts also pin the defaults of Finding: severity
  // error, empty path, and 0 for line and column.
  Finding bare;
  bare.message = "No translator exists for variant skua with version 9";
  Finding odd{.kind = Severity::Info,
              .message = "50% done,\r\nnext: <b>",
              .path = "",
              .line = 3,
              .column = 0};
  struct Case {
    Format format;
    const Finding* finding;
    std::string_view file;
    std::string_view want;
  };
  // The gnu and github formats leave out a line or column of 0, while json writes the zeros. A
  // line break stays raw in gnu, becomes \r\n in json and %0D%0A in github. The github file
  // property also encodes ":" and ",", which the message part leaves alone, so "a:b,c%.yaml" turns
  // into "a%3Ab%2Cc%25.yaml". An info finding is called "notice" there.
  const Case cases[] = {
      {Format::kGnu, &placed, "a.yaml",
       "a.yaml:6:7: warning: Unused key moed [$.storage.files.0.moed]\n"
       "a.yaml:6:7: note: did you mean \"mode\"?\n"},
      {Format::kGnu, &bare, "a.yaml",
       "a.yaml: error: No translator exists for variant skua with version 9\n"},
      {Format::kGnu, &odd, "a.yaml", "a.yaml:3: info: 50% done,\r\nnext: <b>\n"},
      {Format::kJson, &placed, "a.yaml",
       R"j({"file":"a.yaml","line":6,"column":7,"severity":"warning","message":"Unused key moed","path":"$.storage.files.0.moed","note":"did you mean \"mode\"?"})j"
       "\n"},
      {Format::kJson, &bare, "dir/\"q\".yaml",
       R"j({"file":"dir/\"q\".yaml","line":0,"column":0,"severity":"error","message":"No translator exists for variant skua with version 9","path":""})j"
       "\n"},
      {Format::kJson, &odd, "a.yaml",
       R"j({"file":"a.yaml","line":3,"column":0,"severity":"info","message":"50% done,\r\nnext: \u003cb\u003e","path":""})j"
       "\n"},
      {Format::kGithub, &placed, "a.yaml",
       "::warning file=a.yaml,line=6,col=7::Unused key moed [$.storage.files.0.moed] (did you "
       "mean \"mode\"?)\n"},
      {Format::kGithub, &bare, "a:b,c%.yaml",
       "::error file=a%3Ab%2Cc%25.yaml::No translator exists for variant skua with version 9\n"},
      {Format::kGithub, &odd, "a.yaml",
       "::notice file=a.yaml,line=3::50%25 done,%0D%0Anext: <b>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    std::string out;
    AppendFinding(out, c.format, c.file, *c.finding);
    EXPECT_EQ(out, c.want);
  }
}

// The library's error line sums up the errors it found; it is a finding of
// its own only when nothing else says what went wrong.
TEST(ReportedTest, TheErrorLineOnlyWhenNothingElseExplainsIt) {
  Finding warning{.kind = Severity::Warning, .message = "w", .path = "$.a", .line = 1};
  Finding error{.kind = Severity::Error, .message = "e", .path = "$.b", .line = 2};
  Finding problem{.kind = Severity::Error, .message = "p", .path = "$.c", .line = 3};
  // The form Reported is expected to give the bare error line: the text as message, everything
  // else at its default, so it has no place in the file.
  Finding generic;
  generic.message = "source config is invalid";
  struct Case {
    const char* name;
    std::vector<Finding> findings;
    std::string error;
    std::vector<Finding> problems;
    std::vector<Finding> want;
  };
  const Case cases[] = {
      {"a success", {warning}, "", {}, {warning}},
      {"errors among the findings",
       {warning, error},
       "source config is invalid",
       {},
       {warning, error}},
      {"located problems", {warning}, "source config is invalid", {problem}, {warning, problem}},
      {"nothing but the error", {warning}, "source config is invalid", {}, {warning, generic}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Translation t;
    t.findings = c.findings;
    t.error = c.error;
    t.problems = c.problems;
    // Whole lists are compared, so order counts too: problems, or the error line, come after the
    // findings.
    EXPECT_EQ(Reported(t), c.want);
  }
}

TEST_F(CheckerTest, ExitStatusAndSummary) {
  Write("clean.yaml", kClean);
  Write("typo.yaml", kTypo);
  Write("relative.yaml", kRelative);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string_view summary;
  };
  // A file named twice is checked and counted twice: typo.yaml at both ends of the last command
  // line gives 3 files and 2 warnings.
  const Case cases[] = {
      {{"clean.yaml"}, 0, "1 file, 0 errors, 0 warnings\n"},
      {{"clean.yaml", "typo.yaml"}, 0, "2 files, 0 errors, 1 warning\n"},
      // --strict fails on the warning it turned into an error.
      {{"--strict", "clean.yaml", "typo.yaml"}, 1, "2 files, 1 error, 0 warnings\n"},
      {{"typo.yaml", "relative.yaml", "typo.yaml"}, 1, "3 files, 1 error, 2 warnings\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Ran r = Check(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.summary);
  }
}

// A warning that is not about an unknown key fails only with --strict.
TEST_F(CheckerTest, StrictFailsOnAnyWarning) {
  Write("raw.yaml",
        "variant: albatross\n"
        "version: 4.10.0-experimental\n"
        "metadata:\n"
        "  name: w\n"
        "  labels:\n"
        "    machineconfig.sorrel.dev/role: worker\n"
        "albatross:\n"
        "  fips: true\n");
  // The finding's text is not compared here, so it is printed if the status is wrong.
  Ran r = Check({"--raw", "raw.yaml"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "1 file, 0 errors, 1 warning\n");
  // Unlike an unknown key, this finding stays a warning under --strict, as the unchanged summary
  // shows. The status of 1 comes from Run's separate test for warnings in strict mode.
  r = Check({"--raw", "--strict", "raw.yaml"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.err, "1 file, 0 errors, 1 warning\n");
}

// The operand "-" reads the descriptor passed as standard input, and the findings carry the name
// <stdin>.
TEST_F(CheckerTest, StandardInput) {
  Ran r = Check({"-"}, kTypo);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "<stdin>:6:7: warning: Unused key moed [$.storage.files.0.moed]\n"
            "<stdin>:6:7: note: did you mean \"mode\"?\n");
  EXPECT_EQ(r.err, "1 file, 0 errors, 1 warning\n");
}

// An unreadable file is reported where it stands in the order and the run
// goes on; the status says a file was missed.
TEST_F(CheckerTest, UnreadableFilesAreCountedAndSkipped) {
  Write("typo.yaml", kTypo);
  Write("walk/a.yaml", kClean);
  // The link's target is never created. The walk still lists the link by its name, and opening it
  // then fails with the same reason as a missing file.
  fs::create_symlink("nowhere", "walk/dangling.yaml");
  // Four inputs result: the missing file, typo.yaml and the two entries of walk. Each unreadable
  // one counts as an error, and status 2 takes precedence over the 1 that errors alone would give.
  Ran r = Check({"missing.yaml", "typo.yaml", "walk"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "typo.yaml:6:7: warning: Unused key moed [$.storage.files.0.moed]\n"
            "typo.yaml:6:7: note: did you mean \"mode\"?\n");
  EXPECT_EQ(r.err,
            "sorrel-check: cannot read missing.yaml: No such file or directory\n"
            "sorrel-check: cannot read walk/dangling.yaml: No such file or directory\n"
            "4 files, 2 errors, 1 warning\n");
}

TEST_F(CheckerTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string_view first_line;
  };
  // No a.yaml is ever written, since Run must return before it opens any input. For the job count,
  // "0" parses but is out of range, while "two" and "-1" do not parse as an unsigned number at
  // all.
  const Case cases[] = {
      {{}, "sorrel-check: no file to check"},
      {{"--format=xml", "a.yaml"},
       "sorrel-check: invalid argument \"xml\" for --format: want gnu, json or github"},
      {{"-j", "0", "a.yaml"},
       "sorrel-check: invalid argument \"0\" for --jobs: want a number from 1 to 4096"},
      {{"--jobs=two", "a.yaml"},
       "sorrel-check: invalid argument \"two\" for --jobs: want a number from 1 to 4096"},
      {{"--jobs=-1", "a.yaml"},
       "sorrel-check: invalid argument \"-1\" for --jobs: want a number from 1 to 4096"},
      {{"--bogus", "a.yaml"}, "sorrel-check: unknown flag: --bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    Ran r = Check(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // Only the first line is compared in full; the usage text after it lists the options, so the
    // next check looks just for its opening lines.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
    EXPECT_NE(r.err.find("\nUsage: sorrel-check [options] FILE...\nOptions:\n"), std::string::npos);
  }
}

TEST_F(CheckerTest, HelpAndVersion) {
  Ran r = Check({"--version"});
  EXPECT_EQ(r.status, 0);
  // Run prints an internal version constant; comparing with the library's public Version() keeps
  // the two in step.
  EXPECT_EQ(r.out, "sorrel-check " + std::string(Version()) + "\n");
  r = Check({"-h"});
  EXPECT_EQ(r.status, 0);
  // A search backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(r.out.rfind("Usage: sorrel-check [options] FILE...\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("  -f, --format string"), std::string::npos) << r.out;
}

// A directory stands for its configs in byte order of their names, hidden
// entries and links to directories left out; the output follows the order
// of the files however many threads check them.
TEST_F(CheckerTest, DirectoriesAndOrderWithEightJobs) {
  std::string want;
  for (int i = 0; i < 40; ++i) {
    char name[32];
    // The number picks everything: i % 3 the directory, odd or even the extension, i % 4 the
    // content. For example, 7 gives tree/d1/f07.yml with the relative path. Of the 40 files, 10
    // have the typo and 10 the relative path, which accounts for the counts in the summary.
    std::snprintf(name, sizeof name, "tree/d%d/f%02d.%s", i % 3, i, i % 2 ? "yml" : "yaml");
    Write(name, i % 4 == 1 ? kTypo : i % 4 == 3 ? kRelative : kClean);
  }
  // What the walk visits: directories d0, d1, d2, each in name order.
  for (int d = 0; d < 3; ++d) {
    // Starting at d in steps of 3 picks the files of directory d. Two-digit numbers make numeric
    // order the same as byte order, so the texts are added in the order the walk must produce.
    for (int i = d; i < 40; i += 3) {
      char name[32];
      std::snprintf(name, sizeof name, "tree/d%d/f%02d.%s", d, i, i % 2 ? "yml" : "yaml");
      if (i % 4 == 1) {
        want += std::string(name) + ":6:7: warning: Unused key moed [$.storage.files.0.moed]\n";
        want += std::string(name) + ":6:7: note: did you mean \"mode\"?\n";
      }
      if (i % 4 == 3)
        want += std::string(name) + ":5:13: error: path not absolute [$.storage.files.0.path]\n";
    }
  }
  // The entries to be skipped hold a config with an error, so picking one up by mistake would add
  // an output line and raise both counts.
  Write("tree/.hidden/x.yaml", kRelative);
  Write("tree/.x.yaml", kRelative);
  Write("tree/notes.txt", kRelative);
  Write("B.json", "variant: skua\nversion: 1.5.0-experimental\n");  // not "{": a Sorrel config
  // This link has a config's extension but leads to a directory, so it must be neither opened as a
  // file nor walked; following it would report the files of d0 twice.
  fs::create_directory_symlink(dir_ / "tree" / "d0", "tree/link.yaml");
  fs::create_symlink(dir_ / "tree" / "d1", "tree/link");
  // One job takes the plain loop on the calling thread, eight take the worker threads. With 41
  // files the window of 64 * 8 = 512 is never reached, so this covers the ordering of outcomes but
  // not the wait for the window.
  for (const char* jobs : {"-j1", "-j8"}) {
    SCOPED_TRACE(jobs);
    // The operand ends in a slash, yet the expected names have a single one, as in
    // tree/d0/f00.yaml. B.json is the 41st file and adds no finding.
    Ran r = Check({jobs, "tree/", "B.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "41 files, 10 errors, 10 warnings\n");
  }
}
}  // namespace
}  // namespace sorrel::checker
