#pragma once
// The textbook flash's species from the project's component list: the same
// critical constants, acentric factors, formation values and ideal-gas heat
// capacities (DIPPR 107) as the models read, for the components present in
// a feed.

#include "vurex/components/ListComponents.h"
#include "vurex/components/RouteHeatVaporDippr.h"
#include "vurex/test/TextbookFlash.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace textbook {

// The ideal-gas coefficients a component's heat route holds.
struct IdealGasCoefficients : RouteHeatVaporDippr {
  static const Parameters& of(const RouteHeatVaporDippr& route) {
    return route.*(&IdealGasCoefficients::cpig_);
  }
};

inline Species speciesOf(int i) {
  const ComponentGeneric& c = *components[i];
  const auto* route = dynamic_cast<const RouteHeatVaporDippr*>(&c);
  if (route == nullptr)
    throw std::runtime_error("textbook species: " + c.name() + " has no DIPPR 107 ideal gas");
  const Parameters& p = IdealGasCoefficients::of(*route);
  return {c.Tc().value(),  c.Pc().value(),  c.omega().value(),
          c.dh0().value(), c.dg0().value(), {p[0], p[1], p[2], p[3], p[4]}};
}

// The components of feed z (over the whole list) at fractions above 0:
// their species, their indices in the list and their fractions.
struct Present {
  std::vector<Species> species;
  std::vector<int> index;
  std::vector<double> z;

  // A vector over the present components spread back over the whole list.
  std::vector<double> spread(const std::vector<double>& v) const {
    std::vector<double> all(static_cast<std::size_t>(NCOMPONENTS), 0.0);
    for (std::size_t k = 0; k < index.size(); ++k)
      all[static_cast<std::size_t>(index[k])] = v[k];
    return all;
  }
};

inline Present presentIn(const std::vector<double>& z) {
  Present p;
  for (int i = 0; i < NCOMPONENTS; ++i) {
    if (!(z[static_cast<std::size_t>(i)] > 0.0)) continue;
    p.species.push_back(speciesOf(i));
    p.index.push_back(i);
    p.z.push_back(z[static_cast<std::size_t>(i)]);
  }
  return p;
}

} // namespace textbook
