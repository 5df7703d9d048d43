#include "HugePageHeap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

void reserveHugePageHeap() {
  constexpr std::size_t reserve = std::size_t{64} << 20;
  constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
  // Blocks below twice the reserve come from the heap rather than from maps
  // of their own, and a free leaves the heap's top in place up to that size:
  // the reserved region stays the heap's, so later blocks are carved from it.
  if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * reserve)) != 1 ||
      mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * reserve)) != 1)
    return;
  void* block = std::malloc(reserve);
  if (block == nullptr) return;
  const auto first = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t begin = (first + hugePage - 1) & ~(hugePage - 1);
  const std::uintptr_t end = (first + reserve) & ~(hugePage - 1);
  std::free(block);
  // Advice only: a kernel without huge pages refuses it, and nothing changes.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
