/*
 * Runs `processTrees` over real directories on disk and compares the rendered output nodes and the
 * report text with exact strings. The fixture builds a files directory with a common `tree`; a
 * test adds to it, declares nodes in an output config if it needs them, and calls `Process`, which
 * fills that config in place. `Nodes` then flattens the config for comparison, while the last test
 * looks up recorded origins in the returned translation set. Two switches outlive a test, the
 * entry-open hook and the forced resolve mode, so the tests that set them put them back at their
 * end.
 */
#include "base/v0_5_exp/trees.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace sorrel::base::v0_5_exp {
namespace {

namespace output = plinth::v3_4_experimental;
using config::common::TranslateOptions;

// A files directory made fresh for each test, below a directory of its own
// (so that a link may point beside it), removed afterwards.
class TreesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "sorrel-trees-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    // `mkdtemp` replaces the X's inside `tmpl` itself, so the name can be copied only after the
    // call.
    top_ = tmpl;
    files_ = top_ + "/files";
    // An empty relative path stands for the files directory itself, so this creates both `files_`
    // and nothing below it.
    Mkdir("");
    // The common tree: out of byte order on disk, an empty directory, an
    // executable and a link that leaves the files directory.
    Write("tree/d/b", "b", 0700);
    Write("tree/a", "a");
    Write("tree/B", "B");
    Mkdir("tree/e");
    // No test creates the target, so the link dangles and the walk can yield nothing but its text.
    Symlink("../elsewhere", "tree/l");
  }
  // Permissions come back first: without them an ordinary user could not list a locked directory,
  // and `remove_all` would fail on what it holds.
  void TearDown() override {
    for (const std::string& p : locked_) chmod(p.c_str(), 0700);
    std::filesystem::remove_all(top_);
  }

  // The empty case avoids a trailing slash, so `files_` keeps one spelling.
  std::string At(const std::string& rel) const { return rel.empty() ? files_ : files_ + "/" + rel; }
  void Mkdir(const std::string& rel) { std::filesystem::create_directories(At(rel)); }
  // Replaces the file's bytes and creates missing parents. The temporary stream is closed at the
  // end of its statement, before `chmod`, so even a read-only mode can be given to a new file.
  // Setting the mode explicitly also keeps the umask out of the expected results.
  void Write(const std::string& rel, const std::string& bytes, mode_t mode = 0644) {
    Mkdir(std::filesystem::path(rel).parent_path());
    std::ofstream(At(rel), std::ios::binary) << bytes;
    ASSERT_EQ(chmod(At(rel).c_str(), mode), 0);
  }
  // Arguments follow `symlink`: first the text to store, then where the link goes. The text is
  // kept as given and, when relative, is resolved from the link's own directory. Unlike `Write`,
  // this needs the parent to exist.
  void Symlink(const std::string& target, const std::string& rel) {
    ASSERT_EQ(symlink(target.c_str(), At(rel).c_str()), 0);
  }
  // Call this after everything below `rel` has been written, since a directory with mode 0 no
  // longer admits an ordinary user. The path is remembered so that `TearDown` can unlock it.
  void Lock(const std::string& rel) {
    ASSERT_EQ(chmod(At(rel).c_str(), 0), 0);
    locked_.push_back(At(rel));
  }

  struct Run {
    translate::TranslationSet set;
    Report report;
  };
  // `trees` as (local, path) pairs; the output `out` may hold declared nodes.
  Run Process(const std::vector<std::pair<std::string, std::optional<std::string>>>& trees,
              output::Config& out, bool withFilesDir = true, bool noCompression = false) {
    record::List<Tree> list;
    for (const auto& [local, path] : trees) {
      Tree& t = list.emplace_back();
      t.Local = local;
      // `nullopt` leaves the tree's path unset, which `processTrees` treats like an empty one: the
      // target becomes `/`.
      t.Path = path;
    }
    TranslateOptions options;
    // Otherwise `FilesDir` stays empty, which is how `processTrees` recognises a missing files
    // directory.
    if (withFilesDir) options.FilesDir = files_;
    options.NoResourceAutoCompression = noCompression;
    auto [set, report] = processTrees(list, out, options, std::make_shared<translate::PathTable>());
    return Run{std::move(set), std::move(report)};
  }

  // Holds the files directory and whatever a test places beside it, such as the targets of links
  // that lead out.
  std::string top_;
  std::string files_;
  std::vector<std::string> locked_;
};

// One line per output node, in list order: the kind, the path, then the
// contents, compression and mode of a file or the target of a link.
std::string Nodes(const output::Config& out) {
  // A `-` marks an unset field, while a field set to the empty text prints as nothing, so the two
  // can be told apart. Files always precede links here, so the output does not show how their
  // visits interleaved.
  std::string s;
  for (const output::Directory& d : out.Storage.Directories) s += "dir " + d.Path + "\n";
  for (const output::File& f : out.Storage.Files) {
    // The mode is an integer printed as four octal digits: 420 becomes `0644`.
    char mode[16] = "-";
    if (f.Mode)
      std::snprintf(mode, sizeof mode, "%04llo", static_cast<unsigned long long>(*f.Mode));
    s += "file " + f.Path + " " + f.Contents.Source.value_or("-") + " " +
         f.Contents.Compression.value_or("-") + " " + mode + "\n";
  }
  for (const output::Link& l : out.Storage.Links) {
    s += "link " + l.Path + " " + l.Target.value_or("-") + "\n";
  }
  return s;
}

// The defaults leave the fields unset. For the contents, unset and empty both count as open to a
// tree; an unset mode is taken from the tree's file.
output::File DeclaredFile(const std::string& path, std::optional<std::string> source = {},
                          std::optional<int64_t> mode = {}) {
  output::File f;
  f.Path = path;
  f.Contents.Source = std::move(source);
  f.Mode = mode;
  return f;
}

// A tree's directory may coincide with a declared one, because directories are walked without
// claiming a node. A tree file or link at this path is a clash.
output::Directory DeclaredDir(const std::string& path) {
  output::Directory d;
  d.Path = path;
  return d;
}

output::Link DeclaredLink(const std::string& path, std::optional<std::string> target = {}) {
  output::Link l;
  l.Path = path;
  l.Target = std::move(target);
  return l;
}

// The expected order needs names compared as unsigned bytes: `B` is 0x42, `a` is 0x61 and the
// accented name starts with 0xc3, which a signed comparison would put first. `d/b` falls between
// `a` and the accented name because the walk enters `d` when it reaches it.
TEST_F(TreesTest, FilesAndLinksInWalkOrder) {
  Write("tree/\xc3\xa9", "e");  // after every ASCII name in byte order
  output::Config out;
  Run r = Process({{"tree", "/opt/x"}}, out);
  EXPECT_EQ(r.report.String(), "");
  // Byte order puts B before a; directories give nothing; the link's target
  // is kept as written although it leaves the files directory.
  EXPECT_EQ(Nodes(out),
            "file /opt/x/B data:,B - 0644\n"
            "file /opt/x/a data:,a - 0644\n"
            "file /opt/x/d/b data:,b - 0755\n"
            "file /opt/x/\xc3\xa9 data:,e - 0644\n"
            "link /opt/x/l ../elsewhere\n");
}

// One execute bit is enough, whoever it belongs to: 0744 has the owner's, 0654 the group's and
// 0641 the others', and each gives 0755. Without one the result is 0644, so set-user-ID, sticky
// and narrower read bits do not carry over.
TEST_F(TreesTest, ModeFromExecuteBitsOnly) {
  struct Case {
    mode_t source;
    const char* mode;
  } cases[] = {
      {0744, "0755"}, {0654, "0755"},  {0641, "0755"},  {0600, "0644"},
      {0666, "0644"}, {04644, "0644"}, {01640, "0644"}, {0400, "0644"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The same file is rewritten for each case, so the previous mode must still let its owner
    // write. That is why 0400 comes last.
    Write("modes/f", "x", c.source);
    output::Config out;
    Run r = Process({{"modes", std::nullopt}}, out);
    EXPECT_EQ(r.report.String(), "");
    EXPECT_EQ(Nodes(out), std::string("file /f data:,x - ") + c.mode + "\n");
  }
}

// Declared nodes keep their list positions and new ones are appended, so a filled file can precede
// one visited earlier. In the first case `a` and `d/b` stay at 0 and 1 and `B` lands at 2,
// although `B` is visited first. A clash leaves the declared node untouched and the walk goes on,
// hence the remaining tree entries in the expected nodes.
TEST_F(TreesTest, DeclaredNodes) {
  // The message is placed at the tree's entry and does not name the node that clashed.
  const std::string clash =
      "error at $.storage.trees.0: matching filesystem node has existing contents or different "
      "type\n";
  struct Case {
    const char* name;
    std::vector<output::File> files;
    std::vector<output::Directory> dirs;
    std::vector<output::Link> links;
    std::string report;
    std::string nodes;
  } cases[] = {
      {"file without contents takes them and keeps its mode",
       {DeclaredFile("/t/a", std::nullopt, 0600), DeclaredFile("/t/d/b", "")},
       {},
       {},
       "",
       "file /t/a data:,a - 0600\nfile /t/d/b data:,b - 0755\nfile /t/B data:,B - 0644\n"
       "link /t/l ../elsewhere\n"},
      {"file with contents",
       {DeclaredFile("/t/a", "data:,mine")},
       {},
       {},
       clash,
       "file /t/a data:,mine - -\nfile /t/B data:,B - 0644\nfile /t/d/b data:,b - 0755\n"
       "link /t/l ../elsewhere\n"},
      {"file at the last of two declarations",
       {DeclaredFile("/t/a", "data:,first"), DeclaredFile("/t/a")},
       {},
       {},
       "",
       "file /t/a data:,first - -\nfile /t/a data:,a - 0644\nfile /t/B data:,B - 0644\n"
       "file /t/d/b data:,b - 0755\nlink /t/l ../elsewhere\n"},
      {"directory at a file",
       {},
       {DeclaredDir("/t/a")},
       {},
       clash,
       "dir /t/a\nfile /t/B data:,B - 0644\nfile /t/d/b data:,b - 0755\nlink /t/l ../elsewhere\n"},
      {"links: one without a target takes it, one at a file clashes",
       {},
       {},
       {DeclaredLink("/t/a", "/x"), DeclaredLink("/t/l")},
       clash,
       "file /t/B data:,B - 0644\nfile /t/d/b data:,b - 0755\nlink /t/a /x\nlink /t/l "
       "../elsewhere\n"},
      {"file at a link",
       {DeclaredFile("/t/l")},
       {},
       {},
       clash,
       "file /t/l - - -\nfile /t/B data:,B - 0644\nfile /t/a data:,a - 0644\n"
       "file /t/d/b data:,b - 0755\n"},
      {"link with a target at a link",
       {},
       {},
       {DeclaredLink("/t/l", "/y")},
       clash,
       "file /t/B data:,B - 0644\nfile /t/a data:,a - 0644\nfile /t/d/b data:,b - 0755\n"
       "link /t/l /y\n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    output::Config out;
    out.Storage.Files = c.files;
    out.Storage.Directories = c.dirs;
    out.Storage.Links = c.links;
    Run r = Process({{"tree", "/t"}}, out);
    EXPECT_EQ(r.report.String(), c.report);
    EXPECT_EQ(Nodes(out), c.nodes);
  }
}

// Both trees share one tracker, and files appended by the first are indexed at once. The second
// tree's `a` therefore meets a node whose contents are already filled, and the error names entry
// 1. Its `c` is still added.
TEST_F(TreesTest, SecondTreeClashesWithFirst) {
  Write("other/a", "other");
  Write("other/c", "c");
  output::Config out;
  Run r = Process({{"tree", "/t"}, {"other", "/t"}}, out);
  EXPECT_EQ(r.report.String(),
            "error at $.storage.trees.1: matching filesystem node has existing contents or "
            "different type\n");
  EXPECT_EQ(Nodes(out),
            "file /t/B data:,B - 0644\nfile /t/a data:,a - 0644\nfile /t/d/b data:,b - 0755\n"
            "file /t/c data:,c - 0644\nlink /t/l ../elsewhere\n");
}

// Covers how `local` finds the root. Paths are cleaned as text first, so `x/../sys` works though
// `x` does not exist, and `../files/sys` comes back inside, while `.` is refused. Links are then
// checked on the real directories. A trailing slash in the target adds no second one: `/usr/`
// gives `/usr/etc/motd`.
TEST_F(TreesTest, Roots) {
  Write("sys/etc/motd", "hi");
  Symlink("tree", "tolink");
  Symlink("missing", "dangling");
  std::filesystem::create_directories(top_ + "/outside/etc");
  // Gives the outside directory a file, so a root followed out of the files directory would show
  // up as an extra node.
  std::ofstream(top_ + "/outside/etc/passwd") << "secret";
  Symlink("../outside", "out");
  Symlink(top_ + "/outside", "absout");
  const std::string files = files_;
  const std::string leaves =
      "error at $.storage.trees.0: local file path resolves outside the files directory "
      "through a symbolic link\n";
  struct Case {
    std::string local;
    std::optional<std::string> path;
    std::string report;
    std::string nodes;
  } cases[] = {
      {"sys", std::nullopt, "", "file /etc/motd data:,hi - 0644\n"},
      // An absolute local names a directory of the files directory too.
      {"/sys/", "", "", "file /etc/motd data:,hi - 0644\n"},
      {"x/../sys", "/usr/", "", "file /usr/etc/motd data:,hi - 0644\n"},
      {".", "/",
       "error at $.storage.trees.0: local file path traverses outside the files directory\n", ""},
      {"../files/sys", "/", "", "file /etc/motd data:,hi - 0644\n"},
      {"../elsewhere", "/",
       "error at $.storage.trees.0: local file path traverses outside the files directory\n", ""},
      {"missing", "/",
       "error at $.storage.trees.0: stat " + files + "/missing: No such file or directory\n", ""},
      {"dangling", "/",
       "error at $.storage.trees.0: stat " + files + "/dangling: No such file or directory\n", ""},
      {"sys/etc/motd", "/", "error at $.storage.trees.0: root of tree must be a directory\n", ""},
      // A root that is a link to a directory is that link, at the target.
      {"tolink", "/opt/t", "", "link /opt/t tree\n"},
      // Links on the way to the root are followed while they stay inside.
      {"tolink/d", "/", "", "file /b data:,b - 0755\n"},
      {"out", "/", leaves, ""},
      {"absout", "/", leaves, ""},
      {"out/etc", "/", leaves, ""},
  };
  // The root is found the same way whether the kernel resolves beneath the
  // files directory or the walk does.
  for (bool walk : {false, true}) {
    // This setting is global to the process. The checks in the loop are `EXPECT`s, which do not
    // leave the test, so the reset after the loop is reached even when a case fails.
    util::ForceResolveByWalk(walk);
    for (const Case& c : cases) {
      SCOPED_TRACE((walk ? "walk: " : "kernel: ") + c.local);
      output::Config out;
      Run r = Process({{c.local, c.path}}, out);
      EXPECT_EQ(r.report.String(), c.report);
      EXPECT_EQ(Nodes(out), c.nodes);
    }
  }
  util::ForceResolveByWalk(false);
}

// What the walk opens is what it looked at, or nothing: an entry swapped for
// a link to something outside the files directory just before it is opened
// is never followed, and a link in the tree is kept as a link, unread.
std::string g_swapAt;
// The hook is a plain function pointer and cannot capture anything, so the path to swap and the
// new link's target reach it through these globals.
std::string g_swapTo;
void SwapForLink(const std::string& path) {
  // The hook runs for other entries as well. The comparison is on text, so `g_swapAt` must be
  // spelled as the walk spells it: the files directory joined with the relative path.
  if (path != g_swapAt) return;
  // Keeps the original for the test to restore. The renamed entry does not turn up in the same
  // walk, because a directory's names are read in full before its first entry is visited.
  std::filesystem::rename(path, path + ".old");
  std::filesystem::create_symlink(g_swapTo, path);
}

TEST_F(TreesTest, EntrySwappedForLinkIsNotFollowed) {
  std::filesystem::create_directories(top_ + "/outside");
  // Named like `tree/d/b`, so following the swapped `d` would produce `/t/d/b` with these
  // contents.
  std::ofstream(top_ + "/outside/b") << "secret";
  std::ofstream(top_ + "/secret") << "secret";
  Symlink(top_ + "/secret", "tree/s");
  // The two failures leave different traces. A file's node is added before its contents are read,
  // so `a` stays listed with nothing filled in; a directory adds no node, so `d` just loses its
  // contents.
  struct Case {
    const char* swapped;
    std::string to;
    std::string report;
    std::string nodes;
  } cases[] = {
      {"tree/a", top_ + "/secret",
       "error at $.storage.trees.0: open " + At("tree/a") + ": Too many levels of symbolic links\n",
       "file /t/B data:,B - 0644\nfile /t/a - - -\nfile /t/d/b data:,b - 0755\n"
       "link /t/l ../elsewhere\nlink /t/s " +
           top_ + "/secret\n"},
      {"tree/d", top_ + "/outside",
       "error at $.storage.trees.0: open " + At("tree/d") + ": Not a directory\n",
       "file /t/B data:,B - 0644\nfile /t/a data:,a - 0644\n"
       "link /t/l ../elsewhere\nlink /t/s " +
           top_ + "/secret\n"},
  };
  internal::g_beforeTreeEntryOpen = &SwapForLink;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.swapped);
    g_swapAt = At(c.swapped);
    g_swapTo = c.to;
    output::Config out;
    Run r = Process({{"tree", "/t"}}, out);
    EXPECT_EQ(r.report.String(), c.report);
    EXPECT_EQ(Nodes(out), c.nodes);
    // Removes the link, not what it points to, then puts the original back so that the next case
    // starts from an unchanged tree.
    std::filesystem::remove(g_swapAt);
    std::filesystem::rename(g_swapAt + ".old", g_swapAt);
  }
  internal::g_beforeTreeEntryOpen = nullptr;
}

TEST_F(TreesTest, NoFilesDirReportsOnce) {
  output::Config out;
  // Two trees but one error: the missing directory would be reported alike for both, so
  // `processTrees` stops at the first.
  Run r = Process({{"tree", "/a"}, {"tree", "/b"}}, out, /*withFilesDir=*/false);
  EXPECT_EQ(r.report.String(),
            "error at $.storage.trees.0: local file paths are relative to a files directory that "
            "must be specified with -d/--files-dir\n");
  EXPECT_EQ(Nodes(out), "");
  EXPECT_TRUE(r.set.empty());
}

TEST_F(TreesTest, SpecialFileRefusedUnopened) {
  // Nothing writes to this FIFO, so opening it for a plain read would block and the test would
  // hang instead of failing. `l` sorts after `fifo`, and its presence in the output shows that the
  // walk continued.
  ASSERT_EQ(mkfifo(At("tree/fifo").c_str(), 0644), 0);
  output::Config out;
  Run r = Process({{"tree", "/t"}}, out);
  EXPECT_EQ(
      r.report.String(),
      "error at $.storage.trees.0: trees may only contain files, directories, and symlinks\n");
  EXPECT_EQ(Nodes(out),
            "file /t/B data:,B - 0644\nfile /t/a data:,a - 0644\nfile /t/d/b data:,b - 0755\n"
            "link /t/l ../elsewhere\n");
}

TEST_F(TreesTest, UnreadableEntriesSkipped) {
  // Permission bits do not stop root, so the expected errors would not occur.
  if (geteuid() == 0) GTEST_SKIP() << "root reads anything";
  Write("tree/ok/sealed/x", "x");
  Write("tree/unreadable", "u");
  Write("tree/z", "z");
  Lock("tree/ok/sealed");
  Lock("tree/unreadable");
  output::Config out;
  Run r = Process({{"tree", "/t"}}, out);
  // The sealed directory's contents are skipped; the unreadable file is
  // still listed, without contents; the walk goes on to z.
  EXPECT_EQ(r.report.String(), "error at $.storage.trees.0: open " + At("tree/ok/sealed") +
                                   ": Permission denied\n"
                                   "error at $.storage.trees.0: open " +
                                   At("tree/unreadable") + ": Permission denied\n");
  EXPECT_EQ(Nodes(out),
            "file /t/B data:,B - 0644\nfile /t/a data:,a - 0644\nfile /t/d/b data:,b - 0755\n"
            "file /t/unreadable - - -\nfile /t/z data:,z - 0644\nlink /t/l ../elsewhere\n");
}

// The walk visits `f` before `g`, but the declared `/g` already holds position 0, so `/f` is
// appended at 1. In the second block nothing is declared and `/f` comes first.
TEST_F(TreesTest, Compression) {
  const std::string big(4000, 'x');
  Write("big/f", big);
  output::File declared = DeclaredFile("/g");
  // Only the source decides whether a declared file is open, so naming a compression here still
  // lets the tree supply the contents.
  declared.Contents.Compression = "gzip";
  Write("big/g", "already gzip");
  {
    output::Config out;
    out.Storage.Files.push_back(declared);
    Process({{"big", std::nullopt}}, out);
    // Fatal, since the checks below index into the list.
    ASSERT_EQ(out.Storage.Files.size(), 2u);
    // A compression the user named means the bytes are encoded already.
    EXPECT_EQ(out.Storage.Files[0].Contents.Source, "data:,already%20gzip");
    EXPECT_EQ(out.Storage.Files[0].Contents.Compression, "gzip");
    EXPECT_EQ(out.Storage.Files[1].Path, "/f");
    EXPECT_EQ(out.Storage.Files[1].Contents.Compression, "gzip");
    EXPECT_TRUE(out.Storage.Files[1].Contents.Source->starts_with("data:;base64,H4sI"));
    EXPECT_LT(out.Storage.Files[1].Contents.Source->size(), 200u);
  }
  {
    output::Config out;
    Process({{"big", std::nullopt}}, out, true, /*noCompression=*/true);
    ASSERT_EQ(out.Storage.Files.size(), 2u);
    EXPECT_EQ(out.Storage.Files[0].Contents.Compression, std::nullopt);
    EXPECT_EQ(out.Storage.Files[0].Contents.Source, "data:," + big);
  }
}

// Positions follow from the walk: the declared `/t/a` stays at 0, `B` is appended at 1 and `d/b`
// at 2, then the second tree's `f` at 3, which is why index 3 is attributed to entry 1.
TEST_F(TreesTest, EverythingComesFromTheTree) {
  Write("big/f", std::string(4000, 'x'));
  output::Config out;
  out.Storage.Files.push_back(DeclaredFile("/t/a"));
  Run r = Process({{"tree", "/t"}, {"big", "/t"}}, out);
  ASSERT_EQ(r.report.String(), "");
  // Turns a path in the JSON output into the text of the YAML path it came from, or `none` when
  // the set has no origin for it.
  auto from = [&](const context::ContextPath& to) -> std::string {
    auto t = r.set.Lookup(to);
    return t ? t->From.String() : "none";
  };
  auto files = [](auto... steps) {
    return context::MakePath("json", "storage", "files", steps...);
  };
  auto links = [](auto... steps) {
    return context::MakePath("json", "storage", "links", steps...);
  };
  struct Case {
    context::ContextPath to;
    const char* from;
  } cases[] = {
      // The declared file gets its contents and mode from the tree, and
      // keeps its own record.
      {files(0, "contents", "source"), "$.storage.trees.0"},
      {files(0, "contents"), "$.storage.trees.0"},
      {files(0, "mode"), "$.storage.trees.0"},
      {files(0, "contents", "compression"), "none"},
      {files(0, "path"), "none"},
      {files(0), "none"},
      {files(), "none"},
      // New files are recorded whole, empty fields included.
      {files(1), "$.storage.trees.0"},
      {files(1, "path"), "$.storage.trees.0"},
      {files(1, "user", "name"), "$.storage.trees.0"},
      {files(1, "append"), "$.storage.trees.0"},
      {files(1, "contents", "verification", "hash"), "$.storage.trees.0"},
      {files(3, "contents", "source"), "$.storage.trees.1"},
      {files(3, "contents", "compression"), "$.storage.trees.1"},
      {files(3, "mode"), "$.storage.trees.1"},
      // The first link starts the list.
      {links(), "$.storage.trees.0"},
      {links(0), "$.storage.trees.0"},
      {links(0, "target"), "$.storage.trees.0"},
      {links(0, "hard"), "$.storage.trees.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to.String());
    EXPECT_EQ(from(c.to), c.from);
  }
}

}  // namespace
}  // namespace sorrel::base::v0_5_exp
