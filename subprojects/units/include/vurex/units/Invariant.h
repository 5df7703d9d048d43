#pragma once
// requireInvariant: the report of a broken invariant of a unit operation.
//
// A unit that meets a state it cannot compute from (a count of connected
// streams that disagrees with its settings, a stream without the phase it
// needs) stops the calculation with an ErrorRunTime from the calling
// operation whose text is the condition as written in the code and the
// unit's source file, for example
//   "nOut.value() == nOutlets.value() in units/src/Divider";
// the caller's error trail is appended on the way out as for every Error.
// Nothing else happens: the process goes on and the flowsheet reports the
// failure like any other.

#include "vurex/utility/Error.h"

#include <string>

namespace Vurex::Units {

// Throws ErrorRunTime(function, "<condition> in <directory><source>") unless
// `holds`; units outside this library name their own source directory.
inline void requireInvariant(bool holds, const char* function, const char* condition,
                             const char* source, const char* directory = "units/src/") {
  if (holds) return;
  const std::string text = std::string(condition) + " in " + directory + source;
  throw ErrorRunTime(function, text.c_str());
}

} // namespace Vurex::Units
