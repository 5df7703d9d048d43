#pragma once
// Trace lines and their gating.
//
// A trace statement of level L in an operation prints when
//   globalVerbosity + (object's verbosity) + (operation's offset) >= L.
// The printed line is: qualified name, a blank, L asterisks, a blank, the
// message, end of line (flushed). The line is built only when it prints, so a
// silent statement costs one integer comparison.

#include <iostream>

// Process-wide verbosity; 2 after the library initialisation.
extern int globalVerbosity;

// Base of every class that traces: its own verbosity, added to the global one.
class Diagnostic {
 public:
  Diagnostic() = default;
  virtual ~Diagnostic() = default;

  void setVerbosity(int verbosity) { verbosity_ = verbosity; }
  int verbosity() const { return verbosity_; }

 protected:
  int verbosity_ = 0;
};

namespace Vurex::Utility {
// Writes "<function> <level asterisks> " on `out` and returns it.
std::ostream& traceHead(std::ostream& out, const char* function, int level);
} // namespace Vurex::Utility

// VUREX_TRACE(verbosity, level, function, message)
//   verbosity: the object's verbosity plus the operation's offset;
//   message:   a chain for operator<<, e.g.  "Entered for " << fullTag().
#define VUREX_TRACE(verbosity, level, function, message)                                           \
  do {                                                                                             \
    if (::globalVerbosity + (verbosity) >= (level)) {                                              \
      ::Vurex::Utility::traceHead(std::cout, (function), (level)) << message << std::endl;         \
    }                                                                                              \
  } while (0)
