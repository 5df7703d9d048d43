#pragma once
// Ideal-gas heat route from DIPPR equation 107,
//   cp = A + B [(C/T) / sinh(C/T)]^2 + D [(E/T) / cosh(E/T)]^2   J/(kmol*K),
// integrated from the reference state (298.15 K, 101325 Pa) where the
// enthalpy is dh0 and the Gibbs energy dg0 of the owning component. B = 0
// makes cp the constant A. Tmin and Tmax of the set bound no calculation;
// they are the range of validity states are checked against.

#include "vurex/components/ComponentInterface.h"
#include "vurex/components/Parameters.h"
#include "vurex/components/RouteHeat.h"

class RouteHeatVaporDippr : public virtual RouteHeatVapor {
 public:
  // `owner` gives dh0 and dg0; a component passes null while its virtual bases
  // are built and its route bundle sets it afterwards.
  RouteHeatVaporDippr(const ComponentInterface* owner, const Parameters& cpig);

  Vurex::Value hv(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value sv(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value cpv(const Vurex::Value& T, const Vurex::Value& P) const override;
  // The set's [Tmin, Tmax].
  bool heatCapacityRange(double& Tmin, double& Tmax) const override {
    Tmin = cpig_[5];
    Tmax = cpig_[6];
    return true;
  }

 protected:
  Parameters cpig_;
  const ComponentInterface* component_;

 private:
  // The integrals of cp and cp / T at the reference temperature, fixed by
  // cpig_: worked out once instead of on every call.
  double enthalpyAtReference_;
  double entropyAtReference_;
};
