#include "decode/suggest.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "record/testing/test_records.hpp"

namespace sorrel::decode {
namespace {

using record::List;
using record::RecordDesc;
using record::TypeOf;

const RecordDesc& DescOf(const record::TypeDesc* type) { return type->Record(); }

struct Case {
  const char* key;
  const char* want;
};

void Check(const RecordDesc& record, std::string_view tag, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(SuggestKey(record, tag, c.key, {}, {}), c.want);
  }
}

// File holds its keys through two levels of embedding: path (Named, in
// Node), overwrite and user (Node), append, contents and mode (FileExtra).
TEST(SuggestKeyTest, NearestKeyOfTheRecord) {
  Check(DescOf(TypeOf<record::testing::File>()), "yaml",
        {
            {"moed", "did you mean \"mode\"?"},             // swap
            {"paht", "did you mean \"path\"?"},             // swap, two embeddings down
            {"overwite", "did you mean \"overwrite\"?"},    // a letter left out
            {"overwrtie_", "did you mean \"overwrite\"?"},  // two slips in a long key
            {"usr", "did you mean \"user\"?"},
            {"contnets", "did you mean \"contents\"?"},
            {"appendd", "did you mean \"append\"?"},
            {"Mode", "did you mean \"mode\"?"},  // a case slip is one
            {"MODE", ""},
            {"mdoe_", ""},  // two slips in a short key are too many
            {"xyz", ""},
            {"", ""},
        });
  // Too short to guess at, however close.
  Check(DescOf(TypeOf<record::testing::Owner>()), "yaml",
        {{"is", ""}, {"nam", "did you mean \"name\"?"}});
}

// Keys are those of the tag; a field without a key for it is no candidate.
TEST(SuggestKeyTest, KeysOfTheTag) {
  const RecordDesc& resource = DescOf(TypeOf<record::testing::Resource>());
  Check(resource, "yaml", {{"inlin", "did you mean \"inline\"?"}});
  Check(resource, "json", {{"inlin", ""}, {"sourc", "did you mean \"source\"?"}});
  Check(resource, "toml", {{"sourc", ""}});
}

struct ModeFirst {
  record::Text Mode;
  record::Text Node;
  record::Text ModeA;
  SORREL_RECORD(ModeFirst);
};
SORREL_DESCRIBE(ModeFirst, SORREL_YAML(Mode, "mode"), SORREL_YAML(Node, "node"),
                SORREL_YAML(ModeA, "mode_a"))

struct NodeFirst {
  record::Text Node;
  record::Text Mode;
  SORREL_RECORD(NodeFirst);
};
SORREL_DESCRIBE(NodeFirst, SORREL_YAML(Node, "node"), SORREL_YAML(Mode, "mode"))

// "tode" is one from `mode` and `node`: the field declared first wins,
// whatever the alphabet says; "mode_b" is two from `mode` and one from the
// later `mode_a`, and the nearer one wins.
TEST(SuggestKeyTest, TiesGoToTheEarlierField) {
  Check(DescOf(TypeOf<ModeFirst>()), "yaml",
        {{"tode", "did you mean \"mode\"?"}, {"mode_b", "did you mean \"mode_a\"?"}});
  Check(DescOf(TypeOf<NodeFirst>()), "yaml", {{"tode", "did you mean \"node\"?"}});
}

// A huge key is refused by its length alone, and odd bytes are just bytes.
TEST(SuggestKeyTest, HugeAndOddKeys) {
  const RecordDesc& file = DescOf(TypeOf<record::testing::File>());
  EXPECT_EQ(SuggestKey(file, "yaml", std::string(1 << 20, 'm'), {}, {}), "");
  EXPECT_EQ(SuggestKey(file, "yaml", std::string("mo\0e", 4), {}, {}), "did you mean \"mode\"?");
  EXPECT_EQ(SuggestKey(file, "yaml", "mod\xff", {}, {}), "did you mean \"mode\"?");
}

// Two versions of a small schema: the newer file has `node`, the newer root
// `extra`; both reach their files through a list and an optional.
struct OldFile {
  record::Text Path;
  record::Optional<int64_t> Mode;
  SORREL_RECORD(OldFile);
};
SORREL_DESCRIBE(OldFile, SORREL_YAML(Path, "path"), SORREL_YAML(Mode, "mode"))

struct NewFile : OldFile {
  record::Optional<record::Text> Node;
  SORREL_RECORD(NewFile);
};
SORREL_DESCRIBE(NewFile, SORREL_EMBED(OldFile), SORREL_YAML(Node, "node"))

struct OldRoot {
  List<OldFile> Files;
  std::optional<OldFile> Main;
  record::Text Name;
  SORREL_RECORD(OldRoot);
};
SORREL_DESCRIBE(OldRoot, SORREL_YAML(Files, "files"), SORREL_YAML(Main, "main"),
                SORREL_YAML(Name, "name"))

struct NewRoot {
  List<NewFile> Files;
  std::optional<NewFile> Main;
  record::Text Name;
  record::Optional<record::Text> Extra;
  SORREL_RECORD(NewRoot);
};
SORREL_DESCRIBE(NewRoot, SORREL_YAML(Files, "files"), SORREL_YAML(Main, "main"),
                SORREL_YAML(Name, "name"), SORREL_YAML(Extra, "extra"))

TEST(SuggestKeyTest, KnownFromTheOldestNewerVersion) {
  const OtherVersion newer[] = {
      {"bird", "1.1.0", TypeOf<OldRoot>()},
      {"bird", "1.2.0", TypeOf<NewRoot>()},
      {"bird", "2.0.0-experimental", TypeOf<NewRoot>()},
  };
  const RecordDesc& root = DescOf(TypeOf<OldRoot>());
  const RecordDesc& file = DescOf(TypeOf<OldFile>());
  const std::string_view files[] = {"files"}, main[] = {"main"}, name[] = {"name"},
                         gone[] = {"gone"}, deep[] = {"files", "path"};
  struct KnownCase {
    const char* what;
    const RecordDesc& record;
    std::span<const std::string_view> fields;
    const char* key;
    const char* want;
  } cases[] = {
      {"at the root", root, {}, "extra", "known from bird 1.2.0"},
      // `node` is also one from `mode`: a key a newer version reads is no slip.
      {"through a list", file, files, "node", "known from bird 1.2.0"},
      {"through an optional", file, main, "node", "known from bird 1.2.0"},
      {"not in the newer record", file, files, "extra", ""},
      {"near a key of the newer record only", file, files, "nod", ""},
      {"the place is no record there", file, name, "node", "did you mean \"mode\"?"},
      {"the place is missing there", file, gone, "node", "did you mean \"mode\"?"},
      {"past a text", file, deep, "node", "did you mean \"mode\"?"},
  };
  for (const KnownCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SuggestKey(c.record, "yaml", c.key, c.fields, newer), c.want);
  }
  // The newest version alone, or none.
  EXPECT_EQ(SuggestKey(root, "yaml", "extra", {}, std::span(newer).last(1)),
            "known from bird 2.0.0-experimental");
  EXPECT_EQ(SuggestKey(root, "yaml", "extra", {}, {}), "");
  // Only the version's own tag counts.
  EXPECT_EQ(SuggestKey(root, "json", "extra", {}, newer), "");
}

}  // namespace
}  // namespace sorrel::decode
