#include "record/record.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "record/testing/test_records.hpp"

namespace sorrel::record {
namespace {

using namespace testing;

std::vector<std::string> FlatNames(const RecordDesc& d, std::string_view tag) {
  std::vector<std::string> out;
  for (const FlatField& f : GetFields(d)) out.emplace_back(FieldName(*f.field, tag));
  return out;
}

TEST(RecordDescTest, FieldsKeysAndFlags) {
  const RecordDesc& d = Storage::Describe();
  EXPECT_EQ(d.name, "Storage");
  ASSERT_EQ(d.fields.size(), 4u);
  EXPECT_EQ(d.fields[0].name, "Files");
  EXPECT_EQ(d.fields[0].yaml_key, "files");
  EXPECT_EQ(d.fields[0].json_key, "files");
  EXPECT_TRUE(d.fields[0].omit_empty());
  EXPECT_TRUE(d.fields[3].auto_skip());
  EXPECT_FALSE(d.fields[3].omit_empty());
  EXPECT_EQ(FieldName(d.fields[3], "json"), "");
  EXPECT_EQ(FieldName(d.fields[3], ""), "Trees");
  EXPECT_EQ(FieldName(d.fields[3], "other"), "");
}

TEST(RecordDescTest, FlattensEmbeddedRecordsInPlace) {
  EXPECT_EQ(FlatNames(File::Describe(), "yaml"),
            (std::vector<std::string>{"path", "overwrite", "user", "append", "contents", "mode"}));
  EXPECT_EQ(FlatNames(VariantRoot::Describe(), "json"),
            (std::vector<std::string>{"version", "variant", "storage", "meta", "labels", "count",
                                      "enabled", "extra"}));
  EXPECT_EQ(File::Describe().FindFlat("yaml", "mode"), 5);
  EXPECT_EQ(File::Describe().FindFlat("yaml", "nope"), -1);
  // Resource's Inline has no JSON key: no key, not even the empty one, names it.
  EXPECT_EQ(Resource::Describe().FindFlat("json", ""), -1);
  EXPECT_EQ(Resource::Describe().FindFlat("", "Inline"), 1);
}

TEST(RecordDescTest, AccessThroughTheDescriptionReachesTheTypedFields) {
  File f;
  const auto& flat = GetFields(File::Describe());
  *static_cast<Text*>(flat[0].Get(&f)) = "/etc/motd";
  *static_cast<Optional<int64_t>*>(flat[5].Get(&f)) = 420;
  auto* append = static_cast<List<Resource>*>(flat[3].Get(&f));
  append->emplace_back();
  EXPECT_EQ(f.Path, "/etc/motd");
  EXPECT_EQ(f.Mode, 420);
  EXPECT_EQ(f.Append.size(), 1u);
}

TEST(RecordDescTest, KindsHaveOneIdentityEach) {
  EXPECT_EQ(TypeOf<Device>(), TypeOf<Device>());
  EXPECT_NE(TypeOf<Device>(), TypeOf<Text>());
  EXPECT_NE(TypeOf<Device>(), TypeOf<Label>());
  EXPECT_EQ(TypeOf<Device>()->kind, TypeKind::String);
  EXPECT_EQ(TypeOf<Device>()->name, "Device");
  EXPECT_EQ(TypeOf<List<Device>>()->name, "[]Device");
  EXPECT_EQ(TypeOf<std::optional<Meta>>()->name, "*Meta");
  EXPECT_EQ(&TypeOf<List<File>>()->Elem(), TypeOf<File>());
  EXPECT_EQ(TypeOf<StringMap>()->kind, TypeKind::Map);
  EXPECT_NE(TypeOf<Device>()->validate, nullptr);
  EXPECT_EQ(TypeOf<Label>()->validate, nullptr);
}

TEST(CapabilityTest, FoundOnTheRecordOrThroughEmbeddedRecords) {
  File f;
  f.Path = "/a";
  // File's own check.
  auto v = FindValidate(File::Describe(), &f);
  ASSERT_TRUE(v);
  EXPECT_EQ(v.part, &f);
  // Key two levels down (File -> Node -> Named), run on the embedded part.
  EXPECT_EQ(CallKey(Ref(f)), "/a");
  Link l;
  l.Path = "/l";
  EXPECT_EQ(CallKey(Ref(l)), "/l");
  EXPECT_FALSE(FindValidate(Link::Describe(), &l));
  // IgnoreDuplicates of the second embedded record answers for File.
  auto ign = FindIgnoreDuplicates(File::Describe(), &f);
  ASSERT_TRUE(ign);
  EXPECT_EQ(ign.fn(ign.part), (NameSet{"Append"}));
  EXPECT_EQ(ign.part, static_cast<const FileExtra*>(&f));  // run on the embedded part
  EXPECT_TRUE(FindMergedKeys(Storage::Describe(), nullptr));
  EXPECT_FALSE(FindMergedKeys(Root::Describe(), nullptr));
  EXPECT_EQ(CallKey(Ref(Device("/dev/sda"))), "/dev/sda");
}

// Shapes for the embedded look-up: the shallowest depth that has an
// operation decides, and two at that depth cancel out.
struct Deep {
  record::Text D;
  std::string Key() const { return "deep"; }
  context::Report Validate(const context::ContextPath&) const { return {}; }
  SORREL_RECORD(Deep);
};
SORREL_DESCRIBE(Deep, SORREL_FIELD(D, "d", "d"))
struct Middle : Deep {
  SORREL_RECORD(Middle);
};
SORREL_DESCRIBE(Middle, SORREL_EMBED(Deep))
struct Near {
  record::Text N;
  std::string Key() const { return "near"; }
  context::Report Validate(const context::ContextPath&) const { return {}; }
  SORREL_RECORD(Near);
};
SORREL_DESCRIBE(Near, SORREL_FIELD(N, "n", "n"))
struct Mixed : Near, Middle {
  SORREL_RECORD(Mixed);
};
SORREL_DESCRIBE(Mixed, SORREL_EMBED(Near), SORREL_EMBED(Middle))
struct Twins : Near, Deep {
  SORREL_RECORD(Twins);
};
SORREL_DESCRIBE(Twins, SORREL_EMBED(Near), SORREL_EMBED(Deep))

// Descriptions, flattened fields, capability chains and kind names are
// worked out by the compiler: a run meets them ready, and a slip that made
// any of them a run-time computation again would stop these from building.
static_assert(internal::Description<File>::desc.Flat().size() == 6);
static_assert(internal::Description<File>::desc.Flat()[5].field->yaml_key == "mode");
static_assert(internal::Description<File>::desc.Flat()[0].depth == 2);  // File > Node > Named
static_assert(internal::Description<Mixed>::desc.key_chain.depth == 1);
static_assert(internal::Description<Twins>::desc.key_chain.depth == 0);  // none found
static_assert(internal::kTypeDesc<List<std::optional<Meta>>>.name == "[]*Meta");

TEST(CapabilityTest, TheShallowestEmbeddedRecordDecides) {
  Mixed m;
  EXPECT_EQ(CallKey(Ref(m)), "near");  // Near at depth 1 beats Deep at depth 2
  auto v = FindValidate(Mixed::Describe(), &m);
  ASSERT_TRUE(v);
  EXPECT_EQ(v.part, static_cast<const Near*>(&m));
  Twins t;
  EXPECT_FALSE(FindValidate(Twins::Describe(), &t));  // two at depth 1
  EXPECT_FALSE(FindKey(Twins::Describe(), &t));
  EXPECT_EQ(CallKey(Ref(Middle{})), "deep");
}

namespace qualified {
struct Inner {
  record::Text X;
  SORREL_RECORD(Inner);
};
}  // namespace qualified
SORREL_DESCRIBE(qualified::Inner, SORREL_FIELD(X, "x", "x"))
struct Outer : qualified::Inner {
  SORREL_RECORD(Outer);
};
SORREL_DESCRIBE(Outer, SORREL_EMBED(qualified::Inner))

TEST(RecordDescTest, KindNamesAreUnqualifiedHoweverWritten) {
  EXPECT_EQ(qualified::Inner::Describe().name, "Inner");
  EXPECT_EQ(TypeOf<qualified::Inner>()->name, "Inner");
  EXPECT_EQ(TypeOf<List<qualified::Inner>>()->name, "[]Inner");
  EXPECT_EQ(Outer::Describe().fields[0].name, "Inner");
}

// One record written over a kind that is optional in one version and plain
// in another carries each version's own text, and the other extras beside it.
template <typename TargetKind>
struct Pointer {
  TargetKind Target;
  SORREL_RECORD(Pointer);
};
template <typename TargetKind>
SORREL_DESCRIBE(Pointer<TargetKind>,
                SORREL_YAML(Target, "target",
                            DocByKind<TargetKind>("May be left out", "Always written"), kAutoSkip))

TEST(RecordDescTest, DescriptionChosenByTheFieldsKind) {
  const FieldDesc& optional = Pointer<Optional<Text>>::Describe().fields[0];
  const FieldDesc& plain = Pointer<Text>::Describe().fields[0];
  EXPECT_EQ(optional.doc, "May be left out");
  EXPECT_EQ(plain.doc, "Always written");
  EXPECT_TRUE(plain.auto_skip());
  EXPECT_EQ(plain.accepted, nullptr);
}

TEST(CapabilityTest, RulesTakingChecksAreFoundLikeOthers) {
  Mirror m;
  auto v = FindValidate(Mirror::Describe(), &m);
  ASSERT_TRUE(v);
  EXPECT_EQ(v.part, static_cast<const Fetch*>(&m));
  SchemeRules rules;
  rules.AllowedScheme = "https";
  EXPECT_EQ(v.fn(v.part, context::ContextPath("json"), &rules).String(),
            "error at $.url: invalid url scheme\n");
}

TEST(CapabilityDeathTest, ElementWithoutIdentityPanics) {
  Owner o;
  EXPECT_EXIT(CallKey(Ref(o)), ::testing::ExitedWithCode(2), "panic: list element of kind Owner");
}

TEST(EmptinessTest, ListPresenceAndOptionals) {
  Root r;
  EXPECT_TRUE(IsEmpty(Ref(r)));
  r.Storage.Files.set_present();
  EXPECT_FALSE(IsEmpty(Ref(r)));           // a present empty list is not empty
  EXPECT_TRUE(IsZeroForOmission(Ref(r)));  // but the JSON writer omits it
  Root q;
  q.Meta.emplace();
  EXPECT_FALSE(IsEmpty(Ref(q)));  // a present optional is never empty
  Meta m;
  m.Labels["a"] = "b";
  EXPECT_FALSE(IsEmpty(Ref(m)));
  File f;
  f.Overwrite = false;
  EXPECT_FALSE(IsEmpty(Ref(f)));
}

TEST(ListTest, PresenceSurvivesCopiesAndComparesInEquality) {
  List<int64_t> absent, empty;
  empty.set_present();
  EXPECT_FALSE(absent.present());
  EXPECT_TRUE(empty.present());
  EXPECT_NE(absent, empty);
  List<int64_t> copy = empty;
  EXPECT_TRUE(copy.present());
  List<int64_t> filled{1, 2};
  EXPECT_TRUE(filled.present());
}

}  // namespace
}  // namespace sorrel::record
