/*
 * Merges small hand-built configs and checks both the merged values and the source path recorded
 * for places in the result. The generated side goes in as parent and the user side as child, each
 * with its own translation set, and the returned set is read back through SourceOf. Argument order
 * matters: the child's values and attributions win, so swapping the sides changes the expected
 * results.
 */
#include "base/util/merge.hpp"

#include <gtest/gtest.h>

#include "plinth/config/v3_4_experimental/types/config.hpp"

namespace sorrel::base::util {
namespace {

namespace out = plinth::v3_4_experimental;
using context::ContextPath;
using translate::TranslationSet;

ContextPath Y(std::vector<context::PathElement> e) { return ContextPath("yaml", std::move(e)); }
ContextPath J(std::vector<context::PathElement> e) { return ContextPath("json", std::move(e)); }

// A place without a source reads as "none", so a missing attribution shows up as a plain string
// mismatch.
std::string SourceOf(const TranslationSet& set, std::vector<context::PathElement> to) {
  auto t = set.Lookup(J(std::move(to)));
  return t ? t->From.String() : "none";
}

// A generated unit and a user unit of the same name: the user's fields win,
// and so do their attributions; what only the generated unit has keeps the
// generated attribution.
TEST(MergeTranslatedConfigs, ChildAttributionsWinParentsFillTheRest) {
  out::Config generated;
  out::Unit g;
  g.Name = "var.mount";
  g.Contents = "[Mount]";
  g.Enabled = true;
  generated.Systemd.Units.push_back(g);
  TranslationSet gset("yaml", "json");
  gset.AddTranslation(Y({"storage", "filesystems"}), J({"systemd"}));
  gset.AddTranslation(Y({"storage", "filesystems"}), J({"systemd", "units"}));
  // No entry here names contents itself; the check on contents below relies on this call covering
  // the fields of g.
  gset.AddFromCommonSource(Y({"storage", "filesystems", 0, "with_mount_unit"}),
                           J({"systemd", "units", 0}), record::Ref(g));

  out::Config user;
  out::Unit u;
  u.Name = "var.mount";
  u.Enabled = false;
  user.Systemd.Units.push_back(u);
  // Built on the parent set's table, so ApplyTranscript looks paths up in both sets directly,
  // without copying either.
  TranslationSet uset("yaml", "json", gset.SharedTable());
  uset.AddTranslation(Y({"systemd", "units", 0, "name"}), J({"systemd", "units", 0, "name"}));
  uset.AddTranslation(Y({"systemd", "units", 0, "enabled"}), J({"systemd", "units", 0, "enabled"}));
  // Both sets now have a source for unit 0, so this entry decides a real conflict. Contents gets
  // no user entry and must fall back to the parent's.
  uset.AddTranslation(Y({"systemd", "units", 0}), J({"systemd", "units", 0}));

  auto [merged, set] = MergeTranslatedConfigs(std::move(generated), gset, std::move(user), uset);
  ASSERT_EQ(merged.Systemd.Units.size(), 1u);
  EXPECT_EQ(merged.Systemd.Units[0].Contents, std::optional<std::string>("[Mount]"));
  EXPECT_EQ(merged.Systemd.Units[0].Enabled, std::optional<bool>(false));
  EXPECT_EQ(SourceOf(set, {"systemd", "units", 0, "enabled"}), "$.systemd.units.0.enabled");
  EXPECT_EQ(SourceOf(set, {"systemd", "units", 0, "name"}), "$.systemd.units.0.name");
  EXPECT_EQ(SourceOf(set, {"systemd", "units", 0}), "$.systemd.units.0");
  EXPECT_EQ(SourceOf(set, {"systemd", "units", 0, "contents"}),
            "$.storage.filesystems.0.with_mount_unit");
  EXPECT_EQ(SourceOf(set, {"systemd"}), "$.storage.filesystems");
  EXPECT_EQ(set.SharedTable(), uset.SharedTable());
}

// Sets of separate tables merge the same way.
TEST(MergeTranslatedConfigs, ParentSetOfAnotherTable) {
  out::Config generated, user;
  generated.Storage.Raid.push_back({});
  generated.Storage.Raid[0].Name = "md";
  // The default tables differ, so the parent set is copied into the child's table before its paths
  // are looked up.
  TranslationSet gset("yaml", "json");
  gset.AddTranslation(Y({"boot_device", "mirror"}), J({"storage", "raid", 0, "name"}));
  TranslationSet uset("yaml", "json");
  auto [merged, set] = MergeTranslatedConfigs(generated, gset, user, uset);
  EXPECT_EQ(SourceOf(set, {"storage", "raid", 0, "name"}), "$.boot_device.mirror");
  // Neither set has an entry for storage itself, and a source on a nested place does not spread
  // upwards.
  EXPECT_EQ(SourceOf(set, {"storage"}), "none");
}

TEST(MergeTranslatedConfigsDeathTest, MismatchedTags) {
  out::Config a, b;
  TranslationSet x("yaml", "json"), y("json", "yaml");
  // The pipes are escaped because the expected message is matched as a regular expression.
  EXPECT_EXIT(MergeTranslatedConfigs(a, x, b, y), ::testing::ExitedWithCode(2),
              "panic: mismatched translation tags, yaml != json \\|\\| json != yaml");
}

}  // namespace
}  // namespace sorrel::base::util
