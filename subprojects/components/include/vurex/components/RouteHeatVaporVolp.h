#pragma once
// Ideal-gas heat route with the heat capacity a polynomial in ln T:
//   cp = 1000 sum c_i (ln t)^i   J/(kmol*K),  t = T / 1 K,
// integrated from the reference state (298.15 K, 101325 Pa) where the
// enthalpy is dh0 and the Gibbs energy dg0 of the owning component. The
// enthalpy and entropy integrals are again ln-polynomials, derived once here.
// Each of cpv, hv and sv carries its temperature derivative.

#include "vurex/components/ComponentInterface.h"
#include "vurex/components/Parameters.h"
#include "vurex/components/RouteHeat.h"

class RouteHeatVaporVolp : public virtual RouteHeatVapor {
 public:
  // `cp`: six coefficients in kJ/(kmol*K).
  RouteHeatVaporVolp(const ComponentInterface* owner, Parameters cp);

  Vurex::Value hv(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value sv(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value cpv(const Vurex::Value& T, const Vurex::Value& P) const override;

 private:
  Parameters cpvolp_; // c_i
  Parameters hvolp_;  // t sum h_i (ln t)^i has the derivative sum c_i (ln t)^i
  Parameters svolp_;  // sum s_i (ln t)^i = integral from 298.15 to t of cp/t'
  const ComponentInterface* component_;
};
