#pragma once
// For tests of error texts: the message of the Error a piece of code throws.

#include "vurex/utility/Error.h"

#include <string>

// The message of the Error that `f` throws, or "(nothing thrown)".
template <class F>
std::string messageOf(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.message();
  }
  return "(nothing thrown)";
}
