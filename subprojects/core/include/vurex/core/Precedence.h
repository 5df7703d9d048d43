#pragma once
// Precedence: the lock that the flowsheet task graph uses to order the
// calculation of streams and units in its simulated schedule.
//
// Every object owns one lock number (0 until createLock gives it its own);
// the flags live in the process-wide LockTable. Locks are markers, not thread
// locks: taking a lock that is already taken can only be a scheduling error,
// so it is reported on standard output and never waited for.

#include "vurex/core/LockTable.h"

class Precedence {
 public:
  // Takes the next lock number from the process-wide counter and releases
  // that lock. Running out of numbers (MAXLOCKS) is an assertion.
  void createLock();
  // Takes the lock; when it is already taken, prints
  // "!!!!!!!!!!!! DEADLOCK on lock <n>" and leaves it taken.
  void lock();
  // Releases the lock.
  void unlock();

  int lockNumber() const { return lock_; }
  // Whether createLock has given the object its number yet (the number 0 is
  // the first the counter hands out, so it cannot tell).
  bool hasLock() const { return hasLock_; }
  // Number of elementary cycles of the graph through the edge.
  int weight() const { return weight_; }
  void setWeight(int weight) { weight_ = weight; }
  bool isLocked() const;

 private:
  int lock_ = 0;
  bool hasLock_ = false;
  int weight_ = 0;
};
