// The two-stream exchanger: construction, the calculation (go), its system of
// equations and its side reactions.

#include "vurex/units/Exchanger.h"
#include "vurex/core/BracketHalving.h"

#include "EquilibriumReactions.h"
#include "ExchangerProfiles.h"
#include "OutletPhases.h"
#include "PreparedCopy.h"
#include "VerifiedSolveCode.h"

#include "vurex/core/Engineering.h"
#include "vurex/core/GoldenSection.h"
#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/units/Invariant.h"
#include "vurex/units/Reaction.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using Vurex::Value;
using Vurex::Core::Bracket;
using Vurex::Core::halveBracket;
using Vurex::Units::ExchangerProfiles;
using Vurex::Units::prepareCopy;
using Vurex::Units::ProfilePoint;
using Vurex::Units::requireInvariant;
using Vurex::Units::SideFlash;
using Vurex::Units::verifiedSolveCode;
using Vurex::Utility::FlashMode;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::withCallerTrail;

namespace {

constexpr const char* source = "Exchanger";
// The caller of the calculation's steps in messages and traces.
constexpr const char* evaluateSelf = "Exchanger::go";

// A residual slot takes the units of what is written into it (residual 0 is
// in W, K or m2 by the option).
void assign(Value& slot, const Value& value) {
  slot.setUnits(value.units());
  slot = value;
}

// Enthalpy flow of a phase in W. The difference between a side's inlet and outlet values is that
// side's duty.
Value heatFlux(const Phase::MassMolarProperties& phase) {
  return phase.mdot * phase.h;
}

// The smallest approach(f) of the inner places f = k / points, then a
// golden-section search of goldenSteps between its neighbours: without a
// phase change the approach is smooth and has one smallest value there. The
// search ends early at a crossing.
template <class Approach>
double leastApproach(const Approach& approach, int points, int goldenSteps) {
  // Starting from infinity lets the first finite sample win. The ends f = 0 and f = 1 are not
  // sampled: with 10 points the samples run from 0.1 to 0.9.
  double least = std::numeric_limits<double>::infinity();
  int at = 0;
  for (int k = 1; k < points; ++k) {
    const double d = approach(static_cast<double>(k) / points);
    if (d < least) {
      least = d;
      at = k;
    }
  }
  // The search interval is the two cells around the best sample: a minimum at k = 3 of 10 is
  // refined between 0.2 and 0.4.
  Vurex::Core::GoldenSection section(static_cast<double>(at - 1) / points,
                                     static_cast<double>(at + 1) / points, approach);
  // Once the approach is below minus the temperature resolution the crossing is proved, and
  // further flashes would only cost time.
  for (int i = 0; i < goldenSteps && least >= -Vurex::Units::temperatureResolution; ++i) {
    section.step();
    // Keeping the running minimum means the refinement cannot end above the best grid sample.
    least = std::min({least, section.fc, section.fd});
  }
  return least;
}
} // namespace

// Builds the ports, inputs, embedded reactions and solver settings. The unknowns are not
// registered here but in setup_of, which needs the outlets connected; startOutlets_ then gives the
// solver its real size.
Exchanger::Exchanger(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root), ObjectiveNleAdVertex("Exchanger"),
      solver_(5, this) {
  constexpr const char* self = "Exchanger::Exchanger";
  VUREX_TRACE(verbosity_, 3, self, "Entered with " << id);
  withCallerTrail(self, [&] {
    maxNIn = 2;
    maxNOut = 2;
    inletRequired(0);
    inletRequired(1);
    nReactions = retrieveInteger(defaults, id, store, "nReactions", -1, INT_MAX, 0);
    // A is an input under "UA" alone. Under the other options finishOutlets_ writes it as a
    // result, so the bound does not apply to it.
    boundInput(A, InputBounds::Range::positive, [this] { return option.value() == "UA"; });
    // Beyond beta deltaPMax a K option follows a law in (1 - beta) / beta,
    // which needs beta in (0, 1]; a D option only caps the drop there.
    boundInput(beta, InputBounds::Range::fraction,
               [this] { return hotoption.value() == "K" || coldoption.value() == "K"; });

    const int nr = nReactions.value();
    addIntegers(reactionSides, "reactionSides", "heat exchange side the reactions are taking place",
                nr, -1);
    addStrings(embeddedTypeReactions, "embeddedTypeReactions", "type of the embedded reaction", nr,
               " ");
    // A type given in the defaults replaces the blank placeholder; an empty one leaves the blank
    // in place.
    for (std::size_t k = 0; k < embeddedTypeReactions.size(); ++k) {
      const std::string& type =
          defaults.getString("embeddedTypeReactions[" + std::to_string(k) + "]");
      if (!type.empty()) embeddedTypeReactions[k] = type;
    }
    readOptions(store);
    // An absent side is the hot side.
    for (std::size_t k = 0; k < reactionSides.size(); ++k)
      reactionSides[k] = retrieveInteger(
          defaults, id, store, "reactionSides[" + std::to_string(k) + "]", -1, INT_MAX, 0);

    addSubObjects<Reaction*>(0, defaults, store, nr, "embeddedTypeReactions", "Reaction",
                             "reactions", "embedded Reaction", reactions);
    // Keeps one entry per reaction, null where the reaction is not an equilibrium, so an index k
    // means the same reaction in reactions, reactionSides and equilibria_.
    equilibria_ = Vurex::Units::equilibriaOf(reactions);
    nreactionEquilibriums = Vurex::Units::countOf(equilibria_);
    // This flag chooses the route: with equilibria the conversions are unknowns of the Newton
    // solve, and the routes that halve the duty are not taken.
    hasEquilibria_ = nreactionEquilibriums.value() > 0;

    solver_.setStepFactor(0.1);
    Vurex::Units::setUnitSolverTolerances(solver_);
    if (hasEquilibria_) Vurex::Units::setEquilibriumRateSteps(solver_);
    solver_.setMaxIterations(Vurex::Units::UnitSolverTolerances::exchangerIterations);
    // The synonyms follow the ports and not the temperatures. If in2 is the hotter inlet,
    // linkStreams_ treats it as the hot side although its synonym is "coldin".
    registerSynonym("hotin", "in1");
    registerSynonym("hotout", "out1");
    registerSynonym("coldin", "in2");
    registerSynonym("coldout", "out2");
    appendName(fullTag());
  });
}

Exchanger::~Exchanger() {
  constexpr const char* self = "Exchanger::~Exchanger";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered with " << id() << " and nReactions = " << nReactions.value());
  VUREX_TRACE(verbosity_, 3, self, "Done");
}

// Runs in solution mode 1, in which the exchanger solves its own duty. From mode 2 on evaluate
// only prepares residuals for an outer solver.
void Exchanger::calculate(int level) {
  run(1, static_cast<unsigned>(level));
}

// finishOutlets_ sets this as dutyhot minus dutycold: at 100 W and eta = 0.95 it is 5 W. A bypass
// sets it to zero.
Value Exchanger::energyBalance() {
  // The streams together lose the heat the exchanger loses to its
  // surroundings: inlet minus outlet enthalpy flow.
  return heat_losses;
}

// Any port name not matched above, "out2" included, ends at east.
VertexBase::Location Exchanger::locationFromPort(const std::string& port) const {
  if (port == "in1") return north;
  if (port == "out1") return south;
  if (port == "in2") return west;
  return east;
}

// ---- approaches ---------------------------------------------------------------------------

void Exchanger::calculateApproaches(int warn, const Value& Tco, const Value& Tho) {
  // The flow options decide which stream ends lie side by side. With the hot side going from 400
  // to 350 K and the cold side from 300 to 330 K, opposed directions give a cold approach of 70 K
  // and a hot approach of 50 K; equal directions give 20 K and 100 K.
  constexpr const char* self = "Exchanger::calculateApproaches";
  const Value& Thi = hoti_->temperature;
  const Value& Tci = coldi_->temperature;
  const std::string& hot = hotflowoption.value();
  const std::string& cold = coldflowoption.value();
  const bool hotDirected = hot == "backward" || hot == "forward";
  const bool coldDirected = cold == "backward" || cold == "forward";
  if (hotDirected && coldDirected && hot != cold) {
    deltaTcoldApproach = Thi - Tco;
    deltaThotApproach = Tho - Tci;
  } else if (hotDirected && coldDirected) {
    deltaTcoldApproach = Tho - Tco;
    deltaThotApproach = Thi - Tci;
  } else if (hotDirected && cold == "mixed") {
    // A mixed cold side is at its outlet temperature throughout, so both ends of the hot side are
    // compared with Tco.
    deltaTcoldApproach = Tho - Tco;
    deltaThotApproach = Thi - Tco;
  } else if (hot == "mixed" && (coldDirected || cold == "mixed")) {
    deltaTcoldApproach = Tho - Tco;
    deltaThotApproach = Tho - Tco;
  } else {
    throw ErrorBrowsing(self, tag().c_str(), hotflowoption.description().c_str(), hot.c_str());
  }
  // While the duty is being solved the approaches keep their sign and nothing is reported. Only
  // the final call from finishOutlets_ asks for warnings and updates the two flags.
  if (warn == 0) return;
  // Written as a negated comparison so that zero and NaN also count as a failed approach. The flag
  // outlives this calculation: startFromState_ reads it in the next one to put the outlet
  // temperature back.
  negativeColdApproach_ = !(deltaTcoldApproach.value() > 0.0);
  if (negativeColdApproach_) {
    addWarning("negative deltaTcoldApproach");
    // The stored approach loses its sign here; the flag set above still tells that it was
    // negative.
    deltaTcoldApproach = fabs(deltaTcoldApproach);
  }
  negativeHotApproach_ = !(deltaThotApproach.value() > 0.0);
  if (negativeHotApproach_) {
    addWarning("negative deltaThotApproach");
    deltaThotApproach = fabs(deltaThotApproach);
  }
}

// ---- side reactions -------------------------------------------------------------------------

void Exchanger::computeReactionConversions_() {
  // Rebuilds both outlets' flows from the inlets and lets the reactions act on them. It may be
  // called at every residual evaluation, because each call starts from the feeds again and does
  // not add to the last result.
  constexpr const char* self = "Exchanger::computeReactionConversions_";
  withCallerTrail(self, [&] {
    for (std::size_t i = 0; i < 2; ++i)
      *outStreams_[i]->totalPhase() = *inStreams_[i]->totalPhase();
    for (std::size_t k = 0; k < reactions.size(); ++k) {
      VUREX_TRACE(verbosity_, 4, self, "Now computing Reaction " << k);
      reactions[k]->calculate(0);
    }
    // The compositions follow from the component flows, so they are calculated after the last
    // reaction has changed those flows.
    for (std::size_t i = 0; i < 2; ++i)
      outStreams_[i]->totalPhase()->calculateX(MassBalanceMode::N);
    // A small flow added to the scale keeps the limits above zero for a side that carries almost
    // nothing.
    const double offset = Value(0.1, "kg/h").value();
    for (std::size_t i = 0; i < 2; ++i) {
      const Value& in = inStreams_[i]->totalPhase()->mdot;
      const Value& out = outStreams_[i]->totalPhase()->mdot;
      const double d = std::fabs((in - out).value());
      const double s = std::fabs((in + out).value()) + offset;
      const std::string text = "unbalanced reactions, side " + std::to_string(i + 1);
      // Mass must survive the reactions. With 1 kg/s in and about 1 kg/s out the scale is about 2
      // kg/s, so a gap above 0.002 kg/s is an error and one above 0.00002 kg/s a warning.
      if (d > s / 1000.0) {
        addError(text);
      } else if (d > s / 100000.0) {
        addWarning(text);
      }
    }
  });
}

// Evaluates each equilibrium at the present temperature, pressure and vapour composition of its
// side's outlet. Those must be up to date, so calculateResidualsLocal calls this after the outlet
// flash residuals.
void Exchanger::computeReactionEquilibria_() {
  constexpr const char* self = "Exchanger::computeReactionEquilibria_";
  withCallerTrail(self, [&] {
    for (std::size_t k = 0; k < equilibria_.size(); ++k) {
      ReactionEquilibrium* eq = equilibria_[k];
      if (eq == nullptr) continue;
      Stream& so = *outStreams_[reactionSides[k].value() == 0 ? 0 : 1];
      // Unknown 0 of an outlet's flash is its temperature. It is read from the objective so that
      // the value is the one the solver is moving.
      eq->Tact = *so.objective()->unknown(0);
      eq->P = so.P();
      eq->calculateEquilibrium(so.X(PhaseIndex::vapor));
    }
  });
}

// ---- unknowns and residuals -------------------------------------------------------------------

void Exchanger::setup_of() {
  constexpr const char* self = "Exchanger::setup_of";
  // The unknowns belong to the unit for good. A second pass would register them again, so later
  // calls return here and only the scaling of the duty changes.
  if (setupDone_) return;
  withCallerTrail(self, [&] {
    requireInvariant(outlets().size() == 2, self, "outlets_.size() == 2", source);
    // go rescales the duty before every solution; a range is needed now.
    const double top = maxduty.value() > 0.0 ? maxduty.value() : 1.0;
    // The duty is registered first, then the outlets' flash unknowns, then the conversions. Code
    // elsewhere relies on this: scaler_[0] is taken as the duty's, and equilibrium rows are looked
    // for at the end.
    addUnknown(&dutyhot, Scaler(Scaler::Mode::linear, 0.0, top, 1.0, 10.0), "dutyhot");
    VUREX_TRACE(verbosity_, 4, self, "pointer and Scaler for duty are set");
    for (unsigned i = 0; i < 2; ++i)
      addObjectiveFunction(*my_cast<Stream*>(outlet(i), self)->objective());
    VUREX_TRACE(verbosity_, 4, self, "pointers and scalers are set");
    if (nreactionEquilibriums.value() > 0) {
      for (std::size_t k = 0; k < reactions.size(); ++k) {
        if (equilibria_[k] == nullptr) continue;
        Reaction& r = *reactions[k];
        // The reaction is switched to the option that takes conv as given, since conv is now a
        // number the solver moves.
        r.Object::S("option") = "conv";
        auto* rY = dynamic_cast<ReactionYield*>(&r);
        requireInvariant(rY != nullptr, self, "rY != nullptr", source);
        rY->convUnknown_ = true;
        // Conversions are left unscaled: they may take either sign, because an equilibrium can be
        // approached from both sides.
        addUnknown(&r.conv, Scaler(Scaler::Mode::noscaling, -1.0, 1.0, 1.0, 10.0),
                   "reaction[" + std::to_string(k) + "].conv");
        VUREX_TRACE(verbosity_, 4, self, "Reaction " << k << " is set");
      }
    }
    setupDone_ = true;
  });
}

// The residuals of a bypassed unit: zero duty, each outlet at its inlet's pressure and enthalpy,
// and zero conversion. There are as many of them as on the normal route, so an outer system keeps
// its shape when the unit changes between the two.
void Exchanger::bypassResiduals_() {
  // Dividing by 1 W makes the residual a plain number; its root is a duty of zero.
  assign(residuals[0], dutyhot / Value(1.0, "W"));
  unsigned p = 1;
  for (std::size_t i = 0; i < 2; ++i) {
    Stream& si = *inStreams_[i];
    Stream& so = *outStreams_[i];
    so.pressure = si.pressure;
    so.totalProperties("Exchanger::calculateResidualsLocal").H =
        si.totalProperties("Exchanger::calculateResidualsLocal").H;
    so.setFlash(FlashMode::PH);
    ObjectiveNleAd& flash = *so.objective();
    flash.calculateResiduals(residuals, p);
    // Each flash fills size() slots, so the position moves on by that many before the next side or
    // the conversions are written.
    p += flash.size();
  }
  for (std::size_t k = 0; k < reactions.size(); ++k) {
    if (equilibria_[k] == nullptr) continue;
    assign(residuals[p], reactions[k]->conv / Value(1.0, "kmol/s"));
    ++p;
  }
  residualCount_ = p;
}

// Fills the residuals in a fixed order: slot 0 is the option's equation, then come the hot
// outlet's flash, the cold outlet's flash and one slot per equilibrium reaction. residualRowScale
// lookups by position depend on the equilibria being last.
void Exchanger::calculateResidualsLocal() {
  constexpr const char* self = "Exchanger::calculateResidualsLocal";
  withCallerTrail(self, [&] {
    if (bypassed_) {
      bypassResiduals_();
      return;
    }
    VUREX_TRACE(verbosity_, 4, self,
                "Entered for " << fullTag() << " hoto_->T = " << *hoto_->objective()->unknown(0)
                               << "coldo_->T = " << *coldo_->objective()->unknown(0));
    // With equilibria the conversions are unknowns, so the outlet flows change at every
    // evaluation. Without them evaluate has already run the reactions once and the flows stay put.
    if (nreactionEquilibriums.value() > 0) computeReactionConversions_();
    hothfluxin = heatFlux(*hotiPhase_);
    coldhfluxin = heatFlux(*coldiPhase_);
    unsigned p = outletFlashResiduals_();
    const Value& Tco = *coldo_->objective()->unknown(0);
    const Value& Tho = *hoto_->objective()->unknown(0);
    meanTemperatureDifference_(Tco, Tho);
    optionResidual_(Tco, Tho);
    VUREX_TRACE(verbosity_, 4, self, "y[0]= " << residuals[0]);

    if (nreactionEquilibriums.value() > 0) {
      // Runs after the flash residuals because it reads the outlet pressure that they have just
      // set.
      computeReactionEquilibria_();
      for (const ReactionEquilibrium* eq : equilibria_) {
        if (eq == nullptr) continue;
        eq->calculateResidual(residuals[p]);
        ++p;
      }
    }
    residualCount_ = p;
  });
}

// Each outlet's flash residuals at its side's duty, from slot 1 on; the
// next free slot.
unsigned Exchanger::outletFlashResiduals_() {
  // Both outlets are posed as flashes at given pressure and enthalpy, so their temperatures are
  // results that follow the duty and not further inputs.
  constexpr const char* self = "Exchanger::calculateResidualsLocal";
  ObjectiveNleAd& hotFlash = *hoto_->objective();
  ObjectiveNleAd& coldFlash = *coldo_->objective();
  // Energy balance of the hot side per kmol: 1000 W in, a duty of 200 W and 2 kmol/s leave 400
  // J/kmol. The outlet's molar flow is used because reactions may have changed it.
  hotoPhase_->H = (hothfluxin - dutyhot) / hotoPhase_->ndot;
  VUREX_TRACE(verbosity_, 4, self, "H = " << hotoPhase_->H << " dutyhot = " << dutyhot);
  hoto_->pressure = hotP;
  hoto_->setFlash(FlashMode::PH);
  unsigned p = 1;
  hotFlash.calculateResiduals(residuals, p);
  p += hotFlash.size();

  // eta is the share of the hot side's duty that reaches the cold side: of 100 W given off at eta
  // = 0.95, 95 W are taken up.
  dutycold = dutyhot * eta;
  coldoPhase_->H = (coldhfluxin + dutycold) / coldoPhase_->ndot;
  VUREX_TRACE(verbosity_, 4, self, "H = " << coldoPhase_->H << " dutycold = " << dutycold);
  coldo_->pressure = coldP;
  coldo_->setFlash(FlashMode::PH);
  coldFlash.calculateResiduals(residuals, p);
  p += coldFlash.size();
  return p;
}

// The approaches at the outlet temperatures Tco and Tho and MTD from them
// (the zones' where the sides are zoned).
void Exchanger::meanTemperatureDifference_(const Value& Tco, const Value& Tho) {
  constexpr const char* self = "Exchanger::calculateResidualsLocal";
  // Called without warnings: an iterate on the way to the solution may cross temperatures without
  // the answer doing so.
  calculateApproaches(0, Tco, Tho);
  VUREX_TRACE(verbosity_, 4, self,
              "deltaTcoldApproach = " << deltaTcoldApproach << " hoti_->T = " << hoti_->temperature
                                      << " coldo_->T = " << Tco);
  VUREX_TRACE(verbosity_, 4, self,
              "deltaThotApproach = " << deltaThotApproach << " hoto_->T = " << Tho
                                     << "coldi_->T = " << coldi_->temperature);
  calculateAverage(MTDoption.value(), deltaTcoldApproach, deltaThotApproach, MTD);
  // The mean taken from the two end approaches holds for sides without a bend. On zones it is
  // replaced by the mean along the curves at the present duty.
  if (zoned_) zoneMean_();
  VUREX_TRACE(verbosity_, 4, self,
              "deltaTcoldApproach - deltaThotApproach = " << deltaTcoldApproach - deltaThotApproach
                                                          << " MTD = " << MTD);
  VUREX_TRACE(verbosity_, 4, self, "dutyhot = " << dutyhot << " MTD = " << MTD);
}

// Residual 0: the option's set outlet temperature or area against the
// present one, and the scale its convergence is judged on.
void Exchanger::optionResidual_(const Value& Tco, const Value& Tho) {
  if (option.value() == "Thot") {
    assign(residuals[0], hotT - Tho);
    // The scale is the sum of the magnitudes subtracted: 350 K against 349.9 K gives 699.9 K.
    // residualScale passes it on for row 0.
    balanceScale_ = std::fabs(hotT.value()) + std::fabs(Tho.value());
  } else if (option.value() == "Tcold") {
    assign(residuals[0], coldT - Tco);
    balanceScale_ = std::fabs(coldT.value()) + std::fabs(Tco.value());
  } else {
    // The area needed for the present duty, from Q = U Ft A MTD: 60000 W with U Ft = 500 W/(m2 K)
    // and MTD = 40 K needs 3 m2, which is compared with A.
    const Value area = dutyhot / (U * Ft * MTD);
    assign(residuals[0], area - A);
    balanceScale_ = std::fabs(area.value()) + std::fabs(A.value());
  }
}

// ---- calculation --------------------------------------------------------------------------------

void Exchanger::linkStreams_(const char* caller) {
  // The stream pointers are fetched at every calculation; everything below works through them and
  // not through the ports.
  inStreams_ = {my_cast<Stream*>(inlet(0), caller), my_cast<Stream*>(inlet(1), caller)};
  outStreams_ = {my_cast<Stream*>(outlet(0), caller), my_cast<Stream*>(outlet(1), caller)};
  // The hot side is the hotter inlet's couple, whichever port it came in at.
  swapped_ = inStreams_[0]->temperature < inStreams_[1]->temperature;
  // Inlet and outlet are exchanged together, so index i names the same side in both lists. Index 0
  // is therefore the hot side, and reactionSides refers to this order and not to the port numbers.
  if (swapped_) {
    std::swap(inStreams_[0], inStreams_[1]);
    std::swap(outStreams_[0], outStreams_[1]);
  }
  hoti_ = inStreams_[0];
  coldi_ = inStreams_[1];
  hoto_ = outStreams_[0];
  coldo_ = outStreams_[1];
  // These point into the streams linked above and have to be renewed whenever the links change.
  hotiPhase_ = &hoti_->totalProperties(caller);
  coldiPhase_ = &coldi_->totalProperties(caller);
  hotoPhase_ = &hoto_->totalProperties(caller);
  coldoPhase_ = &coldo_->totalProperties(caller);
}

// Lets both streams pass unchanged. An outer solver still expects equations from the unit, so from
// mode 2 on the unknowns are registered and the residuals filled as well.
void Exchanger::bypass_(const char* warning, int solutionMode) {
  constexpr const char* self = "Exchanger::go";
  addWarning(warning);
  // Must be set before the residuals are calculated below, since it sends them to
  // bypassResiduals_.
  bypassed_ = true;
  for (std::size_t i = 0; i < 2; ++i) {
    Stream& si = *inStreams_[i];
    Stream& so = *outStreams_[i];
    if (solutionMode < 2) {
      prepareCopy(so, si, nullptr);
    } else {
      // The outer solver owns the flash unknowns: set-points only.
      *so.totalPhase() = *si.totalPhase();
    }
  }
  dutyhot = Value(0.0, "W");
  dutycold = Value(0.0, "W");
  heat_losses = Value(0.0, "W");
  if (solutionMode >= 2) {
    setup_of();
    calculateResidualsLocal();
  }
  VUREX_TRACE(verbosity_ + 10, 1, self, warning);
}

void Exchanger::startTemperatures_(const char* caller) {
  const Value& Thi = hoti_->temperature;
  const Value& Tci = coldi_->temperature;
  // First guesses a tenth of the span away from each side's own inlet: with inlets at 400 and 300
  // K the hot outlet starts at 390 K and the cold one at 310 K.
  const Value hotEstimate = (Tci + 9.0 * Thi) / 10.0;
  const Value coldEstimate = (9.0 * Tci + Thi) / 10.0;
  const bool first = isPristine();
  // An outlet can lie no further than the other side's inlet, so a kept temperature outside the
  // two inlets is replaced by the estimate.
  const auto outOfRange = [&](const Value& T) { return T > Thi || T < Tci; };
  Quantity& Tho = hoto_->temperature;
  Quantity& Tco = coldo_->temperature;
  const std::string& mode = option.value();
  if (mode == "UA") {
    if (first) {
      Tho = hotEstimate;
      Tco = coldEstimate;
    } else {
      // A later calculation starts from the outlet temperatures finishOutlets_ stored last time.
      Tho = hotT;
      Tco = coldT;
      if (outOfRange(Tho)) Tho = hotEstimate;
      if (outOfRange(Tco)) Tco = coldEstimate;
    }
  } else if (mode == "Thot") {
    // The hot outlet must stay at least 0.1 K above the cold inlet. With Tci = 300 K a set point
    // of 299 K is an error and is overwritten with 300.1 K, which the residual then aims at.
    const Value lowest = Tci + Value(0.1, "K");
    if (hotT < lowest) {
      addError("Specified hot side outlet temperature is lower than minimum allowable "
               "temperature to avoid temperature crossing; hot side temperature will be set to "
               "the minimum allowable value");
      hotT = lowest;
    }
    Tho = hotT;
    // The other outlet keeps its last value as a start while that still lies between the inlets.
    if (first || outOfRange(Tco)) Tco = coldEstimate;
  } else if (mode == "Tcold") {
    // The mirror of the hot side's limit: with Thi = 400 K the cold outlet may be set to 399.9 K
    // at most.
    const Value highest = Thi - Value(0.1, "K");
    if (coldT > highest) {
      addError("Specified cold side outlet temperature is higher than maximum allowable "
               "temperature to avoid temperature crossing; cold side temperature will be set to "
               "the maximum allowable value");
      coldT = highest;
    }
    Tco = coldT;
    if (first || outOfRange(Tho)) Tho = hotEstimate;
  } else {
    throw ErrorBrowsing(caller, tag().c_str(), option.description().c_str(), mode.c_str());
  }
}

// Estimates the duty from constant heat capacity flows, so that Newton's method starts near the
// answer. It only needs to be roughly right; the result is not used as one.
double Exchanger::startDuty_(const Value& maxdutyhot, const Value& maxdutycold) const {
  const double Q = maxduty.value();
  const double span = (hoti_->temperature - coldi_->temperature).value();
  // Heat capacity flows [W/K] as the mean over the whole temperature span.
  const double Chot = maxdutyhot.value() / span;
  // A side that can exchange 50000 W over a span of 100 K counts as 500 W/K.
  const double Ccold = maxdutycold.value() / span;
  const std::string& mode = option.value();
  double q = 0.9 * Q;
  if (mode == "Thot") {
    // The set temperature fixes the duty directly: 500 W/K cooled from 400 to 350 K gives 25000 W.
    q = Chot * (hoti_->temperature - hotT).value();
  } else if (mode == "Tcold") {
    // The cold side receives eta times the duty, so its own demand is divided by eta to get the
    // hot side's duty.
    q = Ccold * (coldT - coldi_->temperature).value() / eta.value();
  } else {
    const double Cmin = std::min(Chot, Ccold);
    const double r = Cmin / std::max(Chot, Ccold);
    // Number of transfer units, the conductance over the smaller heat capacity flow; with the
    // ratio r it gives the share of Cmin times span that can be exchanged.
    const double ntu = (U * Ft * A).value() / Cmin;
    const std::string& hot = hotflowoption.value();
    const std::string& cold = coldflowoption.value();
    const bool counter = hot != cold && (hot == "forward" || hot == "backward") &&
                         (cold == "forward" || cold == "backward");
    // The co-current relation, kept as the estimate for mixed sides too. At ntu = 1 and r = 1 it
    // gives 0.43, where the counter-current limit below gives 0.5.
    double effectiveness = (1.0 - std::exp(-ntu * (1.0 + r))) / (1.0 + r);
    if (counter) {
      // Balanced streams: the general form is 0/0 there, its limit ntu / (1 + ntu).
      constexpr double balancedWithin = 1e-9;
      effectiveness =
          std::fabs(1.0 - r) < balancedWithin
              ? ntu / (1.0 + ntu)
              : (1.0 - std::exp(-ntu * (1.0 - r))) / (1.0 - r * std::exp(-ntu * (1.0 - r)));
    }
    q = effectiveness * Cmin * span;
  }
  // Catches the divisions above when a heat capacity flow is zero or not a number.
  if (!std::isfinite(q)) q = 0.9 * Q;
  // The start is kept off both ends because startOutlets_ scales the duty with bounds that are
  // themselves excluded.
  return std::clamp(q, Vurex::Units::UnitSolverTolerances::dutyEstimateMargin * Q,
                    (1.0 - Vurex::Units::UnitSolverTolerances::dutyEstimateMargin) * Q);
}

// Tabulates temperature against duty for both sides and finds the duty at which the curves meet.
// It needs maxdutyHot_, maxdutyCold_ and endDuty_ set beforehand, and leaves maxduty for the
// caller to lower to pinchDuty_.
void Exchanger::zoneProfiles_(const char* caller) {
  const std::string& hot = hotflowoption.value();
  const std::string& cold = coldflowoption.value();
  // Cleared first, so an early return leaves the unit on the mean of its end approaches.
  zoned_ = false;
  if (!Vurex::Units::followsAPath(hot) || !Vurex::Units::followsAPath(cold)) return;
  if (!profiles_) profiles_ = std::make_unique<ExchangerProfiles>();
  // Fresh copies each time: the inlets' stream types may have changed.
  hotProbe_ = Vurex::Units::profileProbe(*hoti_, "HOTPROFILE", caller);
  coldProbe_ = Vurex::Units::profileProbe(*coldi_, "COLDPROFILE", caller);
  // Different flow directions mean counter-current, which decides which parts of the two curves
  // face each other.
  profiles_->set(hot != cold, eta.value());
  // The sign tells the direction of heat: -1 for the side that gives it off, +1 for the side that
  // takes it up.
  SideFlash hotFlash(*this, *hotProbe_, *hoti_, hotP, -1.0, "hot side profile");
  SideFlash coldFlash(*this, *coldProbe_, *coldi_, coldP, 1.0, "cold side profile");
  const double Thi = hoti_->temperature.value();
  const double Tci = coldi_->temperature.value();
  // Each curve runs from its own inlet temperature to the other side's, over the duty that change
  // takes.
  profiles_->hot.build(hotFlash, maxdutyHot_, Thi, Tci);
  profiles_->cold.build(coldFlash, maxdutyCold_, Tci, Thi);
  zoned_ = true;
  pinchDuty_ = profiles_->maximumDuty(endDuty_, hotFlash, coldFlash);
}

// Requires profiles_, so it is called only under zoned_. It overwrites the MTD found from the end
// approaches.
void Exchanger::zoneMean_() {
  Vurex::Units::takeZoneMean(MTD, profiles_->meanDifference(dutyhot.value(), MTDoption.value()));
}

// Reduces the unit to one equation in the duty: both outlets are flashed on their own at the given
// q and the option's residual is returned as a plain number. It needs hothfluxin and coldhfluxin
// set, and leaves the outlets, duties, approaches and MTD at q, so the last call decides the state
// the unit is left in.
double Exchanger::residualAtDuty_(double q) {
  // Each flash starts where mean heat capacity flows over the inlets' span
  // put its outlet, whatever a failed Newton's method left.
  const Value span = hoti_->temperature - coldi_->temperature;
  // At half of the hot side's own maximum duty and a span of 100 K, the flash starts 50 K below
  // the hot inlet.
  hoto_->estimate(hotP, hoti_->temperature - span * (q / maxdutyHot_));
  coldo_->estimate(coldP, coldi_->temperature + span * (eta * q / maxdutyCold_));
  dutyhot = Value(q, "W");
  hotoPhase_->H = (hothfluxin - dutyhot) / hotoPhase_->ndot;
  hoto_->pressure = hotP;
  hoto_->setFlash(FlashMode::PH);
  // Unlike outletFlashResiduals_, which only fills residuals, this solves the outlet's flash
  // completely before the temperature is read.
  hoto_->go(1, 0);
  dutycold = dutyhot * eta;
  coldoPhase_->H = (coldhfluxin + dutycold) / coldoPhase_->ndot;
  coldo_->pressure = coldP;
  coldo_->setFlash(FlashMode::PH);
  coldo_->go(1, 0);
  const Value Tco = coldo_->temperature;
  const Value Tho = hoto_->temperature;
  calculateApproaches(0, Tco, Tho);
  calculateAverage(MTDoption.value(), deltaTcoldApproach, deltaThotApproach, MTD);
  // Has to follow calculateAverage, whose result it replaces.
  if (zoned_) zoneMean_();
  if (option.value() == "Thot") return (hotT - Tho).value();
  if (option.value() == "Tcold") return (coldT - Tco).value();
  return (dutyhot / (U * Ft * MTD) - A).value();
}

// The second attempt after a failed Newton solve: the duty is bracketed first and then refined
// together with the flashes. On success code is reset to 0; on false it keeps the first solve's
// value for the caller's message.
bool Exchanger::bracketAndPolish_(int& code) {
  const double Q = maxduty.value();
  double q = 0.0;
  if (!bracketedSolve_(q)) return false;
  // Newton's method again from the bracketed duty, in the plain form, to
  // solve the outlets' flashes and the duty together to their tolerance;
  // kept only where it converges inside the bounds.
  scaler_[0].setup(Scaler::Mode::linear, 0.0, Q, 1.0, 10.0);
  // Loads the bracketed state as the start, after the scaling has changed, since the solver's
  // vector holds scaled values.
  init(solver_.x());
  const int polished = verifiedSolveCode(solver_, solver_.solve());
  NITER_Exchanger = NITER_Exchanger.value() + solver_.iterations();
  // The linear scaling does not confine the duty, so the polished result has to be checked against
  // (0, Q).
  const bool inside = dutyhot.value() > 0.0 && dutyhot.value() < Q;
  if (polished == 0 && !solver_.failed() && inside &&
      Vurex::Units::outletVerdictFault(outStreams_).empty()) {
    code = 0;
    return true;
  }
  // The bracketed duty is the answer: its solution lies closer to its end
  // of the bracket than the flashes resolve.
  hoto_->resetErrors();
  coldo_->resetErrors();
  // The rejected polish has moved the outlets, so they are solved again at the bracketed duty
  // after its errors are cleared.
  residualAtDuty_(q);
  code = 0;
  return true;
}

// Finds the duty by halving a bracket over (0, maxduty). With onTables the area is read from the
// tabulated curves without a flash; otherwise each trial flashes both outlets. It returns false
// without a usable bracket, or when the final flashes report errors.
bool Exchanger::bracketedSolve_(double& answer, bool onTables) {
  const double Q = maxduty.value();
  setPointBeyond_ = false;
  // Residual 0 rises with the duty, but for "Tcold": oriented to rise.
  const double orientation = option.value() == "Tcold" ? -1.0 : 1.0;
  const double UFt = (U * Ft).value();
  const auto f = [&](double q) {
    // The area needed at q minus A, on the curves' own mean difference.
    if (onTables) return q / (UFt * profiles_->meanDifference(q, MTDoption.value())) - A.value();
    return orientation * residualAtDuty_(q);
  };
  // The outlets' flows and compositions afresh: a failed Newton's method
  // may have left them anywhere.
  if (reactions.empty()) {
    // Without reactions the outlet flows are simply the inlets'. The trial flashes below change
    // temperature and phases but count on these flows.
    for (std::size_t i = 0; i < 2; ++i)
      *outStreams_[i]->totalPhase() = *inStreams_[i]->totalPhase();
  } else {
    computeReactionConversions_();
  }
  constexpr double eps = std::numeric_limits<double>::epsilon();
  Bracket b{};
  // The ends stay a few rounding steps inside the range, because an approach can vanish at the
  // full duty and the area would then be divided by zero.
  b.lo = 4.0 * eps * Q;
  b.hi = (1.0 - 4.0 * eps) * Q;
  b.flo = f(b.lo);
  b.fhi = f(b.hi);
  // A residual without a finite value at either end gives no sign to compare, so there is nothing
  // to halve.
  if (!std::isfinite(b.flo) || !std::isfinite(b.fhi)) return false;
  int halvings = 0;
  // Halves until the bracket is 8 eps Q wide, close to what a double resolves; a negative count
  // means that this failed within 200 steps.
  if (b.flo < 0.0 && b.fhi > 0.0) {
    halvings = halveBracket(b, f, 8.0 * eps * Q, 200);
    if (halvings < 0) return false;
  }
  // Without a change of sign the solution lies between an end and its
  // bound, closer than the duty resolves: that end is the answer.
  NITER_Exchanger = NITER_Exchanger.value() + halvings + 3;
  if (b.flo >= 0.0 || b.fhi <= 0.0) {
    // Without a change of sign the solution lies between an end and its
    // bound, closer than the duty resolves, only where the residual grows
    // without limit there: the area at the pinch of the rating.
    setPointBeyond_ = option.value() != "UA" && b.fhi < 0.0;
    // Under "UA" an area still not reached at the upper end means a solution pressed against the
    // pinch, and that end is accepted. A set temperature not reached there cannot be met at all;
    // setPointBeyond_ lets solveOnZones_ say so.
    if (option.value() != "UA" || b.flo >= 0.0) return false;
    answer = b.hi;
  } else {
    // Both ends enclose the root; the one with the smaller residual is taken.
    answer = std::fabs(b.flo) <= std::fabs(b.fhi) ? b.lo : b.hi;
  }
  // Trial duties may have left flash errors that say nothing about the answer. They are cleared so
  // that the test below judges the final flashes alone.
  hoto_->resetErrors();
  coldo_->resetErrors();
  // The last trial was at another duty, or on the tables without any flash, so the outlets are
  // brought to the answer here.
  residualAtDuty_(answer);
  return hoto_->errors().empty() && coldo_->errors().empty();
}

// Runs one calculation: sides linked, trivial cases bypassed, start state, reactions and pressure
// drops, then either the unit's own solve or, from mode 2 on, one evaluation of the residuals for
// the outer solver. Both routes end in finishOutlets_.
void Exchanger::evaluate(int solutionMode, unsigned level) {
  (void)level;
  withCallerTrail(evaluateSelf, [&] {
    resetErrors();
    VUREX_TRACE(verbosity_ + 10, 1, evaluateSelf, "Entered for " << fullTag());
    // Inputs out of range end the calculation before any stream is touched, and it is not counted.
    if (!inputsInRange()) return;
    prepareSides_();
    if (bypassedAsTrivial_(solutionMode)) return;
    if (swapped_) addWarning("Exchanger: potential hot/cold swap");
    startFromState_(solutionMode);
    // Fixed conversions do not depend on the duty, so once is enough. With equilibria the
    // residuals repeat this for every trial conversion.
    if (!hasEquilibria_) computeReactionConversions_();
    if (!sidePressureDrops_()) return;
    traceInitialCondition_();

    bool closeBalances = false;
    // The outer solver owns the duty and the flash unknowns here, so nothing is solved and
    // closeBalances stays false: moving an outlet afterwards would disturb the solver's state.
    if (solutionMode >= 2) {
      setup_of();
      // The curves afresh for the present inlets, over the sequential
      // calculation's duty ranges: the same curves for the same inlets.
      if (zoned_) zoneProfiles_(evaluateSelf);
      calculateResidualsLocal();
    } else {
      const MaximumDuties duties = maximumDuties_();
      // The negated test also stops a maximum duty that is not a number.
      if (!(maxduty.value() > 0.0)) {
        // Nothing to exchange: the outlets stay copies of their inlets.
        bypass_("Exchanger: empty inlet stream, bypassing block", solutionMode);
        incrementCalculations();
        return;
      }
      startOutlets_(duties);
      closeBalances = solveDuty_();
    }
    finishOutlets_(closeBalances);
    incrementCalculations();
  });
}

// The streams linked, the reactions' outlets set and the outlets made copies
// of their inlets.
void Exchanger::prepareSides_() {
  constexpr const char* self = evaluateSelf;
  const int v = verbosity_ + 10;
  requireInvariant(nreactionEquilibriums.value() >= 0, self, "nreactionEquilibriums.value() >= 0",
                   source);
  requireInvariant(nReactions.value() >= 0, self, "nReactions.value() >= 0", source);
  requireInvariant(inlets().size() == 2, self, "inlets_.size() == 2", source);
  requireInvariant(outlets().size() == 2, self, "outlets_.size() == 2", source);
  // Must come first: the reactions and copies below use the hot and cold order it settles.
  linkStreams_(self);
  // A bypass holds for one calculation only; the inlets may be usable this time.
  bypassed_ = false;

  for (std::size_t k = 0; k < reactions.size(); ++k) {
    if (reactionSides[k].value() == -1) addError("reactionSide not set");
    // Each reaction writes into the outlet of its side. It is bound again every time because a
    // change of the hotter inlet moves the side to another stream.
    reactions[k]->setOut(*outStreams_[reactionSides[k].value() == 0 ? 0 : 1]->totalPhase());
  }
  VUREX_TRACE(v, 1, self, "Now copying streams");
  *hoto_->totalPhase() = *hoti_->totalPhase();
  *coldo_->totalPhase() = *coldi_->totalPhase();
  VUREX_TRACE(v, 1, self, "Finished copying streams");
}

// An empty inlet or two inlets at one temperature: bypassed and counted.
bool Exchanger::bypassedAsTrivial_(int solutionMode) {
  // Written so that a flow that is not a number is bypassed as well. It also keeps zero inlet
  // flows out of the enthalpy balances, which divide by the molar flow.
  if (!(hotiPhase_->ndot.value() > zeroFlow) || !(coldiPhase_->ndot.value() > zeroFlow)) {
    bypass_("Exchanger: empty inlet stream, bypassing block", solutionMode);
    incrementCalculations();
    return true;
  }
  // Without a temperature difference there is nothing to exchange, and the span that startDuty_
  // divides by would be zero.
  if (hoti_->temperature == coldi_->temperature) {
    bypass_("Exchanger: hot cold isothermal, bypassing block", solutionMode);
    incrementCalculations();
    return true;
  }
  return false;
}

// A new unit is set up (its equilibria seeded for a sequential
// calculation); a calculated one has an outlet that crossed its inlet's
// temperature put back there.
void Exchanger::startFromState_(int solutionMode) {
  constexpr const char* self = evaluateSelf;
  const int v = verbosity_ + 10;
  if (isPristine()) {
    setup();
    // Read again after setup(), so the route follows the count that is valid from here on.
    hasEquilibria_ = nreactionEquilibriums.value() > 0;
    if (solutionMode == 1) seedEquilibria_();
  } else {
    // The flag was left by the previous calculation's final approaches. Starting from that crossed
    // outlet again could lead back to the same crossing.
    if (negativeColdApproach_) {
      VUREX_TRACE(v, 1, self, "Resetting cold side outlet T");
      coldo_->temperature = coldi_->temperature;
    }
    if (negativeHotApproach_) {
      VUREX_TRACE(v, 1, self, "Resetting hot side outlet T");
      hoto_->temperature = hoti_->temperature;
    }
  }
}

// Gives each equilibrium a first conversion and the present outlet conditions. The outlets must
// already be copies of the inlets, because the key component's flow is read from them.
void Exchanger::seedEquilibria_() {
  constexpr const char* self = evaluateSelf;
  const int v = verbosity_ + 10;
  for (std::size_t k = 0; k < reactions.size(); ++k) {
    if (equilibria_[k] == nullptr) continue;
    ReactionEquilibrium& r = *equilibria_[k];
    // A zero extent would seed a zero rate, so a small one of 0.01 takes its place.
    if (r.z.value() == 0.0) r.z = Value(0.01);
    const auto key = static_cast<std::size_t>(r.keycomp.value());
    // Turns the extent of the key component into a rate: 2 kmol/s, z = 0.01 and a coefficient of
    // -1 give 0.02 kmol/s. The minus sign makes the rate positive where the key component is
    // consumed.
    r.conv = -r.outFlow(r.keycomp.value()) * r.z / r.coeff[key];
    VUREX_TRACE(v, 1, self, "reactions[i]->z = " << r.z << " reactions[i]->conv = " << r.conv);
    if (reactionSides[k].value() == -1) addError("reactionSides not set");
    Stream& side = *outStreams_[reactionSides[k].value() == 0 ? 0 : 1];
    r.Tact = side.temperature;
    r.P = side.pressure;
  }
}

// Both sides' pressure drops by their options; false where one has none.
bool Exchanger::sidePressureDrops_() {
  // The largest possible drop is the whole inlet pressure.
  deltaPhotMax = hoti_->pressure;
  deltaPcoldMax = coldi_->pressure;
  // Both sides are calculated before the results are combined, so a problem on the cold side does
  // not hide one on the hot side. The outlet pressures coldP and hotP used by every later flash
  // come from here.
  const bool cold =
      pressureDrop(*this, coldoption.value(), deltaPcold, deltaPcoldMax, beta, coldi_->pressure,
                   coldP, coldflowcoefficient, coldiPhase_->vdot, evaluateSelf);
  const bool hot =
      pressureDrop(*this, hotoption.value(), deltaPhot, deltaPhotMax, beta, hoti_->pressure, hotP,
                   hotflowcoefficient, hotiPhase_->vdot, evaluateSelf);
  return cold && hot;
}

void Exchanger::traceInitialCondition_() {
  constexpr const char* self = evaluateSelf;
  const int v = verbosity_ + 10;
  VUREX_TRACE(v, 1, self, "Initial condition");
  VUREX_TRACE(v, 1, self, "U = " << U);
  VUREX_TRACE(v, 1, self, "coldi->T = " << coldi_->temperature);
  VUREX_TRACE(v, 1, self, "coldo->T = " << coldo_->temperature);
  VUREX_TRACE(v, 1, self, "coldT = " << coldT);
  VUREX_TRACE(v, 1, self, "hoti->T = " << hoti_->temperature);
  VUREX_TRACE(v, 1, self, "hoto->T = " << hoto_->temperature);
  VUREX_TRACE(v, 1, self, "hotT = " << hotT);
}

// Each side's enthalpy flow change from its inlet to the other inlet's
// temperature; maxduty the smaller, or the duty at the pinch where a side
// bends and the curves meet inside.
Exchanger::MaximumDuties Exchanger::maximumDuties_() {
  // Uses the outlet streams as scratch: each is flashed at the other side's inlet temperature to
  // see how much heat it could exchange. startOutlets_ gives them their real starting state
  // afterwards.
  constexpr const char* self = evaluateSelf;
  const int v = verbosity_ + 10;
  coldhfluxin = heatFlux(*coldiPhase_);
  VUREX_TRACE(v, 1, self, "coldhfluxin = " << coldhfluxin);
  coldo_->pressure = coldP;
  coldo_->temperature = hoti_->temperature;
  coldo_->setFlash(FlashMode::PT);
  coldo_->go(1, 0);
  const Value maxdutycold = heatFlux(*coldoPhase_) - coldhfluxin;
  VUREX_TRACE(v, 1, self,
              "coldhfluxout(P = " << coldP << ", T = " << coldo_->temperature
                                  << ") = " << heatFlux(*coldoPhase_));
  VUREX_TRACE(v, 1, self, "maxdutycold = " << maxdutycold << " at P = " << coldP);
  if (maxdutycold.value() < 0.0) addWarning("unphysical cold side duty estimate");
  // Asked now, while the outlet still stands at the far end of its range; the comparison covers
  // the whole path the side could take.
  const bool coldBends = Vurex::Units::sideBends(*coldi_, *coldo_);

  hothfluxin = heatFlux(*hotiPhase_);
  VUREX_TRACE(v, 1, self, "hothfluxin = " << hothfluxin);
  hoto_->pressure = hotP;
  hoto_->temperature = coldi_->temperature;
  hoto_->setFlash(FlashMode::PT);
  hoto_->go(1, 0);
  const Value maxdutyhot = hothfluxin - heatFlux(*hotoPhase_);
  VUREX_TRACE(v, 1, self,
              "hothfluxout(P = " << hotP << ", T = " << hoto_->temperature
                                 << ") = " << heatFlux(*hotoPhase_));
  VUREX_TRACE(v, 1, self, "maxdutyhot = " << maxdutyhot << " at P = " << hotP);
  if (maxdutyhot.value() < 0.0) addWarning("unphysical hot side duty estimate");
  const bool hotBends = Vurex::Units::sideBends(*hoti_, *hoto_);
  // The side that runs out first limits the exchange: 80 kW on the hot side and 50 kW on the cold
  // side give 50 kW.
  maxduty = maxdutycold > maxdutyhot ? maxdutyhot : maxdutycold;
  // Kept as plain numbers for zoneProfiles_ and residualAtDuty_, so they must be stored before the
  // profiles are built below.
  maxdutyHot_ = maxdutyhot.value();
  maxdutyCold_ = maxdutycold.value();
  zoned_ = false;
  endDuty_ = maxduty.value();
  // A bend can bring the curves together inside although both ends are apart, so the limit has to
  // be looked for along the whole length.
  if (maxduty.value() > 0.0 && (hotBends || coldBends)) {
    zoneProfiles_(self);
    if (zoned_) {
      const double pinch = pinchDuty_;
      VUREX_TRACE(v, 1, self,
                  "maxduty at the end temperatures = " << maxduty << ", at the pinch = " << pinch
                                                       << " W");
      // Solving stays below the pinch from here on, while endDuty_ keeps the limit from the end
      // temperatures.
      maxduty = Value(pinch, "W");
    }
  }
  VUREX_TRACE(v, 1, self, "maxduty = " << maxduty);
  return {maxdutyhot, maxdutycold};
}

// The starting duty and outlets, the unknowns' scaling and the solver's
// starting point.
void Exchanger::startOutlets_(const MaximumDuties& duties) {
  // Comes before the duty estimate because it may move a set outlet temperature back into the
  // allowed range, which startDuty_ then uses.
  startTemperatures_(evaluateSelf);
  dutyhot = Value(startDuty_(duties.hot, duties.cold), "W");
  if (option.value() == "UA") {
    // Outlets that match the starting duty, with the heat capacity
    // flows over the whole span.
    const Value span = hoti_->temperature - coldi_->temperature;
    // With a maximum of 80 kW, a starting duty of 40 kW and a span of 100 K, the hot outlet starts
    // 50 K below its inlet.
    hoto_->temperature = hoti_->temperature - span * (dutyhot / duties.hot);
    coldo_->temperature = coldi_->temperature + span * (eta * dutyhot / duties.cold);
  }
  hoto_->pressure = hotP;
  hoto_->setFlash(FlashMode::PT);
  coldo_->pressure = coldP;
  coldo_->setFlash(FlashMode::PT);
  // Fills the flash unknowns from the chosen temperature and pressure, so that the solver's
  // starting vector below holds a consistent outlet.
  hoto_->estimate(hotP, hoto_->temperature);
  coldo_->estimate(coldP, coldo_->temperature);
  setup_of();
  // The duty cannot leave (0, maxduty) on the way: no iterate crosses
  // the temperatures or creates energy.
  scaler_[0].setup(Scaler::Mode::arctangentExclusive, 0.0, maxduty.value(), 1.0, 10.0);
  coldo_->pressure = coldP;
  hoto_->pressure = hotP;
  // The number of unknowns depends on the outlets' flashes and the equilibria, and is known only
  // after setup_of.
  solver_.resize(static_cast<int>(size()));
  init(solver_.x());
}

// The duty by Newton's method, or on the zones; true where the balances
// may be closed.
bool Exchanger::solveDuty_() {
  int code = 0;
  bool failed = false;
  std::string missed;
  std::string outletFault;
  // With bent sides Newton's method is not tried at all. Equilibria still need it, since the
  // halving does not solve for conversions.
  if (zoned_ && !hasEquilibria_) {
    NITER_Exchanger = 0;
    failed = solveOnZones_();
  } else {
    // The solve overwrites its vector, so the starting point is copied for the judgement that
    // follows.
    const std::vector<double> start(solver_.x(), solver_.x() + solver_.size());
    code = verifiedSolveCode(solver_, solver_.solve(), equilibria_);
    code = Vurex::Units::judgedOwnSolveCode(solver_, *this, outStreams_, start, code, outletFault,
                                            equilibria_);
    // An answer an outlet's verdict refuses is none.
    failed = solver_.failed() || !outletFault.empty();
    NITER_Exchanger = solver_.iterations();
    if (hasEquilibria_) missed = Vurex::Units::judgeSolvedEquilibria(solver_, equilibria_, code);
    // The fallback holds conversions fixed, so it is open only to units without equilibria. If it
    // succeeds, it clears both the failure and the code.
    if ((code != 0 || failed) && !hasEquilibria_ && bracketAndPolish_(code)) failed = false;
  }
  // Checked only on an accepted answer found without zones, where the end approaches may look fine
  // although the curves cross between them.
  if (!zoned_ && !failed && code == 0 && !hasEquilibria_ && crossesInside_(evaluateSelf)) {
    // Neither side bends by the rule, yet the curves cross inside: the
    // duty again on the zones, up to the internal pinch.
    zoneProfiles_(evaluateSelf);
    if (zoned_) {
      // The pinch replaces the old limit before the duty is solved again, so the new bracket ends
      // where the curves meet.
      maxduty = Value(pinchDuty_, "W");
      scaler_[0].setup(Scaler::Mode::arctangentExclusive, 0.0, maxduty.value(), 1.0, 10.0);
      failed = solveOnZones_();
    } else {
      addError("Exchanger: the temperature-duty curves cross inside the exchanger");
    }
  }
  if (!missed.empty()) addError(Vurex::Units::equilibriumFailure(missed));
  if (failed && !outletFault.empty()) addError(outletFault);
  // A negative code is a warning and the answer stands; a positive one is an error.
  if (code < 0) addWarning(solver_.message(code));
  if (code > 0) addError(solver_.message(code));
  if (failed) addError("MTD convergence failure;");
  // A flowsheet's simultaneous solve may move the duty beyond this
  // calculation's maxduty: there the range is a reference only.
  scaler_[0].setup(Scaler::Mode::linear, 0.0, maxduty.value(), 1.0, 10.0);
  // A refused answer is not adjusted afterwards: the balances are closed only where the duty, the
  // code and the equilibria are all accepted.
  return !failed && code <= 0 && missed.empty();
}

// The zones' MTD carries no derivatives of its own, and Newton's method
// over the flashes' unknowns strays: the duty by halving, each outlet
// flashed on its own. True where it failed.
bool Exchanger::solveOnZones_() {
  double q = 0.0;
  // Under "UA" the tables alone give the area for each trial duty. A set outlet temperature needs
  // the real flash, so those options do not use them.
  const bool zonesFailed = !bracketedSolve_(q, option.value() == "UA");
  if (zonesFailed && setPointBeyond_)
    addError("Specified outlet temperature needs more duty than the " +
             std::to_string(maxduty.value()) +
             " W at which the temperature-duty curves meet inside the exchanger");
  return zonesFailed;
}

// The outlets' compositions and balances, the approaches and the results
// of the option.
void Exchanger::finishOutlets_(bool closeBalances) {
  constexpr const char* self = evaluateSelf;
  const int v = verbosity_ + 10;
  hoto_->calculateX(MassBalanceMode::N);
  coldo_->calculateX(MassBalanceMode::N);
  // Done before the temperatures are read below, because closing the balance moves them slightly.
  if (closeBalances) closeSideBalances_();
  VUREX_TRACE(v, 1, self, "Condition after convergence");
  VUREX_TRACE(v, 1, self,
              "hoti->T = " << hoti_->temperature << " hoto->T = " << hoto_->temperature
                           << " coldi->T = " << coldi_->temperature
                           << " coldo->T = " << coldo_->temperature);
  const Value Tco = *coldo_->objective()->unknown(0);
  const Value Tho = *hoto_->objective()->unknown(0);
  // The one call that reports: it warns of a crossed approach and stores the flags for the next
  // calculation.
  calculateApproaches(1, Tco, Tho);
  VUREX_TRACE(v, 1, self,
              "duty = " << dutyhot << " = " << 100.0 * dutyhot.value() / maxduty.value()
                        << " % of maxduty");
  dutycold = dutyhot * eta;
  // With an outlet temperature given, the area is the result. Under "UA" it is the input and stays
  // as entered.
  if (option.value() != "UA") A = dutyhot / (U * Ft * MTD);
  // A set point is left alone and the other outlet temperatures become results; a later "UA"
  // calculation starts from them.
  if (option.value() != "Tcold") coldT = coldo_->temperature;
  if (option.value() != "Thot") hotT = hoto_->temperature;
  VUREX_TRACE(v, 1, self, "coldT = " << coldT << " hotT = " << hotT);
  // Both changes are outlet minus inlet, so the cold side's is normally positive and the hot
  // side's negative, as 350 - 400 = -50 K.
  deltaTcold = coldo_->temperature - coldi_->temperature;
  deltaThot = hoto_->temperature - hoti_->temperature;
  heat_losses = dutyhot - dutycold;
  VUREX_TRACE(v, 1, self, "Final condition");
  VUREX_TRACE(v, 1, self,
              "hoti->T = " << hoti_->temperature << " hoto->T = " << hoto_->temperature
                           << " coldi->T = " << coldi_->temperature
                           << " coldo->T = " << coldo_->temperature);
}

// Balances entropy over the two sides, counting the heat lost to the surroundings as entropy
// leaving. Without usable properties the account is unknown and nothing is reported.
void Exchanger::checkSecondLaw() {
  Vurex::Units::EntropyAccount account;
  for (std::size_t i = 0; i < 2; ++i) {
    account.inlet(*inStreams_[i]);
    account.outlet(*outStreams_[i]);
  }
  addHeatRejected(account);
  if (!account.known()) return;
  std::string cause;
  // The hot side is asked first and the cold side only if that gives no cause. A departure counts
  // when it explains more than half of the loss: at -2 W/K, a departure of -1.5 W/K does and one
  // of -0.5 W/K does not.
  for (std::size_t i = 0; i < 2 && cause.empty(); ++i) {
    const double departure = Vurex::Units::modelDeparture(*inStreams_[i], *outStreams_[i]);
    cause = Vurex::Units::departureCause(*outStreams_[i], departure, account.generation());
  }
  account.report(*this, verbosity_, "Exchanger::go", cause);
  if (zoned_ && profiles_) checkZones_();
}

// Repeats the entropy check zone by zone, since a loss in one zone can be hidden by the generation
// in the others. It gives one warning with the number of such zones and the worst of them.
void Exchanger::checkZones_() {
  const std::vector<ExchangerProfiles::Zone> zones =
      profiles_->zones(dutyhot.value(), hothfluxin.value(), coldhfluxin.value());
  std::size_t negative = 0;
  // The size stands for "none yet", as no zone has that index.
  std::size_t worst = zones.size();
  for (std::size_t k = 0; k < zones.size(); ++k) {
    const ExchangerProfiles::Zone& z = zones[k];
    // One zone without finite values makes the comparison meaningless, so the check ends without a
    // warning.
    if (!std::isfinite(z.generation) || !std::isfinite(z.throughFlow)) return;
    // Only a loss beyond the tolerance on the zone's own entropy flow counts; anything smaller is
    // taken for round-off.
    if (!(z.generation < -Vurex::Units::EntropyAccount::relativeTolerance * z.throughFlow))
      continue;
    ++negative;
    if (worst == zones.size() || z.generation < zones[worst].generation) worst = k;
  }
  if (negative == 0) return;
  const ExchangerProfiles::Zone& z = zones[worst];
  std::string cause = Vurex::Units::departureCause(*hoto_, z.hotDeparture, z.generation);
  if (cause.empty()) cause = Vurex::Units::departureCause(*coldo_, z.coldDeparture, z.generation);
  std::ostringstream text;
  text.precision(6);
  text << fullTag() << ": negative entropy generation in " << negative << " of " << zones.size()
       << " zones, the lowest " << std::setprecision(4) << z.generation << " W/K in zone "
       << worst + 1 << std::setprecision(6) << " (hot side " << z.hotFrom << " to " << z.hotTo
       << " K, cold side " << z.coldFrom << " to " << z.coldTo << " K; "
       << (cause.empty() ? std::string("cause unknown") : cause) << ")";
  addWarning(text.str());
}

double Exchanger::residualScale(unsigned i) const {
  // Row 0 is judged by the size of the two numbers it subtracts, as optionResidual_ last recorded
  // them.
  if (i == 0) return residualScaleOfTerms(balanceScale_);
  const double scale = Vurex::Units::equilibriumRowScale(equilibria_, i, size());
  // Zero marks a row that is not an equilibrium; such rows keep the base class's scale.
  return scale > 0.0 ? scale : ObjectiveNleAdVertex::residualScale(i);
}

// Recalculates the equilibria at the outlets' present state and names the first one missed. A
// bypassed unit has no equilibrium to meet, and one whose streams are not yet linked has no state
// to test.
std::string Exchanger::missedEquilibrium() {
  if (!hasEquilibria_ || bypassed_ || outStreams_.size() != 2) return {};
  computeReactionEquilibria_();
  return Vurex::Units::equilibriumMiss(equilibria_);
}

void Exchanger::addHeatRejected(Vurex::Units::EntropyAccount& account) const {
  // What the cold side does not take leaves the hot side where it is coldest.
  if (hoto_ != nullptr) account.heatRejected(heat_losses.value(), hoto_->temperature.value());
}

bool Exchanger::crossesInside_(const char* caller) {
  // A mixed side has no temperature path along the exchanger, so there is no inside to cross in.
  if (!Vurex::Units::followsAPath(hotflowoption.value()) ||
      !Vurex::Units::followsAPath(coldflowoption.value()))
    return false;
  const double Q = dutyhot.value();
  if (!(Q > 0.0)) return false;
  const bool counter = hotflowoption.value() != coldflowoption.value();
  // Separate copies are flashed along the curves, so the solved outlets are not disturbed.
  std::unique_ptr<Stream> hotProbe = Vurex::Units::profileProbe(*hoti_, "HOTCHECK", caller);
  std::unique_ptr<Stream> coldProbe = Vurex::Units::profileProbe(*coldi_, "COLDCHECK", caller);
  // The probes' failures are the check's, not the answer's.
  const std::vector<std::string> errors = this->errors();
  // Taken before the first probe flash, so that whatever the probes report can be removed again.
  const std::vector<std::string> warnings = this->warnings();
  SideFlash hotFlash(*this, *hotProbe, *hoti_, hotP, -1.0, "hot side check");
  SideFlash coldFlash(*this, *coldProbe, *coldi_, coldP, 1.0, "cold side check");
  const double Thi = hoti_->temperature.value();
  const double Tho = hoto_->temperature.value();
  const double Tci = coldi_->temperature.value();
  const double Tco = coldo_->temperature.value();
  // The approach where the hot side has given f Q; the cold side beside it
  // has taken the rest of its duty counter-current, as much co-current.
  const auto approach = [&](double f) {
    // Counter-current, the cold side has taken the remaining share: where the hot side has given a
    // quarter of its duty, the cold side stands at three quarters.
    const double g = counter ? 1.0 - f : f;
    // The straight line between inlet and outlet temperature serves as the estimate for the flash
    // at this duty.
    const ProfilePoint hot = hotFlash.at(f * Q, Thi + f * (Tho - Thi));
    const ProfilePoint cold = coldFlash.at(g * eta.value() * Q, Tci + g * (Tco - Tci));
    return hot.T - cold.T;
  };
  const double least = leastApproach(approach, crossCheckPoints, goldenSteps);
  // A crossing smaller than the temperature resolution is not counted.
  const bool crosses = least < -Vurex::Units::temperatureResolution;
  // Counted before the messages are restored, because the restore removes the evidence.
  const bool failed = this->errors().size() != errors.size();
  restoreMessages(errors, warnings);
  if (!failed) return crosses;
  // Added after the restore, which would otherwise wipe it out. A failed check leaves the solved
  // answer standing.
  addWarning("Exchanger: the check of the temperature-duty curves failed");
  return false;
}

// Shifts each single-phase outlet's temperature until its enthalpy flow agrees with the duty more
// closely than the main solve requires. The duty stays fixed; only the outlets move.
void Exchanger::closeSideBalances_() {
  const Value coldGain = dutyhot * eta;
  struct Side {
    Stream* inlet;
    Stream* outlet;
    Phase::MassMolarProperties* phase;
    double flux; // the outlet's enthalpy flow by the balance [W]
    double scale;
  };
  const Side sides[] = {
      {hoti_, hoto_, hotoPhase_, (hothfluxin - dutyhot).value(),
       std::fabs(hothfluxin.value()) + std::fabs(dutyhot.value())},
      {coldi_, coldo_, coldoPhase_, (coldhfluxin + coldGain).value(),
       std::fabs(coldhfluxin.value()) + std::fabs(coldGain.value())},
  };
  for (const Side& side : sides) {
    Phase::MassMolarProperties& p = *side.phase;
    Stream& out = *side.outlet;
    // Only a single phase: its enthalpy follows its temperature smoothly.
    if (Vurex::Units::presentPhases(out) == 0 || out.nphases() > 1) continue;
    // The outlet's enthalpy flow minus the one the balance asks for, read afresh after each flash.
    const auto miss = [&] { return (p.mdot * p.h).value() - side.flux; };
    // The first slope: the side's mean heat capacity flow [W/K].
    double T = out.temperature.value();
    double m = miss();
    const double span = T - side.inlet->temperature.value();
    // The outlet's enthalpy flow minus the inlet's, over the temperature change: 1200 W against
    // 1000 W over 10 K gives 20 W/K. Without a change the slope is zero and the loop below stops
    // at once.
    double slope =
        span != 0.0
            ? (m + side.flux - heatFlux(side.inlet->totalProperties("Exchanger")).value()) / span
            : 0.0;
    bool moved = false;
    for (int pass = 0; pass < balancePasses; ++pass) {
      // Stops when the balance holds, and also when the slope is not positive, since a step along
      // it would lead the wrong way or divide by zero.
      if (!(std::fabs(m) > balanceTolerance * side.scale) || !(slope > 0.0)) break;
      // A surplus of 40 W at 20 W/K lowers the outlet by 2 K.
      const double next = T - m / slope;
      out.temperature = Value(next, "K");
      // Temperature is the input during these steps and the enthalpy follows from it, the reverse
      // of the main solve.
      out.setFlash(FlashMode::PT);
      out.go(1, 0);
      out.calculateX(MassBalanceMode::N);
      moved = true;
      const double mNext = miss();
      // The slope is renewed from the last two points, and kept where either difference is zero.
      if (next != T && mNext != m) slope = (mNext - m) / (next - T);
      T = next;
      m = mNext;
    }
    // The outlet keeps the enthalpy's flash mode, at its own enthalpy now.
    if (moved) out.setFlash(FlashMode::PH);
  }
}
