#pragma once
// Counts the heap allocations of a program, so that a test or benchmark can
// tell whether (and how often) a stretch of code allocates.
//
// The global operator new and new[] are replaced by malloc plus a counter,
// the matching deletes by free. Replacement operators may not be inline, so
// this header holds their definitions: include it in exactly one source file
// of a program. GCC warns about the malloc/free pairing it then sees; targets
// that include it compile with -Wno-mismatched-new-delete.

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocationcounter {

// Allocations made while `counting` is true.
inline std::atomic<long> allocations{0};
// On by default; a program may switch it off outside the window it measures.
inline std::atomic<bool> counting{true};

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
