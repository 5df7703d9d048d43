#pragma once
// Phase::HelmholtzDense<Energy, Dense>: the dense form of the results of
// one evaluation of a model's residual Helmholtz energy
// (HelmholtzResidual<Energy>),
// whose gradients are by (rho, T, the amounts by position), chained onto the
// dense directions T (0), the density unknown beta (1) and the x_i (2 + i)
// through the density map's molar density rho [kmol/m3], which carries its
// partials by them. Every dense result of HelmholtzModel is formed here.
//
// The results hold the state at rho's value; with ln phi once added
// (addFugacities with every column) for lnphi, and A_TT (curvature) for
// helmholtz.

#include "vurex/phases/HelmholtzResidual.h"

#include <cmath>
#include <cstddef>

namespace Phase {

template <class Energy, class Dense>
class HelmholtzDense {
 public:
  using Residual = HelmholtzResidual<Energy>;
  using Results = typename Residual::Results;
  using Gradient = typename Residual::Gradient;
  static constexpr double R = Residual::gasConstant; // J/(kmol K)

  // positions[c] is the position of component c's fluid in the mixture,
  // for components c < components.
  HelmholtzDense(const Results& results, const Dense& rho, const int* positions, int components)
      : r_(results), rho_(rho), positions_(positions), components_(components) {}

  // A result's gradient by (rho, T, amounts) as partials by the dense
  // directions: the amount at position k moves with each x_i of a component
  // naming that fluid.
  Dense chained(const Gradient& g) const {
    Dense r(g.value());
    for (int k = 0; k < Dense::directions; ++k)
      r[k] = g[0] * rho_[k];
    r[0] += g[1];
    for (int c = 0; c < components_; ++c)
      r[2 + c] += g[2 + positions_[c]];
    return r;
  }

  // P [Pa], as the model reports it.
  Dense pressure() const { return chained(r_.pressure); }
  // dP/dbeta [Pa] = dP/drho drho/dbeta.
  Dense slope(const Dense& perBeta) const { return chained(r_.dPdrho) * perBeta; }

  // sumx A [-], sumx A_T [1/K], sumx A_TT [1/K2], dP/dT [Pa/K] and dP/dV of
  // the amounts' volume sumx / rho [Pa kmol/m3], sumx the sum s of the x_i.
  struct Helmholtz {
    Dense a, aT, aTT, dPdT, dPdV;
  };
  Helmholtz helmholtz(const Gradient& aTT, const Dense& s) const {
    Helmholtz e;
    e.a = s * chained(r_.reduced);
    e.aT = s * chained(r_.byTemperature);
    e.aTT = s * chained(aTT);
    e.dPdT = chained(r_.dPdT);
    // dP/dV = -dP/drho rho^2 / sumx.
    e.dPdV = -chained(r_.dPdrho) * rho_ * rho_ / s;
    return e;
  }

  // ln Z at the pressure P [Pa] the phase is held to, on direction
  // byPressure: what ln phi takes where the model's own Z is not positive;
  // 0 elsewhere.
  Dense heldLnZ(double P, double T, int byPressure) const {
    if (!r_.lnZAtHeldPressure) return Dense(0.0);
    return log(Dense::variable(P, byPressure) / (rho_ * R * Dense::variable(T, 0)));
  }
  // ln phi of component c, heldLnZ that of heldLnZ.
  Dense lnphi(int c, const Dense& heldLnZ) const {
    Dense lnphi = chained(r_.lnphi[static_cast<std::size_t>(positions_[c])]);
    if (r_.lnZAtHeldPressure) lnphi -= heldLnZ;
    return lnphi;
  }

  // d(n A)/dn_i [-] of component c at constant T and volume, totals those
  // of HelmholtzResidual::amountDerivativesOfTotal at the state.
  template <class Totals>
  Dense amount(int c, const Totals& totals) const {
    return chained(totals[static_cast<std::size_t>(positions_[c])]);
  }

  // The molar residual enthalpy [J/kmol] or entropy [J/(kmol K)] at the
  // pressure p [Pa] and temperature t [K], as dense numbers: Z = P / (rho R T).
  Dense residualEnthalpy(const Dense& p, const Dense& t) const {
    return chained(r_.hVolume) + p / rho_ - R * t;
  }
  Dense residualEntropy(const Dense& p, const Dense& t) const {
    return chained(r_.sVolume) + R * log(p / (rho_ * R * t));
  }

 private:
  const Results& r_;
  const Dense& rho_;
  const int* positions_;
  int components_;
};

} // namespace Phase
