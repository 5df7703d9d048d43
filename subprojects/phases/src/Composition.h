#pragma once
// Fillers shared by the composition setters of the phase classes: they write
// a per-component vector of quantities (fractions or flows) by a rule.

#include "vurex/persistency/Quantity.h"

#include <vector>

namespace Phase::composition {

using Vurex::Value;

// v[j] = weight(j) in `units` for every j; then v[key] = 0 when key >= 0.
template <class Weight>
void fill(std::vector<Quantity>& v, const UnitArray& units, Weight weight, int key = -1) {
  for (std::size_t j = 0; j < v.size(); ++j)
    v[j] = Value(weight(static_cast<int>(j)), units);
  if (key >= 0) v[static_cast<std::size_t>(key)] = Value(0.0, units);
}

// Divides every element by the sum of all; a zero sum (a single component
// left out by a no-key setter) leaves the zeros as they are.
void normalize(std::vector<Quantity>& v);

// Every element e, then element key 1 - (n-1) e (units as given).
void impure(std::vector<Quantity>& v, const UnitArray& units, int key, double e);

// Every element 0, then element key 1 (units as given).
void pure(std::vector<Quantity>& v, const UnitArray& units, int key);

} // namespace Phase::composition
