#include "Composition.h"

#include "vurex/value/Value.h"

namespace Phase::composition {

void normalize(std::vector<Quantity>& v) {
  Value sum = adimensionalZero;
  for (const Quantity& q : v)
    sum += q;
  if (sum.value() == 0.0) return;
  for (Quantity& q : v)
    q /= sum;
}

void impure(std::vector<Quantity>& v, const UnitArray& units, int key, double e) {
  const double n = static_cast<double>(v.size());
  fill(v, units, [e](int) { return e; });
  v[static_cast<std::size_t>(key)] = Value(1.0 - (n - 1.0) * e, units);
}

void pure(std::vector<Quantity>& v, const UnitArray& units, int key) {
  fill(v, units, [](int) { return 0.0; });
  v[static_cast<std::size_t>(key)] = Value(1.0, units);
}

} // namespace Phase::composition
