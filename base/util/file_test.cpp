#include "base/util/file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace sorrel::base::util {
namespace {

const std::string kEscapes = "local file path traverses outside the files directory";

std::string Cwd() {
  char* p = getcwd(nullptr, 0);
  std::string s = p;
  std::free(p);
  return s;
}

TEST(EnsurePathWithinFilesDirTest, LexicalConfinement) {
  const std::string cwd = Cwd();
  struct Case {
    std::string path, dir;
    bool inside;
  } cases[] = {
      {"files/a/../b", "files", true},
      {"files/a", "./files/", true},
      {"files/a/../../files/b", "files", true},
      {cwd + "/files/a", "files", true},
      {"files/a", cwd + "/files", true},
      {"/srv/files/../files/x", "/srv//files", true},
      {"files/../x", "files", false},
      {"files", "files", false},
      {"files/", "files", false},
      {"files/a/..", "files", false},
      {"filesx/a", "files", false},
      {"/srv/files2/a", "/srv/files", false},
      {"../files/a", "files", false},
      {"", "files", false},
      // Everything but the root itself lies below the root.
      {"/etc/hosts", "/", true},
      {"/", "/", false},
      {"/etc/../..", "/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.dir);
    Status got = EnsurePathWithinFilesDir(c.path, c.dir);
    if (c.inside) {
      EXPECT_FALSE(got.has_value()) << got->text;
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->text, kEscapes);
    }
  }
}

// A working directory that has been removed cannot be named: relative paths
// then fail with the system's error, while absolute ones need no lookup.
TEST(EnsurePathWithinFilesDirTest, WorkingDirectoryGone) {
  const std::string saved = Cwd();
  std::string tmpl = ::testing::TempDir() + "sorrel-cwd-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  ASSERT_EQ(chdir(tmpl.c_str()), 0);
  ASSERT_EQ(rmdir(tmpl.c_str()), 0);

  Status relative_dir = EnsurePathWithinFilesDir("/abs/files/a", "files");
  Status relative_path = EnsurePathWithinFilesDir("files/a", "/abs/files");
  Status absolute = EnsurePathWithinFilesDir("/abs/files/a", "/abs/files");
  ASSERT_EQ(chdir(saved.c_str()), 0);

  ASSERT_TRUE(relative_dir.has_value());
  EXPECT_EQ(relative_dir->text, "getcwd: No such file or directory");
  ASSERT_TRUE(relative_path.has_value());
  EXPECT_EQ(relative_path->text, "getcwd: No such file or directory");
  EXPECT_FALSE(absolute.has_value()) << absolute->text;
}

// A files directory below a directory of its own, so that links may lead
// beside it, with a regular file, a pipe and links of every kind.
class ReadLocalFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "sorrel-read-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    top_ = tmpl;
    files_ = top_ + "/files";
    for (const char* d : {"/files", "/files/sub", "/outdir"}) {
      ASSERT_EQ(mkdir((top_ + d).c_str(), 0755), 0);
    }
    std::ofstream(top_ + "/secret") << "secret";
    std::ofstream(top_ + "/outdir/x") << "secret";
    std::ofstream(files_ + "/f") << std::string(10000, 'x');
    std::ofstream(files_ + "/empty");
    std::ofstream(files_ + "/sub/ok") << "ok";
    ASSERT_EQ(mkfifo((files_ + "/fifo").c_str(), 0600), 0);
    // Larger than the limit, holding nothing: no disk is used.
    const int big = open((files_ + "/big").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(big, 0);
    ASSERT_EQ(ftruncate(big, static_cast<off_t>(kMaxLocalFileBytes) + 1), 0);
    close(big);
  }
  void TearDown() override { std::filesystem::remove_all(top_); }

  void Link(const std::string& target, const std::string& rel) {
    ASSERT_EQ(symlink(target.c_str(), (files_ + "/" + rel).c_str()), 0);
  }

  std::string top_;
  std::string files_;
};

TEST_F(ReadLocalFileTest, ConfinedBelowTheFilesDirectory) {
  const std::string out =
      "local file path resolves outside the files directory through a "
      "symbolic link";
  Link("sub/ok", "in");
  Link("../f", "sub/up");
  Link("sub", "dir");
  Link("in", "chain");
  Link("sub/../sub/up", "chain2");
  Link("f/", "notdir");
  Link("fifo", "pipe");
  Link(top_ + "/secret", "abs");
  Link(files_ + "/f", "absin");
  Link("/proc/self/environ", "environ");
  Link("../secret", "rel");
  Link("../../secret", "sub/deep");
  Link("../files/f", "backin");
  Link("../outdir", "outdir");
  Link("dir/../../secret", "viadir");
  Link("loop2", "loop1");
  Link("loop1", "loop2");
  Link("missing", "dangling");
  ASSERT_EQ(symlink("files", (top_ + "/linked").c_str()), 0);

  struct Case {
    std::string dir, local, contents, error;
  } cases[] = {
      {files_, "f", std::string(10000, 'x'), ""},
      {files_, "empty", "", ""},
      // Links that stay below are followed, however they get there.
      {files_, "in", "ok", ""},
      {files_, "sub/up", std::string(10000, 'x'), ""},
      {files_, "dir/ok", "ok", ""},
      {files_, "chain", "ok", ""},
      {files_, "chain2", std::string(10000, 'x'), ""},
      // The files directory itself may be a link.
      {top_ + "/linked", "dir/ok", "ok", ""},
      // Links that lead out, at the end or on the way, absolute or not.
      {files_, "abs", "", out},
      {files_, "environ", "", out},
      {files_, "rel", "", out},
      {files_, "sub/deep", "", out},
      {files_, "outdir/x", "", out},
      {files_, "viadir", "", out},
      // An absolute target is refused even when it points back inside, and
      // so is one that climbs above the files directory to come back.
      {files_, "absin", "", out},
      {files_, "backin", "", out},
      {files_, "loop1", "", "open " + files_ + "/loop1: Too many levels of symbolic links"},
      {files_, "dangling", "", "open " + files_ + "/dangling: No such file or directory"},
      {files_, "missing", "", "open " + files_ + "/missing: No such file or directory"},
      {files_, "notdir", "", "open " + files_ + "/notdir: Not a directory"},
      {files_, "sub", "", "read " + files_ + "/sub: Is a directory"},
      {files_, "dir", "", "read " + files_ + "/dir: Is a directory"},
      // A pipe without a writer must not block the run.
      {files_, "fifo", "", "read " + files_ + "/fifo: not a regular file"},
      {files_, "pipe", "", "read " + files_ + "/pipe: not a regular file"},
      {files_, "big", "", "read " + files_ + "/big: larger than the 1 GiB limit"},
      {files_, "../secret", "", kEscapes},
      {top_ + "/missing", "f", "", "open " + top_ + "/missing/f: No such file or directory"},
  };
  for (bool walk : {false, true}) {
    ForceResolveByWalk(walk);
    for (const Case& c : cases) {
      SCOPED_TRACE((walk ? "walk: " : "kernel: ") + c.local + " in " + c.dir);
      Result<std::string> r = ReadLocalFile(c.dir + "/" + c.local, c.dir);
      if (c.error.empty()) {
        ASSERT_TRUE(r.ok()) << r.error().text;
        EXPECT_EQ(*r, c.contents);
      } else {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text, c.error);
      }
    }
  }
  ForceResolveByWalk(false);
}

// Both resolutions leave a final link unfollowed when asked, and open the
// directory itself for an empty path.
TEST_F(ReadLocalFileTest, OpenBeneathFlags) {
  Link("sub", "dir");
  const int dir = open(files_.c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  for (bool walk : {false, true}) {
    SCOPED_TRACE(walk ? "walk" : "kernel");
    ForceResolveByWalk(walk);
    struct stat st;
    const int link = OpenBeneath(dir, "dir", O_PATH | O_NOFOLLOW);
    ASSERT_GE(link, 0);
    ASSERT_EQ(fstat(link, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    close(link);
    const int followed = OpenBeneath(dir, "dir", O_PATH);
    ASSERT_GE(followed, 0);
    ASSERT_EQ(fstat(followed, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    close(followed);
    const int self = OpenBeneath(dir, "", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(self, 0);
    close(self);
    EXPECT_EQ(OpenBeneath(dir, "dir", O_RDONLY | O_NOFOLLOW), -1);
    EXPECT_EQ(errno, ELOOP);
  }
  ForceResolveByWalk(false);
  close(dir);
}

}  // namespace
}  // namespace sorrel::base::util
