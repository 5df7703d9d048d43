// The one-side membrane modules' common part: construction, the split
// fractions before the separator's calculation and the stage cut after it.

#include "membranes/OneSideMembrane.h"

#include "membranes/StageCutStart.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

#include <algorithm>
#include <cmath>
#include <sstream>

using Vurex::Value;
using Vurex::Units::UnitSolverTolerances;
using Vurex::Utility::withCallerTrail;

namespace {

// The creation settings with exactly two outlets, whatever the caller gave.
Defaults withTwoOutlets(Defaults defaults) {
  defaults.replaceInteger("nOutlets", 2);
  return defaults;
}

const Value& molarFlow(Stream& stream, const char* caller) {
  return my_cast<Phase::MassMolar*>(stream.totalPhase(), caller)->ndot;
}

// Total molar flow N, flow-weighted temperature sum W (the weights as plain
// numbers) and the lowest inlet pressure Pmin of the connected inlets.
struct InletMix {
  Value N = Value(0.0, "kmol/s");
  Value W = Value(0.0, "K");
  Value Pmin;
};

InletMix mixInlets(const std::vector<EdgeBase*>& inlets, const char* caller) {
  InletMix mix;
  bool first = true;
  for (EdgeBase* edge : inlets) {
    Stream& stream = *my_cast<Stream*>(edge, caller);
    const Value& n = molarFlow(stream, caller);
    mix.N += n;
    mix.W += stream.temperature * n.value();
    if (first || stream.pressure < mix.Pmin) mix.Pmin = stream.pressure;
    first = false;
  }
  return mix;
}
} // namespace

OneSideMembrane::OneSideMembrane(Defaults defaults, int id, Persistency* store, Node* parent,
                                 Node* root, const OperationNames& names)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Separator(withTwoOutlets(defaults), id, store, parent, root), names_(names) {
  VUREX_TRACE(verbosity_, 3, names_.constructor, "Entered");
  addComponentVector(permeance, "permeance", "Permeance for each component", Value(1.0, "GPU"));
  addComponentVector(permeationFactor, "permeationFactor", "Permeation factor for each component",
                     Value(1.0));
  for (Quantity* q : {&stageCutEst})
    q->setInput();
  for (Quantity* q : {&stageCutEst, &outSplitTotal[0]})
    q->setOutput();
  for (std::size_t i = 0; i < permeance.size(); ++i) {
    boundInput(permeance[i], Range::positive);
    permeance[i].setInput();
    permeationFactor[i].setOutput();
    // Both splits follow from the permeation on every calculation: the
    // permeate's is shown as a result, what is left to the retentate is
    // not; neither is an input, nor a share for the separator's range to
    // judge.
    outSplit[0][i].redeclare(Role::calculated);
    outSplit[0][i].setOutput();
    outSplit[1][i].redeclare(Role::calculated);
  }
  // The outlets' pressure drops follow from the membrane's pressures.
  for (Quantity& drop : deltaPstream)
    drop.redeclare(Role::calculated);
  beta = Value(0.99);
  registerSynonym("feed", "in1");
  registerSynonym("permeate", "out1");
  registerSynonym("retentate", "out2");
}

OneSideMembrane::~OneSideMembrane() = default;

bool OneSideMembrane::splitWithoutFormula(const Value&, Value&) const {
  return false;
}

void OneSideMembrane::evaluate(int solutionMode, unsigned level) {
  const char* const self = names_.go;
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  const bool calculated = withCallerTrail(self, [&] {
    if (!inletConnected(0)) {
      resetErrors();
      addError("no inlet connected, nothing to do");
      return false;
    }
    pre_calculate(solutionMode);
    Separator::evaluate(solutionMode, level);
    post_calculate();
    VUREX_TRACE(verbosity_, 4, self, "Done");
    return true;
  });
  if (calculated) incrementCalculations();
}

void OneSideMembrane::pre_calculate(int solutionMode) {
  const char* const self = names_.preCalculate;
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    const InletMix mix = mixInlets(connectedInlets(), self);
    // A NaN flow counts as not zero, so it shows in the result.
    if (mix.N.value() != 0.0) {
      T = mix.W / mix.N.value();
    } else {
      T = referenceTemperature;
    }
    setPressures_(mix.Pmin, self);
    VUREX_TRACE(verbosity_, 5, self, "stageCutEst = " << stageCutEst);
    // A feed the streams take for no flow is none: behind a stage whose
    // estimate lies a rounding short of 1 the next one gets a residue of
    // its feed, and a stage that took that for a feed would carry all of
    // it, a stage cut of 1 where an unfed stage's is 0.
    fed_ = mix.N.value() > Stream::zeroFlowFlash;
    setPermeationFactors_(mix.N);
    // The closure stageCutEst = sum x_i s_i(stageCutEst) is also met by a
    // stage cut of 0, which is no answer where the pressure ratio drives a
    // component through: an estimate not above 0 stands for the positive
    // root instead, so the closure can neither reach nor stay at 0.
    const std::vector<double> fractions = feedFractions_(self);
    positiveRoot_ = drivesPermeation_(fractions) ? closureRoot_(fractions) : 0.0;
    // Started from its own answer, a stage that carries its whole feed
    // through starts at exactly 1 (its root there): the stages after it
    // then get exactly nothing, not a rounding's worth of feed whose cuts
    // the solve would have to settle too.
    if (ownStart_ && solutionMode == 1 && positiveRoot_ > 0.0) stageCutEst = Value(positiveRoot_);
    const Value theta =
        stageCutEst.value() > 0.0 || positiveRoot_ == 0.0 ? stageCutEst : Value(positiveRoot_);
    setPermeateSplits_(theta, self);
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

void OneSideMembrane::setPressures_(const Value& Pmin, const char* caller) {
  retentatePressureInvalid_ =
      !pressureDrop(*this, "D", deltaPretentate, Pmin, beta, Pmin, Pretentate, flowcoefficient,
                    Value(1.0, "m3/s"), caller);
  permeatePressureInvalid_ = !(Ppermeate.value() > 0.0);
  if (permeatePressureInvalid_) {
    delta = Value(0.0);
  } else {
    delta = (Pmin - deltaPretentate / 2.0) / Ppermeate;
  }
  deltaPstream[0] = Pmin - Ppermeate;
  deltaPstream[1] = deltaPretentate;
  option = std::string("S");
}

void OneSideMembrane::setPermeationFactors_(const Value& N) {
  for (std::size_t i = 0; i < permeance.size(); ++i) {
    const Value capacity = permeance[i] * A;
    if (permeatePressureInvalid_ || !fed_ || !(capacity.value() > 0.0)) {
      permeationFactor[i] = Value(0.0);
    } else {
      permeationFactor[i] = capacity * Ppermeate / N;
    }
  }
}

void OneSideMembrane::setPermeateSplits_(const Value& theta, const char* caller) {
  const bool cutPossible = theta.value() > 0.0 && delta.value() > 0.0;
  for (std::size_t i = 0; i < permeance.size(); ++i) {
    const Value& factor = permeationFactor[i];
    Value& split = outSplit[0][i];
    if (!(factor.value() > 0.0) || !cutPossible) {
      split = Value(0.0);
    } else if (!splitWithoutFormula(theta, split)) {
      split = permeateSplit(delta, theta, factor);
    }
    // Above one the whole component permeates: with no outlet-2 share
    // left from an earlier calculation, the separator's normalisation
    // gives exactly 1 and 0.
    if (split.value() > 1.0) outSplit[1][i] = Value(0.0);
    VUREX_TRACE(verbosity_, 5, caller,
                "outSplit[0][" << i << "] = " << split << ", permeationFactor[" << i
                               << "] = " << factor);
  }
}

void OneSideMembrane::post_calculate() {
  const char* const self = names_.postCalculate;
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    if (permeatePressureInvalid_) addError("Ppermeate must be greater than 0");
    if (retentatePressureInvalid_) addError(outletPressureError(Pretentate));
    // The fractions as the separator applied them: a negative one sends
    // nothing.
    Phase::Mass& feed = *my_cast<Stream*>(inlet(0), self)->totalPhase();
    stageCut = Value(0.0);
    for (std::size_t i = 0; i < outSplit[0].size(); ++i) {
      const Value& split = outSplit[0][i];
      if (split.value() > 0.0) stageCut += feed.frac(static_cast<int>(i)) * split;
    }
    // The closure has two roots, 0 and the positive one; a stage cut nearer
    // the first is a stage that does not permeate although it should.
    if (positiveRoot_ > 0.0 && !(stageCut.value() > 0.5 * positiveRoot_)) {
      std::ostringstream message;
      message << "dead stage: stage cut " << stageCut.value() << " at a pressure ratio of "
              << delta.value() << ", where the stage-cut closure has the root " << positiveRoot_;
      addError(message.str());
    }
    // The closure is met at a stage cut of 1 too (nothing left to permeate
    // from), which is the answer only where the permeation factors and the
    // pressure ratio carry the whole feed through: where the closure falls
    // short just below 1, a stage at 1 sits on that spurious root.
    // A stage that gets nothing carries nothing: an estimate of 1 there is
    // what an earlier answer left, which the solve has yet to close.
    const bool full = stageCutEst.value() >= 1.0 || stageCut.value() >= 1.0;
    if (full && fed_ && !permeatePressureInvalid_ && !carriesWholeFeed_(feedFractions_(self))) {
      std::ostringstream message;
      message << "full stage: stage cut 1 at a pressure ratio of " << delta.value()
              << ", where the stage-cut closure has the root " << positiveRoot_;
      addError(message.str());
    }
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

std::vector<double> OneSideMembrane::feedFractions_(const char* caller) {
  Phase::Mass& feed = *my_cast<Stream*>(inlet(0), caller)->totalPhase();
  std::vector<double> fractions(outSplit[0].size());
  for (std::size_t i = 0; i < fractions.size(); ++i)
    fractions[i] = feed.frac(static_cast<int>(i)).value();
  return fractions;
}

bool OneSideMembrane::drivesPermeation_(const std::vector<double>& fractions) const {
  // Near a stage cut of 0 every permeating component has s_i / stageCutEst
  // = delta, so the closure has a positive root when delta times the
  // permeating share of the feed exceeds one.
  double permeating = 0.0;
  for (std::size_t i = 0; i < fractions.size(); ++i)
    if (permeationFactor[i].value() > 0.0 && fractions[i] > 0.0) permeating += fractions[i];
  return delta.value() * permeating > 1.0;
}

double OneSideMembrane::closureExcess_(const std::vector<double>& fractions, double t) const {
  const Value ratio(delta.value());
  const Value cut(t);
  double permeated = 0.0;
  for (std::size_t i = 0; i < fractions.size(); ++i) {
    const double factor = permeationFactor[i].value();
    if (!(factor > 0.0) || !(fractions[i] > 0.0)) continue;
    Value split;
    if (!splitWithoutFormula(cut, split)) split = permeateSplit(ratio, cut, Value(factor));
    permeated += fractions[i] * std::min(split.value(), 1.0);
  }
  return permeated / t - 1.0;
}

bool OneSideMembrane::carriesWholeFeed_(const std::vector<double>& fractions) const {
  return closureExcess_(fractions, 1.0 - UnitSolverTolerances::stageCutProbe) >= 0.0;
}

double OneSideMembrane::closureRoot_(const std::vector<double>& fractions) const {
  // h(t) = sum x_i min(s_i(t), 1) / t - 1 is positive just above 0 (see
  // drivesPermeation_). At a stage cut of 1 every share is 1 and h is 0
  // whatever the stage, give or take a rounding of the fractions' sum:
  // probed just inside, as the full stage is judged, and otherwise
  // searched from 2^-40 to there.
  if (carriesWholeFeed_(fractions)) return 1.0;
  return closureRoot([&](double t) { return closureExcess_(fractions, t); }, std::ldexp(1.0, -40),
                     1.0 - UnitSolverTolerances::stageCutProbe);
}

void OneSideMembrane::calculateResidualsLocal() {
  VUREX_TRACE(verbosity_, 3, names_.residuals,
              "Entered for " << fullTag() << " with stageCutEst = " << stageCutEst
                             << ", stageCut = " << stageCut);
  Separator::calculateResidualsLocal();
}

std::string OneSideMembrane::unsoundStart() const {
  return stageCutStart(stageCutEst);
}

bool OneSideMembrane::startFromOwnAnswer(bool on) {
  ownStart_ = on;
  return true;
}
