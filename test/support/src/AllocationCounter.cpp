// Replacement of the global allocation functions that counts allocations
// (see vurex/test/AllocationCounter.h). Linked only into the programs that
// measure allocations.

#include "vurex/test/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace allocationcounter {
std::atomic<long> allocations{0};
std::atomic<bool> counting{true};
} // namespace allocationcounter

void* operator new(std::size_t size) {
  if (allocationcounter::counting.load(std::memory_order_relaxed))
    allocationcounter::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
