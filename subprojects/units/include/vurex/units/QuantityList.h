#pragma once
// QuantityList: a view of consecutive quantities (a composition, a
// per-component vector) written as one trace item:
//   "vector(" count ") [" then " " before the first element and ", " before
//   every later one, each element as a dimensioned value (number, blank,
//   unit), and finally " ]".
// An empty list reads "vector(0) [ ]".

#include "vurex/persistency/Quantity.h"

#include <cstddef>
#include <iosfwd>
#include <vector>

namespace Vurex::Units {

struct QuantityList {
  const Quantity* first;
  const Quantity* end;
  std::size_t count;

  explicit QuantityList(const std::vector<Quantity>& items)
      : first(items.data()), end(items.data() + items.size()), count(items.size()) {}
};

std::ostream& operator<<(std::ostream& out, const QuantityList& list);

} // namespace Vurex::Units
