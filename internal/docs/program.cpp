/*
 * Runs the translator and whole command lines inside this process and turns what they did into
 * data for the pages. Probing translates a minimal document for each registry key twice, raw and
 * wrapped, and compares the outputs. Running an example writes its files into a temporary
 * directory, runs its commands there in order and gives up at the first unexpected exit status. A
 * run changes the working directory of the whole process for its duration, so it must not overlap
 * with other work that uses relative paths.
 */
#include "internal/docs/program.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "config/common/common.hpp"
#include "config/config.hpp"
#include "encoding/json/json_parse.hpp"
#include "internal/cli.hpp"
#include "semver/semver.hpp"

namespace sorrel::internal::docs {
namespace {

namespace fs = std::filesystem;

// The version in a Plinth config's JSON (plinth.version), or "" when it has none.
std::string PlinthVersion(std::string_view json) {
  // A parse failure, a root that is not an object and a missing or non-text version all end in "",
  // which ProbeDialects turns into an error.
  Result<encoding::Tree> t = encoding::ParseJSON(std::string(json));
  if (!t || t->root().kind() != encoding::Value::Kind::kObject) return "";
  std::optional<encoding::Value> plinth = t->root().Find("plinth");
  if (!plinth || plinth->kind() != encoding::Value::Kind::kObject) return "";
  std::optional<encoding::Value> version = plinth->Find("version");
  if (!version || version->kind() != encoding::Value::Kind::kText) return "";
  return std::string(version->text());
}

// A temporary directory that is removed with everything in it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the X's in place, so it needs a writable string. On failure path_ stays
    // empty, which is how RunExample notices it.
    std::string pattern = (fs::temp_directory_path() / "sorrel-docs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // The destructor deletes the directory, so a copy would remove it while the other object still
  // used it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The runner wrote through this same descriptor and left the offset at the end, so reading has to
// start with a rewind.
std::string ReadBack(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

// Runs one command line with `dir` as the working directory, standard input
// empty and both output streams captured.
Result<CommandRun> RunIn(const fs::path& dir, std::string_view program, CommandRunner runner,
                         const std::vector<std::string_view>& args) {
  std::vector<std::string> argv{std::string(program)};
  for (std::string_view a : args) argv.emplace_back(a);

  int null_in = ::open("/dev/null", O_RDONLY);
  // The streams go to the parent of `dir`, out of sight of the command. Each command reuses the
  // two names, and O_TRUNC clears what the one before printed.
  int out = ::open((dir.parent_path() / "stdout").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  int err = ::open((dir.parent_path() / "stderr").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  std::error_code ec;
  fs::path before = fs::current_path(ec);
  // Starts out as the error and is replaced only once the runner has returned, so a failed open or
  // directory change needs no return of its own and still reaches the closing loop.
  Result<CommandRun> result = Error("cannot run in " + dir.string());
  if (null_in >= 0 && out >= 0 && err >= 0 && !ec) {
    fs::current_path(dir, ec);
    if (!ec) {
      CommandRun run;
      run.status = runner(argv, null_in, out, err);
      run.out = ReadBack(out);
      run.err = ReadBack(err);
      result = std::move(run);
      // Goes back before the caller's temporary directory is removed, so that the process is not
      // left in a deleted one.
      fs::current_path(before, ec);
    }
  }
  for (int fd : {null_in, out, err}) {
    if (fd >= 0) ::close(fd);
  }
  return result;
}

}  // namespace

Status WriteFile(const fs::path& path, std::string_view contents) {
  std::error_code ec;
  // A failure here is not reported by itself; it shows up as the open below failing.
  fs::create_directories(path.parent_path(), ec);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return Error("open " + path.string() + ": " + std::strerror(errno));
  // A single write has to take everything; a short count is reported as a failure, not continued.
  bool ok = ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
  // close comes first in the condition so that the descriptor is released even when the write
  // failed.
  ok = ::close(fd) == 0 && ok;
  if (!ok) return Error("write " + path.string() + " failed");
  return {};
}

Result<std::vector<Dialect>> ProbeDialects(const std::vector<std::string>& keys) {
  std::vector<Dialect> dialects;
  for (const std::string& key : keys) {
    // Splits at the first plus: "skua+1.5.0-experimental" gives variant "skua" and version
    // "1.5.0-experimental", whose non-empty pre-release part marks it experimental.
    size_t plus = key.find('+');
    if (plus == std::string::npos) return Error("registry key without '+': " + key);
    Dialect d{.variant = key.substr(0, plus), .version = key.substr(plus + 1)};

    Result<semver::Version> version = semver::NewVersion(d.version);
    if (!version) return Error("registry key " + key + ": " + version.error().text);
    d.experimental = !version->PreRelease.empty();

    // Variants that need no metadata only warn about it as an unused key.
    std::string document = "variant: " + d.variant + "\nversion: " + d.version +
                           "\nmetadata:\n  name: probe\n  labels:\n    " +
                           std::string(config::common::kRoleLabelKey) + ": worker\n";
    config::common::TranslateBytesOptions options;
    options.Raw = true;
    config::common::BytesResult raw = config::TranslateBytes(document, options);
    options.Raw = false;
    config::common::BytesResult wrapped = config::TranslateBytes(document, options);
    if (raw.error || wrapped.error) {
      return Error("translating a bare " + key + " document failed: " + raw.report.String() +
                   (raw.error ? raw.error->text : wrapped.error->text));
    }
    d.plinth_version = PlinthVersion(raw.output);
    if (d.plinth_version.empty()) return Error(key + " wrote no plinth.version: " + raw.output);
    // The two translations differ only in the Raw option, so any difference in output means that
    // the default form is wrapped.
    d.resource = wrapped.output != raw.output;
    dialects.push_back(std::move(d));
  }
  return dialects;
}

Result<ExampleRun> RunExample(const Example& example, std::string_view program,
                              CommandRunner runner) {
  // The commands run in work/ so that the captured streams live beside it
  // rather than among the example's files.
  TempDir tmp;
  if (tmp.path().empty()) return Error(std::string("mkdtemp: ") + std::strerror(errno));
  fs::path work = tmp.path() / "work";
  std::error_code ec;
  fs::create_directory(work, ec);
  if (ec) return Error("mkdir " + work.string() + ": " + ec.message());
  // Support files are written just like the shown ones; only the rendering treats them
  // differently.
  for (const std::vector<ExampleFile>* files : {&example.files, &example.support}) {
    for (const ExampleFile& f : *files) {
      // A Status that tests true holds an error, the reverse of a Result, where true means
      // success.
      if (Status s = WriteFile(work / f.path, f.contents)) return *s;
    }
  }

  // Keeps a pointer to the caller's example, which must outlive the result.
  ExampleRun result{.example = &example};
  // All commands share one directory, so a later one sees the files that an earlier one left.
  for (const ExampleCommand& c : example.commands) {
    Result<CommandRun> run = RunIn(work, program, runner, c.args);
    if (!run) return run.error();
    if (run->status != c.status) {
      std::string line(program);
      for (std::string_view a : c.args) (line += ' ') += a;
      return Error("example \"" + std::string(example.title) + "\": " + line + " exited with " +
                   std::to_string(run->status) + ", not " + std::to_string(c.status) + "\n" +
                   run->err);
    }
    // Runs are added in command order, so that runs[i] belongs to commands[i]; the Markdown
    // renderer pairs them by index.
    result.runs.push_back(std::move(*run));
  }
  return result;
}

Result<ExampleRun> RunExample(const Example& example) {
  // The lambda must stay without captures, since CommandRunner is a plain function pointer.
  return RunExample(example, "sorrel",
                    [](const std::vector<std::string>& argv, int in, int out, int err) {
                      return Run(argv, in, out, err, config::TranslateBytes);
                    });
}

}  // namespace sorrel::internal::docs
