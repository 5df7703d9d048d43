#pragma once
// Phase::MechanicalStability: what a property model answers about the
// density it sits on. A phase is mechanically stable where its pressure rises
// with its density at constant temperature and composition (dP/drho > 0);
// a root between the spinodals is a state that cannot exist, however well it
// closes the pressure equation. Nor is a density a root of the model where
// only a continuation of its pressure, not the pressure itself, equals the
// state's. Every phase model with a density of its own
// answers here (the cubic, PC-SAFT and GERG-2004 models through
// EosInterface, the water model itself); the flash's verdict and the
// streams ask nothing else.

#include "vurex/core/Vector.h"
#include "vurex/value/Value.h"

namespace Phase {

class MechanicalStability {
 public:
  virtual ~MechanicalStability() = default;
  // True when dP/drho > 0 at the model's present density, at T [K] and the
  // amounts x (summing to sumx); a model with a side (a water vapour or
  // liquid) also answers whether the density is on that side of its spinodal.
  virtual bool mechanicallyStable(const Vurex::Value& T, const Vector& x,
                                  const Vurex::Value& sumx) = 0;
  // |P_model - P| / P: the model's own pressure at its present density, T
  // [K] and the amounts x (summing to sumx) against P [Pa]; NaN where the
  // model cannot be evaluated. A model whose pressure is too stiff in its
  // density for that (a cold liquid at a few kPa) may answer the density's
  // relative distance to its root instead. The density is a root at P where
  // this is within the caller's tolerance.
  virtual double pressureDeviation(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                                   const Vurex::Value& sumx) = 0;
};

} // namespace Phase
