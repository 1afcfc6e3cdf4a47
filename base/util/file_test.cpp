#include "base/util/file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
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

TEST(ReadLocalFileTest, RegularFilesOnly) {
  char tmpl[] = "/tmp/sorrel-read-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::ofstream(dir + "/f") << std::string(10000, 'x');
  std::ofstream(dir + "/empty");
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);

  Result<std::string> f = ReadLocalFile(dir + "/f");
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(*f, std::string(10000, 'x'));
  EXPECT_EQ(ReadLocalFile(dir + "/empty").value(), "");

  struct Case {
    std::string path, error;
  } cases[] = {
      {dir + "/missing", "open " + dir + "/missing: No such file or directory"},
      {dir, "read " + dir + ": Is a directory"},
      // A pipe without a writer must not block the run.
      {dir + "/fifo", "read " + dir + "/fifo: not a regular file"},
  };
  for (const Case& c : cases) {
    Result<std::string> r = ReadLocalFile(c.path);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error().text, c.error);
  }
  std::string cmd = "rm -rf " + dir;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace sorrel::base::util
