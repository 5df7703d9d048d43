#pragma once
// A component with DIPPR-type correlations (route bundle `dippr`), DIPPR
// transport properties, dummy solid routes and optional Henry's-law data.

#include "vurex/components/ComponentBase.h"
#include "vurex/components/ComponentGeneric.h"
#include "vurex/components/Dippr.h"
#include "vurex/components/Parameters.h"
#include "vurex/components/RouteHeatSolidDummy.h"
#include "vurex/components/RouteTransportDippr.h"
#include "vurex/components/RouteVolumeSolidDummy.h"

#include <string>

class ComponentDippr : public ComponentGeneric,
                       public ComponentBase,
                       public RouteHeatSolidDummy,
                       public RouteVolumeSolidDummy,
                       public dippr,
                       public RouteTransportDippr {
 public:
  // A class derived from this one is the most derived and must itself build
  // the virtual bases RouteHeatVaporDippr (cpig) and RouteVolumeLiquidDippr
  // (dnldip); the same sets go here for when this class is the most derived.
  ComponentDippr(const std::string& name,
                 const GenericValue<GenericActive<double>>& mw,      // kg/kmol
                 const GenericValue<GenericActive<double>>& Pc,      // Pa
                 const GenericValue<GenericActive<double>>& Tc,      // K
                 const GenericValue<GenericActive<double>>& rhoc,    // kg/m3
                 const GenericValue<GenericActive<double>>& diffvol, // -
                 const GenericValue<GenericActive<double>>& vb,      // m3/kmol
                 const GenericValue<GenericActive<double>>& dh0,     // J/kmol
                 const GenericValue<GenericActive<double>>& dg0,     // J/kmol
                 const GenericValue<GenericActive<double>>& dhvl0,   // dimension of J/kg
                 const GenericValue<GenericActive<double>>& zc,      // -
                 const GenericValue<GenericActive<double>>& omega,   // -
                 const AntoineSet& antoine, const Parameters& cpig, const Parameters& dnldip,
                 const Parameters& kl, const Parameters& kv, const Parameters& mul,
                 const Parameters& muv, const Parameters& sigma, const Parameters& henry);

  // With Henry's-law data, ps = 1e6 Pa / (18.0153 h0 exp(h1 (1/T - 1/298.15)))
  // takes the place of the vapour pressure; the K-value is ps / P.
  GenericValue<GenericActive<double>>
  kvli(const GenericValue<GenericActive<double>>& T,
       const GenericValue<GenericActive<double>>& P) const override;
  bool isSolid() const override { return false; }
  bool hasHenry() const override { return henry_; }

 private:
  bool henry_;
  Parameters henryParameters_;
};
