// The checks of files, directories and links on their own fields, and of
// their owners.
#include <gtest/gtest.h>

#include <cstdint>

#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "plinth/config/v3_4_experimental/types/validation_testing.hpp"

namespace sorrel::plinth::v3_4_experimental {
namespace {

using testing::Source;
using testing::Validated;
using testing::ValidConfig;

// One node of each kind, each at index 1 behind a node that passes, with
// `path`; links get a target so that only the node's own checks speak.
Config OneOfEach(const std::string& path) {
  Config c = ValidConfig();
  Directory d;
  d.Path = path;
  File f;
  f.Path = path;
  Link l;
  l.Path = path;
  l.Target = "/t";
  Directory d0;
  d0.Path = "/d0";
  File f0;
  f0.Path = "/f0";
  Link l0;
  l0.Path = "/l0";
  l0.Target = "/t";
  c.Storage.Directories = {d0, d};
  c.Storage.Files = {f0, f};
  c.Storage.Links = {l0, l};
  return c;
}

TEST(NodeTest, PathMustBeAbsoluteAndSimplified) {
  // The link at "/" holds the neighbours: only the storage-wide checks speak.
  const std::string kBelowRoot =
      "error at $.storage.directories.0: directory path includes link in config\n"
      "error at $.storage.files.0: file path includes link in config\n"
      "error at $.storage.links.0: link path includes link in config\n";
  struct Case {
    std::string path;
    std::string message;
    std::string storage_findings = "";
  } cases[] = {
      {"/", "", kBelowRoot},
      {"/a", ""},
      {"/a/b.c", ""},
      {"/a/...", ""},
      {"/\xff\xfe/x", ""},            // bytes are not judged
      {std::string("/a\0b", 4), ""},  // nor is a NUL
      {"/" + std::string(1 << 20, 'x'), ""},
      {"etc/x", "path not absolute"},
      {".", "path not absolute"},
      {" /a", "path not absolute"},
      {"/etc/", "path is not fully simplified"},
      {"/a//b", "path is not fully simplified"},
      {"//", "path is not fully simplified"},
      {"/a/./b", "path is not fully simplified"},
      {"/a/../b", "path is not fully simplified"},
      {"/..", "path is not fully simplified"},
      {"/a/b/.", "path is not fully simplified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 20));
    std::string want;
    if (!c.message.empty()) {
      for (const char* list : {"directories", "files", "links"}) {
        want += "error at $.storage." + std::string(list) + ".1.path: " + c.message + "\n";
      }
    }
    EXPECT_EQ(Validated(OneOfEach(c.path)), want + c.storage_findings);
  }
}

TEST(NodeTest, ModeIsPermissionBits) {
  struct Case {
    int64_t mode;
    bool ok;
  } cases[] = {
      {0, true},       {0644, true}, {07777, true},      {4095, true},       {4096, false},
      {010000, false}, {-1, false},  {INT64_MIN, false}, {INT64_MAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Config cfg = OneOfEach("/n");
    cfg.Storage.Directories[1].Mode = c.mode;
    cfg.Storage.Files[1].Mode = c.mode;
    EXPECT_EQ(Validated(cfg), c.ok ? ""
                                   : "error at $.storage.directories.1.mode: illegal file mode\n"
                                     "error at $.storage.files.1.mode: illegal file mode\n");
  }
}

TEST(FileTest, OverwriteNeedsASource) {
  const std::string error =
      "error at $.storage.files.0.overwrite: overwrite must be false if source is unspecified\n";
  struct Case {
    std::optional<bool> overwrite;
    std::optional<std::string> source;
    bool ok;
  } cases[] = {
      {true, std::nullopt, false},
      {true, "", true},  // an empty source asks for an empty file on purpose
      {true, "data:,x", true},
      {false, std::nullopt, true},
      {std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.overwrite) + " " + c.source.value_or("(absent)"));
    Config cfg = ValidConfig();
    File f;
    f.Path = "/f";
    f.Overwrite = c.overwrite;
    f.Contents.Source = c.source;
    // Appended contents are no source for the file's own contents.
    f.Append = {Source("data:,tail")};
    cfg.Storage.Files = {f};
    EXPECT_EQ(Validated(cfg), c.ok ? "" : error);
  }
}

// An owner given both ways is reported at the owner record itself; a
// present empty name names nobody.
TEST(NodeOwnerTest, IDOrName) {
  struct Case {
    std::optional<int64_t> id;
    std::optional<std::string> name;
    bool ok;
  } cases[] = {
      {0, "core", false},
      {INT64_MIN, "x", false},
      {1000, std::string("\0", 1), false},
      {0, "", true},
      {INT64_MAX, std::nullopt, true},
      {std::nullopt, "core", true},
      {std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.id) + " " + c.name.value_or("(absent)"));
    Config cfg = OneOfEach("/n");
    std::string want;
    auto set = [&](Node& n, const std::string& at) {
      n.User.ID = c.id;
      n.User.Name = c.name;
      n.Group.ID = c.id;
      n.Group.Name = c.name;
      if (!c.ok) {
        // The group comes first among a node's fields.
        want += "error at $.storage." + at + ".group: cannot set both id and name\n";
        want += "error at $.storage." + at + ".user: cannot set both id and name\n";
      }
    };
    set(cfg.Storage.Directories[1], "directories.1");
    set(cfg.Storage.Files[1], "files.1");
    set(cfg.Storage.Links[1], "links.1");
    EXPECT_EQ(Validated(cfg), want);
  }
}

// A node's own checks come before those of its fields, which follow the
// order of its keys: group, overwrite, path, user, then the kind's own.
TEST(FileTest, FindingsInWalkOrder) {
  Config c = ValidConfig();
  File f;
  f.Path = "rel";
  f.Mode = -1;
  f.Overwrite = true;
  f.Group.ID = 1;
  f.Group.Name = "g";
  f.User.ID = 1;
  f.User.Name = "u";
  f.Contents.Compression = "xz";
  f.Append = {Source("ftp://x/y")};
  c.Storage.Files = {f};
  EXPECT_EQ(Validated(c),
            "error at $.storage.files.0.path: path not absolute\n"
            "error at $.storage.files.0.mode: illegal file mode\n"
            "error at $.storage.files.0.overwrite: overwrite must be false if source is "
            "unspecified\n"
            "error at $.storage.files.0.group: cannot set both id and name\n"
            "error at $.storage.files.0.user: cannot set both id and name\n"
            "error at $.storage.files.0.append.0.source: invalid url scheme\n"
            "error at $.storage.files.0.contents.compression: invalid compression method\n");
}

// Nodes with every field empty: each kind misses its path, and a link its
// target (a check of the storage section, which runs before its lists).
TEST(NodeTest, EmptyNodes) {
  Config c = ValidConfig();
  c.Storage.Directories = {Directory{}};
  c.Storage.Files = {File{}};
  c.Storage.Links = {Link{}};
  EXPECT_EQ(Validated(c),
            "error at $.storage.links.0.target: link target is required\n"
            "error at $.storage.directories.0.path: path not specified\n"
            "error at $.storage.files.0.path: path not specified\n"
            "error at $.storage.links.0.path: path not specified\n");
}

}  // namespace
}  // namespace sorrel::plinth::v3_4_experimental
