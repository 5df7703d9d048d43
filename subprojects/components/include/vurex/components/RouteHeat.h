#pragma once
// Heat properties of a pure component as vapour, liquid and solid.
// Arguments: temperature T (K) and pressure P (Pa), in this order. Results in
// J/kmol (h, g) and J/(kmol*K) (s, cp).

#include "vurex/utility/Diagnostic.h"
#include "vurex/value/Value.h"

class RouteHeatVapor : public virtual Diagnostic {
 public:
  virtual Vurex::Value hv(const Vurex::Value& T, const Vurex::Value& P) const = 0;
  virtual Vurex::Value sv(const Vurex::Value& T, const Vurex::Value& P) const = 0;
  virtual Vurex::Value cpv(const Vurex::Value& T, const Vurex::Value& P) const = 0;
  // Gibbs energy hv - T sv.
  Vurex::Value gv(const Vurex::Value& T, const Vurex::Value& P) const;
  // The temperatures [K] the heat capacity was fitted on, where the route
  // stores them; false where it does not.
  virtual bool heatCapacityRange(double& Tmin, double& Tmax) const {
    (void)Tmin;
    (void)Tmax;
    return false;
  }
};

class RouteHeatLiquid : public virtual Diagnostic {
 public:
  virtual Vurex::Value hl(const Vurex::Value& T, const Vurex::Value& P) const = 0;
  virtual Vurex::Value sl(const Vurex::Value& T, const Vurex::Value& P) const = 0;
  virtual Vurex::Value cpl(const Vurex::Value& T, const Vurex::Value& P) const = 0;
};

class RouteHeatSolid : public virtual Diagnostic {
 public:
  virtual Vurex::Value hs(const Vurex::Value& T, const Vurex::Value& P) const = 0;
  virtual Vurex::Value ss(const Vurex::Value& T, const Vurex::Value& P) const = 0;
  virtual Vurex::Value cps(const Vurex::Value& T, const Vurex::Value& P) const = 0;
  // Gibbs energy hs - T ss.
  Vurex::Value gs(const Vurex::Value& T, const Vurex::Value& P) const;
};
