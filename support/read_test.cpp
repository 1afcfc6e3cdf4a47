#include "support/read.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

namespace sorrel {
namespace {

// A file in the test's scratch directory, removed with the fixture.
class ReadBoundedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/sorrel-read-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  // A file of `size` bytes: `text` at its start and a hole after it.
  int File(const std::string& text, off_t size) {
    const std::string path = dir_ + "/f";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(ftruncate(fd, size), 0);
    EXPECT_EQ(lseek(fd, 0, SEEK_SET), 0);
    return fd;
  }

  std::string dir_;
};

TEST_F(ReadBoundedTest, RegularFilesUpToTheLimit) {
  struct Case {
    const char* name;
    std::string text;
    off_t size;
    size_t limit;
    int want;
  };
  const Case cases[] = {
      {"empty", "", 0, 8, 0},
      {"below", "abc", 3, 8, 0},
      {"exactly at the limit", "abcdefgh", 8, 8, 0},
      {"one byte over", "abcdefghi", 9, 8, kReadTooLarge},
      // 100 GB of hole: refused from its length, nothing read or allocated.
      {"sparse, far over", "x", off_t{100} << 30, size_t{1} << 30, kReadTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = File(c.text, c.size);
    std::string out = "untouched";
    EXPECT_EQ(ReadBounded(fd, c.limit, &out), c.want);
    EXPECT_EQ(out, c.want == 0 ? c.text : "untouched");
    close(fd);
  }
}

TEST_F(ReadBoundedTest, StreamsWithoutALengthStopAtTheLimit) {
  // /dev/zero never ends: only the limit stops it.
  int zero = open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  std::string out;
  EXPECT_EQ(ReadBounded(zero, size_t{3} << 20, &out), kReadTooLarge);
  EXPECT_TRUE(out.empty());
  close(zero);

  // A pipe: past several growth steps, then at and over the limit.
  for (size_t sent : {size_t{300000}, size_t{300001}}) {
    SCOPED_TRACE(sent);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::thread writer([&] {
      const std::string chunk(sent, 'y');
      for (size_t at = 0; at < chunk.size();) {
        ssize_t n = write(p[1], chunk.data() + at, chunk.size() - at);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
      close(p[1]);
    });
    const int got = ReadBounded(p[0], 300000, &out);
    close(p[0]);
    writer.join();
    if (sent == 300000) {
      EXPECT_EQ(got, 0);
      EXPECT_EQ(out, std::string(sent, 'y'));
    } else {
      EXPECT_EQ(got, kReadTooLarge);
    }
  }
}

TEST_F(ReadBoundedTest, AFileLongerThanItsLengthSaysIsReadWhole) {
  // /proc files give no length: the hint is absent and the contents still
  // arrive whole.
  int fd = open("/proc/self/status", O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string out;
  EXPECT_EQ(ReadBounded(fd, size_t{1} << 20, &out), 0);
  EXPECT_NE(out.find("Name:"), std::string::npos);
  close(fd);
}

TEST(ReadFailureTextTest, NamesTheLimitOrTheSystemsText) {
  EXPECT_EQ(ReadFailureText(kReadTooLarge, size_t{1} << 30), "larger than the 1 GiB limit");
  EXPECT_EQ(ReadFailureText(ENOMEM, 1), "Cannot allocate memory");
  EXPECT_EQ(ByteCountText(size_t{64} << 20), "64 MiB");
  EXPECT_EQ(ByteCountText(1), "1 byte");
  EXPECT_EQ(ByteCountText(1536), "1536 bytes");
  EXPECT_EQ(ByteCountText(0), "0 bytes");
}

}  // namespace
}  // namespace sorrel
