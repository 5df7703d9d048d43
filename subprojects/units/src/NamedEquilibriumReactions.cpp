// The named equilibrium reactions: a stoichiometry class and the equilibrium
// reaction over one shared ReactionYield.

#include "vurex/units/ReactionOxidationEquilibriumCH4.h"
#include "vurex/units/ReactionOxidationEquilibriumN2.h"
#include "vurex/units/ReactionReformingEquilibriumC2H6.h"
#include "vurex/units/ReactionReformingEquilibriumC3H8.h"
#include "vurex/units/ReactionReformingEquilibriumCH4.h"
#include "vurex/units/ReactionReformingEquilibriumMeOH.h"
#include "vurex/units/ReactionSynthesisEquilibriumNH3.h"
#include "vurex/units/ReactionWaterGasShiftEquilibrium.h"

#include "vurex/components/Parameters.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

#include <cmath>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// The creation settings with the hydrocarbon fixed to CH4: replaced, not only
// defaulted, so that a caller's x or y cannot change what burns.
Defaults methane(Defaults defaults) {
  defaults.replaceInteger("x", 1).replaceInteger("y", 4);
  return defaults;
}
} // namespace

// ReactionYield is a shared virtual base, so this most derived constructor builds it, and the
// initialisers that the two parents give for it are skipped. It therefore receives the caller's
// settings unchanged; only the hydrocarbon parent sees the replaced x and y.
ReactionOxidationEquilibriumCH4::ReactionOxidationEquilibriumCH4(Defaults defaults, int id,
                                                                 Persistency* store, Node* parent,
                                                                 Node* root)
    : ReactionYield(defaults, id, store, parent, root),
      ReactionOxidationHydrocarbon(methane(defaults), id, store, parent, root),
      ReactionEquilibrium(defaults, id, store, parent, root) {}

ReactionOxidationEquilibriumCH4::~ReactionOxidationEquilibriumCH4() = default;

// The stoichiometry is set by the body of the ReactionOxidationN2 constructor, on the same
// ReactionYield that the equilibrium part works with. Per NO2 formed, 1.5 moles become 1, so
// higher pressure favours the product.
ReactionOxidationEquilibriumN2::ReactionOxidationEquilibriumN2(Defaults defaults, int id,
                                                               Persistency* store, Node* parent,
                                                               Node* root)
    : ReactionYield(defaults, id, store, parent, root),
      ReactionOxidationN2(defaults, id, store, parent, root),
      ReactionEquilibrium(defaults, id, store, parent, root) {}

ReactionOxidationEquilibriumN2::~ReactionOxidationEquilibriumN2() = default;

// Two moles become four here, so higher pressure holds the reforming back and steam in excess
// drives it on.
ReactionReformingEquilibriumCH4::ReactionReformingEquilibriumCH4(Defaults defaults, int id,
                                                                 Persistency* store, Node* parent,
                                                                 Node* root)
    : ReactionYield(defaults, id, store, parent, root),
      ReactionReformingCH4(defaults, id, store, parent, root),
      ReactionEquilibrium(defaults, id, store, parent, root) {}

ReactionReformingEquilibriumCH4::~ReactionReformingEquilibriumCH4() = default;

// Three moles become seven, a stronger pressure effect than for CH4, in one overall step that goes
// straight to CO and H2.
ReactionReformingEquilibriumC2H6::ReactionReformingEquilibriumC2H6(Defaults defaults, int id,
                                                                   Persistency* store, Node* parent,
                                                                   Node* root)
    : ReactionYield(defaults, id, store, parent, root),
      ReactionReformingC2H6(defaults, id, store, parent, root),
      ReactionEquilibrium(defaults, id, store, parent, root) {}

ReactionReformingEquilibriumC2H6::~ReactionReformingEquilibriumC2H6() = default;

// Four moles become ten per mole of C3H8. As with the other reforming types, the equilibrium part
// adds no coefficients of its own here.
ReactionReformingEquilibriumC3H8::ReactionReformingEquilibriumC3H8(Defaults defaults, int id,
                                                                   Persistency* store, Node* parent,
                                                                   Node* root)
    : ReactionYield(defaults, id, store, parent, root),
      ReactionReformingC3H8(defaults, id, store, parent, root),
      ReactionEquilibrium(defaults, id, store, parent, root) {}

ReactionReformingEquilibriumC3H8::~ReactionReformingEquilibriumC3H8() = default;

// Unlike the hydrocarbon reformings, this one ends at CO2 instead of CO, so a water gas shift
// isn't contained in its equilibrium.
ReactionReformingEquilibriumMeOH::ReactionReformingEquilibriumMeOH(Defaults defaults, int id,
                                                                   Persistency* store, Node* parent,
                                                                   Node* root)
    : ReactionYield(defaults, id, store, parent, root),
      ReactionReformingMeOH(defaults, id, store, parent, root),
      ReactionEquilibrium(defaults, id, store, parent, root) {}

ReactionReformingEquilibriumMeOH::~ReactionReformingEquilibriumMeOH() = default;

// The inherited stoichiometry consumes NH3, so despite the name the forward direction is the
// decomposition: one mole becomes two, and a large equilibrium constant means little NH3 remains.
ReactionSynthesisEquilibriumNH3::ReactionSynthesisEquilibriumNH3(Defaults defaults, int id,
                                                                 Persistency* store, Node* parent,
                                                                 Node* root)
    : ReactionYield(defaults, id, store, parent, root),
      ReactionSynthesisNH3(defaults, id, store, parent, root),
      ReactionEquilibrium(defaults, id, store, parent, root) {}

ReactionSynthesisEquilibriumNH3::~ReactionSynthesisEquilibriumNH3() = default;

// The mole number doesn't change in this reaction, so for ideal gases the pressure has no
// influence on the equilibrium. It is the one type here that supplies its own equilibrium
// constant, through calculateKSollwert.
ReactionWaterGasShiftEquilibrium::ReactionWaterGasShiftEquilibrium(Defaults defaults, int id,
                                                                   Persistency* store, Node* parent,
                                                                   Node* root)
    : ReactionYield(defaults, id, store, parent, root),
      ReactionWaterGasShift(defaults, id, store, parent, root),
      ReactionEquilibrium(defaults, id, store, parent, root) {}

ReactionWaterGasShiftEquilibrium::~ReactionWaterGasShiftEquilibrium() = default;

// Takes K from a correlation in temperature alone and writes it to the shared state. The
// stoichiometry inherited from ReactionWaterGasShift consumes CO2 and H2, so the direction of K
// must stay matched to it: turning round one without the other would invert the equilibrium.
void ReactionWaterGasShiftEquilibrium::calculateKSollwert() {
  constexpr const char* self = "ReactionWaterGasShiftEquilibrium::calculateKSollwert";
  withCallerTrail(self, [&] {
    // The correlation takes ln(Teq); a non-positive Teq (from a user's
    // deltaT) is the reaction's failure, not the kernel's.
    if (!(Teq.value() > 0.0)) {
      // Leaves before K and Kgibbs are assigned, so both keep the values they had and the recorded
      // error is what marks the failure.
      addError("Teq must be positive");
      return;
    }
    // log10 of the equilibrium constant of CO + H2O = CO2 + H2 in ln(T / 1 K).
    static const Parameters correlation(538.9465935088, -288.551283547, 62.1649159321,
                                        -6.7392844104, 0.3668801319, -0.0080009178);
    // Dividing Teq by one kelvin gives the logarithm a pure number. Like the coefficients, this
    // constant is built on the first call and reused afterwards.
    static const Value kelvin(1.0, "K");
    // f is the base-10 logarithm for the shift towards CO2 and H2. A value of 2 means a constant
    // of 100 in that direction, and the exponential below turns it into K = 0.01 for the direction
    // used here; f = 0 gives K = 1.
    const Value f = correlation.polynomialLn(Teq / kelvin);
    // This reaction runs the other way: K = 1 / 10^f.
    K = exp(-f * std::log(10.0));
    // Held at one because the correlation already supplies the whole constant in K.
    Kgibbs = adimensionalOne;
    VUREX_TRACE(verbosity_, 4, self, "K = " << K << " at Teq = " << Teq);
  });
}
