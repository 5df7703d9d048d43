#pragma once
// The storage of derivatives that an ended calculation leaves behind.
//
// A scalar keeps the pairs of the last sparse evaluation that assigned it
// until it is assigned again, and the thread keeps the blocks of released
// lists for later ones. Once a calculation has ended and only values are
// read (the save, the exports), both are memory that what follows would
// otherwise take from fresh pages.

#include "vurex/value/Active.h"

// Drops the scalar's sparse pairs and hands their block back; the value and
// the dense slots are untouched.
void releaseDerivativeList(GenericActive<double>& scalar) noexcept;

namespace activepairblocks {
// Hands every block on the thread's free lists back to the heap. Later
// releases fill the lists again.
void releaseFreeBlocks() noexcept;
} // namespace activepairblocks
