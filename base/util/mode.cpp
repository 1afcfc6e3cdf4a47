#include "base/util/mode.hpp"

#include <array>
#include <string>

#include "config/common/common.hpp"

namespace sorrel::base::util {
namespace {

constexpr int64_t kRead = 4;
constexpr int64_t kWrite = 2;
constexpr int64_t kExec = 1;
constexpr int64_t kSticky = 01000;
constexpr int64_t kSetGID = 02000;
constexpr int64_t kSetUID = 04000;

// The rule over the low twelve bits, which are all it reads.
constexpr bool TypicalBits(int64_t mode, bool directory) {
  bool any_read = false, any_write = false, any_exec = false;
  // Others, group, owner: each class must have at least what the narrower
  // classes before it have.
  for (int shift : {0, 3, 6}) {
    int64_t c = (mode >> shift) & 7;
    bool r = c & kRead, w = c & kWrite, x = c & kExec;
    if ((any_read && !r) || (any_write && !w)) return false;
    if (any_exec && !x) return false;
    if (x && any_read && !any_exec) return false;
    if ((w || x) && !r) return false;
    any_read |= r;
    any_write |= w;
    any_exec |= x;
  }
  if (!any_read) return false;

  if (directory) {
    if (!any_exec || (mode & kSetUID)) return false;
    return !(mode & (kSetGID | kSticky)) || any_write;
  }
  // A set-ID program must be executable and not writable by others (the
  // others' write bit is kWrite itself).
  if ((mode & (kSetUID | kSetGID)) && (!any_exec || (mode & kWrite))) return false;
  return !(mode & kSticky);
}

// Every file's mode is asked about, so the rule is worked out once for each
// of the 4,096 sets of bits, one bit per set: files first, then directories.
constexpr std::array<uint64_t, 2 * 4096 / 64> kTypical = [] {
  std::array<uint64_t, 2 * 4096 / 64> t{};
  for (int64_t bits = 0; bits < 2 * 4096; ++bits) {
    if (TypicalBits(bits & 07777, bits >= 4096)) t[bits / 64] |= uint64_t{1} << (bits % 64);
  }
  return t;
}();

}  // namespace

bool isTypicalMode(int64_t mode, bool directory) {
  if (mode == 0) return true;
  const int64_t bits = (mode & 07777) + (directory ? 4096 : 0);
  return (kTypical[static_cast<size_t>(bits / 64)] >> (bits % 64)) & 1;
}

Status CheckForDecimalMode(int64_t mode, bool directory) {
  // The common case first: a mode that is typical as written.
  if (mode < 0 || mode > 7777 || isTypicalMode(mode, directory)) return std::nullopt;
  int64_t octal = 0;
  for (int64_t divisor : {1000, 100, 10, 1}) {
    int64_t digit = (mode / divisor) % 10;
    if (digit > 7) return std::nullopt;
    octal = (octal << 3) + digit;
  }
  if (!isTypicalMode(octal, directory)) return std::nullopt;
  return Error(config::common::ErrModeLooksDecimal);
}

}  // namespace sorrel::base::util
