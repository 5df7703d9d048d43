#pragma once
// A short command spends much of its time faulting in fresh heap pages, one
// fault per 4 KiB page, which is dear inside a virtual machine. Called first
// thing in the program, this makes the heap grow in large steps and asks the
// system to back it with transparent huge pages (one fault per 2 MiB).
// Memory freed by the command stays with the process until it ends.
// A hint only: where the system or the allocator does not take it, nothing
// else changes.
void growHeapInLargePages();
