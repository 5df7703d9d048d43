/*
 * Hands out numbered locks from a shared table of flags, one bit per lock. createLock must run
 * before the other calls, which index the table by lock_.
 */
#include "vurex/core/Precedence.h"

#include <cassert>
#include <iostream>

void Precedence::createLock() {
  LockTable& table = precedenceLockTable;
  assert(table.lockcount < MAXLOCKS);
  lock_ = table.lockcount;
  table.flags.reset(static_cast<std::size_t>(lock_));
  ++table.lockcount;
  hasLock_ = true;
}

void Precedence::lock() {
  // A proxy to the bit, not a copy, so the assignment below sets the table's flag. An already set
  // lock is reported without waiting.
  auto flag = precedenceLockTable.flags[static_cast<std::size_t>(lock_)];
  if (flag) {
    std::cout << "!!!!!!!!!!!! DEADLOCK on lock " << lock_ << std::endl;
    return;
  }
  flag = true;
}

void Precedence::unlock() {
  precedenceLockTable.flags.reset(static_cast<std::size_t>(lock_));
}

bool Precedence::isLocked() const {
  return precedenceLockTable.flags.test(static_cast<std::size_t>(lock_));
}
