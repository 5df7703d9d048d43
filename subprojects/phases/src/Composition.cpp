/*
 * Fills a per-component vector with a composition in the basis it is held in. The equal-mass and
 * equal-mole setters choose a weight per component and hand it to `fill`, which also zeroes the
 * key; fractions whose weights do not already sum to 1 then pass through `normalize`, while flows
 * keep the raw weights. The pure and impure setters fill first and overwrite the key afterwards.
 * The component count and molecular weights come from the global component list, so that list must
 * be set up before use.
 */
#include "Composition.h"

#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/Error.h"
#include "vurex/value/Value.h"

#include <string>

namespace Phase::composition {

namespace {

double molecularWeight(int j) {
  return components[j]->mw().value();
}

double inverseMolecularWeight(int j) {
  return 1.0 / components[j]->mw().value();
}

double one(int) {
  return 1.0;
}

// An equal share of the components, or of the others than the key; a single
// component, being the key, leaves nothing to share: all zero.
auto equalShare(int key) {
  // With three components and key 0, shared is 2: each gets 0.5, and `fill` then zeroes the key,
  // so the sum is 1 without `normalize`.
  const double shared = key < 0 ? NCOMPONENTS : NCOMPONENTS - 1;
  return [shared](int) { return shared > 0 ? 1.0 / shared : 0.0; };
}

const UnitArray& unitsOf(Basis basis) {
  switch (basis) {
  case Basis::molarFlow:
    return units::molarFlow;
  case Basis::massFlow:
    return units::massFlow;
  default:
    return units::adimensional;
  }
}

} // namespace

Basis basisOf(Vurex::Utility::MassBalanceMode mode, const char* function) {
  using Mode = Vurex::Utility::MassBalanceMode;
  switch (mode) {
  case Mode::Nx:
  case Mode::Mx:
    return Basis::molarFraction;
  case Mode::Nw:
  case Mode::Mw:
    return Basis::massFraction;
  case Mode::N:
    return Basis::molarFlow;
  case Mode::M:
    return Basis::massFlow;
  // `modeError` does not return, so no path leaves this function without a basis.
  default:
    modeError(function, mode);
  }
}

void modeError(const char* function, Vurex::Utility::MassBalanceMode mode) {
  using Mode = Vurex::Utility::MassBalanceMode;
  throw ErrorSmartEnum(function, "massbalance", Mode::entry(mode).first.c_str());
}

void requireComponents(const char* function) {
  if (NCOMPONENTS == 0) throw ErrorRunTime(function, "No components defined");
}

void requireIndex(const char* function, int i) {
  if (i < 0 || i >= NCOMPONENTS) throw ErrorRunTime(function, std::to_string(i).c_str());
}

// Equal masses: the molar fractions go as 1 / mw, the mass fractions are equal.
void equimass(std::vector<Quantity>& v, Basis basis, int key) {
  switch (basis) {
  case Basis::molarFraction:
    fill(v, units::adimensional, inverseMolecularWeight, key);
    // Runs after `fill` has zeroed the key, so the others alone sum to 1. Molecular weights 2 and
    // 18 without a key give 0.5 and 0.0556, then 0.9 and 0.1.
    normalize(v);
    break;
  case Basis::massFraction:
    fill(v, units::adimensional, equalShare(key), key);
    break;
  case Basis::molarFlow:
    // Not normalised: 1 / mw kmol/s is what makes 1 kg/s of each component.
    fill(v, units::molarFlow, inverseMolecularWeight, key);
    break;
  case Basis::massFlow:
    fill(v, units::massFlow, one, key);
    break;
  }
}

// Equal moles: the molar fractions are equal, the mass fractions go as mw.
void equimolar(std::vector<Quantity>& v, Basis basis, int key) {
  switch (basis) {
  case Basis::molarFraction:
    fill(v, units::adimensional, equalShare(key), key);
    break;
  case Basis::massFraction:
    fill(v, units::adimensional, molecularWeight, key);
    normalize(v);
    break;
  case Basis::molarFlow:
    fill(v, units::molarFlow, one, key);
    break;
  case Basis::massFlow:
    fill(v, units::massFlow, molecularWeight, key);
    break;
  }
}

void clear(std::vector<Quantity>& v, Basis basis) {
  const bool fractions = basis == Basis::molarFraction || basis == Basis::massFraction;
  for (Quantity& q : v) {
    if (fractions)
      q = adimensionalZero;
    else
      q.clear();
  }
}

void normalize(std::vector<Quantity>& v) {
  Value sum = adimensionalZero;
  for (const Quantity& q : v)
    sum += q;
  if (sum.value() == 0.0) return;
  for (Quantity& q : v)
    q /= sum;
}

// The key takes what the others leave, so the sum stays 1: n = 3 and e = 0.01 give 0.98. `key`
// must be a valid index, as it is not checked here.
void impure(std::vector<Quantity>& v, Basis basis, int key, double e) {
  const UnitArray& units = unitsOf(basis);
  const double n = static_cast<double>(v.size());
  fill(v, units, [e](int) { return e; });
  v[static_cast<std::size_t>(key)] = Value(1.0 - (n - 1.0) * e, units);
}

void pure(std::vector<Quantity>& v, Basis basis, int key) {
  const UnitArray& units = unitsOf(basis);
  fill(v, units, [](int) { return 0.0; });
  v[static_cast<std::size_t>(key)] = Value(1.0, units);
}

} // namespace Phase::composition
