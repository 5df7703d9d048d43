#pragma once
// layoutAssert: a broken invariant of the drawing code is a programming
// error; it is reported on standard error with the condition and the source
// file and stops the program, in every build type.

#include <cstdlib>
#include <iostream>

namespace Vurex::Flowsheet {

inline void layoutAssert(bool holds, const char* condition) {
  if (holds) return;
  std::cerr << "Assertion failed: " << condition << " in flowsheet/src/Layout" << std::endl;
  std::abort();
}

} // namespace Vurex::Flowsheet
