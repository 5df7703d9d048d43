#pragma once
// What the files of the two-phase stream's verdict half and fallback path
// share (StreamTwoTrials.cpp, StreamTwoSeed.cpp,
// StreamTwoTemperatureSearch.cpp, StreamTwoRescue.cpp): the flash's
// tolerances under short names, the plain-number forms of compositions and
// densities, the scopes that put the stream's state back, and the trial of
// a split against a third phase.

#include "vurex/streams/StreamTwo.h"

#include "PhaseEquilibrium.h"
#include "StreamConstants.h"

#include "vurex/core/Engineering.h"
#include "vurex/core/IllinoisSecant.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <sstream>
#include <utility>
#include <vector>

using Vurex::Value;
using Vurex::Streams::componentCount;
using Vurex::Streams::FugacityProbe;
using Vurex::Streams::SidedModel;
using Vurex::Streams::TangentPlane;
using Vurex::Utility::FlashMode;
using Vurex::Utility::PhaseType;

namespace {

constexpr double alikeTolerance = FlashTolerances::alikeCompositions;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

constexpr double firstTemperatureStep = FlashTolerances::fallbackFirstStep;
constexpr double largestTemperatureStep = FlashTolerances::fallbackLargestStep;
constexpr double temperatureTolerance = FlashTolerances::fallbackTemperatureWidth;
constexpr int temperatureSteps = FlashTolerances::fallbackSteps;
constexpr double largestSecantStep = FlashTolerances::secantLargestStep;
constexpr int secantSteps = FlashTolerances::secantSteps;
constexpr int warmStallWindow = FlashTolerances::stallWindow;
constexpr double pressureTolerance = FlashTolerances::fallbackPressureTolerance;
constexpr double roundingWidth = FlashTolerances::fallbackRoundingWidth;
constexpr int roundingBisectEvery = FlashTolerances::fallbackRoundingBisectEvery;
constexpr int fractionSteps = FlashTolerances::fractionSecantSteps;
constexpr double fractionWidth = FlashTolerances::fractionSecantWidth;
constexpr double substitutionSeedChange = FlashTolerances::substitutionSeedChange;
// The bottom of an equation of state's reduced density (its top is the
// model's, betaLiquidMax).
constexpr double lowestReducedDensity = 0.0;

inline void normaliseInPlace(std::vector<double>& v) {
  double sum = 0.0;
  for (double x : v)
    sum += x;
  if (sum > 0.0)
    for (double& x : v)
      x /= sum;
}

inline std::vector<double> normalised(std::vector<double> v) {
  normaliseInPlace(v);
  return v;
}

template <class Values>
std::vector<double> plain(const Values& values) {
  std::vector<double> v;
  for (const auto& x : values)
    v.push_back(x.value());
  return v;
}

inline double gibbs(const std::vector<double>& z, const std::vector<double>& lnphi) {
  double g = 0.0;
  for (std::size_t i = 0; i < z.size(); ++i)
    if (z[i] > 0.0) g += z[i] * (std::log(z[i]) + lnphi[i]);
  return g;
}

inline Phase::EosInterface* equationOfState(const SidedModel& side) {
  return side.eos;
}

// The model's present reduced density, NaN for a model without one.
inline double densityOf(const SidedModel& side) {
  Phase::EosInterface* eos = equationOfState(side);
  return eos != nullptr ? eos->beta().value() : notANumber;
}

// The model's present molar density [kmol/m3] of a composition summing to
// 1; NaN for a model without a density.
inline double molarDensity(const SidedModel& side) {
  Phase::EosInterface* eos = equationOfState(side);
  return eos != nullptr ? eos->rho_(eos->beta(), Value(1.0)).value() : notANumber;
}

// True where the model's present density lies within the bounds the flash
// holds its density unknown in (a vapour below its bound, a liquid above).
inline bool withinFlashBounds(const SidedModel& side) {
  Phase::EosInterface* eos = equationOfState(side);
  if (eos == nullptr) return true;
  const double beta = eos->beta().value();
  return side.phaseType == PhaseType::vapor ? beta < eos->betaVaporMax()
                                            : beta > eos->betaLiquidMin();
}

// A member put back to its value when the scope ends, however it ends: the
// PH and PS fallback solves PT flashes of the stream itself.
template <class T>
class Restored {
 public:
  explicit Restored(T& member) : member_(member), kept_(member) {}
  ~Restored() { member_ = kept_; }
  Restored(const Restored&) = delete;
  Restored& operator=(const Restored&) = delete;

 private:
  T& member_;
  T kept_;
};

// A solver's stall window for the scope's lifetime, put back however it ends.
class StallWindowScope {
 public:
  StallWindowScope(SolverNleInterface& solver, int window)
      : solver_(solver), kept_(solver.stallWindow()) {
    solver_.setStallWindow(window);
  }
  ~StallWindowScope() { solver_.setStallWindow(kept_); }
  StallWindowScope(const StallWindowScope&) = delete;
  StallWindowScope& operator=(const StallWindowScope&) = delete;

 private:
  SolverNleInterface& solver_;
  int kept_;
};

// The reduced densities of the two phase models, to put back after a test.
class SavedDensities {
 public:
  SavedDensities(const SidedModel& a, const SidedModel& b) {
    for (const SidedModel* side : {&a, &b}) {
      Phase::EosInterface* eos = equationOfState(*side);
      if (eos != nullptr) saved_[count_++] = {eos, eos->beta()};
    }
  }
  ~SavedDensities() {
    for (std::size_t k = 0; k < count_; ++k)
      saved_[k].eos->beta() = saved_[k].beta;
  }
  SavedDensities(const SavedDensities&) = delete;
  SavedDensities& operator=(const SavedDensities&) = delete;

 private:
  struct Entry {
    Phase::EosInterface* eos = nullptr;
    Value beta;
  };
  std::array<Entry, 2> saved_;
  std::size_t count_ = 0;
};

using Vurex::Streams::TrialStart;
using Vurex::Streams::trialStarts;

// The values of a list of quantities or values, normalised, into v (its
// storage reused).
template <class Values>
void normalisedValues(const Values& values, std::vector<double>& v) {
  v.clear();
  v.reserve(values.size());
  for (const auto& x : values)
    v.push_back(x.value());
  normaliseInPlace(v);
}

// x as values into xv, whose storage is reused.
inline void asValues(const std::vector<double>& x, std::vector<Value>& xv) {
  xv.resize(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    xv[i] = Value(x[i]);
}

// True where two phases of one composition are one phase: their models
// give one density. Without an equation of state on both sides, two phases
// of one type are one (two liquids of one activity model), but a liquid
// and a vapour are two, each its own model's (a pure component boiling on
// an activity liquid under an ideal gas). A pure component at its boiling
// point has a liquid and a vapour root. The
// models stand as the evaluation of the answer left them, phase 0's
// prepared at amounts summing to sum0, phase 1's at sum1: their molar
// densities [kmol/m3] are read there, the models left as they are.
inline bool oneDensity(const SidedModel (&sides)[2], const Value& sum0, const Value& sum1) {
  Phase::EosInterface* eos0 = equationOfState(sides[0]);
  Phase::EosInterface* eos1 = equationOfState(sides[1]);
  if (eos0 == nullptr || eos1 == nullptr) return sides[0].phaseType == sides[1].phaseType;
  const double rho0 = eos0->rho_(eos0->beta(), sum0).value();
  const double rho1 = eos1->rho_(eos1->beta(), sum1).value();
  return std::fabs(rho0 - rho1) <= alikeTolerance * std::max(rho0, rho1);
}

// Why the two phases of a vapour-liquid answer are not the vapour and the
// liquid their models stand for, or empty. Where the density bounds of a
// model do not separate its roots, a solve can end with the vapour and the
// liquid exchanged, or with two copies of one phase split at any
// fraction: each solves the flash equations, but its vapour fraction is not
// the stream's. The models stand as the evaluation of the answer left them,
// phase 0's prepared at amounts summing to sum0, phase 1's at sum1: their
// molar densities are read there, the models left as they are.
inline std::string phaseAssignmentFault(const SidedModel (&sides)[2], const Value& sum0,
                                        const Value& sum1, double alfa, bool alike) {
  if (!(alfa > FlashTolerances::vanishedFraction && alfa < 1.0 - FlashTolerances::vanishedFraction))
    return {};
  if (alike) return " two phases of one composition";
  Phase::EosInterface* eos0 = equationOfState(sides[0]);
  Phase::EosInterface* eos1 = equationOfState(sides[1]);
  if (eos0 != nullptr && eos1 != nullptr && eos0 != eos1 &&
      eos0->rho_(eos0->beta(), sum0).value() > eos1->rho_(eos1->beta(), sum1).value())
    return " the vapour denser than the liquid";
  return {};
}

// True where the corrected pressure of `eos` for a phase of `phaseType` at
// its present reduced density is not the model's own (see EosInterface): a
// vapour denser than its critical density below its pseudo-critical
// temperature, or a liquid lighter than it. (A continuation that only
// steepens the slope keeps the value.) x sums to 1; T [K].
inline bool correctedAtRoot(Phase::EosInterface& eos, const Value& T, const std::vector<double>& x,
                            int phaseType, std::vector<Value>& xv) {
  Value t = T;
  t.scalar().clearDerivatives();
  asValues(x, xv);
  Value pressure;
  eos.calculatePressureEos_(t, Vector(xv), Value(1.0), phaseType, pressure);
  return pressure.value() != eos.Pcalc().value();
}

using Vurex::Streams::FlashScratch;
using Vurex::Streams::StabilityRecord;
using Vurex::Streams::ThirdPhaseTest;

// The largest difference of two compositions over their first n fractions.
inline double largestDifference(const std::vector<double>& x, const std::vector<double>& y,
                                std::size_t n) {
  double difference = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    difference = std::max(difference, std::fabs(x[i] - y[i]));
  return difference;
}

// Whether a vapour answer's liquid cannot be tested: Wilson's K-values put
// the feed beyond its dew point (their liquid trial W = z / K sums above 1),
// and the liquid's model has no density root of its own kind at that trial
// because its liquid lies beyond the range of its reduced density: its
// pressure at its densest fluid is still below P. The root's search runs up
// to the top of the model's range (betaLiquidMax: GERG-2004's liquid water,
// denser than the co-volume of the cubic that reduces it, is found there),
// so a trial comes to the pressure at the densest fluid only where that
// search found no liquid: a pressure below P there says the liquid lies
// beyond what the model reaches, and such a vapour is called of unknown
// stability, never stable; a pressure above P, a trial whose pressure
// turns above P before any liquid, which the trials test as it is. Where
// the test runs, the liquid's model has moved.
inline bool untestableLiquid(const SidedModel& liquid, const std::vector<double>& wilsonLiquid,
                             const Value& P, const Value& T, FugacityProbe& probe,
                             FlashScratch& scratch, bool& movedModels) {
  double dew = 0.0;
  for (double w : wilsonLiquid)
    dew += w;
  Phase::EosInterface* eos = equationOfState(liquid);
  if (!(dew > 1.0) || eos == nullptr) return false;
  movedModels = true;
  std::vector<double>& trial = scratch.x;
  trial.assign(wilsonLiquid.begin(), wilsonLiquid.end());
  normaliseInPlace(trial);
  if (probe.lnPhi(liquid, trial, scratch.seed.lnphi, true)) return false;
  Value t = T;
  t.scalar().clearDerivatives();
  asValues(trial, scratch.values);
  eos->precompute(t, Vector(scratch.values));
  return !(eos->eos(t, Value(eos->densestFluid()), Value(1.0)).value() > P.value());
}

// The tangent-plane test of a single-phase answer held by side `present`: the
// fault of the first trial below the threshold, or none. Trials the record
// of the seed already ran at this state are not run again; once one runs,
// the models have moved. With `askTestable` a vapour whose liquid cannot be
// tested (untestableLiquid) is a fault as well.
inline std::string trialFault(const SidedModel (&sides)[2], int present,
                              const std::vector<double>& z, const Value& P, const Value& T,
                              bool liquidLiquid, const StabilityRecord* record,
                              FlashScratch& scratch, bool& movedModels, bool askTestable = true) {
  // A trial the seed of this state ran as this test runs it, from the
  // same phase at the same density, found what it would find here.
  std::vector<TrialStart>& starts = scratch.starts;
  trialStarts(z, P.value(), T.value(), liquidLiquid, present, starts);
  const bool recorded = record != nullptr &&
                        record->holds(T.value(), P.value(), z, present, densityOf(sides[present]));
  const auto known = [&](std::size_t index) { return recorded && record->knownStable(index); };
  const SavedDensities saved(sides[0], sides[1]);
  FugacityProbe probe(P, T);
  // Wilson's liquid trial is the second start of a vapour-liquid test.
  if (askTestable && !liquidLiquid && sides[present].phaseType == PhaseType::vapor &&
      sides[1 - present].phaseType == PhaseType::liquid &&
      untestableLiquid(sides[1 - present], starts[1].W, P, T, probe, scratch, movedModels))
    return " single-phase vapour of unknown stability: Wilson's K-values put the feed beyond its"
           " dew point, and the liquid's model has no liquid density root to test it";
  std::size_t firstUnknown = 0;
  while (firstUnknown < starts.size() && known(firstUnknown))
    ++firstUnknown;
  if (firstUnknown == starts.size()) return {};
  movedModels = true;
  // The answer's own phase at its own density; the test in the seed's
  // storage, which the seed no longer needs.
  FlashScratch::Seed& storage = scratch.seed;
  std::vector<double>& lnphiZ = storage.lnphi;
  probe.lnPhiAsIs(sides[present], z, lnphiZ);
  TangentPlane& plane = storage.plane;
  plane.reset(probe, z, lnphiZ);
  TangentPlane::Trial& trial = storage.trial;
  const std::size_t index = Vurex::Streams::firstUnstableTrial(plane, sides, starts, firstUnknown,
                                                               present, liquidLiquid, known, trial);
  if (index == starts.size()) return {};
  std::ostringstream text;
  text << " single-phase answer unstable: tangent-plane distance " << trial.tm << " of a trial "
       << (starts[index].side == 0 ? "phase 0" : "phase 1") << " phase";
  return text.str();
}

} // namespace

// ---- a third phase beside a split -------------------------------------------------------

namespace {

// A liquid trial's share of the split's liquid beside the component it is
// made nearly pure of.
constexpr double nearlyPureRemainder = 0.1;
constexpr double seededSplitWidth = FlashTolerances::seededSplitWidth;

// Whether the liquid x is mostly a component other than the feed's largest.
inline bool liquidOfAMinorComponent(const std::vector<double>& z, const std::vector<double>& x) {
  const auto largest = std::max_element(z.begin(), z.end()) - z.begin();
  const double sum = std::accumulate(x.begin(), x.end(), 0.0);
  for (std::size_t i = 0; i < z.size(); ++i)
    if (static_cast<std::ptrdiff_t>(i) != largest && x[i] > 0.5 * sum) return true;
  return false;
}

// The start of a liquid that may form beside the split of vapour y and
// liquid x (both normalised) at P [Pa] and T [K] into W, where the split
// hints at one; false where it hints at none. A liquid mostly of a minor
// component (CO2 in a cold natural gas) leaves the vapour's main component
// free to condense: Wilson's liquid trial of the vapour. Beside a liquid of
// the main component, a minor one not the liquid's largest whose partial
// pressure in the vapour reaches its Wilson vapour pressure (y_i / K_i >= 1)
// may condense on its own: that component nearly pure.
inline bool thirdLiquidStart(const std::vector<double>& z, const std::vector<double>& y,
                             const std::vector<double>& x, double P, double T,
                             std::vector<double>& K, std::vector<double>& W) {
  Vurex::Streams::wilsonKValues(P, T, K);
  W.assign(z.size(), 0.0);
  if (liquidOfAMinorComponent(z, x)) {
    for (std::size_t i = 0; i < z.size(); ++i)
      if (z[i] > 0.0) W[i] = y[i] / K[i];
    return true;
  }
  const auto liquidsLargest = std::max_element(x.begin(), x.end()) - x.begin();
  std::ptrdiff_t condensing = -1;
  double mostSaturated = 1.0;
  for (std::size_t i = 0; i < z.size(); ++i) {
    if (!(z[i] > 0.0) || static_cast<std::ptrdiff_t>(i) == liquidsLargest) continue;
    const double saturation = y[i] / K[i];
    if (saturation >= mostSaturated) {
      mostSaturated = saturation;
      condensing = static_cast<std::ptrdiff_t>(i);
    }
  }
  if (condensing < 0) return false;
  for (std::size_t i = 0; i < z.size(); ++i)
    if (z[i] > 0.0)
      W[i] = nearlyPureRemainder * x[i] +
             (static_cast<std::ptrdiff_t>(i) == condensing ? 1.0 - nearlyPureRemainder : 0.0);
  return true;
}

} // namespace
