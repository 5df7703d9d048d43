#pragma once
// A component with the water bundle `pdippr`, DIPPR transport properties,
// dummy solid routes and optional Henry's-law data.

#include "vurex/components/ComponentBase.h"
#include "vurex/components/ComponentGeneric.h"
#include "vurex/components/Parameters.h"
#include "vurex/components/Pdippr.h"
#include "vurex/components/RouteHeatSolidDummy.h"
#include "vurex/components/RouteTransportDippr.h"
#include "vurex/components/RouteVolumeSolidDummy.h"

#include <string>

class ComponentPdippr : public ComponentGeneric,
                        public ComponentBase,
                        public RouteHeatSolidDummy,
                        public RouteVolumeSolidDummy,
                        public pdippr,
                        public RouteTransportDippr {
 public:
  // cp: six ln-polynomial heat-capacity coefficients in kJ/(kmol*K).
  ComponentPdippr(const std::string& name,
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
                  const AntoineSet& antoine, const Parameters& cp, const Parameters& kl,
                  const Parameters& kv, const Parameters& mul, const Parameters& muv,
                  const Parameters& sigma, const Parameters& henry);

  // As ComponentDippr::kvli.
  Vurex::Value kvli(const Vurex::Value& T, const Vurex::Value& P) const override;
  bool isSolid() const override { return false; }
  bool hasHenry() const override { return henry_; }

 private:
  bool henry_;
  Parameters henryParameters_;
};
