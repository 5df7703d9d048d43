/*
 * Holds the global verbosity and starts trace lines: level 2 in "f" gives "f ** ".
 */
#include "vurex/utility/Diagnostic.h"

#include <ostream>

int globalVerbosity = 2;

namespace Vurex::Utility {

std::ostream& traceHead(std::ostream& out, const char* function, int level) {
  out << function << ' ';
  for (int i = 0; i < level; ++i)
    out << '*';
  return out << ' ';
}

} // namespace Vurex::Utility
