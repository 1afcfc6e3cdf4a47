// The config-wide checks of the storage section: nodes made through a link
// of the same config, links without target, hard links to directories.
#include <gtest/gtest.h>

#include <sstream>

#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "plinth/config/v3_4_experimental/types/validation_testing.hpp"

namespace sorrel::plinth::v3_4_experimental {
namespace {

using testing::Validated;
using testing::ValidConfig;

Directory Dir(std::string path) {
  Directory d;
  d.Path = std::move(path);
  return d;
}

File FileAt(std::string path) {
  File f;
  f.Path = std::move(path);
  return f;
}

Link LinkAt(std::string path, std::optional<std::string> target = "/t",
            std::optional<bool> hard = std::nullopt) {
  Link l;
  l.Path = std::move(path);
  l.Target = std::move(target);
  l.Hard = hard;
  return l;
}

// Only the storage section's own findings: its records' paths here may be
// unsimplified on purpose, and their own checks would say so too.
std::string StorageFindings(const Storage& s) {
  return s.Validate(context::ContextPath("json", {"storage"}), ValidationRules()).String();
}

TEST(StorageTest, NodesBelowALink) {
  struct Case {
    std::string link;
    std::string node;
    bool below;
  } cases[] = {
      {"/a", "/a/b", true},
      {"/a", "/a/b/c", true},
      {"/a", "/ab", false},
      {"/a", "/a", false},
      {"/a", "/a/", true},     // as written: "/a" and then "/"
      {"/a/", "/a//b", true},  // "/a/" and then "/"
      {"/a/", "/a/b", false},
      {"/a/.", "/a/b", false},  // no simplification
      {"/a", "/a/./b", true},
      {"", "/x", true},  // "" and then "/" begins every absolute path
      {"", "", false},
      // The root holds every other absolute path, and nothing else.
      {"/", "/x", true},
      {"/", "/x/y", true},
      {"/", "//x", true},
      {"/", "/", false},
      {"/", "x", false},
      {"a", "a/b", true},
      {std::string("/\0", 2), std::string("/\0/x", 4), true},
      {std::string("/a\0", 3), "/a/x", false},
      {"/\xff", "/\xff/\xfe", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link + " " + c.node);
    Storage s;
    // Relative neighbours: no link lies above them, and they above nothing.
    s.Links = {LinkAt("other"), LinkAt(c.link)};
    s.Directories = {Dir("d"), Dir(c.node)};
    s.Files = {FileAt(c.node)};
    std::string want;
    if (c.below) {
      want =
          "error at $.storage.directories.1: directory path includes link in config\n"
          "error at $.storage.files.0: file path includes link in config\n";
    }
    EXPECT_EQ(StorageFindings(s), want);

    // The same test between links.
    Storage links;
    links.Links = {LinkAt(c.link), LinkAt(c.node)};
    EXPECT_EQ(StorageFindings(links),
              c.below ? "error at $.storage.links.1: link path includes link in config\n" : "");
  }
}

// One entry per link that a node lies below, whether the links repeat a
// path or nest.
TEST(StorageTest, OneEntryPerLinkAbove) {
  Storage s;
  s.Links = {LinkAt("/a"), LinkAt("/a/b"), LinkAt("/a"), LinkAt("/z")};
  s.Files = {FileAt("/a/b/c"), FileAt("/z/q"), FileAt("/y")};
  EXPECT_EQ(StorageFindings(s),
            "error at $.storage.files.0: file path includes link in config\n"
            "error at $.storage.files.0: file path includes link in config\n"
            "error at $.storage.files.0: file path includes link in config\n"
            "error at $.storage.files.1: file path includes link in config\n"
            "error at $.storage.links.1: link path includes link in config\n"
            "error at $.storage.links.1: link path includes link in config\n");
}

TEST(StorageTest, HardLinkToADirectory) {
  struct Case {
    std::string link;
    std::string target;
    std::optional<bool> hard;
    std::string directory;
    bool error;
  } cases[] = {
      {"/x", "/d/", true, "/d", true},
      {"/x", "/d", true, "/d", true},
      {"/x", "/d/../d/.", true, "/d", true},
      {"/x", "/d", false, "/d", false},
      {"/x", "/d", std::nullopt, "/d", false},
      {"/x", "/d", true, "/d/", false},  // the directory's path is taken as written
      {"/x", "/d", true, "/e", false},
      {"/a/b", "c", true, "/a/b/c", true},  // relative: below the link's own path
      {"/a/b", "../d", true, "/a/d", true},
      {"/a/b", "./c/", true, "/a/b/c", true},
      {"/a//b/", "c", true, "/a/b/c", true},  // the joined path is simplified
      {"/a/b", "c", true, "/c", false},
      {"", "d", true, "d", true},  // nothing to join: the target alone
      {"/x", "/", true, "/", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link + " -> " + c.target);
    Storage s;
    s.Directories = {Dir("/other"), Dir(c.directory)};
    s.Files = {FileAt(c.target)};  // a file is no directory
    s.Links = {LinkAt("/first"), LinkAt(c.link, c.target, c.hard)};
    // A relative target's directory lies below the link: that finding is
    // another test's.
    std::string hard;
    std::istringstream lines(StorageFindings(s));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("hard link") != std::string::npos) hard += line + "\n";
    }
    EXPECT_EQ(hard, c.error ? "error at $.storage.links.1: hard link target is a directory\n" : "");
  }
}

TEST(StorageTest, HardLinkEntryPerEqualDirectory) {
  Storage s;
  s.Directories = {Dir("/d"), Dir("/e"), Dir("/d")};
  s.Links = {LinkAt("/x", "/d", true)};
  EXPECT_EQ(StorageFindings(s),
            "error at $.storage.links.0: hard link target is a directory\n"
            "error at $.storage.links.0: hard link target is a directory\n");
}

// Without a target there is nothing to link to: that is the finding, and no
// hard-link test is made (the link's own path, a directory here, is not
// taken in its place).
TEST(StorageTest, LinkTargetRequired) {
  for (const std::optional<std::string>& target : {std::optional<std::string>(), {""}}) {
    SCOPED_TRACE(target ? "empty" : "absent");
    Storage s;
    s.Directories = {Dir("/d")};
    s.Links = {LinkAt("/l"), LinkAt("/d", target, true)};
    EXPECT_EQ(StorageFindings(s), "error at $.storage.links.1.target: link target is required\n");
  }
}

// The storage section speaks first, then each list as the walk reaches it;
// for each link, the links above it come before its target.
TEST(StorageTest, FindingsInWalkOrder) {
  Config c = ValidConfig();
  c.Storage.Directories = {Dir("/l/d"), Dir("/t")};
  c.Storage.Files = {FileAt("/l/f"), FileAt("rel")};
  c.Storage.Links = {LinkAt("/l"), LinkAt("/l/m", std::nullopt), LinkAt("/h", "/t", true)};
  EXPECT_EQ(Validated(c),
            "error at $.storage.directories.0: directory path includes link in config\n"
            "error at $.storage.files.0: file path includes link in config\n"
            "error at $.storage.links.1: link path includes link in config\n"
            "error at $.storage.links.1.target: link target is required\n"
            "error at $.storage.links.2: hard link target is a directory\n"
            "error at $.storage.files.1.path: path not absolute\n");
}

TEST(StorageTest, NothingWithoutLinks) {
  Storage s;
  s.Directories = {Dir(""), Dir("/"), Dir("//")};
  s.Files = {FileAt("/a/b")};
  EXPECT_EQ(StorageFindings(s), "");
  EXPECT_EQ(StorageFindings(Storage{}), "");
}

// Paths of many elements and many nodes: each node is judged against all
// links in one walk of its own path.
TEST(StorageTest, LongPathsAndManyNodes) {
  const std::string deep_link(1 << 19, '/');
  const std::string deep_file(1 << 20, '/');
  Storage s;
  s.Links = {LinkAt(""), LinkAt(deep_link), LinkAt(deep_file)};
  s.Files = {FileAt(deep_file), FileAt(deep_link + "x")};
  // The deep file lies below "" and the deep link, not below itself; the
  // other file, one "/" short of the deep link followed by "/", below "" alone.
  EXPECT_EQ(StorageFindings(s),
            "error at $.storage.files.0: file path includes link in config\n"
            "error at $.storage.files.0: file path includes link in config\n"
            "error at $.storage.files.1: file path includes link in config\n"
            "error at $.storage.links.1: link path includes link in config\n"
            "error at $.storage.links.2: link path includes link in config\n"
            "error at $.storage.links.2: link path includes link in config\n");

  Storage many;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    many.Links.push_back(LinkAt("/l/" + std::to_string(i)));
    many.Files.push_back(FileAt("/f/" + std::to_string(i) + "/x"));
    many.Directories.push_back(Dir("/l/" + std::to_string(i) + "/d"));
  }
  Report r = many.Validate(context::ContextPath("json", {"storage"}), ValidationRules());
  ASSERT_EQ(r.Entries.size(), static_cast<size_t>(n));
  EXPECT_EQ(r.Entries.back().String(),
            "error at $.storage.directories.19999: directory path includes link in config");
}

}  // namespace
}  // namespace sorrel::plinth::v3_4_experimental
