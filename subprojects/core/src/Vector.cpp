/*
 * Sums a vector's elements in index order.
 */
#include "vurex/core/Vector.h"

using Vurex::Value;

Value Vector::sum() const {
  // An empty vector returns this start value.
  Value total(adimensionalZero);
  const std::size_t n = size();
  for (std::size_t i = 0; i < n; ++i)
    total += (*this)[i];
  return total;
}
