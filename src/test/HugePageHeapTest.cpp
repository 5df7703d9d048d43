#include "HugePageHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Whether the kernel offers transparent huge pages to regions advised for
// them ("always" or "madvise").
bool hugePagesOffered() {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  return std::getline(setting, line) && line.find("[never]") == std::string::npos;
}

// Whether the mapping that holds `address` is advised for huge pages: its
// flags in /proc/self/smaps carry "hg".
bool advisedForHugePages(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(maps, line)) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return (line + " ").find(" hg ") != std::string::npos;
    }
  }
  return false;
}

} // namespace

// The blocks a command allocates after the reserve come from the region
// advised for huge pages, the first of them included: none from the stretch
// between the heap's top and the region's first 2 MiB boundary, which would
// be faulted in 4 KiB at a time.
TEST(HugePageHeapTest, BlocksAllocatedAfterTheReserveLieInTheAdvisedRegion) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator is not the one the reserve shapes";
#endif
  if (!hugePagesOffered()) GTEST_SKIP() << "no transparent huge pages on this kernel";
  reserveHugePageHeap();
  // Larger than any block the allocator keeps for reuse: each is carved
  // from the heap's top.
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 4; ++i) {
    blocks.push_back(std::make_unique<char[]>(std::size_t{256} << 10));
    EXPECT_TRUE(advisedForHugePages(blocks.back().get())) << "block " << i;
  }
}
