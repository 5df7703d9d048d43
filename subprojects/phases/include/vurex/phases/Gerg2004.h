#pragma once
// Phase::Gerg2004: the property model of the "PhaseGerg2004" phases, a
// GERG-2004 phase. It is the GERG-2004 residual Helmholtz energy
// (Gerg2004Helmholtz) with GERG-2004's gas constant 8314.472 J/(kmol K)
// behind the adapter HelmholtzModel, which answers the equation-of-state
// interface from it: the pressure at a density and its derivatives by
// density and temperature, the residual enthalpy, entropy and heat capacity
// (added to the components' ideal-gas values, for a liquid as for a vapour,
// as in the cubic models) and ln phi. Transport stays that of the ideal model.
//
// The flash's density unknown is the reduced density beta of the
// Kwong-Redlich-Soave model the class derives from: the molar density is
// sumx beta / B with the cubic's co-volume B. The cubic supplies the start
// (estimate), the bounds, the critical reduced density and the
// pseudo-critical temperature that the pressure correction of the interface
// uses; every pressure and slope is GERG-2004's. The top of beta is the
// cubic's 1 unless the list holds a fluid whose liquid is denser than the
// cubic's co-volume (water, the heavier alkanes near their triple points):
// then it is read from GERG-2004's reducing densities with a margin.
//
// Components are matched to GERG-2004 fluids by name when the model is built:
// the fluid's name ("methane" ... "argon") or its formula where that is
// unambiguous ("CH4", "N2", "CO2", "C2H6", "C3H8", "H2", "O2", "CO", "H2O",
// "He", "Ar"), exactly; two components naming one fluid add up. A component
// that names no fluid is refused by precompute (ErrorRunTime "component <name>
// is not a GERG-2004 fluid").
//
// The component list must not change while the model exists.
//
// Source: O. Kunz, R. Klimeck, W. Wagner and M. Jaeschke, The GERG-2004
// Wide-Range Equation of State for Natural Gases and Other Mixtures, GERG
// Technical Monograph 15 (2007) (Gerg2004Helmholtz.h, Gerg2004Data.h).

#include "vurex/phases/Eos.h"
#include "vurex/phases/Gerg2004Helmholtz.h"
#include "vurex/phases/HelmholtzModel.h"
#include "vurex/phases/PhaseGeneric.h"

#include <vector>

namespace Phase {

// The residual part of GERG-2004 as a phase reads it.
using Gerg2004Residual = HelmholtzResidual<Gerg2004Helmholtz>;
extern template class HelmholtzResidual<Gerg2004Helmholtz>;
extern template class HelmholtzModel<Gerg2004Helmholtz, Eos<EosCubic::KwongRedlichSoave>>;

class Gerg2004 : public HelmholtzModel<Gerg2004Helmholtz, Eos<EosCubic::KwongRedlichSoave>> {
 public:
  Gerg2004();
  ~Gerg2004() override;

  // The GERG-2004 fluid of component i of the list, or -1.
  int fluidOf(int component) const { return fluidOf_[static_cast<std::size_t>(component)]; }

  // The published normal range of validity: 90 to 450 K at up to 35 MPa.
  std::vector<ValidityRange> validityRanges(const Vector& x) const override;

 private:
  // Raises betaLiquidMax_ to the densest liquid of the list (see above).
  void liftDensityTop();

  std::vector<int> fluidOf_; // per component: fluid index or -1
};

} // namespace Phase

template <>
struct PhaseGenericNames<Phase::Gerg2004> {
  static constexpr const char* typeName = "PhaseGerg2004";
  static constexpr const char* className = "PhaseGeneric<class Phase::Gerg2004>";
};

extern template class PhaseGeneric<Phase::Gerg2004>;
