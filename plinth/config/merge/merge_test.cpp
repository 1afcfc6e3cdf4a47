/*
 * Exercises MergeStructTranscribe on small sample records, checking both the merged value and the
 * transcript that says which side each part of the result came from. A Case holds parent, child,
 * wanted result and wanted transcript lines. Check runs it through the copying form and the
 * consuming form, and Texts renders the transcript into lines that can be compared. ConfigCases
 * covers scalars, optionals and keyed lists, while the later tests cover header removal, a table
 * given by the caller, and record shapes that make the merge panic. Transcript lines are compared
 * in order, so a change in the order of the walk fails these tests too.
 */
#include "plinth/config/merge/merge.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorrel::plinth::merge {
namespace sample {

using record::List;
using record::NameMap;
using record::NameSet;

// Plinth-like records of the shapes the merge cares about: keyed lists, lists
// sharing a handle, an exempt list, headers, embedded records, optionals.
struct Header {
  record::Text Name;
  // Optional so that a child can name a header without giving it a value, which removes the
  // parent's header of that name. PlainHeader below has no such state, and the merge stops on it.
  record::Optional<record::Text> Value;

  // The identity that pairs a child's entry with the parent's. Value takes no part, so {"A", "1"}
  // and {"A", absent} are the same entry.
  std::string Key() const { return Name.str(); }
  bool operator==(const Header&) const = default;
  SORREL_RECORD(Header);
};
SORREL_DESCRIBE(Header, SORREL_JSON(Name, "name"), SORREL_JSON(Value, "value,omitempty"))

struct Resource {
  record::Optional<record::Text> Source;
  // An entry without a value means removal in this list. Units behaves differently: a child unit
  // without Contents merges with the parent's unit and keeps the parent's text.
  List<Header> HTTPHeaders;

  // A missing source falls back to a fixed text, so each resource has a key and those without a
  // source share one.
  std::string Key() const { return Source.value_or("").str(); }
  bool operator==(const Resource&) const = default;
  SORREL_RECORD(Resource);
};
// The second name of each pair is the one that shows up in transcript paths, as in
// $.httpHeaders.0. Panic messages and the sets and maps of field names in these records use the
// C++ name.
SORREL_DESCRIBE(Resource, SORREL_JSON(Source, "source,omitempty"),
                SORREL_JSON(HTTPHeaders, "httpHeaders,omitempty"))

struct Node {
  record::Text Path;
  std::optional<bool> Overwrite;

  // File, Directory and Link inherit this, so a file and a directory at the same path have equal
  // keys. MergedKeys in Storage relies on that to match entries across its three lists.
  std::string Key() const { return Path.str(); }
  bool operator==(const Node&) const = default;
  SORREL_RECORD(Node);
};
SORREL_DESCRIBE(Node, SORREL_JSON(Path, "path"), SORREL_JSON(Overwrite, "overwrite,omitempty"))

struct FileEmbedded1 {
  List<Resource> Append;
  std::optional<Resource> Contents;
  record::Optional<int64_t> Mode;

  const NameSet& IgnoreDuplicates() const {
    // Holds the C++ field name, not the JSON key "append". Being a function-local static, it is
    // built once and outlives the call, so returning a reference to it is sound.
    static const NameSet s{"Append"};
    return s;
  }
  bool operator==(const FileEmbedded1&) const = default;
  SORREL_RECORD(FileEmbedded1);
};
SORREL_DESCRIBE(FileEmbedded1, SORREL_JSON(Append, "append,omitempty"),
                SORREL_JSON(Contents, "contents,omitempty"), SORREL_JSON(Mode, "mode,omitempty"))

struct File : Node, FileEmbedded1 {
  bool operator==(const File&) const = default;
  SORREL_RECORD(File);
};
// Embedded records add no step to a path: the transcripts say $.storage.files.0.path and
// $.storage.files.0.append, with neither base named. The exemption that FileEmbedded1 declares for
// Append still applies when the merge reaches it through File.
SORREL_DESCRIBE(File, SORREL_EMBED(Node), SORREL_EMBED(FileEmbedded1))

struct Directory : Node {
  record::Optional<int64_t> Mode;
  bool operator==(const Directory&) const = default;
  SORREL_RECORD(Directory);
};
SORREL_DESCRIBE(Directory, SORREL_EMBED(Node), SORREL_JSON(Mode, "mode,omitempty"))

struct Link : Node {
  record::Optional<record::Text> Target;
  bool operator==(const Link&) const = default;
  SORREL_RECORD(Link);
};
SORREL_DESCRIBE(Link, SORREL_EMBED(Node), SORREL_JSON(Target, "target,omitempty"))

struct Storage {
  List<Directory> Directories;
  List<File> Files;
  List<Link> Links;

  const NameMap& MergedKeys() const {
    // Gives the three lists one handle, so an identity is looked for across all of them. A child's
    // file at /d therefore drops the parent's directory at /d, instead of leaving both in the
    // result.
    static const NameMap m{{"Directories", "Node"}, {"Files", "Node"}, {"Links", "Node"}};
    return m;
  }
  bool operator==(const Storage&) const = default;
  SORREL_RECORD(Storage);
};
SORREL_DESCRIBE(Storage, SORREL_JSON(Directories, "directories,omitempty"),
                SORREL_JSON(Files, "files,omitempty"), SORREL_JSON(Links, "links,omitempty"))

struct Unit {
  record::Text Name;
  record::Optional<record::Text> Contents;
  std::optional<bool> Enabled;

  std::string Key() const { return Name.str(); }
  bool operator==(const Unit&) const = default;
  SORREL_RECORD(Unit);
};
SORREL_DESCRIBE(Unit, SORREL_JSON(Name, "name"), SORREL_JSON(Contents, "contents,omitempty"),
                SORREL_JSON(Enabled, "enabled,omitempty"))

struct Systemd {
  List<Unit> Units;
  bool operator==(const Systemd&) const = default;
  SORREL_RECORD(Systemd);
};
SORREL_DESCRIBE(Systemd, SORREL_JSON(Units, "units,omitempty"))

struct Proxy {
  record::Optional<record::Text> HTTPProxy;
  record::Optional<record::Text> HTTPSProxy;
  // Plain texts have no Key of their own and are matched by value: {a, b} merged with {b, c} gives
  // {a, b, c}.
  List<record::Text> NoProxy;
  bool operator==(const Proxy&) const = default;
  SORREL_RECORD(Proxy);
};
SORREL_DESCRIBE(Proxy, SORREL_JSON(HTTPProxy, "httpProxy,omitempty"),
                SORREL_JSON(HTTPSProxy, "httpsProxy,omitempty"),
                SORREL_JSON(NoProxy, "noProxy,omitempty"))

struct Top {
  record::Text Version;
  // The type is qualified because the member takes its name. An unqualified Proxy would change its
  // meaning inside the class, which C++ does not allow.
  std::optional<sample::Proxy> Proxy;
  bool operator==(const Top&) const = default;
  SORREL_RECORD(Top);
};
SORREL_DESCRIBE(Top, SORREL_JSON(Version, "version"), SORREL_JSON(Proxy, "proxy,omitempty"))

struct Config {
  // The sections are plain members, not optionals. A section filled on one side and untouched on
  // the other still gets transcript lines from the filled side alone.
  Top Plinth;
  sample::Storage Storage;
  sample::Systemd Systemd;
  bool operator==(const Config&) const = default;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_JSON(Plinth, "plinth"), SORREL_JSON(Storage, "storage,omitempty"),
                SORREL_JSON(Systemd, "systemd,omitempty"))

// Schema defects the merge stops at.
struct Untagged {
  record::Text Name;
  SORREL_RECORD(Untagged);
};
// SORREL_FIELD stands here in place of SORREL_JSON so that Name is described without a JSON key.
// The first death case needs exactly that, so turning it into SORREL_JSON would defeat the case.
SORREL_DESCRIBE(Untagged, SORREL_FIELD(Name, "name", ""))

struct Labelled {
  // A map is a kind the merge does not handle. Used directly, this record reaches that stop by
  // merging two maps.
  record::StringMap Labels;
  SORREL_RECORD(Labelled);
};
SORREL_DESCRIBE(Labelled, SORREL_JSON(Labels, "labels"))

struct HoldsLabelled {
  // Wraps the map in an optional so that a value set on the parent's side alone is transcribed,
  // not merged. That is a second way to the same panic.
  std::optional<Labelled> Meta;
  SORREL_RECORD(HoldsLabelled);
};
SORREL_DESCRIBE(HoldsLabelled, SORREL_JSON(Meta, "meta,omitempty"))

struct Optionals {
  // An optional offers no identity to pair entries by, so the merge stops at the element before
  // its kind matters.
  List<record::Optional<record::Text>> Items;
  SORREL_RECORD(Optionals);
};
SORREL_DESCRIBE(Optionals, SORREL_JSON(Items, "items"))

struct PlainHeader {
  record::Text Name;
  // Deliberately a plain Text, unlike Header::Value. The list must keep the name HTTPHeaders in
  // the record below, since the expected panic names it.
  record::Text Value;
  std::string Key() const { return Name.str(); }
  SORREL_RECORD(PlainHeader);
};
SORREL_DESCRIBE(PlainHeader, SORREL_JSON(Name, "name"), SORREL_JSON(Value, "value"))

struct PlainHeaders {
  List<PlainHeader> HTTPHeaders;
  SORREL_RECORD(PlainHeaders);
};
SORREL_DESCRIBE(PlainHeaders, SORREL_JSON(HTTPHeaders, "httpHeaders"))

}  // namespace sample

namespace {

using namespace sample;

// A file, directory or link at `path`, with nothing else set.
template <typename T>
T At(std::string path) {
  T node;
  // Works for the types that derive from Node. The other fields stay unset, so such an entry adds
  // just two transcript lines, one for its path and one for itself.
  node.Path = std::move(path);
  return node;
}

Resource MakeResource(std::string source) {
  Resource r;
  // The headers stay absent, so the transcript shows the source and the resource and nothing below
  // them.
  r.Source = std::move(source);
  return r;
}

template <typename L>
L Present(L list) {
  // Marks the list as written even when it has no elements, which is how a case tells an empty
  // list from one left out. The argument is a copy, so a temporary can be passed and a caller's
  // own list stays unmarked.
  list.set_present();
  return list;
}

// Renders each mapping as "side from -> to", in transcript order, for example "child
// $.systemd.units.0 -> $.systemd.units.1". Indices on the left belong to the input, those on the
// right to the result.
std::vector<std::string> Texts(const Transcript& t) {
  std::vector<std::string> out;
  for (const Mapping& m : t.Mappings) {
    // A mapping holds nodes of the transcript's table, so the transcript itself is needed to turn
    // them back into tagged paths.
    const context::ContextPath from = t.From(m), to = t.To(m);
    // The rendered line leaves out the tag of the target, so it is checked here. EXPECT lets the
    // loop go on after a mismatch, and the full list is still compared.
    EXPECT_EQ(to.Tag, "result");
    out.push_back(from.Tag + " " + from.String() + " -> " + to.String());
  }
  return out;
}

template <typename T>
struct Case {
  std::string name;
  T parent, child, want;
  // The wanted lines in exact order. Parts come before the whole that holds them, and where both
  // sides contributed to a whole, its parent line precedes its child line.
  std::vector<std::string> transcript;
};

// Both forms on one case: the copying one leaves its inputs alone, and the
// consuming one gives the same result and transcript.
template <typename T>
void Check(const Case<T>& c) {
  SCOPED_TRACE(c.name);
  // Const copies select the copying form and leave the case's own values untouched, so the two
  // comparisons after the call can show whether an input was altered.
  const T parent = c.parent, child = c.child;
  auto [merged, transcript] = MergeStructTranscribe(parent, child);
  EXPECT_EQ(merged, c.want);
  EXPECT_EQ(Texts(transcript), c.transcript);
  EXPECT_EQ(parent, c.parent);
  EXPECT_EQ(child, c.child);

  // Fresh copies for the consuming form. They are not looked at after the call, since what is left
  // in a consumed record is not part of the contract tested here.
  T p = c.parent, ch = c.child;
  auto [moved, moved_transcript] = MergeStructTranscribe(std::move(p), std::move(ch));
  EXPECT_EQ(moved, c.want);
  EXPECT_EQ(Texts(moved_transcript), c.transcript);
}

// Each case sits in its own block so that names such as c, d and pf can be reused. A scalar has
// one transcript line, from the side whose value was kept, while a record or list can have one
// from each side.
std::vector<Case<Config>> ConfigCases() {
  std::vector<Case<Config>> cases;
  {
    Case<Config> c;
    c.name = "the child's scalars win, an empty text too; both proxies merged";
    c.parent.Plinth = {"3.4.0", Proxy{"http://gen", "https://gen", {"a", "b"}}};
    c.child.Plinth = {"", Proxy{std::nullopt, "https://user", {"b", "c"}}};
    // httpProxy is absent in the child, so the parent's stays, and httpsProxy is set on both
    // sides, so the child's wins. "b" keeps its place from the parent's list, index 1, but is
    // transcribed from the child's index 0. The version gets no line, although the child's was
    // taken.
    c.want.Plinth = {"", Proxy{"http://gen", "https://user", {"a", "b", "c"}}};
    c.transcript = {
        "parent $.plinth.proxy.httpProxy -> $.plinth.proxy.httpProxy",
        "child $.plinth.proxy.httpsProxy -> $.plinth.proxy.httpsProxy",
        "parent $.plinth.proxy.noProxy.0 -> $.plinth.proxy.noProxy.0",
        "child $.plinth.proxy.noProxy.0 -> $.plinth.proxy.noProxy.1",
        "child $.plinth.proxy.noProxy.1 -> $.plinth.proxy.noProxy.2",
        "parent $.plinth.proxy.noProxy -> $.plinth.proxy.noProxy",
        "child $.plinth.proxy.noProxy -> $.plinth.proxy.noProxy",
        "parent $.plinth.proxy -> $.plinth.proxy",
        "child $.plinth.proxy -> $.plinth.proxy",
        "parent $.plinth -> $.plinth",
        "child $.plinth -> $.plinth",
    };
    cases.push_back(c);
  }
  {
    Case<Config> c;
    c.name = "an absent child optional keeps the parent's";
    c.parent.Plinth = {"3.4.0", Proxy{"http://gen", std::nullopt, {}}};
    c.child.Plinth = {"3.4.0", std::nullopt};
    // The whole parent section is expected because the versions are equal. The version is still
    // transcribed from the child, as that is the side that wins when both have one.
    c.want.Plinth = c.parent.Plinth;
    c.transcript = {
        "child $.plinth.version -> $.plinth.version",
        "parent $.plinth.proxy.httpProxy -> $.plinth.proxy.httpProxy",
        "parent $.plinth.proxy -> $.plinth.proxy",
        "parent $.plinth -> $.plinth",
        "child $.plinth -> $.plinth",
    };
    cases.push_back(c);
  }
  {
    Case<Config> c;
    c.name = "a present child optional wins, holding the empty text";
    c.parent.Plinth.Proxy = Proxy{std::nullopt, "https://gen", {}};
    c.child.Plinth.Proxy = Proxy{std::nullopt, "", {}};
    // The other proxy fields are unset on both sides, so the child's proxy is the full answer.
    // Unlike the plain version text above, a present optional gets its transcript line even when
    // it holds the empty text.
    c.want.Plinth.Proxy = c.child.Plinth.Proxy;
    c.transcript = {
        "child $.plinth.proxy.httpsProxy -> $.plinth.proxy.httpsProxy",
        "parent $.plinth.proxy -> $.plinth.proxy",
        "child $.plinth.proxy -> $.plinth.proxy",
        "parent $.plinth -> $.plinth",
        "child $.plinth -> $.plinth",
    };
    cases.push_back(c);
  }
  {
    Case<Config> c;
    c.name = "lists without elements on both sides come out absent";
    c.parent.Plinth.Proxy = Proxy{"http://gen", std::nullopt, Present(List<record::Text>{})};
    // Present but with nothing set, so the two proxies are merged field by field. Leaving it out
    // would take the parent's proxy over whole, and the list merge would not be reached.
    c.child.Plinth.Proxy = Proxy{};
    File pf = At<File>("/f"), cf = At<File>("/f");
    pf.Append.set_present();
    cf.Append.set_present();
    pf.Mode = 0644;
    cf.Mode = 0600;
    c.parent.Storage.Files = {pf};
    c.child.Storage.Files = {cf};
    // The noProxy list that the parent wrote empty is expected to be absent, and the transcript
    // has no line for it. The same holds for Append, which both files wrote empty.
    c.want.Plinth.Proxy = Proxy{"http://gen", std::nullopt, {}};
    File wf = At<File>("/f");
    wf.Mode = 0600;
    c.want.Storage.Files = {wf};
    c.transcript = {
        "parent $.plinth.proxy.httpProxy -> $.plinth.proxy.httpProxy",
        "parent $.plinth.proxy -> $.plinth.proxy",
        "child $.plinth.proxy -> $.plinth.proxy",
        "parent $.plinth -> $.plinth",
        "child $.plinth -> $.plinth",
        "child $.storage.files.0.path -> $.storage.files.0.path",
        "child $.storage.files.0.mode -> $.storage.files.0.mode",
        "parent $.storage.files.0 -> $.storage.files.0",
        "child $.storage.files.0 -> $.storage.files.0",
        "parent $.storage.files -> $.storage.files",
        "child $.storage.files -> $.storage.files",
        "parent $.storage -> $.storage",
        "child $.storage -> $.storage",
    };
    cases.push_back(c);
  }
  {
    Case<Config> c;
    c.name = "a user unit refines the generated unit of its name";
    c.parent.Systemd.Units = {{"a.mount", "A", std::nullopt}, {"var-lib.mount", "M", std::nullopt}};
    c.child.Systemd.Units = {{"var-lib.mount", std::nullopt, true},
                             {"new.service", "N", std::nullopt}};
    // a.mount exists in the parent alone and keeps index 0. var-lib.mount stays at the parent's
    // index 1, with contents "M" from the parent and enabled from the child. new.service matches
    // nothing and follows at index 2.
    c.want.Systemd.Units = {{"a.mount", "A", std::nullopt},
                            {"var-lib.mount", "M", true},
                            {"new.service", "N", std::nullopt}};
    c.transcript = {
        "parent $.systemd.units.0.name -> $.systemd.units.0.name",
        "parent $.systemd.units.0.contents -> $.systemd.units.0.contents",
        "parent $.systemd.units.0 -> $.systemd.units.0",
        "child $.systemd.units.0.name -> $.systemd.units.1.name",
        "parent $.systemd.units.1.contents -> $.systemd.units.1.contents",
        "child $.systemd.units.0.enabled -> $.systemd.units.1.enabled",
        "parent $.systemd.units.1 -> $.systemd.units.1",
        "child $.systemd.units.0 -> $.systemd.units.1",
        "child $.systemd.units.1.name -> $.systemd.units.2.name",
        "child $.systemd.units.1.contents -> $.systemd.units.2.contents",
        "child $.systemd.units.1 -> $.systemd.units.2",
        "parent $.systemd.units -> $.systemd.units",
        "child $.systemd.units -> $.systemd.units",
        "parent $.systemd -> $.systemd",
        "child $.systemd -> $.systemd",
    };
    cases.push_back(c);
  }
  {
    // The consuming form must not move the child's entry away at the first.
    Case<Config> c;
    c.name = "two parent entries of one identity both merge with the child's";
    c.parent.Systemd.Units = {{"u", "1", std::nullopt}, {"u", "2", std::nullopt}};
    c.child.Systemd.Units = {{"u", std::nullopt, false}};
    // Both results take enabled from the single child entry and keep their own contents. The
    // child's units.0 is therefore the source for result entries 0 and 1 in the transcript.
    c.want.Systemd.Units = {{"u", "1", false}, {"u", "2", false}};
    c.transcript = {
        "child $.systemd.units.0.name -> $.systemd.units.0.name",
        "parent $.systemd.units.0.contents -> $.systemd.units.0.contents",
        "child $.systemd.units.0.enabled -> $.systemd.units.0.enabled",
        "parent $.systemd.units.0 -> $.systemd.units.0",
        "child $.systemd.units.0 -> $.systemd.units.0",
        "child $.systemd.units.0.name -> $.systemd.units.1.name",
        "parent $.systemd.units.1.contents -> $.systemd.units.1.contents",
        "child $.systemd.units.0.enabled -> $.systemd.units.1.enabled",
        "parent $.systemd.units.1 -> $.systemd.units.1",
        "child $.systemd.units.0 -> $.systemd.units.1",
        "parent $.systemd.units -> $.systemd.units",
        "child $.systemd.units -> $.systemd.units",
        "parent $.systemd -> $.systemd",
        "child $.systemd -> $.systemd",
    };
    cases.push_back(c);
  }
  {
    Case<Config> c;
    c.name = "a user file replaces the generated directory of its path";
    Directory d = At<Directory>("/d");
    d.Mode = 0755;
    c.parent.Storage.Directories = {d, At<Directory>("/keep")};
    c.parent.Storage.Files = {At<File>("/f1")};
    File user = At<File>("/d");
    user.Contents = MakeResource("data:,x");
    c.child.Storage.Files = {user};
    // /d leaves the directories because the child claims that path in another list of the same
    // handle. /keep moves up from index 1 to 0, which the first transcript line shows.
    c.want.Storage.Directories = {At<Directory>("/keep")};
    // The child's file joins the files, where /f1 already has index 0, and so lands at index 1.
    // Nothing of the directory it replaces is carried over: the 0755 mode is gone.
    c.want.Storage.Files = {At<File>("/f1"), user};
    c.transcript = {
        "parent $.storage.directories.1.path -> $.storage.directories.0.path",
        "parent $.storage.directories.1 -> $.storage.directories.0",
        "parent $.storage.directories -> $.storage.directories",
        "parent $.storage.files.0.path -> $.storage.files.0.path",
        "parent $.storage.files.0 -> $.storage.files.0",
        "child $.storage.files.0.path -> $.storage.files.1.path",
        "child $.storage.files.0.contents.source -> $.storage.files.1.contents.source",
        "child $.storage.files.0.contents -> $.storage.files.1.contents",
        "child $.storage.files.0 -> $.storage.files.1",
        "parent $.storage.files -> $.storage.files",
        "child $.storage.files -> $.storage.files",
        "parent $.storage -> $.storage",
        "child $.storage -> $.storage",
    };
    cases.push_back(c);
  }
  {
    Case<Config> c;
    c.name = "an exempt list is the parent's entries, then the child's";
    File pf = At<File>("/f"), cf = At<File>("/f");
    pf.Append = {MakeResource("a")};
    cf.Append = {MakeResource("a"), MakeResource("b")};
    c.parent.Storage.Files = {pf};
    c.child.Storage.Files = {cf};
    File wf = At<File>("/f");
    // "a" appears twice because entries of Append are not matched by key. The child's entries 0
    // and 1 become 1 and 2, after the parent's single one. In a list that is not exempt, the
    // shared "a" would appear once.
    wf.Append = {MakeResource("a"), MakeResource("a"), MakeResource("b")};
    c.want.Storage.Files = {wf};
    c.transcript = {
        "child $.storage.files.0.path -> $.storage.files.0.path",
        "parent $.storage.files.0.append.0.source -> $.storage.files.0.append.0.source",
        "parent $.storage.files.0.append.0 -> $.storage.files.0.append.0",
        "child $.storage.files.0.append.0.source -> $.storage.files.0.append.1.source",
        "child $.storage.files.0.append.0 -> $.storage.files.0.append.1",
        "child $.storage.files.0.append.1.source -> $.storage.files.0.append.2.source",
        "child $.storage.files.0.append.1 -> $.storage.files.0.append.2",
        "parent $.storage.files.0.append -> $.storage.files.0.append",
        "child $.storage.files.0.append -> $.storage.files.0.append",
        "parent $.storage.files.0 -> $.storage.files.0",
        "child $.storage.files.0 -> $.storage.files.0",
        "parent $.storage.files -> $.storage.files",
        "child $.storage.files -> $.storage.files",
        "parent $.storage -> $.storage",
        "child $.storage -> $.storage",
    };
    cases.push_back(c);
  }
  {
    // The duplicate check must find the later ones, at their own places.
    Case<Config> c;
    c.name = "a child identity written twice: the first merges, the second follows as written";
    c.parent.Systemd.Units = {{"a.mount", "A", std::nullopt}, {"var-srv.mount", "M", true}};
    c.child.Systemd.Units = {{"var-srv.mount", "U", std::nullopt},
                             {"b.service", "B", std::nullopt},
                             {"var-srv.mount", std::nullopt, false}};
    // The first child var-srv.mount merges at the parent's index 1, taking "U" from the child and
    // enabled from the parent. The remaining child entries follow in their written order, so the
    // second var-srv.mount comes last, at index 3, with enabled false and no contents borrowed
    // from its namesakes.
    c.want.Systemd.Units = {{"a.mount", "A", std::nullopt},
                            {"var-srv.mount", "U", true},
                            {"b.service", "B", std::nullopt},
                            {"var-srv.mount", std::nullopt, false}};
    c.transcript = {
        "parent $.systemd.units.0.name -> $.systemd.units.0.name",
        "parent $.systemd.units.0.contents -> $.systemd.units.0.contents",
        "parent $.systemd.units.0 -> $.systemd.units.0",
        "child $.systemd.units.0.name -> $.systemd.units.1.name",
        "child $.systemd.units.0.contents -> $.systemd.units.1.contents",
        "parent $.systemd.units.1.enabled -> $.systemd.units.1.enabled",
        "parent $.systemd.units.1 -> $.systemd.units.1",
        "child $.systemd.units.0 -> $.systemd.units.1",
        "child $.systemd.units.1.name -> $.systemd.units.2.name",
        "child $.systemd.units.1.contents -> $.systemd.units.2.contents",
        "child $.systemd.units.1 -> $.systemd.units.2",
        "child $.systemd.units.2.name -> $.systemd.units.3.name",
        "child $.systemd.units.2.enabled -> $.systemd.units.3.enabled",
        "child $.systemd.units.2 -> $.systemd.units.3",
        "parent $.systemd.units -> $.systemd.units",
        "child $.systemd.units -> $.systemd.units",
        "parent $.systemd -> $.systemd",
        "child $.systemd -> $.systemd",
    };
    cases.push_back(c);
  }
  {
    // Across lists of one handle only the child's first entry counts: the
    // parent's directory merges with it, and the parent's file of the same
    // path gives way to it; the child's file stays.
    Case<Config> c;
    c.name = "a child identity in two lists of one handle";
    Directory d = At<Directory>("/x");
    d.Mode = 0755;
    File pf = At<File>("/x");
    pf.Mode = 0600;
    c.parent.Storage.Directories = {d};
    c.parent.Storage.Files = {pf};
    c.child.Storage.Directories = {At<Directory>("/x")};
    c.child.Storage.Files = {At<File>("/x")};
    // The child's directory sets no mode, so the merge keeps the parent's 0755 and the whole of d
    // is expected.
    c.want.Storage.Directories = {d};
    // The parent's mode 0600 must not show up here: its file was dropped, not merged. The
    // transcript accordingly has just child lines for files.
    c.want.Storage.Files = {At<File>("/x")};
    c.transcript = {
        "child $.storage.directories.0.path -> $.storage.directories.0.path",
        "parent $.storage.directories.0.mode -> $.storage.directories.0.mode",
        "parent $.storage.directories.0 -> $.storage.directories.0",
        "child $.storage.directories.0 -> $.storage.directories.0",
        "parent $.storage.directories -> $.storage.directories",
        "child $.storage.directories -> $.storage.directories",
        "child $.storage.files.0.path -> $.storage.files.0.path",
        "child $.storage.files.0 -> $.storage.files.0",
        "child $.storage.files -> $.storage.files",
        "parent $.storage -> $.storage",
        "child $.storage -> $.storage",
    };
    cases.push_back(c);
  }
  {
    Case<Config> c;
    c.name = "a list written empty is transcribed, as the translator records it";
    c.parent.Systemd.Units = {Unit{"a.mount", "[Mount]", std::nullopt}};
    c.child.Storage.Files = Present(List<File>{});
    // Storage is filled by the child alone and systemd by the parent alone, so each is taken over
    // as written and the list stays present. Compare the case above where both sides hold empty
    // lists, whose result is absent.
    c.want.Storage.Files = Present(List<File>{});
    c.want.Systemd = c.parent.Systemd;
    c.transcript = {
        "child $.storage.files -> $.storage.files",
        "child $.storage -> $.storage",
        "parent $.systemd.units.0.name -> $.systemd.units.0.name",
        "parent $.systemd.units.0.contents -> $.systemd.units.0.contents",
        "parent $.systemd.units.0 -> $.systemd.units.0",
        "parent $.systemd.units -> $.systemd.units",
        "parent $.systemd -> $.systemd",
    };
    cases.push_back(c);
  }
  return cases;
}

TEST(MergeStructTranscribe, Configs) {
  for (const Case<Config>& c : ConfigCases()) Check(c);
}

TEST(MergeStructTranscribe, HeadersWithoutValueAreRemoved) {
  std::vector<Case<Resource>> cases(2);
  cases[0].name = "one header removed, one added";
  cases[0].parent = {"https://x", {{"A", "1"}, {"B", "2"}}};
  cases[0].child = {std::nullopt, {{"A", std::nullopt}, {"C", "3"}}};
  // The child's valueless A removes the parent's A and leaves no entry of its own. B moves from
  // index 1 to 0, and C goes from the child's index 1 to index 1 of the result. No transcript line
  // mentions A from either side.
  cases[0].want = {"https://x", {{"B", "2"}, {"C", "3"}}};
  cases[0].transcript = {
      "parent $.source -> $.source",
      "parent $.httpHeaders.1.name -> $.httpHeaders.0.name",
      "parent $.httpHeaders.1.value -> $.httpHeaders.0.value",
      "parent $.httpHeaders.1 -> $.httpHeaders.0",
      "child $.httpHeaders.1.name -> $.httpHeaders.1.name",
      "child $.httpHeaders.1.value -> $.httpHeaders.1.value",
      "child $.httpHeaders.1 -> $.httpHeaders.1",
      "parent $.httpHeaders -> $.httpHeaders",
      "child $.httpHeaders -> $.httpHeaders",
  };
  // Both sides had entries, so the list is a new one, present though empty.
  cases[1].name = "the only header removed";
  cases[1].parent = {std::nullopt, {{"A", "1"}}};
  cases[1].child = {std::nullopt, {{"A", std::nullopt}}};
  cases[1].want = {std::nullopt, Present(List<Header>{})};
  cases[1].transcript = {
      "parent $.httpHeaders -> $.httpHeaders",
      "child $.httpHeaders -> $.httpHeaders",
  };
  for (const auto& c : cases) Check(c);
}

TEST(MergeStructTranscribe, UsesTheGivenTable) {
  auto table = std::make_shared<translate::PathTable>();
  Config parent, child;
  // One unmatched file on each side gives four mappings before those of the lists: the path and
  // entry of /a, then the path and entry of /b. Index 1 is thus the entry /a and index 3 the entry
  // /b.
  parent.Storage.Files = {At<File>("/a")};
  child.Storage.Files = {At<File>("/b")};
  auto [merged, transcript] = MergeStructTranscribe(parent, child, table);
  // The transcript must keep its paths in the caller's table, not in one of its own. The lookup
  // through table below depends on it.
  EXPECT_EQ(transcript.table, table);
  ASSERT_FALSE(transcript.Mappings.empty());
  const Mapping& last_file = transcript.Mappings[3];
  EXPECT_EQ(transcript.From(last_file), context::MakePath("child", "storage", "files", 0));
  // Found under the tag "json" although the transcript reports the target as "result": a node
  // stands for the path alone, and the side is supplied when a mapping is turned back into a path.
  EXPECT_EQ(last_file.to, table->Find(context::MakePath("json", "storage", "files", 1)));
  // The child's $.storage.files.0 and the result's are one node.
  EXPECT_EQ(transcript.Mappings[1].to, last_file.from);
}

TEST(MergeStructTranscribeDeathTest, SchemaDefectsStop) {
  struct Row {
    const char* name;
    // Wrapped in a function so that calls on different record types fit in one table and nothing
    // runs until EXPECT_DEATH invokes it.
    std::function<void()> run;
    const char* message;
  };
  const std::vector<Row> rows = {
      {"a field without a JSON key", [] { MergeStructTranscribe(Untagged{}, Untagged{}); },
       "panic: no JSON struct tag for Name"},
      {"a map merged",
       [] {
         // Both arguments are the map's own record, so the merge gets to Labels directly. The next
         // row reaches it through Meta instead.
         MergeStructTranscribe(Labelled{{{"a", "b"}}}, Labelled{});
       },
       "panic: unreachable code reached"},
      {"a map transcribed",
       [] { MergeStructTranscribe(HoldsLabelled{Labelled{}}, HoldsLabelled{}); },
       "panic: unreachable code reached"},
      // Elements without an identity stop before the merge looks at their kind.
      {"a list of optionals",
       [] { MergeStructTranscribe(Optionals{{std::string("x")}}, Optionals{}); },
       "panic: list element of kind \\*string has no identity"},
      {"headers without an optional value",
       [] {
         // Both sides hold header A, the situation in which a missing child value would mean
         // removal. A plain Text cannot be missing, so the merge stops instead of guessing.
         MergeStructTranscribe(PlainHeaders{{{"A", "1"}}}, PlainHeaders{{{"A", ""}}});
       },
       "panic: HTTPHeaders entries of kind PlainHeader have no optional Value"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The call runs in a child process, so a panic ends that process and the loop goes on to the
    // next row. The message is matched as a regular expression, which is why the star in \*string
    // is escaped in the table.
    EXPECT_DEATH(row.run(), row.message);
  }
}

}  // namespace
}  // namespace sorrel::plinth::merge
