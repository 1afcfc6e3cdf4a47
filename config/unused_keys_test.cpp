// The keys a decoding passes over, for every variant version's root: the
// decoder's warnings against the walk over the position tree, entry for
// entry and in the same order, on every golden input and on small documents
// made for the corners (aliases, anchors, merge keys, repeats, nulls,
// records of the wrong shape, embedded records, the top level).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/albatross/v4_10_exp/albatross.hpp"
#include "config/albatross/v4_8/albatross.hpp"
#include "config/albatross/v4_9/albatross.hpp"
#include "config/heron/v0_1/heron.hpp"
#include "config/skua/v1_0/skua.hpp"
#include "config/skua/v1_1/skua.hpp"
#include "config/skua/v1_2/skua.hpp"
#include "config/skua/v1_3/skua.hpp"
#include "config/skua/v1_4/skua.hpp"
#include "config/skua/v1_5_exp/skua.hpp"
#include "context/tree/tree.hpp"
#include "decode/decode.hpp"
#include "decode/testing/unused_walk.hpp"

namespace sorrel::config {
namespace {

struct Root {
  const char* name;
  const record::TypeDesc* type;
};

const std::vector<Root>& Roots() {
  static const std::vector<Root> roots = {
      {"skua 1.0.0", record::TypeOf<skua::v1_0::Config>()},
      {"skua 1.1.0", record::TypeOf<skua::v1_1::Config>()},
      {"skua 1.2.0", record::TypeOf<skua::v1_2::Config>()},
      {"skua 1.3.0", record::TypeOf<skua::v1_3::Config>()},
      {"skua 1.4.0", record::TypeOf<skua::v1_4::Config>()},
      {"skua 1.5.0-experimental", record::TypeOf<skua::v1_5_exp::Config>()},
      {"heron 0.1.0", record::TypeOf<heron::v0_1::Config>()},
      {"albatross 4.8.0", record::TypeOf<albatross::v4_8::Config>()},
      {"albatross 4.9.0", record::TypeOf<albatross::v4_9::Config>()},
      {"albatross 4.10.0-experimental", record::TypeOf<albatross::v4_10_exp::Config>()},
  };
  return roots;
}

// Decodes `text` into every root, leniently and strictly, loaded as the
// translation loads it, and compares the decoder's warnings with the
// walk's. Returns how many decodings found any.
size_t CompareEverywhere(const std::string& text) {
  auto doc = context::yaml::Document::Load(
      text, {.check_nested_keys = false, .allow_repeated_keys = true});
  if (!doc) return 0;
  size_t found = 0;
  for (const Root& root : Roots()) {
    for (bool strict : {false, true}) {
      SCOPED_TRACE(std::string(root.name) + (strict ? " strict" : ""));
      std::unique_ptr<void, void (*)(void*)> value(root.type->create(), root.type->destroy);
      record::ValueRef ref{root.type, value.get()};
      std::vector<context::Entry> unused;
      if (decode::DecodeInto(*doc, ref, {.strict = strict, .unused = &unused})) continue;
      EXPECT_EQ(unused, decode::testing::UnusedByWalk(ref, context::TreeOf(*doc)));
      if (!unused.empty()) ++found;
    }
  }
  return found;
}

TEST(UnusedKeysTest, TheDecoderFindsWhatTheWalkFindsInEveryGoldenInput) {
  size_t inputs = 0, found = 0;
  for (const auto& dir : std::filesystem::directory_iterator(SORREL_CASES)) {
    for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = file.path().filename().string();
      if (name != "stdin" && file.path().extension() != ".yaml") continue;
      SCOPED_TRACE(dir.path().filename().string() + "/" + name);
      std::ifstream in(file.path(), std::ios::binary);
      found += CompareEverywhere(std::string(std::istreambuf_iterator<char>(in), {}));
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 50u);
  EXPECT_GT(found, 0u);  // some inputs do hold unused keys
}

TEST(UnusedKeysTest, TheDecoderFindsWhatTheWalkFindsInTheCorners) {
  const char* docs[] = {
      // Unknown keys at every depth, fields written out of their order.
      "storage:\n"
      "  zzz: 1\n"
      "  links: [{path: /l, bogus: 1}]\n"
      "  files:\n"
      "    - path: /a\n"
      "      moed: 1\n"
      "      contents: {inlin: x, verification: {hsh: y}}\n"
      "      user: {nmae: core, id: 1}\n"
      "    - {extra: 2, path: /b}\n"
      "  aaa: 2\n"
      "passwd: {users: [{name: u, sshkeys: x}], gruops: 1}\n"
      "top: 1\n"
      "plinth: {config: {merge: [{source: x, bogus: 1}]}, bad: 2}\n",
      // Records reached through aliases, and what the aliases bring.
      "passwd:\n"
      "  users: &users\n"
      "    - {name: a, bogus: 1}\n"
      "storage:\n"
      "  files:\n"
      "    - &file {path: /a, moed: 1, user: &u {nmae: x}}\n"
      "    - *file\n"
      "    - {path: /b, user: *u, group: *u}\n"
      "  directories: *users\n"
      "  links: [*u]\n"
      "systemd: &sd {units: [{name: a, bogus: 1}]}\n",
      // An aliased record that is null, and aliased keys.
      "n: &n ~\n"
      "storage: {files: [*n, {path: /a, user: *n}], links: *n}\n"
      "&k bogus: 1\n"
      "passwd: {*k : 2}\n",
      // The merge key is an ordinary key of the tree, which never looks
      // into what it merges: lists of sources, sources merging others,
      // sources written in place with unknown keys and null records.
      "storage:\n"
      "  files:\n"
      "    - &base {path: /a, mode: 420}\n"
      "    - <<: *base\n"
      "      path: /b\n"
      "    - <<: [{path: /c, bogus: 1, user: ~}, &more {<<: *base, moed: 2, user: {nmae: x}}]\n"
      "      contents: {<<: {inlin: x}, source: y}\n"
      "  links: [{<<: *more, target: /t}]\n"
      "<<: {storage: {files: [{zzz: 1}]}, top: 1}\n",
      // Nulls: records, keys and list items.
      "storage:\n"
      "  files:\n"
      "    -\n"
      "    - path: /a\n"
      "      user:\n"
      "      contents: ~\n"
      "      bogus:\n"
      "passwd:\n"
      "systemd: !!null\n"
      "boot_device: {luks:, mirror: ~}\n",
      // Records of the wrong shape.
      "storage: [1]\n",
      "storage: {files: {path: /a}}\n",
      "storage: text\n",
      // Repeated keys: refused in what is decoded, passed over elsewhere.
      "storage: {files: [{path: /a, path: /b}]}\n",
      "storage: {bogus: 1, bogus: 2}\n",
      "bogus: {a: 1, a: 2}\nstorage: {files: [{path: /a, extra: {b: 1, b: 2}}]}\n",
      // The variants' own sections and the empty key.
      "metadata: {name: x, bogus: 1, labels: {a: b}}\n"
      "albatross: {fips: true, kernal_type: x}\n"
      "boot_device: {luks: {tang: [{url: x, bogus: 1}], bad: 1}, mirror: {devices: [a], oops: 2}}\n"
      "\"\": {bogus: 1}\n"
      "storage: {\"\": 1}\n",
      // The top level itself.
      "~\n",
      "",
      "- a\n",
      "top: 1\nstorage: &s {files: [], odd: 1}\nextra: *s\n",
  };
  size_t found = 0;
  for (const char* doc : docs) {
    SCOPED_TRACE(doc);
    found += CompareEverywhere(doc);
  }
  EXPECT_GT(found, 0u);
}

}  // namespace
}  // namespace sorrel::config
