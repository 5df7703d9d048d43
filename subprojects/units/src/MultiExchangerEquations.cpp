// The multi-stream exchanger's system of equations (unknowns and residuals)
// and its reactions.

#include "vurex/units/MultiExchanger.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/Invariant.h"
#include "vurex/units/Reaction.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <cmath>

using Vurex::Value;
using Vurex::Units::requireInvariant;
using Vurex::Utility::FlashMode;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::withCallerTrail;

namespace {

// A residual slot takes the units of what is written into it: residual 0 is
// in W or in K by the calculation mode.
void assign(Value& slot, const Value& value) {
  slot.setUnits(value.units());
  slot = value;
}

// 0 W, built once: the residuals start from it on every evaluation, and
// building a value from its unit text looks the text up each time.
const Value& zeroWatt() {
  // A function-local static is built on the first call and then shared, so callers must copy it
  // before adding to it, as reactionHeat_ does with its Qr.
  static const Value zero(0.0, "W");
  return zero;
}

} // namespace

// ---- unknowns -------------------------------------------------------------------------

void MultiExchanger::setup_of() {
  constexpr const char* self = "MultiExchanger::setup_of";
  // A second pass would register the wall temperature and every outlet flash again and shift the
  // positions that the residuals rely on.
  if (setupDone_) return;
  withCallerTrail(self, [&] {
    requireOutlets_(self);
    // Ts goes in first and so takes position 0, the counterpart of residual 0, which holds the
    // wall's own equation.
    addUnknown(&Ts, Scaler(Scaler::Mode::log, 0.1, 1500.0, 1.0, 10.0), "Ts");
    // G is the position where the next flash begins, 1 because Ts holds 0. With two flashes of 3
    // and 4 unknowns, the first starts at 1, the second at 4, and the conversions follow from 8.
    unsigned G = 1;
    for (std::size_t j = 0; j < outlets().size(); ++j) {
      Stream& so = *my_cast<Stream*>(outlet(static_cast<unsigned>(j)), self);
      ObjectiveNleAd& flash = *so.objective();
      VUREX_TRACE(verbosity_, 4, self,
                  "stream " << so.fullTag() << " has " << flash.size()
                            << " unknowns; set at position " << G);
      addObjectiveFunction(flash);
      // The outlet temperature follows from the wall: its approach is the
      // unknown.
      setScaler(G, &outletApproach[j], Scaler(Scaler::Mode::linear, 0.0, -50.0, 1.0, 10.0),
                "outletApproach[" + std::to_string(j) + "]");
      G += flash.size();
    }
    // Conversions come after all flashes and in rising k, the same order in which
    // calculateResidualsLocal appends the equilibrium residuals: one more unknown for one more
    // equation.
    if (nreactionEquilibriums.value() > 0) {
      for (std::size_t k = 0; k < reactions.size(); ++k) {
        if (equilibria_[k] == nullptr) continue;
        Reaction& r = *reactions[k];
        r.Object::S("option") = "conv";
        // convUnknown_ is reached through ReactionYield, so an equilibrium attached to another
        // kind of reaction must stop here, before the null pointer is used.
        auto* rY = dynamic_cast<ReactionYield*>(&r);
        requireInvariant(rY != nullptr, self, "rY != nullptr", "MultiExchanger");
        rY->convUnknown_ = true;
        addUnknown(&r.conv, Scaler(Scaler::Mode::noscaling, -1.0, 1.0, 1.0, 10.0),
                   "reaction[" + std::to_string(k) + "].conv");
        VUREX_TRACE(verbosity_, 4, self, "Set variable to " << r.fullTag() << ".conv");
      }
    }
    setupDone_ = true;
  });
}

// ---- residuals --------------------------------------------------------------------------

Value MultiExchanger::transferEnthalpy_(const MultiReaction<2>& r, int c) const {
  // The side that loses the component: its own gas leaves it, so the moved
  // flow carries that side's outlet state; any other temperature would heat
  // one side and cool the other without a driving force.
  const std::size_t side =
      r.phases[0]->ndotcomps[static_cast<std::size_t>(c)].value() < 0.0 ? 0 : 1;
  // If side 0 has a component flow of -0.02, its outlet temperature and P[0] are used; with +0.02
  // it is side 1. Both couples ask for the same value, so equal and opposite flows cancel in the
  // wall's balance. A zero flow picks side 1, which does not matter because the enthalpy is then
  // multiplied by zero.
  return components[c]->hv(outStreams_[side]->temperature, P[side]);
}

// Qr counts as heat given up by the couple: coupleResiduals_ subtracts it from the outlet's
// enthalpy flow and adds it to the wall's balance. Changing the sign in one place only would break
// the energy balance.
Value MultiExchanger::reactionHeat_(std::size_t i) const {
  Value Qr = zeroWatt();
  // A multiphase reaction joins two phases, those of couples 0 and 1; without the bound, phases[i]
  // would be read past its end for further couples.
  const bool multi = i < 2 && !multiReactions.empty();
  bool single = false;
  for (std::size_t k = 0; k < reactions.size(); ++k)
    single = single || sideOf_(k) == static_cast<int>(i);
  if (!multi && !single) return Qr;
  const Value& Pout = P[i];
  for (int c = 0; c < NCOMPONENTS; ++c) {
    const auto ci = static_cast<std::size_t>(c);
    if (multi) {
      for (const MultiReaction<2>* r : multiReactions)
        Qr -= r->phases[i]->ndotcomps[ci] * transferEnthalpy_(*r, c);
    }
    if (!single) continue;
    // Single-side reactions: pure-component vapour enthalpies at the wall
    // temperature.
    const Value hc = components[c]->hv(Ts, Pout);
    // With conv 0.5, coefficients -1 and +1 and enthalpies 10 and 4, the terms are +5 and -2, so
    // Qr is 3: products lower in enthalpy than the reactants give a positive heat.
    for (std::size_t k = 0; k < reactions.size(); ++k) {
      if (sideOf_(k) != static_cast<int>(i)) continue;
      Qr -= reactions[k]->conv * reactions[k]->coeff[ci] * hc;
    }
  }
  return Qr;
}

// The order matters: temperatures first, because the reaction heats and flashes read them; then
// conversions, which set the outlet flows; then the couples; and last the equilibria, which read
// the outlets' vapour.
void MultiExchanger::calculateResidualsLocal() {
  constexpr const char* self = "MultiExchanger::calculateResidualsLocal";
  withCallerTrail(self, [&] {
    const std::size_t n = outStreams_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Stream& so = *outStreams_[i];
      inletApproach[i] = inStreams_[i]->temperature - Ts;
      so.temperature = outletApproach[i] + Ts;
      // The solver moves the approach, not the temperature, so the flash must be handed the
      // resulting temperature as its own unknown 0 at every evaluation.
      so.objective()->setUnknown(0, so.temperature);
    }
    if (hasEquilibria_) computeReactionConversions_();
    const bool fixedWall = option.value() == "Ts";
    if (fixedWall) {
      // With the wall fixed, netDuty is a result summed over the couples; in the UA case it is a
      // given value, subtracted from residual 0 after the loop.
      netDuty = zeroWatt();
    } else if (option.value() == "UA") {
      assign(residuals[0], zeroWatt());
    } else {
      throw ErrorBrowsing(self, tag().c_str(), option.description().c_str(),
                          option.value().c_str());
    }
    totDuty = zeroWatt();
    // The scale adds magnitudes, so it stays meaningful when duties cancel: 500 W and -498 W leave
    // a balance of 2 W against a scale of 998 W.
    balanceScale_ = 0.0;
    unsigned p = 1;
    for (std::size_t i = 0; i < n; ++i)
      coupleResiduals_(i, fixedWall, p);
    if (hasEquilibria_) {
      computeReactionEquilibria_();
      for (const ReactionEquilibrium* eq : equilibria_) {
        if (eq == nullptr) continue;
        eq->calculateResidual(residuals[p]);
        ++p;
      }
    }
    if (fixedWall) {
      // Residual 0 is now a temperature difference, so the scale summed in watts is replaced by
      // one in kelvin.
      assign(residuals[0], TsSet - Ts);
      balanceScale_ = std::fabs(TsSet.value()) + std::fabs(Ts.value());
    } else {
      residuals[0] -= netDuty;
      balanceScale_ += std::fabs(netDuty.value());
    }
    // One wall equation, the flashes and the equilibria: flashes of 3 and 4 with one equilibrium
    // give 9, matching the unknowns laid out in setup_of.
    residualCount_ = p;
  });
}

// Couple i at the present wall: its duty and reaction heat added to the
// wall's balance (netDuty with the wall fixed, residual 0 otherwise), its
// outlet's flash residuals from slot p on; p moves past them.
void MultiExchanger::coupleResiduals_(std::size_t i, bool fixedWall, unsigned& p) {
  constexpr const char* self = "MultiExchanger::calculateResidualsLocal";
  Stream& so = *outStreams_[i];
  auto& out = so.totalProperties(self);
  calculateAverage(MTDoption.value(), inletApproach[i], outletApproach[i], MTD[i]);
  Value Qr = zeroWatt();
  if (out.ndot.value() > zeroFlow) {
    duty[i] = U[i] * A * MTD[i] + Qoffset[i];
    totDuty += duty[i];
    Qr = reactionHeat_(i);
    balanceScale_ += std::fabs(duty[i].value()) + std::fabs(Qr.value());
    if (fixedWall) {
      netDuty += duty[i] + Qr;
    } else {
      residuals[0] += duty[i] + Qr;
    }
    // The enthalpy left after duty and reaction heat is what the PH flash below has to meet. An
    // inflow of 1000 W, a duty of 200 W and no reaction heat at a flow of 2 give 400 per unit of
    // flow. The zeroFlow test above guards this division.
    out.H = (hfluxin[i] - duty[i] - Qr) / out.ndot;
  } else {
    // No flow: nothing to heat, the outlet keeps the inlet's state.
    duty[i] = zeroWatt();
    out.H = inStreams_[i]->totalProperties(self).H;
  }
  so.pressure = P[i];
  so.setFlash(FlashMode::PH);
  ObjectiveNleAd& flash = *so.objective();
  flash.calculateResiduals(residuals, p);
  // The flash writes its residuals even without flow, so later couples keep the slots that match
  // their unknowns.
  p += flash.size();
  VUREX_TRACE(verbosity_, 5, self,
              "MTD[" << i << "] = " << MTD[i] << " Qr = " << Qr << " duty[" << i
                     << "] = " << duty[i]);
}

// ---- reactions ------------------------------------------------------------------------------

void MultiExchanger::applyReactions_() {
  constexpr const char* self = "MultiExchanger::computeReactionConversions_";
  for (std::size_t k = 0; k < reactions.size(); ++k) {
    if (sideOf_(k) < 0) continue; // bound nowhere
    VUREX_TRACE(verbosity_, 4, self, "Now computing Reaction " << k);
    reactions[k]->calculate(0);
  }
}

void MultiExchanger::computeReactionConversions_() {
  constexpr const char* self = "MultiExchanger::computeReactionConversions_";
  withCallerTrail(self, [&] {
    // Each evaluation starts again from the inlet phases; otherwise the flows moved by the
    // reactions below would pile up from one call to the next.
    const std::size_t n = outStreams_.size();
    for (std::size_t i = 0; i < n; ++i)
      *outStreams_[i]->totalPhase() = *inStreams_[i]->totalPhase();
    if (reactionOrder.value() == "reactionsfirst") applyReactions_();
    for (std::size_t j = 0; j < multiReactions.size(); ++j) {
      VUREX_TRACE(verbosity_, 4, self, "Now computing multiphase Reaction " << j);
      MultiReaction<2>& r = *multiReactions[j];
      r.calculate(0);
      for (std::size_t k = 0; k < r.outp.size() && k < r.phases.size(); ++k)
        *outStreams_[k]->totalPhase() += *r.phases[k];
    }
    if (reactionOrder.value() == "multireactionfirst") applyReactions_();
    Value in(0.0, "kg/s");
    Value out(0.0, "kg/s");
    for (std::size_t i = 0; i < n; ++i) {
      Phase::Mass& total = *outStreams_[i]->totalPhase();
      total.calculateX(MassBalanceMode::N);
      in += inStreams_[i]->totalPhase()->mdot;
      out += total.mdot;
    }
    const double d = std::fabs((in - out).value());
    // The 0.1 kg/h keeps the limits above zero when nothing flows. With 1 kg/s in, 0.997 out
    // differs by 0.003 against a limit near 0.002 and is an error; 0.9999 out passes that limit
    // but exceeds 0.00002 and gives a warning.
    const double s = std::fabs((in + out).value()) + Value(0.1, "kg/h").value();
    if (d > s / 1000.0) {
      addError("unbalanced reactions");
    } else if (d > s / 100000.0) {
      addWarning("unbalanced reactions");
    }
  });
}

void MultiExchanger::computeReactionEquilibria_() {
  constexpr const char* self = "MultiExchanger::computeReactionEquilibria_";
  VUREX_TRACE(verbosity_, 4, self, "Entered for " << tag());
  withCallerTrail(self, [&] {
    for (std::size_t k = 0; k < equilibria_.size(); ++k) {
      ReactionEquilibrium* eq = equilibria_[k];
      const int side = sideOf_(k);
      if (eq == nullptr || side < 0) continue;
      Stream& so = *outStreams_[static_cast<std::size_t>(side)];
      // This is the temperature that calculateResidualsLocal stored from approach and wall, so the
      // equilibrium is evaluated at the present iterate.
      eq->Tact = *so.objective()->unknown(0);
      eq->P = so.P();
      eq->calculateEquilibrium(so.X(PhaseIndex::vapor));
    }
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
