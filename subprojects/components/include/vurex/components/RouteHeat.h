#pragma once
// Heat properties of a pure component as vapour, liquid and solid.
// Arguments: temperature T (K) and pressure P (Pa), in this order. Results in
// J/kmol (h, g) and J/(kmol*K) (s, cp).

#include "vurex/utility/Diagnostic.h"
#include "vurex/value/Value.h"

class RouteHeatVapor : public virtual Diagnostic {
 public:
  virtual GenericValue<GenericActive<double>>
  hv(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const = 0;
  virtual GenericValue<GenericActive<double>>
  sv(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const = 0;
  virtual GenericValue<GenericActive<double>>
  cpv(const GenericValue<GenericActive<double>>& T,
      const GenericValue<GenericActive<double>>& P) const = 0;
  // Gibbs energy hv - T sv.
  GenericValue<GenericActive<double>> gv(const GenericValue<GenericActive<double>>& T,
                                         const GenericValue<GenericActive<double>>& P) const;
};

class RouteHeatLiquid : public virtual Diagnostic {
 public:
  virtual GenericValue<GenericActive<double>>
  hl(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const = 0;
  virtual GenericValue<GenericActive<double>>
  sl(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const = 0;
  virtual GenericValue<GenericActive<double>>
  cpl(const GenericValue<GenericActive<double>>& T,
      const GenericValue<GenericActive<double>>& P) const = 0;
};

class RouteHeatSolid : public virtual Diagnostic {
 public:
  virtual GenericValue<GenericActive<double>>
  hs(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const = 0;
  virtual GenericValue<GenericActive<double>>
  ss(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const = 0;
  virtual GenericValue<GenericActive<double>>
  cps(const GenericValue<GenericActive<double>>& T,
      const GenericValue<GenericActive<double>>& P) const = 0;
  // Gibbs energy hs - T ss.
  GenericValue<GenericActive<double>> gs(const GenericValue<GenericActive<double>>& T,
                                         const GenericValue<GenericActive<double>>& P) const;
};
