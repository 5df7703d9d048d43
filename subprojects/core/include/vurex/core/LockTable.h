#pragma once
// The process-wide table of precedence locks of the flowsheet task graph.
//
// A lock is a flag that marks a step of a simulated schedule as taken; the
// program runs in one thread and never waits on one. Lock numbers are handed
// out from a counter that starts at 0 and never give back a number, so the
// table has room for MAXLOCKS numbers over the life of the process.
//
// The flags are a bit set inside the object, constant-initialised to zero:
// the table lives in zero-filled static storage and costs nothing at start-up
// (pages are only touched when a lock is used).

#include <bitset>

// Number of lock numbers a process can hand out.
constexpr int MAXLOCKS = 100000000;

struct LockTable {
  std::bitset<MAXLOCKS> flags; // set = taken
  int lockcount = 0;           // lock numbers handed out so far
};

// The one table, created before the program's entry (see Framework.cpp).
extern LockTable precedenceLockTable;
