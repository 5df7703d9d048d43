#pragma once
// The error trail of an operation, written once.
//
// Every operation that lets an `Error` pass appends its own qualified name
// ("Called from function: <name>") on the way out, so the message reads as a
// call stack. Instead of a try/catch block in every body, an operation names
// itself once and runs its body through `withCallerTrail`:
//
//   void Phase::MassMolar::setPure(std::size_t i) {
//     static constexpr const char* self = "Phase::MassMolar::setPure";
//     VUREX_TRACE(verbosity_, 3, self, "Entered");
//     withCallerTrail(self, [&] {
//       ... the algorithm ...
//     });
//   }
//
// The body's result is passed through unchanged (also references); only
// `Error` and its kinds are touched, any other exception travels as it is.

#include <utility>

#include "vurex/utility/Error.h"

namespace Vurex::Utility {

template <class Body>
decltype(auto) withCallerTrail(const char* function, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (Error& e) {
    e.appendCaller(function);
    throw;
  }
}

} // namespace Vurex::Utility
