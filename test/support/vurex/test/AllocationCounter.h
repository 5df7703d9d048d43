#pragma once
// Counts the heap allocations of a program, so that a test or benchmark can
// tell whether (and how often) a stretch of code allocates.
//
// A program that links the object library `vurex_allocation_counter` has
// the global operator new and new[] replaced by malloc plus a counter, the
// matching deletes by free; this header reaches the counter.

#include <atomic>

namespace allocationcounter {

// Allocations made while `counting` is true.
extern std::atomic<long> allocations;
// On by default; a program may switch it off outside the window it measures.
extern std::atomic<bool> counting;

} // namespace allocationcounter
