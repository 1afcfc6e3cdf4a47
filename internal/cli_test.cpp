/*
 * Runs the whole command-line sequence in-process and checks its exit status, both output streams
 * and the files it leaves behind. Most tests pass through one helper that puts the streams on
 * in-memory descriptors, calls Run and reads back what was written. A fake translator stands in
 * for the real one: it records the bytes and options that reached it and returns a prepared
 * answer, so a test can also show that it was not reached. Each fixture test works in a temporary
 * directory of its own. Cases that need resource limits or may die from a signal go through a
 * child.
 */
#include "internal/cli.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <new>
#include <set>
#include <optional>
#include <thread>

#include "support/testing/child.hpp"

namespace sorrel::internal {
namespace {

namespace common = config::common;
using namespace std::string_literals;

// The usage text from just after the program name, so that a test can put another name before it.
// The --debug and --input options are accepted but not listed here.
const std::string kUsageTail =
    " [options] [input-file]\n"
    "Options:\n"
    "  -d, --files-dir string   allow embedding local files from this directory\n"
    "  -h, --help               show usage and exit\n"
    "  -o, --output string      write to output file instead of stdout\n"
    "  -p, --pretty             output formatted json\n"
    "  -r, --raw                never wrap in a MachineConfig; force Plinth output\n"
    "  -s, --strict             fail on any warning\n"
    "  -V, --version            print the version and exit\n";
// Built from kUsageTail while statics are initialised, so it has to stay below it: within one
// source file that happens in order of definition.
const std::string kUsage = "Usage: sorrel" + kUsageTail;
// Written while the options are being parsed, so in the expected texts it stands before usage,
// reports and other errors.
const std::string kNotice =
    "Flag --input has been deprecated, specify filename directly on command line\n";

// What one run left behind. The initial -1 is no status that Run returns, so an outcome that was
// not filled in cannot pass for a result.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// A translator that remembers what it was given and answers as told.
struct FakeTranslator {
  // The default answer has empty output, no findings and no error, which does for runs that end
  // before translation.
  explicit FakeTranslator(common::BytesResult a = {}) : answer(std::move(a)) {}

  common::BytesResult answer;
  int calls = 0;
  std::string input;
  common::TranslateBytesOptions options;

  // The returned function holds a pointer to this object, so the fake must stay alive and in place
  // until Run has returned. The input is copied because the view points into a buffer local to
  // Run's reading step, which is gone when a test looks at it.
  Translate Bind() {
    return [this](std::string_view in, const common::TranslateBytesOptions& o) {
      ++calls;
      input.assign(in);
      options = o;
      return answer;
    };
  }
};

// Puts one warning in the report, shown as "warning at $.a: careful", so tests can see whether and
// where the report was printed. With an error given, the output stays set as well, which lets a
// test show that a failed translation's output is dropped.
common::BytesResult Answer(std::string output, std::optional<std::string> error = std::nullopt) {
  common::BytesResult r;
  r.output = std::move(output);
  r.report.AddOnWarn(context::MakePath("yaml", "a"), Error("careful"));
  if (error) r.error = Error(*error);
  return r;
}

// Reads from the start whatever the current offset is, since writing leaves it at the end. On a
// FIFO the seek fails without effect and reading goes on as usual. A read error ends the loop just
// as end of file does.
std::string ReadBack(int fd) {
  std::string s;
  char buf[4096];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
  return s;
}

// A file that cannot be opened gives "<missing>", so a comparison tells it from an empty file.
std::string ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  std::string s = fd < 0 ? "<missing>" : ReadBack(fd);
  if (fd >= 0) ::close(fd);
  return s;
}

// The mode counts only when the file is created, and the umask is applied to it; an existing file
// keeps its own. A failed ASSERT returns from this helper, not from the calling test.
void WriteFile(const std::string& path, std::string_view data, mode_t mode = 0644) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  ::close(fd);
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs this writable string, which
    // afterwards holds the directory's real name.
    std::string tmpl = ::testing::TempDir() + "cli_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

  // Runs with standard input holding `in` (or the descriptor `in_fd` when
  // given) and captures both output streams; `out_fd` replaces the captured
  // standard output when given.
  Outcome Invoke(std::vector<std::string> args, std::string_view in, const Translate& translate,
                 int in_fd = -1, int out_fd = -1) {
    // Run expects the program name as the first argument and repeats it in the usage text.
    args.insert(args.begin(), "sorrel");
    // Memory files can be rewound and take output without a reader, where a pipe could fill up and
    // block Run.
    int in_mem = ::memfd_create("in", 0), out = ::memfd_create("out", 0),
        err = ::memfd_create("err", 0);
    // The write moves the offset to the end of the data; without the seek that follows, Run would
    // read an empty document.
    EXPECT_EQ(::write(in_mem, in.data(), in.size()), static_cast<ssize_t>(in.size()));
    ::lseek(in_mem, 0, SEEK_SET);
    Outcome o;
    // The output end is left at its default, kKeepOpen, because the captured output is read back
    // below.
    o.status = internal::Run(args, in_fd >= 0 ? in_fd : in_mem, out_fd >= 0 ? out_fd : out, err,
                             translate);
    // Stays empty when `out_fd` was given, since the output then went elsewhere.
    o.out = ReadBack(out);
    o.err = ReadBack(err);
    ::close(in_mem);
    ::close(out);
    ::close(err);
    return o;
  }

  std::string dir_;
};

TEST_F(CliTest, OptionsAndInputReachTheTranslator) {
  // The cases cover short, long, grouped and attached spellings. The last one shows that a later
  // option wins: "-d a -d b" gives "b", and --strict followed by --strict=false gives false.
  struct Case {
    std::vector<std::string> args;
    std::string files_dir;
    bool debug, pretty, raw, strict;
  } cases[] = {
      {{}, "", false, false, false, false},
      {{"-d", "dir", "-D", "-p", "-r", "-s"}, "dir", true, true, true, true},
      {{"--files-dir=dir", "--debug", "--pretty", "--raw", "--strict"},
       "dir",
       true,
       true,
       true,
       true},
      {{"-spr", "-ddir"}, "dir", false, true, true, true},
      {{"--strict", "--strict=false", "-d", "a", "-d", "b"}, "b", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    FakeTranslator fake{Answer("{}")};
    Outcome o = Invoke(c.args, "variant: skua\n", fake.Bind());
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(fake.calls, 1);
    EXPECT_EQ(fake.input, "variant: skua\n");
    EXPECT_EQ(fake.options.FilesDir, c.files_dir);
    EXPECT_EQ(fake.options.DebugPrintTranslations, c.debug);
    EXPECT_EQ(fake.options.Pretty, c.pretty);
    EXPECT_EQ(fake.options.Raw, c.raw);
    EXPECT_EQ(fake.options.Strict, c.strict);
    // None of the arguments above touches this option, so it must arrive at its default.
    EXPECT_FALSE(fake.options.NoResourceAutoCompression);
  }
}

TEST_F(CliTest, ReportThenDocumentWithOneAddedNewline) {
  // Run adds its newline without looking at how the output ends: "doc\n" comes out with two, and
  // an empty output becomes a single one.
  struct Case {
    std::string output, want;
  } cases[] = {{"{}", "{}\n"}, {"doc\n", "doc\n\n"}, {"", "\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    FakeTranslator fake{Answer(c.output)};
    Outcome o = Invoke({}, "", fake.Bind());
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "warning at $.a: careful\n");
    EXPECT_EQ(o.out, c.want);
  }
}

TEST_F(CliTest, FailedTranslationPrintsReportAndErrorAndLeavesOutputAlone) {
  WriteFile(Path("kept.json"), "old contents");
  // Run opens the output only after the translation has succeeded. A failure therefore neither
  // creates the new file nor truncates the existing one.
  for (std::string name : {"new.json", "kept.json"}) {
    SCOPED_TRACE(name);
    FakeTranslator fake{Answer("ignored", "boom")};
    Outcome o = Invoke({"-o", Path(name)}, "", fake.Bind());
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "warning at $.a: careful\nError translating config: boom\n");
    EXPECT_EQ(o.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(Path("new.json")));
  EXPECT_EQ(ReadFile(Path("kept.json")), "old contents");
}

TEST_F(CliTest, OutputFileIsCreatedWith0644OrTruncatedKeepingItsMode) {
  // A new file's mode depends on the umask, so it is pinned for the test: 0666 or 0644 masked with
  // 022 both give 0644. The umask belongs to the whole process and is put back afterwards.
  mode_t old_umask = ::umask(022);
  // These 30 bytes are longer than the 3 bytes of "{}\n", so any remainder of the old document
  // would show up in the comparison.
  WriteFile(Path("old.json"), "a much longer earlier document", 0600);
  ::chmod(Path("old.json").c_str(), 0600);
  for (std::string name : {"new.json", "old.json"}) {
    FakeTranslator fake{Answer("{}")};
    Outcome o = Invoke({"--output", Path(name)}, "", fake.Bind());
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ReadFile(Path(name)), "{}\n");
  }
  ::umask(old_umask);
  struct stat st;
  ASSERT_EQ(::stat(Path("new.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat(Path("old.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CliTest, InputFailures) {
  ASSERT_EQ(::mkdir(Path("d").c_str(), 0755), 0);
  WriteFile(Path("in.yaml"), "x");
  std::string missing = Path("missing.yaml"), dir = Path("d");
  // A directory opens for reading without complaint and fails at the first read, hence "failed to
  // read" there and "failed to open" for the missing file. The s suffix keeps the NUL byte inside
  // the string; OpenPath turns such a path down with EINVAL before the system sees it.
  struct Case {
    std::vector<std::string> args;
    std::string want_err;
    bool stdin_is_dir = false;
  } cases[] = {
      {{missing},
       "failed to open " + missing + ": open " + missing + ": No such file or directory\n"},
      {{"--input", missing},
       kNotice + "failed to open " + missing + ": open " + missing +
           ": No such file or directory\n"},
      {{dir}, "failed to read " + dir + ": read " + dir + ": Is a directory\n"},
      {{}, "failed to read /dev/stdin: read /dev/stdin: Is a directory\n", true},
      {{"a\0b"s}, "failed to open a\0b: open a\0b: Invalid argument\n"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want_err);
    // With -1, Invoke uses its own in-memory input instead.
    int dir_fd = c.stdin_is_dir ? ::open(dir.c_str(), O_RDONLY | O_DIRECTORY) : -1;
    FakeTranslator fake{Answer("{}")};
    Outcome o = Invoke(c.args, "", fake.Bind(), dir_fd);
    if (dir_fd >= 0) ::close(dir_fd);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.want_err);
    EXPECT_EQ(o.out, "");
    // Reading fails before translation, which is also why no expected text has the "careful"
    // warning.
    EXPECT_EQ(fake.calls, 0);
  }
}

TEST_F(CliTest, InputFromAPathOrTheDeprecatedOption) {
  WriteFile(Path("in.yaml"), "from file");
  for (bool deprecated : {false, true}) {
    SCOPED_TRACE(deprecated);
    std::vector<std::string> args = {Path("in.yaml")};
    // The path then becomes the value of --input and no positional argument is left.
    if (deprecated) args.insert(args.begin(), "--input");
    FakeTranslator fake{Answer("{}")};
    // Standard input holds a different text, so reading from the wrong source would be noticed.
    Outcome o = Invoke(args, "from stdin", fake.Bind());
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(fake.input, "from file");
    EXPECT_EQ(o.err, (deprecated ? kNotice : "") + "warning at $.a: careful\n");
  }
}

TEST_F(CliTest, ReadsAPipeToItsEnd) {
  // Several times the pipe's capacity and the first read buffer, with a tail
  // that is no multiple of either.
  std::string big(3 * 1024 * 1024 + 17, 'y');
  // Marks spread over the data reveal a lost or repeated block that plain 'y' bytes would hide.
  // Offsets 0, 4099 and 8198 get 'a', 'r' and 'i'.
  for (size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char>('a' + i % 26);
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  // The data is larger than the pipe holds, so writing it before Run reads would block forever.
  // Closing the write end is what lets Run see the end of the input.
  std::thread writer([&] {
    std::string_view rest = big;
    while (!rest.empty()) {
      // A write to a pipe may take only part of the data, so the loop goes on with the rest.
      ssize_t n = ::write(p[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    ::close(p[1]);
  });
  FakeTranslator fake{Answer("{}")};
  Outcome o = Invoke({}, "", fake.Bind(), p[0]);
  writer.join();
  ::close(p[0]);
  EXPECT_EQ(o.status, 0);
  // Compared with == so that a mismatch prints the size received, not megabytes of text.
  EXPECT_TRUE(fake.input == big) << fake.input.size();
}

TEST_F(CliTest, OutputFailures) {
  std::string nodir = Path("nodir/out.json");
  // Writing to a descriptor opened for reading fails with EBADF, which gives a write error on
  // standard output.
  int read_only = ::open("/dev/null", O_RDONLY);
  // The missing directory fails at the open, while /dev/full opens normally and then refuses the
  // data with ENOSPC.
  struct Case {
    std::vector<std::string> args;
    int out_fd;
    std::string want_err;
  } cases[] = {
      {{"-o", nodir},
       -1,
       "failed to open " + nodir + ": open " + nodir + ": No such file or directory\n"},
      {{"-o", "/dev/full"},
       -1,
       "Failed to write config to /dev/full: write /dev/full: No space left on device\n"},
      {{},
       read_only,
       "Failed to write config to /dev/stdout: write /dev/stdout: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want_err);
    FakeTranslator fake{Answer("{}")};
    Outcome o = Invoke(c.args, "", fake.Bind(), -1, c.out_fd);
    EXPECT_EQ(o.status, 1);
    // The translation had already succeeded, so its report comes before the output error.
    EXPECT_EQ(o.err, "warning at $.a: careful\n" + c.want_err);
  }
  ::close(read_only);
  EXPECT_FALSE(std::filesystem::exists(Path("nodir")));
}

// The program hands its standard output over to be closed after the config,
// so that a failure only the close reports is still a failed write; a file
// named with -o is the output then, and standard output stays open.
TEST_F(CliTest, TheProgramsOutputIsClosedOnceTheConfigIsInIt) {
  for (bool to_file : {false, true}) {
    SCOPED_TRACE(to_file ? "-o" : "stdout");
    std::vector<std::string> args = {"sorrel"};
    if (to_file) args.insert(args.end(), {"-o", Path("out.json")});
    int in = ::memfd_create("in", 0), out = ::memfd_create("out", 0), err = ::memfd_create("err", 0);
    // Run closes `out` in the stdout case. The duplicate refers to the same memory file and keeps
    // it readable after that.
    int seen = ::dup(out);
    FakeTranslator fake{Answer("{}")};
    EXPECT_EQ(internal::Run(args, in, out, err, fake.Bind(), internal::OutputEnd::kClose), 0);
    // F_GETFD fails on a closed descriptor, so `out` must still be open exactly when the config
    // went to a file.
    EXPECT_EQ(::fcntl(out, F_GETFD) >= 0, to_file);
    EXPECT_EQ(to_file ? ReadFile(Path("out.json")) : ReadBack(seen), "{}\n");
    if (to_file) ::close(out);
    ::close(seen);
    ::close(in);
    ::close(err);
  }
}

TEST_F(CliTest, UsageHelpVersionAndArgumentErrors) {
  // The cases fix the order of Run's checks: option errors come first, then surplus arguments,
  // then help, then version. So "--help a b" is an argument error, and "-h -V" shows the usage. A
  // path after --input counts as surplus because the input is already named.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"--help"}, 0, kUsage, ""},
      {{"-h", "-V"}, 0, kUsage, ""},
      {{"-V", "--help=false"}, 0, "Sorrel 0.15.3\n", ""},
      {{"--version"}, 0, "Sorrel 0.15.3\n", ""},
      {{"a", "b"}, 2, "", kUsage},
      {{"--help", "a", "b"}, 2, "", kUsage},
      {{"--input", "a", "b"}, 2, "", kNotice + kUsage},
      // An error is written above the usage on stderr and once more on stdout.
      {{"--help", "--bogus"}, 2, "unknown flag: --bogus\n", "unknown flag: --bogus\n" + kUsage},
      {{"-o"},
       2,
       "flag needs an argument: \"o\" in -o\n",
       "flag needs an argument: \"o\" in -o\n" + kUsage},
      {{"--input", "a", "---x"},
       2,
       "bad flag syntax: ---x\n",
       kNotice + "bad flag syntax: ---x\n" + kUsage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    FakeTranslator fake{Answer("{}")};
    Outcome o = Invoke(c.args, "", fake.Bind());
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(fake.calls, 0);
  }
}

TEST_F(CliTest, UsageNamesTheProgramAsInvoked) {
  int out = ::memfd_create("out", 0);
  FakeTranslator fake;
  // Help needs neither the input nor the error stream, so both are passed as -1.
  EXPECT_EQ(internal::Run({"/usr/bin/s2", "-h"}, -1, out, -1, fake.Bind()), 0);
  EXPECT_EQ(ReadBack(out), "Usage: /usr/bin/s2" + kUsageTail);
  ::close(out);
}

// The names in a directory, to show that no temporary file was left.
std::set<std::string> Names(const std::string& dir) {
  // A set, because directory iteration has no fixed order.
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

TEST_F(CliTest, AnOutputFileIsReplacedWholeOrNotAtAll) {
  // 5000 bytes of output against a 1000-byte file size limit: the write
  // fails, or the limit's signal ends the program mid-write.
  const std::string doc(4999, 'x');
  const std::string target = Path("out.json");
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG and Run can report it; with its
  // default action the signal kills the process. A status of -1 goes with death by signal.
  struct Case {
    const char* name;
    bool ignore_signal;
    int status, signal;
  } cases[] = {
      {"the write fails", true, 0, 0},
      {"a signal ends the program", false, -1, SIGXFSZ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(target, "old contents", 0640);
    const std::string want_err = "warning at $.a: careful\nFailed to write config to " + target +
                                 ": write " + target + ": File too large\n";
    // The size limit and the signal would otherwise hit the test process itself. The lambda
    // reduces its checks to a return value, where 0 means that both status and message were as
    // expected.
    testing::ChildExit e = testing::InChild(
        [&] {
          FakeTranslator fake{Answer(doc)};
          Outcome o = Invoke({"-o", target}, "", fake.Bind());
          return o.status == 1 && o.err == want_err ? 0 : 1;
        },
        {.file_size = 1000, .ignore_file_size_signal = c.ignore_signal});
    EXPECT_EQ(e.status, c.status);
    EXPECT_EQ(e.signal, c.signal);
    EXPECT_EQ(ReadFile(target), "old contents");
    // This holds for the killed run too, where no cleanup code gets to run: an unfinished output
    // must not have a name in the directory.
    EXPECT_EQ(Names(dir_), std::set<std::string>{"out.json"});
  }
}

TEST_F(CliTest, OutputThroughLinksAndInPlace) {
  ::umask(022);
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  WriteFile(Path("sub/real.json"), "old", 0600);
  // A relative target is resolved from the link's own directory. The chain link reaches the same
  // file through this one, and the dangling link names a file in `sub` that does not exist yet.
  ASSERT_EQ(::symlink("sub/real.json", Path("rel.json").c_str()), 0);
  ASSERT_EQ(::symlink(Path("rel.json").c_str(), Path("chain.json").c_str()), 0);
  ASSERT_EQ(::symlink("fresh.json", Path("sub/dangling.json").c_str()), 0);
  WriteFile(Path("one.json"), "old");
  ASSERT_EQ(::link(Path("one.json").c_str(), Path("two.json").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);

  // An existing file keeps its mode, 0600 for real.json; the one created through the dangling link
  // gets 0644 under the umask set above.
  struct Case {
    std::string arg;     // what -o names
    std::string reread;  // where the output must be found
    mode_t mode;
  } cases[] = {
      {Path("rel.json"), Path("sub/real.json"), 0600},
      {Path("chain.json"), Path("sub/real.json"), 0600},
      {Path("sub/dangling.json"), Path("sub/fresh.json"), 0644},
      // Hard links share the contents: written in place, both names see it.
      {Path("one.json"), Path("two.json"), 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    FakeTranslator fake{Answer("{}")};
    Outcome o = Invoke({"-o", c.arg}, "", fake.Bind());
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(ReadFile(c.reread), "{}\n");
    struct stat st;
    ASSERT_EQ(::stat(c.reread.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode);
  }
  struct stat st;
  // lstat looks at the link itself, so this fails if the output replaced a link instead of its
  // target.
  for (const char* link : {"rel.json", "chain.json", "sub/dangling.json"}) {
    ASSERT_EQ(::lstat(Path(link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }

  // A FIFO is written to, not replaced.
  std::string got;
  // Opening a FIFO for reading waits for a writer and the other way round, so the reader needs a
  // thread of its own.
  std::thread reader([&] { got = ReadFile(Path("fifo")); });
  FakeTranslator fake{Answer("{}")};
  EXPECT_EQ(Invoke({"-o", Path("fifo")}, "", fake.Bind()).status, 0);
  reader.join();
  EXPECT_EQ(got, "{}\n");
  ASSERT_EQ(::lstat(Path("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // Complete listings show that no temporary file was left and that fresh.json was created in
  // `sub`, not beside it.
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"chain.json", "fifo", "one.json", "rel.json",
                                                "sub", "two.json"}));
  EXPECT_EQ(Names(Path("sub")), (std::set<std::string>{"dangling.json", "fresh.json", "real.json"}));
}

TEST_F(CliTest, AWritableFileInADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "directory permissions do not bind root";
  ASSERT_EQ(::mkdir(Path("ro").c_str(), 0755), 0);
  WriteFile(Path("ro/out.json"), "old");
  // Without write permission on the directory no file can be created or renamed in it, but the
  // existing file can still be opened for writing.
  ASSERT_EQ(::chmod(Path("ro").c_str(), 0555), 0);
  FakeTranslator fake{Answer("{}")};
  // The permission is restored right after the run, before any check, so that TearDown can delete
  // the file inside.
  Outcome o = Invoke({"-o", Path("ro/out.json")}, "", fake.Bind());
  ::chmod(Path("ro").c_str(), 0755);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(ReadFile(Path("ro/out.json")), "{}\n");
}

TEST_F(CliTest, RunningOutOfMemoryIsAFailureNotAnAbort) {
  WriteFile(Path("kept.json"), "old contents");
  // The exception leaves the translator before there is a result, so no report is printed and the
  // output file has not been opened yet.
  Outcome o = Invoke({"-o", Path("kept.json")}, "",
                     [](std::string_view, const common::TranslateBytesOptions&) -> common::BytesResult {
                       throw std::bad_alloc();
                     });
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Error translating config: out of memory\n");
  EXPECT_EQ(ReadFile(Path("kept.json")), "old contents");
}

TEST_F(CliTest, InputsBeyondTheLimitOrMemoryAreReadErrors) {
  // 100 GB of hole: refused from its length, before anything is read.
  const std::string sparse = Path("sparse.yaml");
  WriteFile(sparse, "variant: skua\n");
  // Truncating to a greater length adds a hole that takes almost no disk space. The cast matters:
  // 100 << 30 does not fit in an int.
  ASSERT_EQ(::truncate(sparse.c_str(), off_t{100} << 30), 0);
  FakeTranslator fake{Answer("{}")};
  Outcome o = Invoke({sparse}, "", fake.Bind());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "failed to read " + sparse + ": read " + sparse + ": larger than the 1 GiB limit\n");
  EXPECT_EQ(fake.calls, 0);

  // Skipping leaves the test at this point, so the part that depends on the limit has to come
  // last.
  if (!testing::kAddressSpaceLimits) GTEST_SKIP() << "no address-space limits under a sanitizer";
  // /dev/zero has no length and no end: the memory runs out first.
  testing::ChildExit e = testing::InChild(
      [&] {
        // The 256 MB address space is well below the 1 GiB document limit, so allocation fails
        // before the limit is reached, and the failure comes out as a read error.
        Outcome z = Invoke({"/dev/zero"}, "", fake.Bind());
        return z.status == 1 && z.err == "failed to read /dev/zero: read /dev/zero: Cannot allocate memory\n" &&
                       fake.calls == 0
                   ? 0
                   : 1;
      },
      {.address_space_mb = 256});
  EXPECT_EQ(e.status, 0);
}

}  // namespace
}  // namespace sorrel::internal
