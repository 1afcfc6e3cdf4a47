#include "translate/translate.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace sorrel::translate {

struct Opts {
  bool loud = false;
  bool operator==(const Opts&) const = default;
};

// Source kinds: YAML keys in snake case.
namespace src {
struct Resource {
  record::Optional<record::Text> Source;
  record::Optional<record::Text> Inline;
  SORREL_RECORD(Resource);
};
SORREL_DESCRIBE(Resource, SORREL_YAML(Source, "source"), SORREL_YAML(Inline, "inline"))

struct File {
  record::Text Path;
  record::Optional<int64_t> Mode;
  Resource Contents;
  SORREL_RECORD(File);
};
SORREL_DESCRIBE(File, SORREL_YAML(Path, "path"), SORREL_YAML(Mode, "mode"),
                SORREL_YAML(Contents, "contents"))

struct Unit {
  record::Text Name;
  std::optional<bool> Enabled;
  record::List<record::Text> DropIns;
  SORREL_RECORD(Unit);
};
SORREL_DESCRIBE(Unit, SORREL_YAML(Name, "name"), SORREL_YAML(Enabled, "enabled"),
                SORREL_YAML(DropIns, "drop_ins"))

struct Storage {
  record::List<File> Files;
  record::List<record::Text> Trees;  // expanded by hand
  std::optional<Resource> KeyFile;
  SORREL_RECORD(Storage);
};
SORREL_DESCRIBE(Storage, SORREL_YAML(Files, "files"), SORREL_YAML(Trees, "trees", record::kAutoSkip),
                SORREL_YAML(KeyFile, "key_file"))

struct Config {
  record::Text Version;
  record::List<Unit> Units;
  struct Storage Storage;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_YAML(Version, "version"), SORREL_YAML(Units, "systemd_units"),
                SORREL_YAML(Storage, "storage"))
}  // namespace src

// Output kinds: the same names, JSON keys in camel case; File splits its
// fields over two embedded records, so it needs a custom translator.
namespace out {
struct Resource {
  record::Optional<record::Text> Source;
  record::Optional<record::Text> Compression;
  SORREL_RECORD(Resource);
};
SORREL_DESCRIBE(Resource, SORREL_JSON(Source, "source,omitempty"),
                SORREL_JSON(Compression, "compression,omitempty"))

struct Node {
  record::Text Path;
  SORREL_RECORD(Node);
};
SORREL_DESCRIBE(Node, SORREL_JSON(Path, "path"))

struct FileBody {
  record::Optional<int64_t> Mode;
  Resource Contents;
  SORREL_RECORD(FileBody);
};
SORREL_DESCRIBE(FileBody, SORREL_JSON(Mode, "mode,omitempty"), SORREL_JSON(Contents, "contents,omitempty"))

struct File : Node, FileBody {
  SORREL_RECORD(File);
};
SORREL_DESCRIBE(File, SORREL_EMBED(Node), SORREL_EMBED(FileBody))

struct UnitBody {
  std::optional<bool> Enabled;
  SORREL_RECORD(UnitBody);
};
SORREL_DESCRIBE(UnitBody, SORREL_JSON(Enabled, "enabledFlag,omitempty"))

// Pairs with src::Unit: Name directly, Enabled through an embedded record.
struct Unit : UnitBody {
  record::Text Name;
  record::List<record::Text> DropIns;
  SORREL_RECORD(Unit);
};
SORREL_DESCRIBE(Unit, SORREL_EMBED(UnitBody), SORREL_JSON(Name, "unitName"),
                SORREL_JSON(DropIns, "dropins,omitempty"))

struct Storage {
  record::List<File> Files;
  std::optional<Resource> KeyFile;
  SORREL_RECORD(Storage);
};
SORREL_DESCRIBE(Storage, SORREL_JSON(Files, "files,omitempty"), SORREL_JSON(KeyFile, "keyFile,omitempty"))

struct Config {
  record::Text Version;
  record::List<Unit> Units;
  struct Storage Storage;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_JSON(Version, "version"), SORREL_JSON(Units, "systemdUnits,omitempty"),
                SORREL_JSON(Storage, "storage,omitempty"))
}  // namespace out

// A kind with the short name of src::Resource but another identity.
namespace other {
struct Resource {
  record::Optional<record::Text> Source;
  record::Optional<record::Text> Inline;
  SORREL_RECORD(Resource);
};
SORREL_DESCRIBE(Resource, SORREL_YAML(Source, "source"), SORREL_YAML(Inline, "inline"))
}  // namespace other

namespace {

using context::MakePath;

std::vector<std::string> Lines(const TranslationSet& set) {
  std::vector<std::string> lines;
  for (const Translation& t : set.Translations()) lines.push_back(t.From.String() + " -> " + t.To.String());
  return lines;
}

void translateResource(const src::Resource& from, out::Resource& to, const Opts&, Frame& f) {
  to.Source = from.Source;
  if (from.Source) f.Add({"source"}, {"source"});
  if (from.Inline) {
    to.Source = "data:," + *from.Inline;
    f.Add({"inline"}, {"source"});
    if (from.Inline->empty()) f.report.AddOnWarn(MakePath("yaml", "inline"), Error("empty inline"));
  }
}

void translateFile(const src::File& from, out::File& to, const Opts& options, Frame& f) {
  Translator tr("yaml", "json", options);
  tr.AddCustomTranslator(translateResource);
  Prefixed(tr, f, "path", from.Path, to.Path);
  MergeP(tr, f, "mode", from.Mode, to.Mode);
  MergeP(tr, f, "contents", from.Contents, to.Contents);
  if (options.loud) f.report.AddOnError(MakePath("yaml", "mode"), Error("loud"));
}

TEST(Translator, RecordsEveryTranslatedPlace) {
  src::Config in;
  in.Version = "";  // empty texts are still translated
  in.Units.resize(1);
  in.Units[0].Name = "a.service";
  in.Units[0].DropIns.set_present();  // present and empty
  in.Storage.Trees = {"ignored"};
  src::Config none;  // every field empty
  Translator tr("yaml", "json", Opts{});
  tr.AddCustomTranslator(translateFile);
  tr.AddCustomTranslator(translateResource);

  out::Config result;
  auto [set, report] = tr.Translate(in, result);
  EXPECT_TRUE(report.empty());
  EXPECT_EQ(Lines(set), (std::vector<std::string>{
                            "$ -> $",
                            // Only its skipped trees hold a value, yet the storage is not empty.
                            "$.storage -> $.storage",
                            "$.systemd_units -> $.systemdUnits",
                            "$.systemd_units.0 -> $.systemdUnits.0",
                            "$.systemd_units.0.drop_ins -> $.systemdUnits.0.dropins",
                            "$.systemd_units.0.name -> $.systemdUnits.0.unitName",
                            "$.version -> $.version",
                        }));
  EXPECT_EQ(result.Units[0].Name, "a.service");
  EXPECT_TRUE(result.Units[0].DropIns.present());
  EXPECT_FALSE(result.Units[0].Enabled);

  out::Config empty_result;
  auto [empty_set, _] = tr.Translate(none, empty_result);
  // Scalars always; absent lists and optionals never; empty records not.
  EXPECT_EQ(Lines(empty_set), std::vector<std::string>{"$.version -> $.version"});
}

TEST(Translator, FieldsReachedThroughEmbeddedRecordsSitAtTheirOwnKey) {
  src::Config in;
  in.Units.resize(1);
  in.Units[0].Enabled = false;
  Translator tr("yaml", "json", Opts{});
  tr.AddCustomTranslator(translateFile);
  tr.AddCustomTranslator(translateResource);
  out::Config result;
  auto [set, report] = tr.Translate(in, result);
  ASSERT_TRUE(result.Units[0].Enabled.has_value());
  EXPECT_FALSE(*result.Units[0].Enabled);
  auto enabled = set.Lookup(MakePath("json", "systemdUnits", int64_t{0}, "enabledFlag"));
  ASSERT_TRUE(enabled);
  EXPECT_EQ(enabled->From, MakePath("yaml", "systemd_units", int64_t{0}, "enabled"));
}

TEST(Translator, CustomTranslatorsAddBelowTheirPlaceAndReBaseTheirFindings) {
  src::Config in;
  in.Storage.Files.resize(3);
  in.Storage.Files[2].Path = "/etc/motd";
  in.Storage.Files[2].Contents.Inline = "";
  in.Storage.KeyFile = src::Resource{};  // translates to nothing at all
  Translator tr("yaml", "json", Opts{.loud = true});
  tr.AddCustomTranslator(translateFile);
  tr.AddCustomTranslator(translateResource);
  out::Config result;
  auto [set, report] = tr.Translate(in, result);

  EXPECT_EQ(*result.Storage.Files[2].Contents.Source, "data:,");
  auto source = set.Lookup(MakePath("json", "storage", "files", int64_t{2}, "contents", "source"));
  ASSERT_TRUE(source);
  EXPECT_EQ(source->From.String(), "$.storage.files.2.contents.inline");
  EXPECT_TRUE(set.Lookup(MakePath("json", "storage", "files", int64_t{2})));
  EXPECT_TRUE(set.Lookup(MakePath("json", "storage", "files", int64_t{2}, "contents")));
  // The custom translator's empty set: its output is stored, its place unrecorded.
  EXPECT_TRUE(result.Storage.KeyFile.has_value());
  EXPECT_FALSE(set.Lookup(MakePath("json", "storage", "keyFile")));

  std::vector<std::string> texts;
  for (const auto& e : report.Entries) texts.push_back(e.Context.String() + " " + e.Context.Tag + " " + e.Message);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "$.storage.files.0.mode yaml loud",
                       "$.storage.files.1.mode yaml loud",
                       "$.storage.files.2.contents.inline yaml empty inline",
                       "$.storage.files.2.mode yaml loud",
                   }));
}

// A file's contents lie one key step below the file on both sides: their
// pairs are kept with the file's, and the files, translated alike element
// for element, in the list's runs: no file makes a node or an entry.
TEST(Translator, AFieldsRecordIsKeptInItsHoldersEntry) {
  src::Config in;
  in.Storage.Files.resize(50);
  for (src::File& file : in.Storage.Files) {
    file.Path = "/f";
    file.Contents.Inline = "x";
  }
  in.Storage.Files[20].Contents = {};  // another shape: the run breaks there
  Translator tr("yaml", "json", Opts{});
  tr.AddCustomTranslator(translateFile);
  tr.AddCustomTranslator(translateResource);
  out::Config result;
  auto [set, report] = tr.Translate(in, result);
  const PathTable& table = set.Table();
  EXPECT_EQ(table.size(), 3u);  // the root, storage and files
  // $, version, storage and files; each file, its path, contents and source.
  EXPECT_EQ(set.size(), 4u + 50u * 4u - 2u);
  EXPECT_FALSE(set.Lookup(MakePath("json", "storage", "files", int64_t{20}, "contents")));
  EXPECT_EQ(set.Lookup(MakePath("json", "storage", "files", int64_t{21}, "path"))->From.String(),
            "$.storage.files.21.path");

  EXPECT_EQ(set.Lookup(MakePath("json", "storage", "files", int64_t{7}, "contents", "source"))->From.String(),
            "$.storage.files.7.contents.inline");
  // A later addition at a kept place takes it over.
  set.AddTranslation(MakePath("yaml", "elsewhere"), MakePath("json", "storage", "files", int64_t{8}, "contents", "source"));
  EXPECT_EQ(set.Lookup(MakePath("json", "storage", "files", int64_t{8}, "contents", "source"))->From.String(),
            "$.elsewhere");
  for (int64_t i : {7, 9}) {
    EXPECT_EQ(set.Lookup(MakePath("json", "storage", "files", i, "contents", "source"))->From.String(),
              "$.storage.files." + std::to_string(i) + ".contents.inline");
  }
  EXPECT_EQ(set.Lookup(MakePath("json", "storage", "files", int64_t{8}, "path"))->From.String(),
            "$.storage.files.8.path");
  EXPECT_EQ(set.size(), 4u + 50u * 4u - 2u);
}

void firstResource(const src::Resource&, out::Resource& to, const Opts&, Frame&) { to.Source = "first"; }
void secondResource(const src::Resource&, out::Resource& to, const Opts&, Frame&) { to.Source = "second"; }
void otherResource(const other::Resource&, out::Resource& to, const Opts&, Frame&) { to.Source = "other"; }

TEST(Translator, CustomTranslatorsAreChosenByTheExactPairOfKinds) {
  src::Config in;
  in.Storage.KeyFile = src::Resource{};
  Translator tr("yaml", "json", Opts{});
  tr.AddCustomTranslator(otherResource);  // same short name, another kind
  tr.AddCustomTranslator(firstResource);
  tr.AddCustomTranslator(secondResource);
  out::Config result;
  result.Version = "stale";
  tr.Translate(in.Storage.KeyFile, result.Storage.KeyFile);
  EXPECT_EQ(*result.Storage.KeyFile->Source, "first");

  // A custom translator at the root replaces what the output held.
  out::Resource filled;
  filled.Compression = "gzip";
  tr.Translate(*in.Storage.KeyFile, filled);
  EXPECT_FALSE(filled.Compression);
}

TEST(Translator, DefectsStop) {
  src::Config in;
  in.Storage.Files.resize(1);
  Translator plain("yaml", "json", Opts{});
  out::Config result;
  // Pairing is decided for the whole kind, so the stop names the outermost pair.
  EXPECT_DEATH(plain.Translate(in, result), "panic: Translator not defined for Config to Config");
  out::File file;
  EXPECT_DEATH(plain.Translate(in.Storage.Files[0], file), "panic: Translator not defined for File to File");
  Translator tr("yaml", "json", 1);  // options of another kind
  EXPECT_DEATH(tr.AddCustomTranslator(translateFile), "panic: Tried to register invalid translator function");
  EXPECT_DEATH(plain.TranslateRef({}, {}), "panic: Translate needs to be called on pointers");
  record::StringMap a, b;
  EXPECT_DEATH(plain.Translate(a, b), "panic: Encountered invalid kind map\\[string\\]string in config");
}

TEST(Translator, HelpersWithoutAFrameShiftAFreshSet) {
  src::Unit unit;
  unit.Name = "x";
  out::Unit result;
  Translator tr("yaml", "json", Opts{});
  auto [set, report] = Prefixed(tr, int64_t{4}, unit, result);
  EXPECT_EQ(Lines(set), (std::vector<std::string>{"$.4 -> $.4", "$.4.name -> $.4.unitName"}));

  TranslationSet main("yaml", "json");
  context::Report main_report;
  out::Unit again;
  MergeP2(tr, main, main_report, "unit", unit, "unitOut", again);
  EXPECT_EQ(Lines(main), (std::vector<std::string>{"$.unit -> $.unitOut", "$.unit.name -> $.unitOut.unitName"}));
}

// A call site with keys written in the code keeps its kinds' plan and its
// keys' codes between calls: they must follow a new table, and a buffer
// that holds another key at the same address must not be taken for the
// key it held.
TEST(Translator, KeysWrittenInTheCodeFollowTheirTableAndTheirText) {
  Translator tr("yaml", "json", Opts{});
  const record::Text name = record::Text::View("n");
  const record::Optional<int64_t> absent;
  char key[6] = "first";
  for (int run = 0; run < 2; ++run) {
    TranslationSet set("yaml", "json");
    if (run == 1) set.Table().Child(kRoot, "pad");  // other codes for the same keys
    Frame top(set);
    record::Text a, b;
    record::Optional<int64_t> mode = 7;
    std::memcpy(key, "first", 6);
    MergeP2(tr, top, key, name, key, a);
    std::memcpy(key, "other", 6);
    MergeP2(tr, top, key, name, key, b);
    MergeP2(tr, top, "mode", absent, "fileMode", mode);  // nothing there: nothing made
    EXPECT_EQ(a, name);
    EXPECT_EQ(b, name);
    EXPECT_EQ(*mode, 7);
    EXPECT_EQ(Lines(set), (std::vector<std::string>{"$.first -> $.first", "$.other -> $.other"}));
    EXPECT_TRUE(top.report.empty());
  }
}

// A kept translator is handed out again while the options stay the same;
// other options rebuild it, and a use while it is busy gets a fresh one.
TEST(Translator, ReusableKeepsOneTranslatorPerOptions) {
  Reusable<Opts> kept;
  int made = 0;
  auto make = [&made](const Opts& o) {
    ++made;
    return Translator("yaml", "json", o);
  };
  Opts quiet, loud;
  loud.loud = true;
  Translator* first = nullptr;
  {
    auto a = kept.Get(quiet, make);
    first = &*a;
    auto nested = kept.Get(quiet, make);
    EXPECT_NE(&*nested, first);
  }
  { EXPECT_EQ(&*kept.Get(quiet, make), first); }
  EXPECT_EQ(made, 2);
  { kept.Get(loud, make); }
  EXPECT_EQ(made, 3);
}

}  // namespace
}  // namespace sorrel::translate
