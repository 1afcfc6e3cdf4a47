// sorrel_docs OUTPUT-DIR EXAMPLES-DIR: writes the manual pages and the shell
// completions of this build's programs (sorrel.1, sorrel.bash, _sorrel,
// sorrel.fish and the same four of sorrel-check) and the config reference
// (sorrel-config.5, and config-reference.md, the copy kept in docs/) into
// OUTPUT-DIR, the reference's examples taken from EXAMPLES-DIR. The build
// runs it; the files depend on nothing but the sources and
// SOURCE_DATE_EPOCH, so that two builds of one tree write the same bytes.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "config/registry.hpp"
#include "internal/docs/check_manual.hpp"
#include "internal/docs/completions.hpp"
#include "internal/docs/config_manual.hpp"
#include "internal/docs/manual.hpp"
#include "internal/docs/markdown.hpp"
#include "internal/docs/program.hpp"
#include "internal/options.hpp"
#include "internal/version/version.hpp"
#include "schema/model.hpp"

namespace {

using namespace sorrel::internal;

// The page's date when SOURCE_DATE_EPOCH does not set one: the day its text
// last changed in substance. A build date would make every build differ.
constexpr std::string_view kPageDate = "2026-12-20";

std::string PageDate() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || *epoch == '\0') return std::string(kPageDate);
  char* end = nullptr;
  errno = 0;
  long long seconds = std::strtoll(epoch, &end, 10);
  if (errno != 0 || *end != '\0' || seconds < 0) return std::string(kPageDate);
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  char buf[32];
  if (gmtime_r(&t, &tm) == nullptr || std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm) == 0) {
    return std::string(kPageDate);
  }
  return buf;
}

bool Write(const std::string& dir, std::string_view name, std::string_view text) {
  std::string path = dir + "/" + std::string(name);
  // Written beside the target and renamed, so that an interrupted build
  // leaves no half file that looks up to date.
  std::string partial = path + ".partial";
  sorrel::Status err = docs::WriteFile(partial, text);
  if (!err && std::rename(partial.c_str(), path.c_str()) != 0) {
    err = sorrel::Error("rename " + partial + ": " + std::strerror(errno));
  }
  if (err) {
    std::fprintf(stderr, "sorrel_docs: %s\n", err->text.c_str());
    return false;
  }
  return true;
}

// Runs a page's examples, or says which one failed.
std::optional<std::vector<docs::ExampleRun>> RunAll(
    const std::vector<docs::Example>& all,
    sorrel::Result<docs::ExampleRun> (*run)(const docs::Example&)) {
  std::vector<docs::ExampleRun> runs;
  for (const docs::Example& e : all) {
    sorrel::Result<docs::ExampleRun> r = run(e);
    if (!r) {
      std::fprintf(stderr, "sorrel_docs: %s\n", r.error().text.c_str());
      return std::nullopt;
    }
    runs.push_back(std::move(*r));
  }
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sorrel_docs OUTPUT-DIR EXAMPLES-DIR\n");
    return 2;
  }
  std::string dir = argv[1];

  sorrel::Result<std::vector<docs::Dialect>> dialects =
      docs::ProbeDialects(sorrel::config::RegisteredKeys());
  if (!dialects) {
    std::fprintf(stderr, "sorrel_docs: %s\n", dialects.error().text.c_str());
    return 1;
  }
  std::optional<std::vector<docs::ExampleRun>> examples =
      RunAll(docs::ManualExamples(), docs::RunExample);
  std::optional<std::vector<docs::ExampleRun>> check_examples =
      RunAll(docs::CheckExamples(), docs::RunCheckExample);
  docs::ConfigExamples config_examples;
  if (sorrel::Status s = docs::LoadConfigExamples(argv[2], &config_examples)) {
    std::fprintf(stderr, "sorrel_docs: %s\n", s->text.c_str());
    return 1;
  }
  std::optional<std::vector<docs::ExampleRun>> config_runs =
      RunAll(config_examples.examples, docs::RunExample);
  if (!examples || !check_examples || !config_runs) return 1;

  std::string date = PageDate();
  docs::ManualInput in{
      .options = Options(), .dialects = std::move(*dialects), .examples = std::move(*examples)};
  docs::ProgramDoc programs[] = {docs::SorrelProgram(in),
                                 docs::CheckProgram(std::move(*check_examples))};
  bool ok = true;
  for (const docs::ProgramDoc& doc : programs) {
    std::string name(doc.name);
    ok = ok && Write(dir, name + ".1", docs::ManualPage(doc, version::Raw, date)) &&
         Write(dir, name + ".bash", docs::BashCompletion(doc)) &&
         Write(dir, "_" + name, docs::ZshCompletion(doc)) &&
         Write(dir, name + ".fish", docs::FishCompletion(doc));
  }
  docs::FormatDoc config = docs::ConfigManual(sorrel::schema::Documents(), std::move(*config_runs));
  ok = ok &&
       Write(dir, std::string(config.name) + ".5", docs::FormatPage(config, version::Raw, date)) &&
       Write(dir, "config-reference.md", docs::MarkdownPage(config));
  return ok ? 0 : 1;
}
