#pragma once
// Phase::Gerg2004: the property model of the "PhaseGerg2004" phases. Every
// property (pressure, density, enthalpy, entropy, heat capacity, fugacity
// coefficients, transport) is that of the Kwong-Redlich-Soave model it
// derives from; beside it, each prepare evaluates GERG-2004 (EosGerg2004) at
// the density that the cubic part holds, and keeps the result in the model.
//
// Components are matched to GERG-2004 fluids by name when the model is built:
// the fluid's name ("methane" ... "argon") or its formula where that is
// unambiguous ("CH4", "N2", "CO2", "C2H6", "C3H8", "H2", "O2", "CO", "H2O",
// "He", "Ar"), exactly. prepare hands the evaluator the 18 fractions of the
// fluids: the fraction of the matched component (value and derivatives), the
// dimensionless 0 for a fluid that no component names; two components naming
// one fluid add up. A component that names no fluid contributes to no entry
// (the others are not renormalised) and is reported by a level-4 trace line
// at every prepare; nothing is raised, since the phase's properties do not
// depend on the evaluation.
//
// The component list must not change while the model exists.

#include "vurex/phases/Eos.h"
#include "vurex/phases/EosGerg2004.h"
#include "vurex/phases/PhaseGeneric.h"
#include "vurex/value/Value.h"

#include <string>
#include <vector>

namespace Phase {

class Gerg2004 : public Eos<EosCubic::KwongRedlichSoave>, public EosGerg2004 {
 public:
  Gerg2004();
  ~Gerg2004() override;

  // The cubic's prepare, its density at 101325 Pa (calculate_rho_, which also
  // stores its residual parts at that pressure), then GERG-2004 at that
  // density, T [K] and the fractions of the matched components.
  void prepare(const Vurex::Value& T, const Vector& x) override;

  // The GERG-2004 fluid of component i of the list, or -1.
  int fluidOf(int component) const { return fluidOf_[static_cast<std::size_t>(component)]; }

 private:
  std::vector<int> fluidOf_;            // per component: fluid index or -1
  std::vector<std::string> unmatched_;  // names of the components without a fluid
  std::vector<Vurex::Value> fractions_; // the 18 fractions handed to Qinit
};

} // namespace Phase

template <>
struct PhaseGenericNames<Phase::Gerg2004> {
  static constexpr const char* typeName = "PhaseGerg2004";
  static constexpr const char* className = "PhaseGeneric<class Phase::Gerg2004>";
};

extern template class PhaseGeneric<Phase::Gerg2004>;
