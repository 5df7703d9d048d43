#include "LargePageHeap.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void growHeapInLargePages() {
  constexpr std::size_t mebibyte = std::size_t{1} << 20;
  constexpr std::uintptr_t largePage = 2 * mebibyte;
  // Blocks of up to 32 MiB come from the heap, not from mappings of their
  // own that are faulted in afresh each time; the heap grows by 64 MiB at a
  // time and is never trimmed.
  if (mallopt(M_MMAP_THRESHOLD, 32 * mebibyte) == 0 ||
      mallopt(M_TRIM_THRESHOLD, 256 * mebibyte) == 0 || mallopt(M_TOP_PAD, 64 * mebibyte) == 0)
    return;
  // A block larger than what is left at the top makes the heap take its
  // first large step now, so that the step can be marked.
  void* probe = std::malloc(mebibyte);
  if (probe == nullptr) return;
  const auto block = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // An allocator that does not grow the heap by moving the break (a
  // sanitizer's, a profiler's) leaves the block elsewhere: nothing to mark.
  if (block >= top) return;
  const std::uintptr_t begin = (block + largePage - 1) & ~(largePage - 1);
  const std::uintptr_t end = top & ~(largePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
#else
void growHeapInLargePages() {}
#endif
