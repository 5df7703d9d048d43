#pragma once
// The program's heap, advised to be backed by transparent huge pages.
//
// A command builds a case of a few hundred models and tens of megabytes of
// quantities, all fresh memory: faulted in 4 KiB at a time, those pages cost
// the program about a quarter of its CPU time. Reserving the first 64 MiB of
// the heap as one region advised MADV_HUGEPAGE lets the kernel fault it in
// 2 MiB at a time. Nothing is touched by the reserve itself, so the memory
// the process uses grows only as before (in steps of up to 2 MiB). Where the
// allocator is not glibc's (a sanitizer's) or the kernel gives no huge pages,
// it does nothing.
void reserveHugePageHeap();
