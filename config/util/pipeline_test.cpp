#include "config/util/pipeline.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <new>
#include <thread>

#include "context/tree/tree.hpp"
#include "context/yaml/document.hpp"
#include "decode/suggest.hpp"
#include "translate/translate.hpp"

// A small variant of the test's own: a source schema with YAML keys, an
// output schema with JSON keys spelled otherwise, checks on both sides and a
// custom translator, so that the pipeline's order and attribution show.
namespace sorrel::config::util::pipeline_test {

using context::ContextPath;
using context::Report;

// What the test's translation sees as it runs, for the tests of what the
// pipeline has freed by then.
struct Observed {
  int64_t heap_in_translation = 0;   // bytes in use as the translation runs
  int sources_at_output_check = -1;  // source roots alive as the output is checked
};
Observed observed;

// Large blocks are mapped apart from the arena.
int64_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<int64_t>(m.uordblks + m.hblkhd);
}

// Counts the source roots alive.
int sources_alive = 0;
struct Alive {
  Alive() { ++sources_alive; }
  Alive(const Alive&) { ++sources_alive; }
  Alive& operator=(const Alive&) = default;
  ~Alive() { --sources_alive; }
};

struct OutRules : record::Rules {
  std::string Version = "9.9.0";
};
const OutRules& Rules() {
  static const OutRules r;
  return r;
}

namespace out {
struct File {
  record::Text Path;
  record::Optional<int64_t> ModeBits;
  record::Optional<record::Text> Source;

  std::string Key() const { return Path.str(); }
  Report Validate(const ContextPath& p) const {
    Report r;
    if (!Path.empty() && Path[0] != '/') r.AddOnError(p.Append("path"), Error("path not absolute"));
    if (ModeBits && *ModeBits > 07777) r.AddOnError(p.Append("modeBits"), Error("illegal mode"));
    return r;
  }
  SORREL_RECORD(File);
};
SORREL_DESCRIBE(File, SORREL_JSON(Path, "path"), SORREL_JSON(ModeBits, "modeBits,omitempty"),
                SORREL_JSON(Source, "source,omitempty"))

struct Storage {
  record::List<File> Files;
  SORREL_RECORD(Storage);
};
SORREL_DESCRIBE(Storage, SORREL_JSON(Files, "files,omitempty"))

struct Top {
  record::Text Version;
  Report Validate(const ContextPath& p, const OutRules& rules) const {
    Report r;
    if (Version != rules.Version) r.AddOnError(p.Append("version"), Error("wrong version"));
    observed.sources_at_output_check = sources_alive;
    return r;
  }
  SORREL_RECORD(Top);
};
SORREL_DESCRIBE(Top, SORREL_JSON(Version, "version"))

struct Config {
  Top Head;
  struct Storage Storage;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_JSON(Head, "head"), SORREL_JSON(Storage, "storage,omitempty"))
}  // namespace out

namespace src {
struct File {
  record::Text Path;
  record::Optional<int64_t> ModeBits;
  record::Optional<record::Text> Inline;
  Report Validate(const ContextPath& p) const {
    Report r;
    if (Path.empty()) r.AddOnError(p.Append("path"), Error("path required"));
    return r;
  }
  SORREL_RECORD(File);
};
SORREL_DESCRIBE(File, SORREL_YAML(Path, "path"), SORREL_YAML(ModeBits, "mode_bits"),
                SORREL_YAML(Inline, "inline"))

struct Storage {
  record::List<File> Files;
  SORREL_RECORD(Storage);
};
SORREL_DESCRIBE(Storage, SORREL_YAML(Files, "files"))

struct Config {
  record::Text Version;
  record::Text Variant;
  struct Storage Storage;
  Alive alive;  // not a field

  Unvalidated<out::Config> ToOutUnvalidated(const common::TranslateOptions& options) const;
  Validated<out::Config> ToOut(const common::TranslateOptions& options) const {
    return Translate(*this, &Config::ToOutUnvalidated, options);
  }
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_YAML(Version, "version"), SORREL_YAML(Variant, "variant"),
                SORREL_YAML(Storage, "storage"))
SORREL_OPERATIONS(Config, Rules, SORREL_OPERATION(ToOutUnvalidated), SORREL_OPERATION(ToOut))

// Records the path and the contents, and leaves the mode unrecorded, as a
// generated place would be.
void translateFile(const File& from, out::File& to, const common::TranslateOptions&,
                   translate::Frame& f) {
  to.Path = from.Path;
  f.Add({"path"}, {"path"});
  to.ModeBits = from.ModeBits;
  if (from.Inline) {
    to.Source = "data:," + *from.Inline;
    f.Add({"inline"}, {"source"});
    if (from.Inline->empty()) f.report.AddOnWarn(ContextPath("yaml", {"inline"}), Error("empty contents"));
  }
}

Unvalidated<out::Config> Config::ToOutUnvalidated(const common::TranslateOptions& options) const {
  observed.heap_in_translation = HeapInUse();
  Unvalidated<out::Config> result;
  translate::Translator tr("yaml", "json", options);
  tr.AddCustomTranslator(translateFile);
  translate::Frame top(result.set);
  translate::MergeP(tr, top, "storage", Storage, result.config.Storage);
  result.config.Head.Version = "9.9.0";
  top.Add({"version"}, {"head", "version"});
  result.report = std::move(top.report);
  return result;
}

// A validated operation without its unvalidated partner.
struct Lonely {
  record::Text Name;
  Validated<out::Config> ToOut(const common::TranslateOptions&) const { return {}; }
  SORREL_RECORD(Lonely);
};
SORREL_DESCRIBE(Lonely, SORREL_YAML(Name, "name"))
SORREL_OPERATIONS(Lonely, Rules, SORREL_OPERATION(ToOut))

}  // namespace src
}  // namespace sorrel::config::util::pipeline_test

namespace sorrel::config::util {
namespace {

using pipeline_test::HeapInUse;
using pipeline_test::observed;
using pipeline_test::sources_alive;
using pipeline_test::src::Config;
namespace out = pipeline_test::out;

common::BytesResult RunDoc(std::string_view input, common::TranslateBytesOptions options = {}) {
  static const common::VariantTranslator json = TranslateBytes<Config>("ToOut");
  return json(common::Source{input}, options);
}

std::string ErrorText(const common::BytesResult& r) { return r.error ? r.error->text : ""; }

TEST(Pipeline, TranslatesAndWritesJSON) {
  const std::string doc =
      "version: 1.0.0\nvariant: test\nstorage:\n  files:\n    - path: /a\n      inline: hi\n";
  common::BytesResult r = RunDoc(doc);
  EXPECT_EQ(ErrorText(r), "");
  EXPECT_EQ(r.output, R"({"head":{"version":"9.9.0"},"storage":{"files":[{"path":"/a","source":"data:,hi"}]}})");
  EXPECT_TRUE(r.report.empty());

  common::TranslateBytesOptions pretty;
  pretty.Pretty = true;
  EXPECT_EQ(RunDoc("version: 1.0.0\n", pretty).output, "{\n  \"head\": {\n    \"version\": \"9.9.0\"\n  }\n}");

  // Handed the dispatch's document, the pipeline takes it over.
  auto loaded = context::yaml::Document::Load(doc, common::kSourceLoad);
  ASSERT_TRUE(loaded);
  static const common::VariantTranslator json = TranslateBytes<Config>("ToOut");
  EXPECT_EQ(json(common::Source{doc, &*loaded}, {}).output, r.output);
  EXPECT_EQ(loaded->node_count(), 0u);
}

TEST(Pipeline, TheNodeTableIsFreedOnceDecodedAndLoadedAgainOnlyToPlaceLateFindings) {
  if (HeapInUse() == 0) GTEST_SKIP() << "no heap statistics (sanitized build)";
  // Many nodes that decode into next to nothing, and a translation finding
  // to place.
  std::string doc = "version: 1.0.0\nstorage:\n  files:\n    - path: /a\n      inline: ''\nextra:\n";
  for (int i = 0; i < 100000; ++i) doc += "- 1\n";
  const std::string want =
      "warning at $.extra, line 6 col 1: Unused key extra\n"
      "warning at $.storage.files.0.inline, line 5 col 15: empty contents\n";

  auto loaded = context::yaml::Document::Load(doc, common::kSourceLoad);
  ASSERT_TRUE(loaded);
  const auto table = static_cast<int64_t>(loaded->MemoryBytes());
  ASSERT_GT(table, 1'000'000);
  int64_t before = HeapInUse();
  static const common::VariantTranslator json = TranslateBytes<Config>("ToOut");
  common::BytesResult handed = json(common::Source{doc, &*loaded}, {});
  EXPECT_EQ(handed.report.String(), want);
  EXPECT_LT(observed.heap_in_translation, before - table / 2);

  loaded = Error("");
  before = HeapInUse();
  common::BytesResult read = RunDoc(doc);
  EXPECT_EQ(read.report.String(), want);
  EXPECT_LT(observed.heap_in_translation, before + table / 2);
}

TEST(Pipeline, SourceRecordsAreFreedBeforeTheOutputIsChecked) {
  EXPECT_EQ(ErrorText(RunDoc("version: 1.0.0\nstorage:\n  files:\n    - path: /a\n")), "");
  EXPECT_EQ(observed.sources_at_output_check, 0);
  EXPECT_EQ(sources_alive, 0);
  static const common::VariantTranslator yaml = TranslateBytesYAML<Config>("ToOut");
  observed.sources_at_output_check = -1;
  EXPECT_EQ(ErrorText(yaml(common::Source{"version: 1.0.0\n"}, {})), "");
  EXPECT_EQ(observed.sources_at_output_check, 0);
  // A source that fails its checks is freed as the run ends.
  EXPECT_EQ(ErrorText(RunDoc("storage:\n  files:\n    - inline: ''\n")), "source config is invalid");
  EXPECT_EQ(sources_alive, 0);

  // A root of the caller's own stays the caller's.
  Config own;
  own.Storage.Files.emplace_back().Path = "/b";
  Validated<out::Config> v = own.ToOut({});
  EXPECT_FALSE(v.error);
  EXPECT_EQ(observed.sources_at_output_check, 1);
  EXPECT_EQ(own.Storage.Files.at(0).Path, "/b");
}

TEST(Pipeline, ReportGroupsComeInTheirOrderAtTheirSourceLines) {
  const std::string generated =
      "version: 1.0.0\n"
      "extra: 1\n"               // unused key
      "storage:\n"
      "  files:\n"
      "    - path: relative\n"    // output check, at the translated path
      "      mode_bits: 99999\n"  // output check, untranslated: snake case
      "      inline: ''\n"        // translation finding
      "    - path: relative\n";   // duplicate
  common::BytesResult r = RunDoc(generated);
  EXPECT_EQ(ErrorText(r), "config generated was invalid");
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.report.String(),
            "warning at $.extra, line 2 col 1: Unused key extra\n"
            "warning at $.storage.files.0.inline, line 7 col 15: empty contents\n"
            "error at $.storage.files.1, line 8 col 7: duplicate entry defined\n"
            "error at $.storage.files.0.path, line 5 col 13: path not absolute\n"
            "error at $.storage.files.0.mode_bits, line 6 col 18: illegal mode\n"
            "error at $.storage.files.1.path, line 8 col 13: path not absolute\n");

  // A source error stops before the translation: no translation finding.
  r = RunDoc("storage:\n  files:\n    - inline: ''\n");
  EXPECT_EQ(ErrorText(r), "source config is invalid");
  EXPECT_EQ(r.report.String(), "error at $.storage.files.0.path, line 3 col 7: path required\n");
}

TEST(Pipeline, StrictDecodingFailsOnUnknownKeysWithAnEmptyReport) {
  const std::string doc = "version: 1.0.0\nstorage:\n  filez: []\n";
  common::BytesResult lenient = RunDoc(doc);
  EXPECT_EQ(ErrorText(lenient), "");
  EXPECT_EQ(lenient.report.String(), "warning at $.storage.filez, line 3 col 3: Unused key filez\n");

  common::TranslateBytesOptions strict;
  strict.Strict = true;
  common::BytesResult r = RunDoc(doc, strict);
  const std::string_view fields[] = {"storage"};
  const std::string hint = decode::SuggestKey(
      record::TypeOf<pipeline_test::src::Storage>()->Record(), "yaml", "filez", fields, {});
  EXPECT_EQ(ErrorText(r), "line 3 col 3: unknown key \"filez\" at $.storage" +
                              (hint.empty() ? "" : "; " + hint));
  EXPECT_TRUE(r.report.empty());
  EXPECT_EQ(r.output, "");

  // Repeated and non-text keys below the top fail the decoding too.
  EXPECT_EQ(ErrorText(RunDoc("storage:\n  files: []\n  files: []\n")),
            "line 3 col 3: $.storage.files: key \"files\" is repeated (first at line 2 col 3)");
  EXPECT_EQ(ErrorText(RunDoc("storage:\n  ? [a]\n  : 1\n")),
            "line 2 col 5: $.storage: expected a text as a key, found a list");
}

TEST(Pipeline, DebugPrintsTheSetAndItsCoverage) {
  common::TranslateBytesOptions debug;
  debug.DebugPrintTranslations = true;
  ::testing::internal::CaptureStderr();
  common::BytesResult r = RunDoc("version: 1.0.0\nstorage:\n  files:\n    - path: /a\n      mode_bits: 0644\n", debug);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ErrorText(r), "");
  EXPECT_EQ(err,
            "TranslationSet: yaml \u2192 json\n"
            "$.version \u2192 $.head.version\n"
            "$.storage \u2192 $.storage\n"
            "$.storage.files \u2192 $.storage.files\n"
            "$.storage.files.0 \u2192 $.storage.files.0\n"
            "$.storage.files.0.path \u2192 $.storage.files.0.path\n"
            "\nMissing paths in TranslationSet:\n$.head\n$.storage.files.0.modeBits\n");
}

TEST(Pipeline, YAMLFormBeginsWithTheGeneratedLineAndEndsWithoutANewline) {
  static const common::VariantTranslator yaml = TranslateBytesYAML<Config>("ToOut");
  common::BytesResult r = yaml(common::Source{"storage:\n  files:\n    - path: /a\n      inline: \"yes\"\n"}, {});
  EXPECT_EQ(ErrorText(r), "");
  EXPECT_EQ(r.output,
            "# Generated by Sorrel; do not edit\n"
            "head:\n  version: \"9.9.0\"\n"
            "storage:\n  files:\n  - path: /a\n    source: data:,yes");
  EXPECT_EQ(ErrorText(yaml(common::Source{"storage: 1\n"}, {})),
            "line 1 col 10: $.storage: expected a mapping, found \"1\"");
}

TEST(Pipeline, LargeOutputsWrittenBesideTheirCheckAreTheSame) {
  // Enough files for the writer to run beside the check.
  std::string doc = "version: 1.0.0\nstorage:\n  files:\n";
  std::string json = R"({"head":{"version":"9.9.0"},"storage":{"files":[)";
  std::string yaml = "# Generated by Sorrel; do not edit\nhead:\n  version: \"9.9.0\"\nstorage:\n  files:\n";
  for (int i = 0; doc.size() < internal::kWriteBesideBytes; ++i) {
    const std::string n = std::to_string(i);
    doc += "    - path: /f/" + n + "\n      inline: x" + n + "\n";
    json += (i ? ",{" : "{") + std::string(R"("path":"/f/)") + n + R"(","source":"data:,x)" + n + "\"}";
    yaml += "  - path: /f/" + n + "\n    source: data:,x" + n + "\n";
  }
  json += "]}}";
  yaml.pop_back();
  common::BytesResult r = RunDoc(doc);
  EXPECT_EQ(ErrorText(r), "");
  EXPECT_EQ(r.output, json);
  static const common::VariantTranslator to_yaml = TranslateBytesYAML<Config>("ToOut");
  r = to_yaml(common::Source{doc}, {});
  EXPECT_EQ(ErrorText(r), "");
  EXPECT_EQ(r.output, yaml);

  // An output that fails its check is written all the same, and dropped.
  doc += "    - path: relative\n";
  r = RunDoc(doc);
  EXPECT_EQ(ErrorText(r), "config generated was invalid");
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.report.Entries.size(), 1u);
}

TEST(Pipeline, WriterBesideRunsOnAnotherThreadForItsOwnKindOnly) {
  out::Config config;
  std::thread::id ran_on;
  const void* wrote = nullptr;
  {
    internal::WriterBeside writer(record::TypeOf<out::Config>(), [&](record::ConstValueRef v) {
      ran_on = std::this_thread::get_id();
      wrote = v.ptr;
    });
    {
      internal::WriterBeside::Run other(record::Ref(config.Storage));  // another kind
      other.Wait();
    }
    EXPECT_FALSE(writer.wrote());
    EXPECT_EQ(wrote, nullptr);
    internal::WriterBeside::Run run(record::Ref(config));
    run.Wait();
    EXPECT_TRUE(writer.wrote());
    EXPECT_EQ(wrote, &config);
    EXPECT_NE(ran_on, std::this_thread::get_id());
  }
  // Without a writer installed, nothing runs.
  wrote = nullptr;
  internal::WriterBeside::Run none(record::Ref(config));
  none.Wait();
  EXPECT_EQ(wrote, nullptr);

  // The writer's failure reaches the thread that waits for it.
  internal::WriterBeside failing(record::TypeOf<out::Config>(),
                                 [](record::ConstValueRef) { throw std::bad_alloc(); });
  internal::WriterBeside::Run run(record::Ref(config));
  EXPECT_THROW(run.Wait(), std::bad_alloc);
  EXPECT_FALSE(failing.wrote());
}

TEST(Pipeline, ReportPathsFallBackToSnakeCaseWithoutPrefixSearch) {
  translate::TranslationSet set("yaml", "json");
  set.AddTranslation(context::MakePath("yaml", "storage", "files", int64_t{0}),
                     context::MakePath("json", "storage", "files", int64_t{0}));
  std::vector<context::Entry> entries(2);
  entries[0].Context = context::MakePath("json", "storage", "files", int64_t{0});
  entries[1].Context =
      context::MakePath("json", "storage", "files", int64_t{0}, "contents", "httpHeaders", int64_t{1}, "name");
  auto mapped = TranslateReportPaths(entries, set);
  EXPECT_EQ(mapped[0].Context.Tag, "yaml");
  EXPECT_EQ(mapped[1].Context.String(), "$.storage.files.0.contents.http_headers.1.name");
  EXPECT_EQ(mapped[1].Context.Tag, "json");
  EXPECT_EQ(SnakeCase("HTTPHeaders"), "_h_t_t_p_headers");
}

TEST(Pipeline, UnmatchedPathsArePlacedAtTheNearestRecordedEnclosingPlace) {
  // A generated volume: its tang entry comes from the user's item, the
  // entry's absent thumbprint from nowhere.
  translate::TranslationSet set("yaml", "json");
  set.AddTranslation(context::MakePath("yaml", "boot_device"), context::MakePath("json", "storage"));
  set.AddTranslation(context::MakePath("yaml", "boot_device", "luks", "tang", int64_t{0}),
                     context::MakePath("json", "storage", "luks", int64_t{0}, "clevis", "tang", int64_t{0}));
  context::Report r;
  r.AddOnError(context::MakePath("json", "storage", "luks", int64_t{0}, "clevis", "tang", int64_t{0}, "thumbprint"),
               Error("thumbprint is required"));
  r.AddOnError(context::MakePath("json", "storage", "luks", int64_t{0}, "wipeVolume"), Error("near the top"));
  r.AddOnError(context::MakePath("json", "systemd", "units", int64_t{0}), Error("no recorded place above"));
  r.Entries = TranslateReportPaths(r.Entries, set);
  EXPECT_EQ(r.Entries[0].Enclosing, context::MakePath("yaml", "boot_device", "luks", "tang", int64_t{0}));
  EXPECT_EQ(r.Entries[1].Enclosing, context::MakePath("yaml", "boot_device"));
  EXPECT_EQ(r.Entries[2].Enclosing, std::nullopt);

  auto tree = context::UnmarshalToContext(
      "variant: skua\nboot_device:\n  luks:\n    tang:\n      - url: https://tang\n");
  ASSERT_TRUE(tree.ok());
  context::Correlate(r, tree->Root());
  EXPECT_EQ(r.String(),
            "error at $.storage.luks.0.clevis.tang.0.thumbprint, line 5 col 9: thumbprint is required\n"
            "error at $.storage.luks.0.wipe_volume, line 3 col 3: near the top\n"
            "error at $.systemd.units.0, line 1 col 1: no recorded place above\n");
}

TEST(Pipeline, ElidedFieldsAreThoseThatAreSet) {
  pipeline_test::out::File f;
  f.ModeBits = 0;  // present: warned about even though zero
  context::Report r = CheckForElidedFields(record::Ref(f));
  EXPECT_EQ(r.String(), "warning at $.modeBits: field ignored in raw mode\n");
  EXPECT_TRUE(CheckForElidedFields(record::Ref(pipeline_test::out::File{})).empty());
  record::Text text;
  EXPECT_DEATH(CheckForElidedFields(record::Ref(text)), "panic: struct type required");
}

TEST(Pipeline, BindingChecksNamesAtRegistration) {
  EXPECT_DEATH(TranslateBytes<Config>("ToOutUnvalidated"), "panic: Config has no validated operation ToOutUnvalidated");
  EXPECT_DEATH(TranslateBytes<Config>("ToElse"), "panic: Config has no validated operation ToElse");
  EXPECT_DEATH(TranslateBytes<pipeline_test::src::Lonely>("ToOut"),
               "panic: operation ToOut of Lonely has no unvalidated partner ToOutUnvalidated");
}

}  // namespace
}  // namespace sorrel::config::util
