#include "context/validate/validate.hpp"

#include <gtest/gtest.h>

#include "record/testing/test_records.hpp"

namespace sorrel::context {
namespace {

using namespace record::testing;

File MakeFile(std::string path) {
  File f;
  f.Path = std::move(path);
  return f;
}

TEST(ValidateCustomTest, VisitsEveryValueInWalkOrder) {
  Root root;
  root.Storage.Files.push_back(MakeFile(""));
  root.Storage.Files[0].User.ID = 1;
  root.Storage.Files[0].User.Name = "core";
  root.Storage.Devices = {"/dev/sda", "sdb"};
  Report r = ValidateWith(root, "json", DefaultValidator);
  EXPECT_EQ(r.String(),
            "error at $.storage.files.0.path: path not specified\n"
            "error at $.storage.files.0.user: cannot set both id and name\n"
            "error at $.storage.devices.1: device not absolute\n");
}

// A walk told what its check looks at skips the rest, and finds the same.
TEST(ValidateCustomTest, AWalkWithAnInterestFindsTheSame) {
  Root root;
  root.Storage.Files.push_back(MakeFile(""));
  root.Storage.Files.push_back(MakeFile("/a"));
  root.Storage.Files.push_back(MakeFile("/a"));
  root.Storage.Files[0].User.ID = 1;
  root.Storage.Files[0].User.Name = "core";
  root.Storage.Devices = {"/dev/sda", "sdb", "sdb"};
  struct Case {
    CheckFn check;
    Interest interest;
  } cases[] = {{DefaultValidator, ValidatesItself}, {ValidateDups, HoldsLists}};
  std::vector<Check> together;
  for (const Case& c : cases) {
    const std::string all = ValidateWith(root, "json", c.check).String();
    EXPECT_NE(all, "");
    EXPECT_EQ(ValidateWith(root, "json", c.check, c.interest).String(), all);
    together.push_back({c.check, c.interest});
  }
  // Several checks in one walk: each gets what its own walk would.
  together.push_back({DefaultValidator, nullptr});
  std::vector<std::vector<Entry>> each = ValidateEach(record::Ref(root), "json", together);
  ASSERT_EQ(each.size(), 3u);
  for (size_t k = 0; k < together.size(); ++k) {
    Report r;
    r.Entries = each[k];
    EXPECT_EQ(r.String(), ValidateWith(root, "json", together[k].fn).String()) << k;
  }
  // Counting the calls shows what is skipped: only kinds of interest.
  int calls = 0;
  CheckFn count = [&calls](record::ConstValueRef, const ContextPath&) {
    ++calls;
    return Report{};
  };
  ValidateWith(root, "json", count, IsRecord);
  int records = 0;
  CheckFn countRecords = [&records](record::ConstValueRef v, const ContextPath&) {
    records += v.type->kind == record::TypeKind::Record;
    return Report{};
  };
  ValidateWith(root, "json", countRecords);
  EXPECT_EQ(calls, records);
}

// The walk runs the checks it knows without going through their
// functions; wrapped in a function it does not know, each finds the same.
TEST(ValidateCustomTest, KnownChecksFindWhatTheirFunctionsFind) {
  Root root;
  root.Storage.Files = {MakeFile(""), MakeFile("/a"), MakeFile("/a")};
  root.Storage.Files[1].User.ID = 1;
  root.Storage.Files[1].User.Name = "core";
  root.Storage.Devices = {"sdb", "sdb"};
  Mirror m;
  m.URL = "https://a";
  m.Fallbacks = {Fetch{"gs://b"}, Fetch{"gs://c"}};
  SchemeRules rules;
  rules.AllowedScheme = "https";
  const CheckFn with_rules = DefaultValidatorFor(rules);
  struct Case {
    const char* name;
    CheckFn check;
    Interest interest;
  } cases[] = {{"own", DefaultValidator, ValidatesItself},
               {"own, every kind", DefaultValidator, nullptr},
               {"dups", ValidateDups, HoldsLists},
               {"dups, every kind", ValidateDups, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckFn wrapped = [&c](record::ConstValueRef v, const ContextPath& p) { return c.check(v, p); };
    const std::string known = ValidateWith(root, "json", c.check, c.interest).String();
    EXPECT_NE(known, "");
    EXPECT_EQ(known, ValidateWith(root, "json", wrapped, c.interest).String());
  }
  CheckFn wrapped = [&](record::ConstValueRef v, const ContextPath& p) { return with_rules(v, p); };
  const std::string known = ValidateWith(m, "json", with_rules, ValidatesItself).String();
  EXPECT_EQ(known, "error at $.fallbacks.0.url: invalid url scheme\n"
                   "error at $.fallbacks.1.url: invalid url scheme\n");
  EXPECT_EQ(known, ValidateWith(m, "json", wrapped, ValidatesItself).String());
}

// A record kind that holds a Storage without being a Root.
struct Holder {
  Storage Inner;
  SORREL_RECORD(Holder);
};
SORREL_DESCRIBE(Holder, SORREL_FIELD(Inner, "inner", "inner"))

// What one walk works out about a kind (nothing of its own to check, but
// something below) holds for every later walk that meets the kind elsewhere.
TEST(ValidateCustomTest, LaterWalksOfOtherKindsUseWhatEarlierOnesWorkedOut) {
  Root root;
  root.Storage.Files = {MakeFile("")};
  const std::string first = ValidateWith(root, "json", DefaultValidator, ValidatesItself).String();
  EXPECT_EQ(first, "error at $.storage.files.0.path: path not specified\n");
  EXPECT_EQ(ValidateWith(root, "json", DefaultValidator, ValidatesItself).String(), first);
  Holder h;
  h.Inner.Files = {MakeFile("")};
  EXPECT_EQ(ValidateWith(h, "json", DefaultValidator, ValidatesItself).String(),
            "error at $.inner.files.0.path: path not specified\n");
}

TEST(ValidateCustomTest, HandsTheVersionRulesToEveryCheckThatTakesThem) {
  Mirror m;
  m.URL = "gs://a";
  m.Fallbacks = {Fetch{"https://b"}, Fetch{"gs://c"}};
  SchemeRules newer, older;
  newer.AllowedScheme = "gs";
  older.AllowedScheme = "https";
  EXPECT_EQ(ValidateWith(m, "json", DefaultValidatorFor(newer)).String(),
            "error at $.fallbacks.0.url: invalid url scheme\n");
  EXPECT_EQ(ValidateWith(m, "json", DefaultValidatorFor(older)).String(),
            "error at $.url: invalid url scheme\n"
            "error at $.fallbacks.1.url: invalid url scheme\n");
  // Rules-free checks run as before under either.
  Root root;
  root.Storage.Devices = {"sdb"};
  EXPECT_EQ(ValidateWith(root, "json", DefaultValidatorFor(newer)).String(),
            "error at $.storage.devices.0: device not absolute\n");
}

TEST(ValidateCustomDeathTest, ARecordNeedingRulesWithoutThemIsADefect) {
  Fetch f;
  EXPECT_EXIT(ValidateWith(f, "json", DefaultValidator), ::testing::ExitedWithCode(2),
              "panic: Fetch was validated without the rules of its schema version");
  // Rules of another kind are no better than none.
  struct OtherRules : record::Rules {};
  OtherRules other;
  EXPECT_EXIT(ValidateWith(f, "json", DefaultValidatorFor(other)), ::testing::ExitedWithCode(2),
              "panic: Fetch was validated without the rules");
}

TEST(ValidateCustomTest, OptionalsAndTheirContentsShareOnePath) {
  Root root;
  root.Meta.emplace();
  std::vector<std::string> seen;
  CheckFn record_paths = [&](record::ConstValueRef v, const ContextPath& p) {
    if (p.Len() == 1) seen.push_back(p.String() + " " + v.type->name);
    return Report{};
  };
  ValidateWith(root, "yaml", record_paths);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "$.version string", "$.variant string", "$.storage Storage", "$.meta *Meta",
                      "$.meta Meta", "$.labels []Label", "$.count int64", "$.enabled bool"}));
  seen.clear();
  ValidateWith(Root{}, "yaml", record_paths);
  EXPECT_EQ(seen.size(), 7u);  // an absent optional is checked but not entered
  EXPECT_TRUE(ValidateCustom(record::ConstValueRef(), "yaml", record_paths).empty());
}

TEST(ValidateDupsTest, LaterOccurrencesAreReportedAtTheirIndex) {
  Root root;
  auto& s = root.Storage;
  s.Files = {MakeFile("/a"), MakeFile("/b"), MakeFile("/a"), MakeFile("/a")};
  s.Files[0].Append = {Resource{"x", {}}, Resource{"x", {}}};  // exempt list
  s.Links.push_back(Link{});
  s.Links[0].Path = "/b";  // shares the "Node" identity space with files
  s.Devices = {"/d", "/d"};
  Report r = ValidateWith(root, "json", ValidateDups);
  EXPECT_EQ(r.String(),
            "error at $.storage.files.2: duplicate entry defined\n"
            "error at $.storage.files.3: duplicate entry defined\n"
            "error at $.storage.links.0: duplicate entry defined\n"
            "error at $.storage.devices.1: duplicate entry defined\n");
}

// Identities count within their own space only, and the check keeps no
// memory of one record for the next: a large list first, then small ones.
TEST(ValidateDupsTest, SpacesAndRecordsKeepApart) {
  Root big;
  constexpr int kFiles = 100000;
  for (int i = 0; i < kFiles; ++i) big.Storage.Files.push_back(MakeFile("/f/" + std::to_string(i)));
  big.Storage.Files.push_back(MakeFile("/f/77"));
  big.Storage.Files.push_back(MakeFile("/f/" + std::to_string(kFiles - 1)));
  big.Storage.Devices = {"/f/77", "/f/78"};  // another space: no duplicates
  EXPECT_EQ(ValidateWith(big, "json", ValidateDups).String(),
            "error at $.storage.files.100000: duplicate entry defined\n"
            "error at $.storage.files.100001: duplicate entry defined\n");

  Root small;
  small.Storage.Files = {MakeFile("/f/77"), MakeFile("/g")};
  small.Storage.Links.push_back(Link{});
  small.Storage.Links[0].Path = "/f/78";
  EXPECT_EQ(ValidateWith(small, "json", ValidateDups).String(), "");
  small.Storage.Links.push_back(Link{});
  small.Storage.Links[1].Path = "/g";
  EXPECT_EQ(ValidateWith(small, "json", ValidateDups).String(),
            "error at $.storage.links.1: duplicate entry defined\n");
}

}  // namespace
}  // namespace sorrel::context
