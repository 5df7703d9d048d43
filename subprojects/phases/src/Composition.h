#pragma once
// The composition setters of the phase classes, written once for the four
// per-component vectors a phase can hold: molar fractions x, mass fractions
// w, molar flows ndotcomps (kmol/s) and mass flows mdotcomps (kg/s). A mass
// phase writes w and mdotcomps only; a molar phase all four, the one the
// mass-balance mode fixes.

#include "vurex/persistency/Quantity.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

#include <optional>
#include <vector>

namespace Phase::composition {

using Vurex::Value;

enum class Basis { molarFraction, massFraction, molarFlow, massFlow };

// The basis a mode fixes: x in Nx and Mx, w in Nw and Mw, ndotcomps in N,
// mdotcomps in M. Any other mode: ErrorSmartEnum(function, "massbalance").
Basis basisOf(Vurex::Utility::MassBalanceMode mode, const char* function);
// ErrorSmartEnum(function, "massbalance", name of mode).
[[noreturn]] void modeError(const char* function, Vurex::Utility::MassBalanceMode mode);
// ErrorRunTime(function, "No components defined") when the component list is empty.
void requireComponents(const char* function);
// ErrorRunTime(function, index as text) unless 0 <= i < N.
void requireIndex(const char* function, int i);

// The vector of a phase that a mode fixes, and its basis.
struct Fixed {
  std::vector<Quantity>& v;
  Basis basis;
};

// The steps every composition setter takes, in this order: the component
// list is not empty; the trace line on entry; then, under the caller trail of
// `function`, the index check (when the setter has an index), the vector the
// mode fixes (`fixedBy(function)`, which raises the phase's mode error) and
// `change(fixed)` on it.
template <class FixedBy, class Change>
void set(int verbosity, const char* function, std::optional<int> index, FixedBy fixedBy,
         Change change) {
  requireComponents(function);
  VUREX_TRACE(verbosity, 3, function, "Entered");
  Vurex::Utility::withCallerTrail(function, [&] {
    if (index) requireIndex(function, *index);
    change(fixedBy(function));
  });
}

// The setters. A key >= 0 leaves that component at 0 and shares among the
// others; fractions are normalised, flows are 1 kg/s (equal masses) or
// 1 kmol/s (equal moles) per component.
void equimass(std::vector<Quantity>& v, Basis basis, int key = -1);
void equimolar(std::vector<Quantity>& v, Basis basis, int key = -1);
// Zeroes every element: fractions become adimensional 0, flows keep their units.
void clear(std::vector<Quantity>& v, Basis basis);
// Every element 0, then element key 1.
void pure(std::vector<Quantity>& v, Basis basis, int key);
// Every element e, then element key 1 - (n-1) e.
void impure(std::vector<Quantity>& v, Basis basis, int key, double e);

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

} // namespace Phase::composition
