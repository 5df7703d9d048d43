// The two-side RTSC membrane module: construction on the two-couple
// exchanger and the permeation model's shares.

#include "membranes/Membrane22Rtsc.h"

#include "vurex/components/ListComponents.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/units/MultiReactionTransfer.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

#include <utility>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// Computes directly, from the inlet compositions alone, which share of each component's combined
// feed ends on the permeate side, and writes it into the transfer that the constructor has bound,
// reading N, delta and the permeation factors as the shared base class holds them.
const TwoSideMembrane::OperationNames operationNames{
    .go = "Membrane22Rtsc::go",
    .preCalculate = "Membrane22Rtsc::pre_calculate",
    .postCalculate = "Membrane22Rtsc::post_calculate",
};
} // namespace

Membrane22Rtsc::Membrane22Rtsc(Defaults defaults, int id, Persistency* store, Node* parent,
                               Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      TwoSideMembrane(withModuleConfiguration(defaults, GivenSettings::replaced), id, store, parent,
                      root, operationNames, true) {
  constexpr const char* self = "Membrane22Rtsc::Membrane22Rtsc";
  VUREX_TRACE(verbosity_, 3, self, "Entered with " << id << " and options " << defaults);
  withCallerTrail(self, [&] {
    setUpModule_();
    bindTransfer_(multiReactions.at(0), self);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

Membrane22Rtsc::~Membrane22Rtsc() = default;

void Membrane22Rtsc::setShares_(const Feeds& feeds, const char* caller) {
  const Phase::MassMolar& rt = feeds.retentate;
  const Phase::MassMolar& pt = feeds.permeate;
  for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i) {
    const Value both = rt.ndotcomps[i] + pt.ndotcomps[i];
    Quantity& theta = transfer().theta[i];
    // N f_i (delta xr_i - xp_i) is the permeated flow J_i; it is negative where the sweep has the
    // higher partial pressure, and the component then crosses back. With 1 in the sweep, 3 in the
    // retentate and J_i = 0.5, theta is 1.5 / 4 = 0.375. The test keeps a component without flow
    // out of the division.
    if (both.value() > 0.0)
      theta = (pt.ndotcomps[i] + N * permeationFactor[i] * (delta * rt.x[i] - pt.x[i])) / both;
    else
      theta = Value(0.5);
    VUREX_TRACE(verbosity_, 5, caller, "theta[" << i << "] = " << theta);
    VUREX_TRACE(verbosity_, 5, caller, "permeationFactor[" << i << "] = " << permeationFactor[i]);
  }
}
