#include "support/read.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "support/heap.hpp"

namespace sorrel {
namespace {

// Where a stream without a length starts; it doubles from there.
constexpr size_t kFirstStep = size_t{64} << 10;

int ReadInto(int fd, size_t limit, std::string& buf) {
  size_t first = kFirstStep;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const auto size = static_cast<unsigned long long>(st.st_size);
    if (size > limit) return kReadTooLarge;
    // One byte more than the file holds, so that its end is seen without
    // growing.
    first = static_cast<size_t>(size) + 1;
  }
  // The buffer may reach one byte past the limit: a read that fills it
  // shows that the stream holds more than the limit allows.
  const size_t most = limit == SIZE_MAX ? limit : limit + 1;
  // Every byte of a file's buffer is written (zeroed, then read into):
  // its pages are faulted in with one call rather than one fault each.
  buf.reserve(std::min(first, most));
  PrefaultForWriting(buf.data(), buf.capacity());
  buf.resize(std::min(first, most));
  size_t len = 0;
  for (;;) {
    if (len == buf.size()) {
      if (len >= most) return kReadTooLarge;
      buf.resize(len > most / 2 ? most : std::max(len * 2, kFirstStep));
    }
    const ssize_t n = ::read(fd, buf.data() + len, buf.size() - len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    len += static_cast<size_t>(n);
  }
  if (len > limit) return kReadTooLarge;
  buf.resize(len);
  return 0;
}

}  // namespace

int ReadBounded(int fd, size_t limit, std::string* out) {
  try {
    std::string buf;
    if (int err = ReadInto(fd, limit, buf)) return err;
    *out = std::move(buf);
    return 0;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (const std::length_error&) {
    return ENOMEM;
  }
}

std::string ReadFailureText(int err, size_t limit) {
  if (err == kReadTooLarge) return "larger than the " + ByteCountText(limit) + " limit";
  return std::strerror(err);
}

std::string ByteCountText(size_t n) {
  static constexpr const char* kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  size_t unit = 0;
  while (n != 0 && n % 1024 == 0 && unit + 1 < std::size(kUnits)) {
    n /= 1024;
    ++unit;
  }
  if (n == 1 && unit == 0) return "1 byte";
  return std::to_string(n) + " " + kUnits[unit];
}

}  // namespace sorrel
