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
                 const Vurex::Value& mw,      // kg/kmol
                 const Vurex::Value& Pc,      // Pa
                 const Vurex::Value& Tc,      // K
                 const Vurex::Value& rhoc,    // kg/m3
                 const Vurex::Value& diffvol, // -
                 const Vurex::Value& vb,      // m3/kmol
                 const Vurex::Value& dh0,     // J/kmol
                 const Vurex::Value& dg0,     // J/kmol
                 const Vurex::Value& dhvl0,   // dimension of J/kg
                 const Vurex::Value& zc,      // -
                 const Vurex::Value& omega,   // -
                 const AntoineSet& antoine, const Parameters& cpig, const Parameters& dnldip,
                 const Parameters& kl, const Parameters& kv, const Parameters& mul,
                 const Parameters& muv, const Parameters& sigma, const Parameters& henry);

  // With Henry's-law data, ps = 1e6 Pa / (18.0153 h0 exp(h1 (1/T - 1/298.15)))
  // takes the place of the vapour pressure; the K-value is ps / P.
  Vurex::Value kvli(const Vurex::Value& T, const Vurex::Value& P) const override;
  bool isSolid() const override { return false; }
  bool hasHenry() const override { return henry_; }

 private:
  bool henry_;
  Parameters henryParameters_;
};
