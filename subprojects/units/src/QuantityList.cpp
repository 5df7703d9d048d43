// The trace form of a list of quantities.

#include "vurex/units/QuantityList.h"

#include <ostream>

namespace Vurex::Units {

std::ostream& operator<<(std::ostream& out, const QuantityList& list) {
  out << "vector(" << list.count << ") [";
  for (const Quantity* q = list.first; q != list.end; ++q)
    out << (q == list.first ? " " : ", ") << static_cast<const Vurex::Value&>(*q);
  return out << " ]";
}

} // namespace Vurex::Units
