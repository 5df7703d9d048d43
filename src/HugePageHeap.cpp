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
  if (end <= begin) return;
  // Advice only: a kernel without huge pages refuses it, and nothing changes.
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  // The heap's top starts below the first huge-page boundary, and blocks
  // carved from there would be faulted in 4 KiB at a time (up to 2 MiB of
  // them, each fault costing as much as a whole huge page's). One block
  // spanning that gap, kept and never touched, starts the later ones on the
  // boundary. Where the allocator places it elsewhere it goes again.
  void* gap = std::malloc(begin - first);
  if (gap != nullptr && gap != block) std::free(gap);
}
