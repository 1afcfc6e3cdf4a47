#include <gtest/gtest.h>

#include <filesystem>

#include "config/config.hpp"
#include "internal/version/version.hpp"
#include "lib/golden_cases.hpp"
#include "sorrel/sorrel.hpp"
#include "support/testing/child.hpp"

namespace sorrel {
namespace {

namespace common = config::common;
using testing::GoldenCase;

// The case's folder as working directory, as the golden runner runs the
// program: relative files directories and local paths, and the messages
// that name them, come out the same.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

// What the program writes on its two streams and its exit status, rebuilt
// from the library's answer in the way the API documents.
TEST_P(Golden, StreamsAndStatusAreTheProgramsOwn) {
  const GoldenCase& c = GetParam();
  InDirectory in(c.dir);
  Translation t = Translate(c.input, c.options);
  EXPECT_EQ(t.output, c.stdout_text);
  EXPECT_EQ(t.Report() + (t.ok() ? "" : "Error translating config: " + t.error + "\n"),
            c.stderr_text);
  EXPECT_EQ(t.ok() ? 0 : 1, c.status);
}

// Each finding carries the fields of the report entry it comes from.
TEST_P(Golden, FindingsAreTheReportsEntries) {
  const GoldenCase& c = GetParam();
  InDirectory in(c.dir);
  common::TranslateBytesOptions o;
  o.FilesDir = c.options.files_dir;
  o.Pretty = c.options.pretty;
  o.Raw = c.options.raw;
  o.Strict = c.options.strict;
  common::BytesResult want = config::TranslateBytes(c.input, o);
  Translation t = Translate(c.input, c.options);

  EXPECT_EQ(t.ok(), !want.error);
  EXPECT_EQ(t.error, want.error ? want.error->text : "");
  ASSERT_EQ(t.findings.size(), want.report.Entries.size());
  for (size_t i = 0; i < t.findings.size(); ++i) {
    const Finding& f = t.findings[i];
    const context::Entry& e = want.report.Entries[i];
    SCOPED_TRACE(e.String());
    EXPECT_EQ(static_cast<int>(f.kind), e.kind.value());
    EXPECT_EQ(f.message, e.Message);
    EXPECT_EQ(f.path, e.Context.Len() == 0 ? "" : e.Context.String());
    EXPECT_EQ(std::make_pair(f.line, f.column), e.marker.Start());
    EXPECT_EQ(f.String(), e.String());
  }
}

// Every Plinth config the golden cases write passes the check of Plinth
// configs, with no finding the translation's own output checks did not
// report.
TEST(CheckPlinth, WrittenConfigsPassTheCheck) {
  size_t checked = 0;
  for (const GoldenCase& c : testing::GoldenCases()) {
    if (c.status != 0 || !c.stdout_text.starts_with('{')) continue;
    SCOPED_TRACE(c.name);
    ++checked;
    Translation t = CheckPlinth(c.stdout_text, {.files_dir = "", .strict = true});
    EXPECT_EQ(t.error, "");
    EXPECT_TRUE(t.problems.empty());
    EXPECT_EQ(t.output, "");
    for (const Finding& f : t.findings) {
      EXPECT_NE(c.stderr_text.find(": " + f.message + "\n"), std::string::npos) << f.String();
    }
  }
  EXPECT_GT(checked, 0u);
}

// The table must hold the shapes the library answers for: a success with
// warnings, a decoding error, located translation findings, the cluster
// variant as YAML and raw, local contents and trees, strict decoding. A
// renamed case folder must not quietly drop one.
TEST(GoldenCases, HoldEveryShapeOfAnswer) {
  std::vector<std::string> names;
  for (const GoldenCase& c : testing::GoldenCases()) names.push_back(c.name);
  for (const char* name :
       {"skua-warnings-only", "dispatch-syntax-error-later", "skua-source-checks",
        "albatross-minimal", "albatross-raw", "skua-data-urls", "skua-tree", "skua-strict"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(testing::GoldenCases()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace_if(
                               name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); },
                               '_');
                           return name;
                         });

// The report line's shapes, including those no golden case shows (a finding
// with a position but no path, one with a path that has no position), in
// every severity.
TEST(FindingString, EveryShapeReadsLikeTheReportsEntry) {
  context::Marker at;
  at.StartP = context::Pos{.Index = 40, .Line = 5, .Column = 13};
  const context::ContextPath path = context::MakePath("yaml", "storage", "files", 0, "path");
  for (context::Kind kind : {context::Kind::Error, context::Kind::Warn, context::Kind::Info}) {
    for (bool with_path : {true, false}) {
      for (bool with_marker : {true, false}) {
        context::Entry e{kind, "path not absolute", with_path ? path : context::ContextPath{},
                         with_marker ? at : context::Marker{}};
        Finding f{.kind = static_cast<Severity>(kind.value()),
                  .message = e.Message,
                  .path = with_path ? path.String() : "",
                  .line = with_marker ? 5 : 0,
                  .column = with_marker ? 13 : 0};
        EXPECT_EQ(f.String(), e.String());
      }
    }
  }
}

TEST(CheckPlinth, ErrorsAreFindingsOrProblems) {
  Translation invalid = CheckPlinth(
      "{\"plinth\": {\"version\": \"3.4.0-experimental\"},\n"
      " \"storage\": {\"files\": [{\"path\": \"a\", \"user\": {\"id\": 0}, \"mystery\": 1}]}}");
  EXPECT_EQ(invalid.error, "config is invalid");
  EXPECT_EQ(invalid.Report(),
            "warning at $.storage.files.0.mystery, line 2 col 57: Unused key mystery\n"
            "error at $.storage.files.0.path, line 2 col 33: path not absolute\n");
  EXPECT_TRUE(invalid.problems.empty());

  Translation unreadable = CheckPlinth("{\"plinth\": {\"version\": \"3.4.0-experimental\"},\n \"storage\": []}");
  EXPECT_EQ(unreadable.error, "line 2 col 13: $.storage: expected a mapping, found a list");
  ASSERT_EQ(unreadable.problems.size(), 1u);
  EXPECT_EQ(unreadable.problems[0].String(),
            "error at $.storage, line 2 col 13: expected a mapping, found a list");
  EXPECT_TRUE(unreadable.findings.empty());
}

// Memory can run out at any step of a translation: wherever it does, the
// call returns its error instead of throwing or aborting. Each cap runs in a
// child; the smallest cannot even load the document, the largest finishes.
TEST(Translate, ReturnsAnErrorWhenMemoryRunsOut) {
  if (!testing::kAddressSpaceLimits) GTEST_SKIP() << "no address-space limits under a sanitizer";
  std::string doc = "variant: skua\nversion: 1.5.0-experimental\nstorage:\n  files:\n";
  for (int i = 0; i < 20000; ++i) {
    doc += "    - path: /etc/f" + std::to_string(i) + "\n      contents:\n        inline: text " +
           std::to_string(i) + "\n";
  }
  const size_t caps_mb[] = {1, 2, 4, 8, 12, 16, 24, 32, 48, 64, 1024};
  std::vector<int> statuses;
  for (size_t cap : caps_mb) {
    SCOPED_TRACE(cap);
    testing::ChildExit e = testing::InChild(
        [&] {
          Translation t = Translate(doc, {.files_dir = "", .pretty = true});
          if (t.ok()) return 0;
          return t.error.find("out of memory") != std::string::npos ? 1 : 2;
        },
        {.address_space_mb = cap});
    EXPECT_EQ(e.signal, 0);
    EXPECT_TRUE(e.status == 0 || e.status == 1) << e.status;
    statuses.push_back(e.status);
  }
  EXPECT_EQ(statuses.front(), 1);
  EXPECT_EQ(statuses.back(), 0);
}

TEST(Version, IsTheRelease) { EXPECT_EQ(Version(), internal::version::Raw); }

}  // namespace
}  // namespace sorrel
