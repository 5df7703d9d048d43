#pragma once
// requireInvariant: the report of a broken invariant of the flowsheet
// machinery: an ErrorRunTime from the calling operation whose text is the
// condition as written in the code and the source file, for example
// "parent() != nullptr in flowsheet/src/Terminator".

#include <string>

#include "vurex/utility/Error.h"

namespace Vurex::Flowsheet {

inline void requireInvariant(bool holds, const char* function, const char* condition,
                             const char* source) {
  if (holds) return;
  const std::string text = std::string(condition) + " in flowsheet/src/" + source;
  throw ErrorRunTime(function, text.c_str());
}

} // namespace Vurex::Flowsheet
