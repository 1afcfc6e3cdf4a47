#include "schema/model.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sorrel::schema {
namespace {

const Document& Find(std::string_view variant, std::string_view version) {
  for (const Document& d : Documents()) {
    if (d.variant == variant && d.version == version) return d;
  }
  ADD_FAILURE() << "no document " << variant << " " << version;
  return Documents().front();
}

const Key* KeyAt(const Document& d, std::string_view place, std::string_view key) {
  for (const Record& r : d.records) {
    if (r.place != place) continue;
    for (const Key& k : r.keys) {
      if (k.name == key) return &k;
    }
  }
  return nullptr;
}

std::string Where(const Document& d, const Record& r, const Key& k) {
  return std::string(d.variant) + " " + std::string(d.version) + ": " +
         (r.place.empty() ? "" : r.place + ".") + std::string(k.name);
}

// Every key a document may hold says what it means; a key whose kind is
// not the newer version's (required where it became optional, a record
// that may be absent) says so itself rather than borrowing the newer text.
TEST(Model, EveryKeyIsDescribed) {
  ASSERT_EQ(Documents().size(), 10u);
  for (const Document& d : Documents()) {
    for (const Record& r : d.records) {
      for (const Key& k : r.keys) {
        EXPECT_FALSE(k.doc.empty()) << Where(d, r, k) << " has no description";
        if (!k.lender) continue;
        const Shape own = ShapeOf(k.Type()), newer = ShapeOf(k.lender->Type());
        EXPECT_TRUE(own.value->kind == newer.value->kind && own.list == newer.list &&
                    own.optional == newer.optional)
            << Where(d, r, k) << " differs from the newer version's key and needs its own text";
      }
    }
  }
}

// A description goes into JSON, roff and Markdown as it is: one line of
// printable ASCII, a fragment that starts with a capital letter and has no
// closing period.
TEST(Model, DescriptionsAreOneLineOfPlainText) {
  for (const Document& d : Documents()) {
    for (const Record& r : d.records) {
      for (const Key& k : r.keys) {
        if (k.doc.empty()) continue;
        bool plain = true;
        for (char c : k.doc) plain &= c >= ' ' && c <= '~';
        EXPECT_TRUE(plain && k.doc.front() >= 'A' && k.doc.front() <= 'Z' && k.doc.back() != '.')
            << Where(d, r, k) << ": " << k.doc;
      }
    }
  }
}

TEST(Model, PlacesVersionsAndOutputs) {
  const Document& skua = Find("skua", "1.5.0-experimental");
  EXPECT_EQ(skua.spec, "3.4.0-experimental");
  EXPECT_EQ(skua.records.front().place, "");
  struct Case {
    std::string_view path, since;
  };
  // A resource's compression is as old as a file's contents, and younger
  // than the configs to merge, though both are one record kind today.
  for (const Case& c : {Case{"variant", "1.0.0"}, Case{"kernel_arguments", "1.4.0"},
                        Case{"boot_device", "1.3.0"}, Case{"storage.luks", "1.2.0"},
                        Case{"storage.disks[].partitions[].resize", "1.2.0"},
                        Case{"plinth.config.merge[].local", "1.1.0"},
                        Case{"plinth.config.merge[].compression", "1.1.0"},
                        Case{"storage.files[].contents.compression", "1.0.0"},
                        Case{"storage.luks[].clevis.tang[].url", "1.2.0"}}) {
    const Place* p = skua.Find(c.path);
    ASSERT_NE(p, nullptr) << c.path;
    EXPECT_EQ(p->since, c.since) << c.path;
  }
  EXPECT_EQ(Find("skua", "1.0.0").spec, "3.0.0");
  EXPECT_EQ(Find("albatross", "4.10.0-experimental").Find("storage.luks")->since, "4.8.0");
  EXPECT_EQ(Find("heron", "0.1.0").Find("storage.luks")->since, "0.1.0");
  // Every place's parent holds it.
  for (const Place& p : skua.places) {
    if (p.parent < 0) continue;
    const Place& parent = skua.places[static_cast<size_t>(p.parent)];
    EXPECT_EQ(p.path.rfind(parent.path, 0), 0u) << p.path;
    EXPECT_GE(skua.KeyOf(parent).record, 0) << parent.path;
  }
}

// What the checks accept follows the version's output: 3.2.0 knows no
// filesystem format "none", nor 3.0.0 the hash function sha256.
TEST(Model, AcceptedFollowsTheOutput) {
  auto formats = [](const Document& d) {
    const Key* k = KeyAt(d, "storage.filesystems[]", "format");
    EXPECT_TRUE(k && k->accepted);
    std::string all;
    for (std::string_view v : k->accepted->values) all += std::string(v) + ",";
    return all;
  };
  EXPECT_EQ(formats(Find("skua", "1.5.0-experimental")), "xfs,ext4,none,swap,vfat,btrfs,,");
  EXPECT_EQ(formats(Find("skua", "1.3.0")), "xfs,ext4,swap,vfat,btrfs,,");
  const Key* hash = KeyAt(Find("skua", "1.0.0"), "plinth.config.merge[].verification", "hash");
  ASSERT_TRUE(hash && hash->accepted);
  EXPECT_EQ(hash->accepted->pattern, "^(sha512-.{128})$");
}

}  // namespace
}  // namespace sorrel::schema
