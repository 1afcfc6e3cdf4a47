/*
 * Tests the JSON writer by exact text and by agreement between independent routes. Hand-built
 * records are compared with their full compact and indented texts, and values that are not records
 * are appended behind a prefix that must survive. A generator with a fixed seed then makes pairs
 * of records whose two texts must parse to equal trees, differ in layout alone, and match the tree
 * JSONTree builds without any text. The generated values depend on the order of the draws, so
 * adding or moving a draw changes the values after it.
 */
#include "encoding/json/json_write.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "encoding/json/json_parse.hpp"
#include "encoding/json/json_tree.hpp"
#include "record/testing/test_records.hpp"

namespace sorrel::encoding {
namespace {

using namespace std::string_literals;
namespace rt = record::testing;

// Shapes the shared test kinds lack: fields written without omit-empty
// (optional, list, integer, boolean, map, record) beside omit-empty ones.
struct Plain {
  // Without omit-empty, absent and present-but-empty stay distinguishable in the text: null
  // against "" here, null against [] for Tags.
  record::Optional<record::Text> Note;
  record::List<rt::Label> Tags;
  int64_t Size = 0;
  bool Flag = false;
  record::StringMap Env;
  rt::Owner Holder;
  std::optional<rt::Owner> Maybe;
  record::StringMap Extra;
  // Described with a YAML key alone. FullPlain sets it, and the expected text must not show it.
  record::Text Source;
  SORREL_RECORD(Plain);
};
// The expected texts spell the members in this order. Holder and Maybe carry the same record kind,
// but an empty Holder is written as {} while an absent Maybe is left out.
SORREL_DESCRIBE(Plain, SORREL_JSON(Note, "note"), SORREL_JSON(Tags, "tags"),
                SORREL_JSON(Size, "size"), SORREL_JSON(Flag, "flag"), SORREL_JSON(Env, "env"),
                SORREL_JSON(Holder, "holder"), SORREL_JSON(Maybe, "maybe,omitempty"),
                SORREL_JSON(Extra, "extra,omitempty"), SORREL_YAML(Source, "source"))

rt::Resource Source(std::string s) {
  rt::Resource r;
  r.Source = std::move(s);
  return r;
}

// Nested records, both embedding levels of File, lists of records and of
// named strings, and fields with no JSON key that are set anyway.
rt::Root FullRoot() {
  rt::Root r;
  r.Version = "3.4.0-experimental";
  r.Variant = "skua";
  rt::File f;
  f.Path = "/etc/motd";
  // A present optional is not zero whatever it holds, so this must come out as "overwrite":false
  // and not be omitted.
  f.Overwrite = false;
  f.User.Name = "core";
  // The omission test applies to members, not to list elements, so the empty second resource
  // appears as {}.
  f.Append = {Source("data:,more"), rt::Resource{}};
  f.Contents = Source("data:,hello");
  f.Contents.Inline = "never written";
  f.Mode = 420;
  // With only its path set, this file shows the omit-empty members disappearing: it is written as
  // {"path":"/b"}.
  rt::File bare;
  bare.Path = "/b";
  r.Storage.Files = {f, bare};
  rt::Link l;
  l.Path = "/l";
  l.Target = "/etc/motd";
  r.Storage.Links = {l};
  r.Storage.Devices = {rt::Device("/dev/sda")};
  // A whole list without a JSON key: "storage" ends at "devices" in the expected text.
  r.Storage.Trees = {Source("never written")};
  r.Labels = {rt::Label("a"), rt::Label("b")};
  r.Count = -3;
  r.Enabled = true;
  return r;
}

// Present but empty where that is zero (lists) and where it is not (an
// optional record).
rt::Root PresentButEmptyRoot() {
  rt::Root r;
  // A list counts as zero by its size, not its presence, so these three leave no trace. Since all
  // of Storage is then zero, "storage" itself is omitted too.
  r.Storage.Files.set_present();
  r.Storage.Links.set_present();
  r.Labels.set_present();
  r.Meta.emplace();
  return r;
}

rt::VariantRoot Variant() {
  rt::VariantRoot v;
  v.Version = "v";
  v.Count = 1;
  v.Extra.Layout = "";
  return v;
}

Plain FullPlain() {
  Plain p;
  p.Note = "";
  p.Tags.set_present();
  p.Size = std::numeric_limits<int64_t>::min();
  p.Flag = true;
  // Inserted out of order on purpose. Byte order gives "", B (0x42), a (0x61), b (0x62), é (0xc3
  // first) and 0xff; comparing bytes as signed would put the last two ahead of B. The key 0xff is
  // sorted by its raw byte although it is written as U+FFFD.
  p.Env = {{"b", "2"}, {"a", "1"}, {"\xff", "ff"}, {"\xc3\xa9", "e"}, {"B", "up"}, {"", "none"}};
  // Presence alone defeats omit-empty, so this empty record is written as "maybe":{}.
  p.Maybe.emplace();
  p.Extra = {{"k", "v"}};
  p.Source = "never written";
  return p;
}

Plain OddBytes() {
  Plain p;
  p.Note = "a\0b<i>&\xff\xe2\x80\xa8\"\\\n"s;
  // Replacement goes byte by byte: the stray 0x80 gives one U+FFFD before z, and the encoded
  // surrogate gives three.
  p.Tags = {rt::Label("\x80z"), rt::Label("\xed\xa0\x80")};
  p.Size = std::numeric_limits<int64_t>::max();
  // Keys must be escaped by the same rules as values, a NUL at the end included.
  p.Env = {{"<&>\0"s, "\x01\x1f"}};
  p.Holder.ID = 0;
  p.Maybe = rt::Owner{};
  p.Maybe->Name = "\xe2\x80\xa9";
  return p;
}

TEST(WriteJSONTest, Records) {
  // A case holds only a type and an address for its value, so the records are named locals that
  // outlive the loop below.
  const rt::Root full = FullRoot(), present_empty = PresentButEmptyRoot(), empty_root;
  const rt::VariantRoot variant = Variant();
  const Plain empty_plain, full_plain = FullPlain(), odd = OddBytes();
  const rt::File file_with_empty_parts = [] {
    rt::File f;
    f.User.Name.emplace();    // a present optional makes its record non-zero
    f.Contents.Inline = "x";  // but a field with no JSON key does too
    // Present but without elements, so still zero: "append" must be missing from the expected
    // text, unlike "user" and "contents".
    f.Append.set_present();
    return f;
  }();
  struct Case {
    const char* name;
    record::ConstValueRef value;
    std::string compact, pretty;
  } cases[] = {
      {"full root", record::Ref(full),
       R"({"version":"3.4.0-experimental","variant":"skua","storage":{"files":[{"path":"/etc/motd",)"
       R"("overwrite":false,"user":{"name":"core"},"append":[{"source":"data:,more"},{}],)"
       R"("contents":{"source":"data:,hello"},"mode":420},{"path":"/b"}],"links":[{"path":"/l",)"
       R"("target":"/etc/motd"}],"devices":["/dev/sda"]},"labels":["a","b"],"count":-3,)"
       R"("enabled":true})",
       R"({
  "version": "3.4.0-experimental",
  "variant": "skua",
  "storage": {
    "files": [
      {
        "path": "/etc/motd",
        "overwrite": false,
        "user": {
          "name": "core"
        },
        "append": [
          {
            "source": "data:,more"
          },
          {}
        ],
        "contents": {
          "source": "data:,hello"
        },
        "mode": 420
      },
      {
        "path": "/b"
      }
    ],
    "links": [
      {
        "path": "/l",
        "target": "/etc/motd"
      }
    ],
    "devices": [
      "/dev/sda"
    ]
  },
  "labels": [
    "a",
    "b"
  ],
  "count": -3,
  "enabled": true
})"},
      {"empty root", record::Ref(empty_root), R"({"version":"","variant":""})",
       "{\n  \"version\": \"\",\n  \"variant\": \"\"\n}"},
      {"present but empty", record::Ref(present_empty),
       R"({"version":"","variant":"","meta":{"name":""}})",
       "{\n  \"version\": \"\",\n  \"variant\": \"\",\n  \"meta\": {\n    \"name\": \"\"\n  }\n}"},
      {"embedded root then own field", record::Ref(variant),
       R"({"version":"v","variant":"","count":1,"extra":{"layout":""}})",
       "{\n  \"version\": \"v\",\n  \"variant\": \"\",\n  \"count\": 1,\n  \"extra\": {\n"
       "    \"layout\": \"\"\n  }\n}"},
      {"fields without a JSON key count for zero", record::Ref(file_with_empty_parts),
       R"({"path":"","user":{"name":""},"contents":{}})",
       "{\n  \"path\": \"\",\n  \"user\": {\n    \"name\": \"\"\n  },\n  \"contents\": {}\n}"},
      {"absent without omit-empty", record::Ref(empty_plain),
       R"({"note":null,"tags":null,"size":0,"flag":false,"env":{},"holder":{}})",
       R"({
  "note": null,
  "tags": null,
  "size": 0,
  "flag": false,
  "env": {},
  "holder": {}
})"},
      {"present and empty, keys in byte order", record::Ref(full_plain),
       R"({"note":"","tags":[],"size":-9223372036854775808,"flag":true,)"
       R"("env":{"":"none","B":"up","a":"1","b":"2","é":"e","�":"ff"},"holder":{},"maybe":{},)"
       R"("extra":{"k":"v"}})",
       R"({
  "note": "",
  "tags": [],
  "size": -9223372036854775808,
  "flag": true,
  "env": {
    "": "none",
    "B": "up",
    "a": "1",
    "b": "2",
    "é": "e",
    "�": "ff"
  },
  "holder": {},
  "maybe": {},
  "extra": {
    "k": "v"
  }
})"},
      {"odd bytes", record::Ref(odd),
       R"({"note":"a\u0000b\u003ci\u003e\u0026�\u2028\"\\\n","tags":["�z","���"],)"
       R"("size":9223372036854775807,"flag":false,"env":{"\u003c\u0026\u003e\u0000":)"
       R"("\u0001\u001f"},"holder":{"id":0},"maybe":{"name":"\u2029"}})",
       R"({
  "note": "a\u0000b\u003ci\u003e\u0026�\u2028\"\\\n",
  "tags": [
    "�z",
    "���"
  ],
  "size": 9223372036854775807,
  "flag": false,
  "env": {
    "\u003c\u0026\u003e\u0000": "\u0001\u001f"
  },
  "holder": {
    "id": 0
  },
  "maybe": {
    "name": "\u2029"
  }
})"},
  };
  // Whole texts are compared, so a stray trailing newline or a space left in the compact form
  // fails as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WriteJSON(c.value, false), c.compact);
    EXPECT_EQ(WriteJSON(c.value, true), c.pretty);
  }
}

TEST(WriteJSONTest, ValuesOtherThanRecordsAppendToTheBuffer) {
  const record::List<rt::Label> labels = {rt::Label("x"), rt::Label("y")};
  const record::List<rt::Label> absent;
  // Present with the value zero, which must give 0; null is for the absent case.
  const record::Optional<int64_t> zero = 0;
  const record::Optional<int64_t> lowest = INT64_MIN;  // kept outside the optional's word
  // An empty container has no line break between its brackets, so both forms are the same.
  const record::StringMap empty_map;
  struct Case {
    record::ConstValueRef value;
    std::string compact, pretty;
  } cases[] = {
      {record::Ref(labels), R"(=["x","y"])", "=[\n  \"x\",\n  \"y\"\n]"},
      {record::Ref(absent), "=null", "=null"},
      {record::Ref(zero), "=0", "=0"},
      {record::Ref(lowest), "=-9223372036854775808", "=-9223372036854775808"},
      {record::Ref(empty_map), "={}", "={}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compact);
    for (bool pretty : {false, true}) {
      // The buffer starts with a character of its own, which shows that AppendJSON adds to what is
      // there and does not overwrite it.
      std::string out = "=";
      AppendJSON(out, c.value, pretty);
      EXPECT_EQ(out, pretty ? c.pretty : c.compact);
    }
  }
}

// A fixed-seed generator of values with texts drawn from bytes that need
// care: escapes, separators, stray and truncated UTF-8.
class Gen {
 public:
  // A multiply-and-add step that wraps modulo 2^64. The low bits of such a sequence repeat after
  // short periods, so only the top 31 are used. The result lies in 0 to mod - 1, and mod must not
  // be 0.
  uint64_t Next(uint64_t mod) {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return (state_ >> 33) % mod;
  }
  bool Coin() { return Next(2) == 0; }

  std::string Text() {
    // Pieces can change meaning when joined: the truncated "\xf0\x9f\x98" followed by "\x80" is a
    // valid 😀, but before anything else here it is three bad bytes. The suffix on "\0"s makes it
    // one NUL byte; a plain literal would give an empty string.
    static const std::string kPieces[] = {
        "a", "/", " ", "\"",   "\\",   "\n",           "\0"s,          "\x1f",
        "<", "&", "é", "\xff", "\x80", "\xe2\x80\xa8", "\xf0\x9f\x98", "😀"};
    std::string s;
    // Joins none to five pieces, so empty texts come up too.
    for (uint64_t n = Next(6); n > 0; --n) s += kPieces[Next(std::size(kPieces))];
    return s;
  }

  // Favours the edges: each limit and zero get a quarter of the draws, and the rest fall in -1000
  // to 999.
  int64_t Int() {
    switch (Next(4)) {
      case 0:
        return std::numeric_limits<int64_t>::min();
      case 1:
        return std::numeric_limits<int64_t>::max();
      case 2:
        return 0;
      default:
        return static_cast<int64_t>(Next(2000)) - 1000;
    }
  }

  // The argument is drawn before the coin is tossed, so a dropped value still advances the
  // generator.
  template <typename T>
  std::optional<T> Maybe(T v) {
    return Coin() ? std::optional<T>(std::move(v)) : std::nullopt;
  }

  record::StringMap Map() {
    record::StringMap m;
    // The right side of the assignment is evaluated first, so the value is drawn before its key. A
    // repeated key overwrites its entry, which can leave fewer entries than n.
    for (uint64_t n = Next(3); n > 0; --n) m[Text()] = Text();
    return m;
  }

  rt::Root MakeRoot() {
    rt::Root r;
    r.Version = Text();
    r.Variant = Text();
    for (uint64_t n = Next(3); n > 0; --n) {
      rt::File f;
      f.Path = Text();
      f.Overwrite = Maybe(Coin());
      f.User.ID = Maybe(Int());
      f.User.Name = Maybe(Text());
      // Braces evaluate their items from left to right, which keeps the order of draws fixed; the
      // same holds for the Meta and Owner values below.
      for (uint64_t a = Next(3); a > 0; --a) f.Append.push_back(rt::Resource{Maybe(Text()), {}});
      f.Contents.Source = Maybe(Text());
      f.Mode = Maybe(Int());
      r.Storage.Files.push_back(f);
    }
    r.Storage.Files.set_present(Coin());
    if (Coin()) r.Storage.Links.emplace_back().Target = Maybe(Text());
    if (Coin()) r.Storage.Devices.push_back(rt::Device(Text()));
    if (Coin()) r.Meta = rt::Meta{Text(), Map()};
    for (uint64_t n = Next(3); n > 0; --n) r.Labels.push_back(rt::Label(Text()));
    r.Count = Int();
    r.Enabled = Coin();
    return r;
  }

  Plain MakePlain() {
    Plain p;
    p.Note = Maybe(Text());
    for (uint64_t n = Next(3); n > 0; --n) p.Tags.push_back(rt::Label(Text()));
    // Tossed even when no tag was added, so an empty list comes both absent and present, written
    // as null or [].
    p.Tags.set_present(Coin());
    p.Size = Int();
    p.Flag = Coin();
    p.Env = Map();
    p.Holder.ID = Maybe(Int());
    if (Coin()) p.Maybe = rt::Owner{Maybe(Int()), Maybe(Text())};
    p.Extra = Map();
    return p;
  }

 private:
  // Every run repeats the same values, so a failing index can be reproduced, but only by drawing
  // all the rounds before it.
  uint64_t state_ = 0x9e3779b97f4a7c15u;
};

// The compact form with the layout of the pretty form taken out: whitespace
// outside strings.
std::string WithoutLayout(std::string_view pretty) {
  // Expects complete JSON text. For example, {"a b": 1} becomes {"a b":1}: the space inside the
  // quotes stays and the one after the colon goes.
  std::string out;
  bool in_string = false;
  for (size_t i = 0; i < pretty.size(); ++i) {
    char c = pretty[i];
    if (in_string) {
      out.push_back(c);
      if (c == '\\') {
        // Takes the character after a backslash along unexamined; otherwise the quote in \" would
        // seem to end the string and later spaces would be dropped from the text.
        out.push_back(pretty[++i]);
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c != ' ' && c != '\n') {
      out.push_back(c);
      in_string = c == '"';
    }
  }
  return out;
}

TEST(WriteJSONTest, AnyValueParsesBackAndBothFormsAgree) {
  Gen gen;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const rt::Root root = gen.MakeRoot();
    const Plain plain = gen.MakePlain();
    // The two kinds complement each other: Root brings nesting, embedding and lists of records,
    // Plain the members written as null or {} when empty.
    for (record::ConstValueRef v : {record::Ref(root), record::Ref(plain)}) {
      const std::string compact = WriteJSON(v, false), pretty = WriteJSON(v, true);
      auto parsed = ParseJSON(compact);
      // Has to stop the test on failure, since the result is dereferenced below.
      ASSERT_TRUE(parsed.ok()) << parsed.error().text << "\n" << compact;
      auto parsed_pretty = ParseJSON(pretty);
      ASSERT_TRUE(parsed_pretty.ok()) << parsed_pretty.error().text << "\n" << pretty;
      EXPECT_EQ(*parsed_pretty, *parsed);
      // Stricter than equal trees: it also compares the spelling of escapes.
      EXPECT_EQ(WithoutLayout(pretty), compact);
      // The tree built straight from the record is the text's tree.
      auto tree = JSONTree(v);
      ASSERT_TRUE(tree.ok()) << tree.error().text;
      // The generated texts hold invalid UTF-8, so JSONTree must replace the same bytes with
      // U+FFFD as the writer does for the trees to be equal.
      EXPECT_TRUE(*tree == *parsed) << compact;
    }
  }
}

}  // namespace
}  // namespace sorrel::encoding
