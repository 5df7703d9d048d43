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
                  const AntoineSet& antoine, const Parameters& cp, const Parameters& kl,
                  const Parameters& kv, const Parameters& mul, const Parameters& muv,
                  const Parameters& sigma, const Parameters& henry);

  // As ComponentDippr::kvli.
  GenericValue<GenericActive<double>>
  kvli(const GenericValue<GenericActive<double>>& T,
       const GenericValue<GenericActive<double>>& P) const override;
  bool isSolid() const override { return false; }
  bool hasHenry() const override { return henry_; }

 private:
  bool henry_;
  Parameters henryParameters_;
};
