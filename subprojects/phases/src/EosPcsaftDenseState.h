#pragma once
// Phase::EosPcsaftDenseState: what EosPcsaft's dense partials keep of one
// evaluation by the generic evaluator (EosPcsaft.h, EosPcsaftDense.cpp).

#include "HelmholtzDense.h"

#include "vurex/phases/EosPcsaft.h"
#include "vurex/phases/HelmholtzResidual.h"
#include "vurex/phases/PcsaftEnergy.h"
#include "vurex/value/Dual.h"

namespace Phase {

struct EosPcsaftDenseState {
  using Residual = HelmholtzResidual<PcsaftEnergy>;
  // The dense directions, then P and sumx.
  static constexpr int byPressure = EosInterface::StatePartials::directions;
  static constexpr int bySum = byPressure + 1;
  using Number = Vurex::Dual<double, bySum + 1>;
  using Form = HelmholtzDense<PcsaftEnergy, Number>;

  bool valid = false;
  double T = 0.0, beta = 0.0;
  Number rho;                // kmol/m3, with its partials by T, beta and x_i
  Residual::Results results; // with ln phi of every column
  bool curvatureFilled = false;
  Residual::Gradient aTT; // 1/K2, once energyPartials asks
};

} // namespace Phase
