// The distillation column's calculation: the CMO assignments, the steps
// before every pass (pressures, set-points, the first-pass start of the
// torn streams) and the results after it.

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vurex/components/ListComponents.h"
#include "vurex/core/TreeSnapshot.h"
#include "vurex/flowsheet/BubblePointProfile.h"
#include "vurex/flowsheet/Column.h"
#include "vurex/flowsheet/ColumnSection.h"
#include "vurex/flowsheet/MultiStage.h"
#include "vurex/flowsheet/RatingColumn.h"
#include "vurex/flowsheet/SolveTolerances.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/FlashBase.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

using Vurex::Value;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::ScalingMode;
using Vurex::Utility::withCallerTrail;

namespace {

const Value& One = adimensionalOne;

// The CMO flows relative to the feed, from the vapour fraction alfa and the
// solid1 fraction beta of the flashed feed, the reflux ratio RR and the
// solids-free boil-up ratio BR, in the order of their formula texts.
struct Cmo {
  // Held by reference, so a formula uses the column's values at the moment it is called.
  const Value& alfa;
  const Value& beta;
  const Value& RR;
  const Value& BR;

  // The common denominator of the flows. With alfa = 0.4, beta = 0, RR = 2 and BR = 1 it is 4,
  // giving Ve = 1.05, Le = 0.7, Vs = 0.65, Ls = 1.3, DF = 0.35 and BF = 0.65. These balance: Ve -
  // Le = DF, Ls - Vs = BF, Ve - Vs = alfa and DF + BF = 1.
  Value S() const { return RR + BR + One; }
  Value Ve() const {
    return (alfa * (RR + One) + (One - beta) * BR * RR + (One - beta) * BR) / S();
  }
  Value Le() const { return ((One - beta) * BR * RR + alfa * RR) / S(); }
  Value Vs() const { return -((beta - One) * BR * RR + (beta - One) * BR + alfa * BR) / S(); }
  Value Ls() const {
    return -(((beta - One) * BR - One) * RR + alfa * (BR + One) - BR - One) / S();
  }
  Value BF() const { return -(-RR - beta * BR + alfa - One) / S(); }
  Value DF() const { return ((One - beta) * BR + alfa) / S(); }
  Value gamma() const { return RR / (One + RR); }
};

// The passes of the bubble-point method at heat-balanced flows: their limit,
// the change of the flows at which they stop, and the temperature change of
// a profile that is a start (see FlowSheetSolveTolerances).
constexpr int heatBalancePasses = FlowSheetSolveTolerances::columnHeatBalancePasses;
constexpr double settledFlows = FlowSheetSolveTolerances::columnSettledFlows;
constexpr double startTemperatureChange = FlowSheetSolveTolerances::columnStartTemperatureChange;

Stream& streamAt(Object& owner, const std::string& tag, const char* caller) {
  return *my_cast<Stream*>(&owner.at(tag), caller);
}

Model& modelAt(Object& owner, const std::string& tag, const char* caller) {
  return *my_cast<Model*>(&owner.at(tag), caller);
}

// The feed flash's products, the two sections and the feed stage m of N
// stages, as the cascade's seeding reads them.
struct CascadeParts {
  Stream& vapour;
  Stream& liquid;
  MultiStage& enrich;
  MultiStage& strip;
  int m;
  int N;
};

CascadeParts cascadeParts(Column& column, const char* caller) {
  return {streamAt(column, "FV", caller),
          streamAt(column, "FL", caller),
          *my_cast<MultiStage*>(&column.at("ENRICH"), caller),
          *my_cast<MultiStage*>(&column.at("STRIP"), caller),
          column.feedStage.value(),
          column.stages.value()};
}

// The stream's total phase, its total molar flow and its flash options set
// for a flash at T and P of the given flow and composition; then calculated.
void flashAtFlow(Stream& stream, const Value& ndot) {
  stream.Q("Tphase.ndot") = ndot;
  stream.flashoption = std::string("PT");
  stream.flowoption = std::string("Nx");
  stream.go(1, 0);
}

// The smaller and larger of the plain values of delta and DF; DF when equal.
double smallerOf(const Value& delta, const Value& DF) {
  return delta.value() < DF.value() ? delta.value() : DF.value();
}
double largerOf(const Value& delta, const Value& DF) {
  return delta.value() > DF.value() ? delta.value() : DF.value();
}

} // namespace

// Registers the CMO relations as assignments of the flowsheet. The text beside each one repeats
// its formula, so a change in Cmo has to be made in the text too, and evaluateCmo_ has to keep
// computing the same quantities.
void Column::makeUserEquations(AssignmentPosition& position) {
  constexpr const char* self = "Column::makeUserEquations";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag());
  withCallerTrail(self, [&] {
    const auto assign = [&](Quantity& target, const Value& rhs, const char* label,
                            const char* text) {
      makeAssignment(position, target, rhs, label, text, 0, ScalingMode::noscaling, 0.0, 1.0, One);
    };
    const Cmo cmo{alfa, beta, RR, BR};
    // clang-format off
    assign(alfa, Q("FFLASH.alfa"), "vapor fraction in feed", "Q(\"FFLASH.alfa\")");
    assign(beta, my_cast<FlashBase*>(&at("F"), self)->Fraction(PhaseIndex::solid1, true), "solid1 fraction in feed",
           "my_cast<FlashBase *>(&at(\"F\"), CURRENT_FUNCTION)->Fraction(Vurex::Utility::PhaseIndex::solid1)");
    assign(Ve, cmo.Ve(), "Ratio of Vapor in Enrichment section according to CMO hypothesis to feed",
           "(alfa * (RR + One) + (One - beta) * BR * RR + (One - beta) * BR) / (RR + BR + One)");
    assign(Le, cmo.Le(), "Ratio of Liquid in Enrichment section according to CMO hypothesis to feed",
           "((One - beta) * BR * RR + alfa * RR) / (RR + BR + One)");
    assign(Vs, cmo.Vs(), "Ratio of Vapor in Stripping section according to CMO hypothesis to feed",
           "-((beta - One) * BR * RR + (beta - One) * BR + alfa * BR) / (RR + BR + One)");
    assign(Ls, cmo.Ls(), "Ratio of Liquid in Stripping section according to CMO hypothesis to feedStage",
           "-(((beta - One) * BR - One) * RR + alfa * (BR + One) - BR - One) / (RR + BR + One)");
    assign(BF, cmo.BF(), "Molar bottoms to feed ratio", "-(-RR - beta * BR + alfa - One) / (RR + BR + One)");
    assign(DF, cmo.DF(), "Molar distillate to feed ratio", "((One - beta) * BR + alfa) / (RR + BR + One)");
    assign(gamma, cmo.gamma(), "condensate split fraction", "RR / (One + RR)");
    assign(delta, Vs / Ls, "reboiler vapor fraction", "Vs / Ls");
    // clang-format on

    // A unit whose last calculation failed starts afresh at its next one.
    Model& condenser = modelAt(*this, "COND", self);
    if (!condenser.errors().empty()) condenser.setPristine();
    Model& reboiler = modelAt(*this, "REB", self);
    if (!reboiler.errors().empty()) {
      VUREX_TRACE(verbosity_, 4, self, "Resetting REB");
      reboiler.setPristine();
      // The reboiler and the liquid entering it restart from the same temperature.
      Q("REB.T") = Value(500.0, "K");
      Q("SL.T") = Value(500.0, "K");
    }
    const std::pair<const char*, int> sections[] = {{"ENRICH", feedStage.value()},
                                                    {"STRIP", strippingStages_}};
    for (const auto& [section, count] : sections) {
      Object& owner = at(section);
      for (int i = 0; i < count; ++i) {
        Model& stage = modelAt(owner, MultiStage::stagename(i), self);
        if (!stage.errors().empty()) stage.setPristine();
      }
    }
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// Computes directly what the assignments of makeUserEquations give, for the first pass, which
// needs the flows for its seeding. delta comes last because it divides two of the values just set.
void Column::evaluateCmo_() {
  const Cmo cmo{alfa, beta, RR, BR};
  Ve = cmo.Ve();
  Le = cmo.Le();
  Vs = cmo.Vs();
  Ls = cmo.Ls();
  BF = cmo.BF();
  DF = cmo.DF();
  gamma = cmo.gamma();
  delta = Vs / Ls;
}

// The order matters. The pressures come first because the seeding flashes at them. The first-pass
// start comes before the set-points because it computes gamma, delta and the stages' vapour
// fractions, which the set-points then hand to the units.
void Column::pre(int solutionMode, unsigned) {
  constexpr const char* self = "Column::pre";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    setPressureProfile_();
    if (isPristine() && solutionMode == 1) initializeFirstPass_();
    for (const Quantity* q : {&Ve, &Le, &Vs, &Ls, &BF, &DF, &alfa, &beta, &gamma, &delta})
      VUREX_TRACE(verbosity_, 4, self, q->tag() << " = " << *q);
    setCondenserSetPoint_();
    setStageOptions_(solutionMode);
    setReboilerSetPoint_();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// Spreads the column's pressure drop evenly over the steps between stages. With P1 = 100000 Pa,
// 5000 Pa over the condenser, 19000 Pa over 20 stages and feedStage 8, the top is at 105000 Pa,
// each step adds 1000 Pa and the feed flash lies at 113000 Pa, where the stripping section starts.
void Column::setPressureProfile_() {
  constexpr const char* self = "Column::pre";
  auto& enrich = *my_cast<ColumnSection*>(&at("ENRICH"), self);
  auto& strip = *my_cast<ColumnSection*>(&at("STRIP"), self);
  const double steps = static_cast<double>(stages.value()) - 1.0;

  Q("COND.P") = P1;
  const Value top = P1 + consenserDeltaP;
  const Value dP = columnDeltaP / steps;
  enrich.setPressureProfile(top, dP);
  Q("FFLASH.P") =
      (P1 + consenserDeltaP) + columnDeltaP * static_cast<double>(feedStage.value()) / steps;
  strip.setPressureProfile(Q("FFLASH.P"), dP);
}

void Column::setCondenserSetPoint_() {
  constexpr const char* self = "Column::pre";
  const std::string& condenser = condenserOption.value();
  if (condenser == "RR") {
    // The splitter's first outlet is the reflux R. A reflux ratio of 3 sends 3 / (1 + 3) = 0.75 of
    // the condensate back to the column.
    Q("SPLIT.outSplit[0]") = gamma;
  } else if (condenser == "Q1") {
    addError("condenserOption Q1 not supported");
  } else if (condenser != "DF") {
    throw ErrorBrowsing(self, tag().c_str(), type().c_str(), "condenserOption", condenser.c_str());
  }
}

// In solution mode 1 the stages are held at given vapour fractions, which spares them their energy
// balances; in other modes they are flashed adiabatically. Without fractions from a heat-balanced
// start, a section's stages share its CMO value, such as 1.05 / (1.05 + 0.7) = 0.6 for the
// enrichment section.
void Column::setStageOptions_(int solutionMode) {
  const auto enrichmentStages = static_cast<std::size_t>(feedStage.value());
  const std::pair<const char*, Value> sections[] = {{"ENRICH", Ve / (Ve + Le)},
                                                    {"STRIP", Vs / (Vs + Ls)}};
  for (const auto& [section, vapourFraction] : sections) {
    const std::string stagePath = std::string(section) + ":S";
    const int count = I(std::string(section) + ".nStage");
    // stageVapourFractions_ is one list for both sections from the top down, so the stripping
    // section starts behind the enrichment stages. With feedStage 8, its stage j = 2 reads entry
    // 10.
    const std::size_t above = section == std::string("ENRICH") ? 0 : enrichmentStages;
    for (int j = 0; j < count; ++j) {
      Object& stage = at(stagePath, j);
      if (solutionMode == 1) {
        stage.S("option") = "PA";
        if (stageVapourFractions_.empty())
          stage.Q("alfa") = vapourFraction;
        else
          stage.Q("alfa") = Value(stageVapourFractions_.at(above + static_cast<std::size_t>(j)));
      } else {
        stage.S("option") = "PH";
        stage.Q("duty").set(0.0, "W");
      }
    }
  }
}

// Writes the quantity that the reboiler's flash option, chosen in flagReboilerOption_, expects.
// delta is the share of the liquid entering the reboiler that returns as vapour.
void Column::setReboilerSetPoint_() {
  constexpr const char* self = "Column::pre";
  const std::string& reboiler = reboilerOption.value();
  if (reboiler == "QN") {
    Q("REB.duty") = QN;
  } else if (reboiler == "BR") {
    Q("REB.alfa") = delta;
  } else if (reboiler == "BF") {
    addError("reboilerOption BF not supported");
  } else {
    throw ErrorBrowsing(self, tag().c_str(), type().c_str(), "reboilerOption", reboiler.c_str());
  }
}

// Keeps the column's own numbers and its connected product streams from before the calculation and
// puts them back if it ends with errors, so units downstream do not see the values of a failed
// attempt.
void Column::calculate(int level) {
  const std::vector<double> own = ownNumbers();
  std::vector<std::unique_ptr<Vurex::Core::TreeSnapshot>> products;
  for (EdgeBase* product : connectedOutlets())
    products.push_back(std::make_unique<Vurex::Core::TreeSnapshot>(*product));
  calculateFromItsStarts_(level);
  if (errors().empty()) return;
  restoreOwnNumbers(own);
  for (const auto& product : products)
    product->restore();
}

// A first calculation that fails from the heat-balanced start is tried once more from the CMO
// flows. Later calculations, and columns whose options rule out the heat-balanced start, get one
// attempt.
void Column::calculateFromItsStarts_(int level) {
  const bool first = NITER.value() == -1;
  cmoStart_ = false;
  FlowSheet::calculate(level);
  // The fractions belong to the start just used; left in place they would override the CMO ratios
  // in later calculations.
  stageVapourFractions_.clear();
  if (!first || errors().empty() || !heatBalancesStart_()) return;
  VUREX_TRACE(verbosity_, 1, "Column::calculate",
              fullTag() << " failed from the heat-balanced start; again from the CMO flows");
  // The second attempt has to look like a first one: pre() seeds the torn streams only while the
  // column is pristine, and errors left from the first attempt would make the second count as
  // failed.
  setPristineRecursive();
  NITER = -1;
  resetErrors();
  // Makes heatBalancesStart_ answer false during the second attempt. The flag is lowered again on
  // an exception too, or later starts would skip the heat balance.
  cmoStart_ = true;
  try {
    FlowSheet::calculate(level);
  } catch (...) {
    cmoStart_ = false;
    throw;
  }
  cmoStart_ = false;
  stageVapourFractions_.clear();
}

// The balances of heatBalancedFlows take the reflux ratio and the reboiler's vapour share as
// given, so they apply only where RR and BR are the specifications.
bool Column::heatBalancesStart_() const {
  return allowsHeatBalancedStart() && !cmoStart_ && condenserOption.value() == "RR" &&
         reboilerOption.value() == "BR";
}

// Seeds the torn streams twice: first from a sweep of the feed flash over its vapour fraction,
// then, where one can be found, from a bubble-point profile that overwrites the sweep's values. A
// missing profile is no error.
void Column::initializeFirstPass_() {
  constexpr const char* self = "Column::pre";
  const Value solid = estimateCmoFlows_();
  const Value ndotF = streamAt(*this, "F", self).Q("Tphase.ndot");
  seedSectionFeeds_(ndotF);
  // The sweeps prescribe the flash's vapour fraction, which needs this option. The adiabatic
  // setting has to return before the profile is sought, since that reads the real feed phases from
  // FV and FL.
  at("FFLASH").S("option") = "PA";
  seedEnrichmentSweep_(ndotF, solid.value());
  seedStrippingSweep_(ndotF);

  Object& flash = at("FFLASH");
  flash.S("option") = "PH";
  flash.Q("duty").set(0.0, "W");
  modelAt(*this, "FFLASH", self).calculate(0);
  if (!seedTornStreamsFromProfile_())
    VUREX_TRACE(verbosity_, 1, self,
                "No bubble-point profile of " << fullTag()
                                              << "; the torn streams keep the sweep's");
}

// Flashes the feed to get alfa and beta, without which the CMO flows cannot be computed, and
// returns the feed's solid1 fraction for the enrichment sweep.
Value Column::estimateCmoFlows_() {
  constexpr const char* self = "Column::pre";
  modelAt(*this, "FFLASH", self).calculate(0);
  Stream& feed = streamAt(*this, "F", self);
  const Value solid = my_cast<FlashBase*>(&feed, self)->Fraction(PhaseIndex::solid1, true);
  alfa = at("FFLASH").Q("alfa");
  beta = solid;
  evaluateCmo_();
  modelAt(*this, "ENRICH", self).incrementCalculations();
  modelAt(*this, "STRIP", self).incrementCalculations();
  return solid;
}

// Gives each stream the composition of the feed phase it resembles and its CMO flow, the CMO
// values being multiples of the feed flow.
void Column::seedSectionFeeds_(const Value& ndotF) {
  constexpr const char* self = "Column::pre";
  Stream& enrichFeed = streamAt(*this, "EF", self);
  enrichFeed = streamAt(*this, "FV", self);
  flashAtFlow(enrichFeed, ndotF * Ve);
  Stream& stripFeed = streamAt(*this, "SF", self);
  stripFeed = streamAt(*this, "FL", self);
  flashAtFlow(stripFeed, ndotF * Ls);
  // The liquid leaving the enrichment section carries its CMO flow Le.
  Stream& enrichLiquid = streamAt(*this, "ELbis", self);
  enrichLiquid = streamAt(*this, "FL", self);
  flashAtFlow(enrichLiquid, ndotF * Le);
}

// Flashes the feed at a prescribed vapour fraction. This overwrites FV and FL, from which the
// sweeps then copy.
void Column::sweepFeedFlash_(double vapourFraction) {
  at("FFLASH").Q("alfa").set(vapourFraction, "");
  modelAt(*this, "FFLASH", "Column::pre").calculate(0);
}

// Uses the feed flash as a rough model of the section: the less of the feed is vaporised, the
// richer that vapour is in light components, so the fraction rises from the top stage down. An
// empty range is reported as an error and skips the sweep, but the reflux is still seeded.
void Column::seedEnrichmentSweep_(const Value& ndotF, double solid) {
  constexpr const char* self = "Column::pre";
  Stream& vapour = streamAt(*this, "FV", self);
  const double pseudoVfMin = smallerOf(delta, DF);
  const double pseudoVfMax = 1.0 - solid;
  VUREX_TRACE(verbosity_, 4, self,
              "pseudoVaporFraction = [" << pseudoVfMin << " - " << pseudoVfMax << "]");
  const bool enrichmentSweep = pseudoVfMax > pseudoVfMin;
  if (!enrichmentSweep) addError("empty pseudo vapor fraction range");
  if (enrichmentSweep) sweepFeedFlash_(pseudoVfMin);

  // A total condenser returns the vapour's composition as liquid, so the reflux copies the vapour
  // phase, not FL.
  Stream& reflux = streamAt(*this, "Rbis", self);
  reflux.temperature = vapour.temperature;
  reflux.pressure = P1 + consenserDeltaP;
  *reflux.totalPhase() = *vapour.totalPhase();
  flashAtFlow(reflux, ndotF * Le);

  auto& enrich = *my_cast<MultiStage*>(&at("ENRICH"), self);
  for (int i = 1; enrichmentSweep && i < feedStage.value(); ++i) {
    VUREX_TRACE(verbosity_, 4, self, "Initializing stage " << i << " in the enrichment section");
    // With a range of 0.35 to 1 and feedStage 4, stages 1 to 3 get 0.5125, 0.675 and 0.8375. Stage
    // 0 is left out because its vapour leaves the section as EV and is not torn inside it.
    sweepFeedFlash_(pseudoVfMin +
                    (static_cast<double>(i) / feedStage.value()) * (pseudoVfMax - pseudoVfMin));
    Stream& copy = streamAt(enrich, enrich.cutname(0, i), self);
    copy.temperature = vapour.temperature;
    *copy.totalPhase() = *vapour.totalPhase();
    flashAtFlow(copy, ndotF * Ve);
  }
}

// The counterpart for the stripping section, read from the flash's liquid: the more is vaporised,
// the heavier the remaining liquid, so the fraction rises towards the bottom.
void Column::seedStrippingSweep_(const Value& ndotF) {
  constexpr const char* self = "Column::pre";
  Stream& liquid = streamAt(*this, "FL", self);
  // The cap keeps some liquid in the flash, whose composition the stages copy.
  const double pseudoVfMax2 = std::min(largerOf(delta, DF), 0.99);
  VUREX_TRACE(verbosity_, 4, self,
              "pseudoVaporFraction = [" << 0.0 << " - " << pseudoVfMax2 << "]");
  const bool strippingSweep = pseudoVfMax2 > 0.0;
  if (!strippingSweep) addError("empty pseudo vapor fraction range");
  auto& strip = *my_cast<MultiStage*>(&at("STRIP"), self);
  for (int i = 1; strippingSweep && i < strippingStages_; ++i) {
    VUREX_TRACE(verbosity_, 4, self, "Initializing stage " << i << " in the stripping section");
    // With pseudoVfMax2 = 0.5 and 5 stripping stages, stages 1 to 4 get 0.1, 0.2, 0.3 and 0.4, and
    // the boil-up below gets the full 0.5.
    sweepFeedFlash_((static_cast<double>(i) / strippingStages_) * pseudoVfMax2);
    Stream& copy = streamAt(strip, strip.cutname(0, i), self);
    copy.temperature = liquid.temperature;
    *copy.totalPhase() = *liquid.totalPhase();
    flashAtFlow(copy, ndotF * Vs);
  }
  if (strippingSweep) sweepFeedFlash_(pseudoVfMax2);

  Stream& boilUp = streamAt(*this, "BVbis", self);
  boilUp.temperature = liquid.temperature;
  boilUp.pressure = P1 + consenserDeltaP + columnDeltaP;
  *boilUp.totalPhase() = *liquid.totalPhase();
  flashAtFlow(boilUp, ndotF * Vs);
}

// Solves the cascade at the CMO flows and, where the options allow, again at heat-balanced flows,
// and seeds the torn streams from the better founded result. Returning false means that no profile
// was usable and seedTornStreams_ was not called.
bool Column::seedTornStreamsFromProfile_() {
  constexpr const char* self = "Column::pre";
  // The cascade knows only vapour and liquid, so a feed with solids keeps the sweep's start.
  if (beta.value() != 0.0) return false;
  Stream& feed = streamAt(*this, "F", self);
  CascadeFlows flows = cmoCascadeFlows_();

  const BubblePointProfile method(NCOMPONENTS, [](int i, double T, double P) {
    return components[i]->kvli(Value(T, "K"), Value(P, "Pa")).value();
  });
  const auto nc = static_cast<std::size_t>(NCOMPONENTS);
  std::vector<double> z(nc);
  for (std::size_t i = 0; i < nc; ++i)
    z[i] = feed.totalPhase()->frac(static_cast<int>(i)).value();
  // The whole feed's bubble point at the pressure of stage feedStage serves as the starting
  // temperature of all stages.
  const double T0 = method.bubbleTemperature(
      z, flows.pressure[static_cast<std::size_t>(feedStage.value())], feed.temperature.value());
  if (!std::isfinite(T0)) return false;
  CascadeProfile profile = method.solve(flows, T0);
  stageVapourFractions_.clear();
  if (heatBalancesStart_()) {
    // Works on copies, so a failed heat balance leaves the CMO flows and profile to fall back on.
    CascadeFlows balanced = flows;
    CascadeProfile balancedProfile = profile;
    if (balanceStagesHeat_(method, balanced, balancedProfile)) {
      flows = std::move(balanced);
      profile = std::move(balancedProfile);
    } else {
      stageVapourFractions_.clear();
    }
  }
  // Filled fractions show that the heat-balanced profile was accepted by its own, looser test. The
  // CMO profile has to have settled.
  if (stageVapourFractions_.empty() && !profile.settled) return false;
  seedTornStreams_(flows, profile);
  return true;
}

// Lays the CMO flows out as a cascade. The vectors start with the stripping section's values; the
// enrichment stages, condenser and reboiler are then overwritten.
CascadeFlows Column::cmoCascadeFlows_() {
  constexpr const char* self = "Column::pre";
  const auto [vapour, liquid, enrich, strip, m, N] = cascadeParts(*this, self);

  // Stage 0 the total condenser, 1 ... m the enrichment section, m + 1 ... N
  // the stripping section, N + 1 the reboiler; flows relative to the feed.
  const auto count = static_cast<std::size_t>(N + 2);
  const auto nc = static_cast<std::size_t>(NCOMPONENTS);
  CascadeFlows flows{.liquid = std::vector<double>(count, Ls.value()),
                     .vapour = std::vector<double>(count, Vs.value()),
                     .distillate = DF.value(),
                     .fed = std::vector<std::vector<double>>(count, std::vector<double>(nc, 0.0)),
                     .pressure = std::vector<double>(count, 0.0)};
  for (int j = 1; j <= m; ++j) {
    flows.liquid[static_cast<std::size_t>(j)] = Le.value();
    flows.vapour[static_cast<std::size_t>(j)] = Ve.value();
  }
  flows.liquid.front() = Le.value();
  flows.vapour.front() = 0.0;
  flows.liquid.back() = BF.value();
  const double vapourFraction = alfa.value();
  for (std::size_t i = 0; i < nc; ++i) {
    const int c = static_cast<int>(i);
    // The feed's vapour goes to the last enrichment stage and its liquid to the stage below. A
    // phase that is absent is skipped, as its composition carries no information. With alfa = 0.4
    // and a vapour fraction of 0.7, component i enters stage m at 0.28.
    if (vapourFraction > 0.0)
      flows.fed[static_cast<std::size_t>(m)][i] =
          vapourFraction * vapour.totalPhase()->frac(c).value();
    if (vapourFraction < 1.0)
      flows.fed[static_cast<std::size_t>(m + 1)][i] =
          (1.0 - vapourFraction) * liquid.totalPhase()->frac(c).value();
  }
  flows.pressure.front() = P1.value();
  for (int i = 0; i < m; ++i)
    flows.pressure[static_cast<std::size_t>(1 + i)] =
        enrich.at(MultiStage::stagename(i)).Q("P").value();
  for (int i = 0; i < N - m; ++i)
    flows.pressure[static_cast<std::size_t>(m + 1 + i)] =
        strip.at(MultiStage::stagename(i)).Q("P").value();
  flows.pressure.back() = flows.pressure[count - 2];
  return flows;
}

void Column::seedTornStreams_(const CascadeFlows& flows, const CascadeProfile& profile) {
  constexpr const char* self = "Column::pre";
  const auto [vapour, liquid, enrich, strip, m, N] = cascadeParts(*this, self);
  // A torn stream is flashed from its enthalpy and flows: each takes the
  // state of the feed flash's vapour or liquid product flashed at its
  // stage's temperature and composition, and the feed flash is calculated
  // again afterwards.
  const Value ndotF = streamAt(*this, "F", self).Q("Tphase.ndot");
  // Brings the feed flash's product to the stage's state first and copies it from there, so the
  // copy takes over a phase already calculated at that temperature and composition.
  const auto seed = [&](Stream& copy, Stream& phase, const std::vector<double>& fractions, int j,
                        double flow) {
    const auto k = static_cast<std::size_t>(j);
    for (std::size_t i = 0; i < fractions.size(); ++i)
      phase.totalPhase()->frac(static_cast<int>(i)) = Value(fractions[i]);
    phase.temperature = Value(profile.T[k], "K");
    phase.pressure = Value(flows.pressure[k], "Pa");
    flashAtFlow(phase, ndotF * flow);
    copy.temperature = phase.temperature;
    *copy.totalPhase() = *phase.totalPhase();
    flashAtFlow(copy, ndotF * flow);
  };
  const auto at = [](const std::vector<double>& v, int j) {
    return v[static_cast<std::size_t>(j)];
  };
  seed(streamAt(*this, "Rbis", self), liquid, profile.x.front(), 0, flows.liquid.front());
  // Section stage i is cascade stage 1 + i here and m + 1 + i in the stripping section. With m =
  // 8, stage 3 of the sections is cascade stage 4 and 12.
  for (int i = 1; i < m; ++i)
    seed(streamAt(enrich, enrich.cutname(0, i), self), vapour,
         profile.y[static_cast<std::size_t>(1 + i)], 1 + i, at(flows.vapour, 1 + i));
  seed(streamAt(*this, "ELbis", self), liquid, profile.x[static_cast<std::size_t>(m)], m,
       at(flows.liquid, m));
  for (int i = 1; i < N - m; ++i)
    seed(streamAt(strip, strip.cutname(0, i), self), vapour,
         profile.y[static_cast<std::size_t>(m + 1 + i)], m + 1 + i, at(flows.vapour, m + 1 + i));
  seed(streamAt(*this, "BVbis", self), vapour, profile.y.back(), N + 1, flows.vapour.back());
  // FV and FL now hold stage states; this gives them back the feed's.
  modelAt(*this, "FFLASH", self).calculate(0);
}

bool Column::balanceStagesHeat_(const BubblePointProfile& method, CascadeFlows& flows,
                                CascadeProfile& profile) {
  constexpr const char* self = "Column::pre";
  // The bubble-point method at the flows of the stages' energy balances,
  // their enthalpies taken at the profile of the flows before, until the
  // flows settle. The CMO profile need not settle: where its distillate
  // carries exactly the feed's light component, the front between the
  // products wanders from one iteration to the next.
  if (std::isnan(profile.lastChange)) return false;
  const std::size_t count = flows.liquid.size();
  // The feed's phases as the feed flash left them, before the streams hold
  // the stages' states.
  const auto molarEnthalpy = [](const Stream& stream) {
    return stream.totalProperties("Column::balanceStagesHeat_").H.value();
  };
  const std::pair<double, double> fed{molarEnthalpy(streamAt(*this, "FV", self)),
                                      molarEnthalpy(streamAt(*this, "FL", self))};
  for (int pass = 0; pass < heatBalancePasses; ++pass) {
    const CascadeFlows balanced =
        heatBalancedFlows(flows, enthalpiesOf_(flows, profile, fed), RR.value(), delta.value());
    double change = 0.0;
    for (std::size_t j = 0; j < count; ++j) {
      // The negations reject NaN as well. Vapour may be zero, as it is at the condenser, but
      // liquid may not, since the change is taken relative to it.
      if (!(balanced.liquid[j] > 0.0) || !(balanced.vapour[j] >= 0.0)) {
        VUREX_TRACE(verbosity_, 1, self,
                    "The stages' energy balances of " << fullTag() << " give no flows at stage "
                                                      << j);
        return false;
      }
      // A liquid flow going from 0.7 to 0.75 counts as 0.05 / 0.75, about 0.067.
      change =
          std::max(change, std::fabs(balanced.liquid[j] - flows.liquid[j]) / balanced.liquid[j]);
    }
    flows = balanced;
    VUREX_TRACE(verbosity_, 4, self,
                "Heat-balanced pass " << pass << ": distillate " << flows.distillate
                                      << ", largest change of a liquid flow " << change);
    // Starts from the last pass's temperatures. The test for settled flows follows the solve, so
    // the profile returned belongs to the flows returned.
    profile = method.solve(flows, profile.T);
    if (std::isnan(profile.lastChange)) return false;
    if (change < settledFlows) break;
  }
  // Where one product is far purer than the other, the temperatures of its
  // end stop settling at the round-off of its traces; the Newton solve
  // polishes them.
  if (!profile.settled && !(profile.lastChange < startTemperatureChange)) {
    VUREX_TRACE(verbosity_, 1, self,
                "No bubble-point profile of " << fullTag() << " at the heat-balanced flows");
    return false;
  }
  // One entry per stage, without condenser and reboiler, as setStageOptions_ reads them. The
  // caller has emptied the list beforehand.
  const auto N = static_cast<std::size_t>(stages.value());
  for (std::size_t k = 1; k <= N; ++k)
    stageVapourFractions_.push_back(flows.vapour[k] / (flows.vapour[k] + flows.liquid[k]));
  return true;
}

// Takes the enthalpies of saturated liquid and vapour on each stage by flashing FL and FV at the
// stage's temperature, pressure and composition. Both streams lose the feed's state in this, so
// the feed's enthalpies are passed in.
CascadeEnthalpies Column::enthalpiesOf_(const CascadeFlows& flows, const CascadeProfile& profile,
                                        std::pair<double, double> fed) {
  constexpr const char* self = "Column::pre";
  Stream& vapour = streamAt(*this, "FV", self);
  Stream& liquid = streamAt(*this, "FL", self);
  const auto count = flows.liquid.size();
  const auto m = static_cast<std::size_t>(feedStage.value());
  CascadeEnthalpies h{.liquid = std::vector<double>(count, 0.0),
                      .vapour = std::vector<double>(count, 0.0),
                      .fed = std::vector<double>(count, 0.0)};
  // The same stages as in cmoCascadeFlows_; the two have to agree.
  h.fed[m] = fed.first;
  h.fed[m + 1] = fed.second;
  const Value ndotF = streamAt(*this, "F", self).Q("Tphase.ndot");
  const auto flashed = [&](Stream& phase, const std::vector<double>& fractions, std::size_t k) {
    for (std::size_t i = 0; i < fractions.size(); ++i)
      phase.totalPhase()->frac(static_cast<int>(i)) = Value(fractions[i]);
    phase.temperature = Value(profile.T[k], "K");
    phase.pressure = Value(flows.pressure[k], "Pa");
    flashAtFlow(phase, ndotF);
    return phase.totalProperties("Column::enthalpiesOf_").H.value();
  };
  for (std::size_t k = 0; k < count; ++k) {
    h.liquid[k] = flashed(liquid, profile.x[k], k);
    h.vapour[k] = flashed(vapour, profile.y[k], k);
  }
  return h;
}

// Collects the results after a pass: section properties, the two duties and the profiles. The
// ratings are calculated last, when their sections' properties are up to date.
void Column::post(int, unsigned) {
  constexpr const char* self = "Column::post";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    auto& enrich = *my_cast<ColumnSection*>(&at("ENRICH"), self);
    auto& strip = *my_cast<ColumnSection*>(&at("STRIP"), self);
    enrich.calculateProperties();
    strip.calculateProperties();
    Q1 = Q("COND.duty");
    QN = Q("REB.duty");

    T[0] = Q("COND.T");
    // The condenser's entry holds its product flows: DV, and DL before the splitter divides it
    // into reflux and distillate.
    V[0] = Q("DV:Tphase.ndot");
    L[0] = Q("DL:Tphase.ndot");
    const auto profile = [&](ColumnSection& section, int count, int first) {
      for (int i = 0; i < count; ++i) {
        // first is the number of stages above the section, and the 1 allows for the condenser:
        // with feedStage 8 the top stripping stage lands at index 9.
        const auto k = static_cast<std::size_t>(first + i + 1);
        T[k] = section.at(MultiStage::stagename(i)).Q("T");
        V[k] = section.at(section.streamname(0, i)).Q("Tphase.ndot");
        L[k] = section.at(section.streamname(1, i)).Q("Tphase.ndot");
      }
    };
    profile(enrich, feedStage.value(), 0);
    profile(strip, strippingStages_, feedStage.value());
    const auto bottom = static_cast<std::size_t>(stages.value() + 1);
    T[bottom] = Q("REB.T");
    V[bottom] = Q("BV:Tphase.ndot");
    L[bottom] = Q("B:Tphase.ndot");
    // A boil-up that leaves no bottoms has no ratio to report.
    const Value boilUp = Q("BV:Tphase.ndot") / Q("B:Tphase.ndot");
    // A bottoms flow of zero gives infinity or NaN. BRs then keeps its earlier value, and the
    // column reports an error.
    if (std::isfinite(boilUp.value())) {
      BRs = boilUp;
    } else {
      std::ostringstream text;
      text << "bottoms flow " << Q("B:Tphase.ndot").value()
           << " kmol/s: the molar boil-up ratio with solids has no value";
      addError(text.str());
    }

    for (RatingColumn* rating : ratings_)
      rating->calculate(0);
  });
  incrementCalculations();
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// Balances entropy over the whole column: the feed enters, the three products leave, and heat is
// exchanged at the condenser and the reboiler.
void Column::checkSecondLaw() {
  constexpr const char* self = "Column::go";
  Vurex::Units::EntropyAccount account;
  account.inlet(streamAt(*this, "F", self));
  for (const char* product : {"DV", "D", "B"})
    account.outlet(streamAt(*this, product, self));
  addHeatRejected(account);
  account.report(*this, verbosity_, self, "");
}

// Each duty is counted at the temperature of its own unit, which the profile holds in its first
// and last entries, so post() has to have filled T before.
void Column::addHeatRejected(Vurex::Units::EntropyAccount& account) const {
  if (T.empty()) return;
  account.heatRejected(Q1.value(), T.front().value());
  account.heatRejected(QN.value(), T.back().value());
}
