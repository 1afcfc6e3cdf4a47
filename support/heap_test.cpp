#include "support/heap.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/testing/child.hpp"

namespace sorrel {
namespace {

// Whether some mapping of this process is marked for huge pages.
bool HugePagesAsked() {
  std::ifstream smaps("/proc/self/smaps");
  for (std::string line; std::getline(smaps, line);) {
    if (line.rfind("VmFlags:", 0) == 0 && line.find(" hg") != std::string::npos) return true;
  }
  return false;
}

// Whether the kernel hands out huge pages to ranges that ask for them.
bool KernelHasHugePages() {
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(enabled, modes);
  return !modes.empty() && modes.find("[never]") == std::string::npos;
}

// Allocates and writes `n` blocks of `size` bytes; false when one fails.
bool Allocates(size_t n, size_t size) {
  for (size_t i = 0; i < n; ++i) {
    void* p = std::malloc(size);
    if (p == nullptr) return false;
    std::memset(p, 1, size);
  }
  return true;
}

// Each case in a child: the allocator's settings are the whole process's.
TEST(PrepareHeapFor, LargeInputsAskForHugePagesSmallOnesDoNot) {
  if (!testing::kAddressSpaceLimits) GTEST_SKIP() << "the sanitizers keep their own heap";
  auto asked_after = [](size_t input) {
    return testing::InChild([input] {
      if (HugePagesAsked()) return 2;
      PrepareHeapFor(input);
      return HugePagesAsked() ? 1 : 0;
    });
  };
  EXPECT_EQ(asked_after(0).status, 0);
  EXPECT_EQ(asked_after(3000).status, 0);          // a typical config
  if (KernelHasHugePages()) {
    EXPECT_EQ(asked_after(size_t{1} << 20).status, 1);  // 10,000 files
  }
  EXPECT_EQ(asked_after(SIZE_MAX).status, 0);      // no size to ask for
}

TEST(PrepareHeapFor, AllocationsGoOnWhereTheHeapCannotGrow) {
  if (!testing::kAddressSpaceLimits) GTEST_SKIP() << "address-space caps need an unsanitized build";
  // 64 MB of address space cannot hold the gigabyte asked for: the heap
  // stays as it was and the allocations that fit still succeed.
  testing::ChildExit e = testing::InChild(
      [] {
        PrepareHeapFor(size_t{100} << 20);
        return Allocates(1000, 16 << 10) ? 0 : 1;
      },
      {.address_space_mb = 64});
  EXPECT_EQ(e.status, 0);
  e = testing::InChild([] {
    PrepareHeapFor(size_t{4} << 20);
    return Allocates(4000, 16 << 10) && Allocates(4, 40 << 20) ? 0 : 1;
  });
  EXPECT_EQ(e.status, 0);
}

}  // namespace
}  // namespace sorrel
