// The heat-transfer unit: its own flash, the process unit's duty and
// temperatures, approaches, mean temperature difference and the ratings.

#include "vurex/units/HeatTransfer.h"

#include "ExchangerProfiles.h"

#include "vurex/core/Engineering.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/units/Invariant.h"
#include "vurex/units/RatingHeat.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <climits>
#include <cmath>
#include <memory>
#include <sstream>
#include <utility>

using Vurex::Value;
using Vurex::Units::requireInvariant;
using Vurex::Utility::withCallerTrail;

HeatTransfer::HeatTransfer(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlashDrum(defaults, id, store, parent, root),
      processSide(this, "processSide", "Full path to the process side FlashDrum unit",
                  defaults.getString("processSide")) {
  constexpr const char* self = "HeatTransfer::HeatTransfer";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
    nRatings = retrieveInteger(defaults, id, store, "nRatings", -1, INT_MAX, 0);
    const int n = nRatings.value();
    addStrings(embeddedTypeRatings, "embeddedTypeRatings", "type of the embedded rating", n, " ");
    if (store != nullptr) readOptions(store);
    VUREX_TRACE(verbosity_, 4, self, "Now allocating " << n << " RatingHeat subobject");
    addSubObjects<RatingHeat*>(-1, defaults, store, n, "embeddedTypeRatings", "RatingHeat",
                               "ratings", "embedded heat exchanger rating model", ratings);
    for (const RatingHeat* rating : ratings)
      boundPartInputs(rating->boundedInputs());
  });
}

HeatTransfer::~HeatTransfer() {
  constexpr const char* self = "HeatTransfer::~HeatTransfer";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id());
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void HeatTransfer::setup() {
  constexpr const char* self = "HeatTransfer::setup";
  withCallerTrail(self, [&] {
    for (RatingHeat* rating : ratings)
      rating->setup();
  });
}

void HeatTransfer::bindProcessSide_(const char* caller, int solutionMode, unsigned level) {
  auto* connected = dynamic_cast<Connectivity*>(processUnit_);
  if (connected == nullptr || connected->nIn.value() != 1) {
    throw ErrorDynamicCast(caller, processUnit_->type().c_str(), "Many*",
                           processUnit_->tag().c_str());
  }
  // A process unit never calculated has no duty and its outlet no state to
  // rate against: a pass that reaches this unit first, or its own go,
  // calculates it here, where a simultaneous solve holds both sides.
  if (solutionMode < 2 && connected->isPristine()) connected->go(solutionMode, level + 1);
  in1_ = my_cast<Stream*>(connected->inlet(0), caller);
  out1_ = processUnit_->myout();
  requireInvariant(out1_ != nullptr, caller, "processUnit_->myout() != nullptr", "HeatTransfer");
}

void HeatTransfer::evaluate(int solutionMode, unsigned level) {
  constexpr const char* self = "HeatTransfer::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  // Inputs out of range: an error naming each, and nothing calculated.
  resetErrors();
  sidesBound_ = false;
  if (!inputsInRange()) return;
  withCallerTrail(self, [&] {
    FlashDrum::evaluate(solutionMode, level);

    Node* holder = dynamic_cast<Node*>(parent());
    requireInvariant(holder != nullptr && holder != this, self, "parent() != this", "HeatTransfer");
    processUnit_ = my_cast<FlashDrumBase*>(&holder->child(processSide.value()), self);

    requireInvariant(nIn.value() == 1, self, "nIn.value() == 1", "HeatTransfer");
    in2_ = my_cast<Stream*>(inlet(0), self);
    out2_ = myout();
    bindProcessSide_(self, solutionMode, level);

    duty1 = processUnit_->duty;
    duty2 = -duty1 / eta;
    const Value& Tin1 = in1_->temperature;
    const Value& Tin2 = in2_->temperature;
    // The feed's scale by its magnitude: the steam a composite shares out
    // among its exchangers follows it through the trials of a solve; its
    // sign is judged at the answer (checkAnswer).
    factor = fabs(askedDuty_() / duty);
    T1 = out1_->temperature;
    T2 = out2_->temperature;
    heat_losses = duty2 + duty1;
    deltaT1 = Tin1 - out1_->temperature;
    deltaT2 = Tin2 - out2_->temperature;
    calculateApproaches_();
    calculateAverage(MTDoption.value(), approach1, approach2, MTD);
    if (!followPath_(self)) return;
    sidesBound_ = true;

    for (RatingHeat* rating : ratings) {
      rating->preCalculate();
      rating->rate(duty2, MTD);
      rating->calculate(0);
    }
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
  incrementCalculations();
}

void HeatTransfer::calculateApproaches_() {
  constexpr const char* self = "HeatTransfer::calculateApproaches_";
  const std::string& first = flowoption1.value();
  const std::string& second = flowoption2.value();
  const Value& Tin1 = in1_->temperature;
  const Value& Tin2 = in2_->temperature;
  const bool firstDirected = Vurex::Units::followsAPath(first);
  const bool secondDirected = Vurex::Units::followsAPath(second);
  if (firstDirected && secondDirected && first != second) {
    // Counter-current: each outlet against the other side's inlet.
    approach1 = Tin2 - T1;
    approach2 = T2 - Tin1;
  } else if (firstDirected && secondDirected) {
    // Co-current: outlet against outlet, inlet against inlet.
    approach1 = T2 - T1;
    approach2 = Tin2 - Tin1;
  } else if (first == "mixed" && secondDirected) {
    // A mixed side is at its outlet temperature everywhere.
    approach1 = T2 - T1;
    approach2 = Tin2 - T1;
  } else if (firstDirected && second == "mixed") {
    approach1 = T2 - T1;
    approach2 = T2 - T1;
  } else if (first == "mixed" && second == "mixed") {
    approach1 = T2 - T1;
    approach2 = approach1;
  } else {
    throw ErrorBrowsing(self, tag().c_str(), flowoption2.description().c_str(), second.c_str());
  }
}

namespace {

double enthalpyFlow(const Stream& s, const char* caller) {
  const auto& phase = s.totalProperties(caller);
  return phase.mdot.value() * phase.h.value();
}

// Whether the streams carry the same phases, in the same order.
bool samePhases(const Stream& a, const Stream& b) {
  if (a.nphases() != b.nphases()) return false;
  for (int i = 0; i < a.nphases(); ++i)
    if (a.phaseType(i) != b.phaseType(i)) return false;
  return true;
}
} // namespace

bool HeatTransfer::followPath_(const char* caller) {
  const double given1 = enthalpyFlow(*in1_, caller) - enthalpyFlow(*out1_, caller);
  const double given2 = enthalpyFlow(*in2_, caller) - enthalpyFlow(*out2_, caller);
  // Both sides give or both take: no exchange between them to follow.
  if (!(given1 * given2 < 0.0)) return true;
  const bool firstHot = given1 > 0.0;
  // The approaches are the second side's temperature minus the first's.
  const double sign = firstHot ? -1.0 : 1.0;
  if (!endsKeepTheirOrder_(sign)) return false;
  if (!Vurex::Units::followsAPath(flowoption1.value()) ||
      !Vurex::Units::followsAPath(flowoption2.value()))
    return true;
  Stream& hotIn = firstHot ? *in1_ : *in2_;
  Stream& hotOut = firstHot ? *out1_ : *out2_;
  Stream& coldIn = firstHot ? *in2_ : *in1_;
  Stream& coldOut = firstHot ? *out2_ : *out1_;
  if (!samePhases(hotIn, hotOut) || !samePhases(coldIn, coldOut))
    return outletsKeepTheirOrder_(hotOut, coldOut);

  if (!Vurex::Units::sideBends(hotIn, hotOut) && !Vurex::Units::sideBends(coldIn, coldOut))
    return true;

  const double Qhot = std::fabs(firstHot ? given1 : given2);
  const double Qcold = std::fabs(firstHot ? given2 : given1);
  return curvesKeepTheirOrder_(caller, {hotIn, hotOut, Qhot}, {coldIn, coldOut, Qcold}, sign);
}

// Whether hot stays above cold at both ends; an error where not. The
// approaches are the second side's temperature minus the first's, times
// sign hot minus cold.
bool HeatTransfer::endsKeepTheirOrder_(double sign) {
  for (const auto& [approach, where] :
       {std::pair{&approach1, "the first side's outlet"}, std::pair{&approach2, "the other end"}}) {
    const double hotMinusCold = sign * approach->value();
    if (hotMinusCold < -Vurex::Units::temperatureResolution) {
      std::ostringstream message;
      message << "the temperatures cross at an end of the exchanger: hot minus cold is "
              << hotMinusCold << " K at " << where;
      addError(message.str());
      return false;
    }
  }
  return true;
}

// A side whose outlet carries other phases than its inlet (a vapour stream
// condensed into a liquid one) has no flash that follows it from end to
// end. Each side's temperature moves monotonically with its duty, so the
// hot side stays above its outlet and the cold side below its own: where
// the hot outlet is not below the cold outlet the curves cannot cross;
// otherwise the path cannot be vouched for (an error, false).
bool HeatTransfer::outletsKeepTheirOrder_(const Stream& hotOut, const Stream& coldOut) {
  const double margin = hotOut.temperature.value() - coldOut.temperature.value();
  if (margin >= -Vurex::Units::temperatureResolution) {
    addWarning("the path between the ends is not followed: a side's outlet carries other "
               "phases than its inlet; the mean difference is that of the end temperatures");
    return true;
  }
  std::ostringstream message;
  message << "the path between the ends cannot be followed (a side's outlet carries other "
             "phases than its inlet) and the curves may cross: the hot outlet is "
          << -margin << " K below the cold outlet";
  addError(message.str());
  return false;
}

// Both sides' temperature-duty curves followed by flashes: a crossing
// inside is an error (false); otherwise MTD is the zones' mean difference.
bool HeatTransfer::curvesKeepTheirOrder_(const char* caller, const Side& hot, const Side& cold,
                                         double sign) {
  const double Qhot = hot.duty;
  const double Qcold = cold.duty;
  std::unique_ptr<Stream> hotProbe = Vurex::Units::profileProbe(hot.in, "HOTPROFILE", caller);
  std::unique_ptr<Stream> coldProbe = Vurex::Units::profileProbe(cold.in, "COLDPROFILE", caller);
  Vurex::Units::SideFlash hotFlash(*this, *hotProbe, hot.in, hot.out.pressure, -1.0,
                                   "hot side profile");
  Vurex::Units::SideFlash coldFlash(*this, *coldProbe, cold.in, cold.out.pressure, 1.0,
                                    "cold side profile");
  Vurex::Units::ExchangerProfiles profiles;
  profiles.set(flowoption1.value() != flowoption2.value(), Qcold / Qhot);
  profiles.hot.build(hotFlash, Qhot, hot.in.temperature.value(), hot.out.temperature.value());
  profiles.cold.build(coldFlash, Qcold, cold.in.temperature.value(), cold.out.temperature.value());
  const auto pinch = profiles.pinch(Qhot, hotFlash, coldFlash);
  if (pinch.hotT - pinch.coldT < -Vurex::Units::temperatureResolution) {
    std::ostringstream message;
    message << "the temperature-duty curves cross inside the exchanger: the hot side at "
            << pinch.hotT << " K against the cold side at " << pinch.coldT << " K, "
            << 100.0 * pinch.q / Qhot << " % into the hot side's duty";
    addError(message.str());
    return false;
  }
  Vurex::Units::takeZoneMean(MTD, sign * profiles.meanDifference(Qhot, MTDoption.value()));
  return true;
}

Value HeatTransfer::askedDuty_() const {
  return in2_->temperature.value() > in1_->temperature.value() ? Value(duty2) : -duty1;
}

// The factor scales the utility's feed, and with it the duty of its own
// flash, to the duty the balance asks of it; a feed cannot be scaled by
// less than nothing. A utility whose own flash heats where the process side
// is heated too (or cools where it cools) closes the balance at no feed:
// an error naming both duties. A duty within round-off of its side's
// enthalpy flow has no sign to tell.
bool HeatTransfer::factorScalesAFeed_() {
  constexpr const char* self = "HeatTransfer::checkAnswer";
  const double scale = askedDuty_().value() / duty.value();
  if (!(scale < 0.0)) return true;
  const auto roundOff = [self](const Stream& in) {
    return Vurex::Units::UnitSolverTolerances::worklessShare * std::fabs(enthalpyFlow(in, self));
  };
  if (std::fabs(duty1.value()) <= roundOff(*in1_) || std::fabs(duty.value()) <= roundOff(*in2_))
    return true;
  // A duty is the heat a side gives up: its enthalpy flow in less out.
  const char* both = duty.value() > 0.0 ? "give up heat" : "take up heat";
  std::ostringstream message;
  message << "both sides " << both << " (the utility side's own duty " << duty.value()
          << " W, the process side's " << duty1.value()
          << " W): no feed of the utility closes the heat balance (factor " << scale << ")";
  addError(message.str());
  return false;
}

void HeatTransfer::checkAnswer() {
  if (sidesBound_ && !factorScalesAFeed_()) return;
  FlashDrum::checkAnswer();
}

void HeatTransfer::checkSecondLaw() {
  if (!sidesBound_) return;
  constexpr const char* self = "HeatTransfer::go";
  const auto& in2 = in2_->totalProperties(self);
  const auto& out2 = out2_->totalProperties(self);
  const double f = factor.value();
  Vurex::Units::EntropyAccount account;
  account.inlet(*in1_);
  account.outlet(*out1_);
  account.flow(f * in2.mdot.value(), in2.s.value(), in2.h.value(), in2_->temperature.value(),
               false);
  account.flow(f * out2.mdot.value(), out2.s.value(), out2.h.value(), out2_->temperature.value(),
               true);
  const double lost = duty1.value() + f * duty.value();
  const Stream& hotOutlet = duty1.value() > 0.0 ? *out1_ : *out2_;
  account.heatRejected(lost, hotOutlet.temperature.value());
  if (!account.known()) return;
  // A side whose model's enthalpy and entropy disagree, the utility's at
  // its share of the exchange.
  std::string cause = Vurex::Units::departureCause(
      *out1_, Vurex::Units::modelDeparture(*in1_, *out1_), account.generation());
  if (cause.empty())
    cause = Vurex::Units::departureCause(*out2_, f * Vurex::Units::modelDeparture(*in2_, *out2_),
                                         account.generation());
  account.report(*this, verbosity_, self, cause);
}
