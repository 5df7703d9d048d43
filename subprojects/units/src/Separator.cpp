// The split-fraction separator: normalisation of the splits, mixing, outlet
// pressures and flows, the outlets' flashes or residuals, and the duty.

#include "vurex/units/Separator.h"
#include "vurex/persistency/TypeDescriptor.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/Mass.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/units/Invariant.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <climits>
#include <sstream>

using Vurex::Value;
using Vurex::Units::requireInvariant;
using Vurex::Utility::FlashMode;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::withCallerTrail;

namespace {

// Mixes the inlets and shares each component out among the outlets by split fractions. evaluate
// normalises the splits, gathers the inlets into the first outlet, which serves as a work space
// for the mixture, and saves the mixture's flows before that outlet is overwritten. Pressures and
// flows of the outlets follow, then either a flash of each outlet or only its residuals, depending
// on the solution mode. The duty is the enthalpy flow of the mixture less that of the outlets, so
// it is complete only at the end of evaluate.
const Phase::MassMolarProperties* properties(const Stream& stream) {
  return stream.totalProperties();
}

// The clipped split: a negative entry acts as 0.
Value clipped(const Value& split) {
  return split.value() < 0.0 ? Value(0.0) : split;
}

// The enthalpy flows of the outlets with flow and properties taken from
// the duty [W].
void subtractOutletEnthalpies(Quantity& duty, const std::vector<Stream*>& outlets, int verbosity) {
  for (Stream* outlet : outlets) {
    const auto* props = properties(*outlet);
    const Value& mdot = outlet->totalPhase()->mdot;
    // An outlet without properties or without a positive flow has no enthalpy flow to take off.
    if (props == nullptr || !(mdot.value() > 0.0)) continue;
    const Value contribution = props->h * mdot;
    VUREX_TRACE(verbosity, 4, "Separator::go", "duty contribution = " << contribution);
    duty -= contribution;
  }
}

} // namespace

Separator::Separator(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root), ObjectiveNleAdVertex("Separator") {
  constexpr const char* self = "Separator::Separator";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  if (NCOMPONENTS == 0) throw ErrorRunTime(self, "no components defined");
  // The number of outlets sizes the split, pressure drop and total vectors below, so it is read
  // first.
  nOutlets = retrieveInteger(defaults, id, store, "nOutlets", 1, maxOutletCount + 1, -1);
  const auto nc = static_cast<std::size_t>(NCOMPONENTS);
  mixedFlows_.resize(nc);
  mixedFractions_.resize(nc);
  const int n = nOutlets.value();
  // What each outlet takes of the mixture, summed anew by every calculation.
  addQuantities(outSplitTotal, "outSplitTotal", "Split fraction for all components", n, Value(0.0),
                Role::calculated);
  addQuantities(deltaPstream, "deltaPstream", "Pressure drop for individual streams", n,
                Value(0.0, "Pa"), Sign::difference);
  outSplit.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::string index = std::to_string(i);
    // All splits start at 1. With two outlets normalize_ then sets the last to 0, and everything
    // leaves through the first.
    addComponentVector(outSplit[static_cast<std::size_t>(i)], "outSplit[" + index + "]",
                       "Split to out[" + index + "]", Value(1.0));
    for (const Quantity& split : outSplit[static_cast<std::size_t>(i)])
      boundInput(split, Range::share);
  }
  // The outlet pressure, or the flow coefficient of the drop, where given.
  boundInput(P, Range::positive, [this] { return option.value() == "P"; });
  boundInput(flowcoefficient, Range::positive, [this] { return option.value() == "K"; });
  maxNOut = n;
  appendName(fullTag());
}

Separator::~Separator() = default;

void Separator::calculate(int level) {
  run(1, static_cast<unsigned>(level));
}

Value Separator::energyBalance() {
  // The value is the one left by the last evaluate; nothing is computed here.
  return duty;
}

// ---- set-up ---------------------------------------------------------------------------

void Separator::testconnect_() {
  constexpr const char* self = "Separator::testconnect_";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered for " << fullTag() << " with nOutlets = " << nOutlets.value());
  withCallerTrail(self, [&] {
    // Both lists are emptied first, so that after a failed test they stay empty. setup_of and
    // evaluate take an empty outlet list as the sign that the unit cannot run.
    inletstreams_.clear();
    outletstreams_.clear();
    if (nIn.value() == 0) {
      addError("no inlet connected, nothing to do");
      return;
    }
    // The count alone would not reveal a gap in the numbering, so each outlet position is tested
    // too, up to the first one missing.
    bool complete = nOut.value() == nOutlets.value();
    for (int i = 0; complete && i < nOutlets.value(); ++i)
      complete = outletConnected(static_cast<unsigned>(i));
    if (!complete) {
      addError("not all outlets are properly connected, nothing to do");
      return;
    }
    for (EdgeBase* edge : connectedInlets())
      inletstreams_.push_back(my_cast<Stream*>(edge, self));
    for (EdgeBase* edge : connectedOutlets())
      outletstreams_.push_back(my_cast<Stream*>(edge, self));
  });
}

void Separator::setup_of() {
  constexpr const char* self = "Separator::setup_of";
  // Once done, the outlets' objective functions must not be added again. A failed connection test
  // leaves the flag unset, so the next evaluation tries again.
  if (setupDone_) return;
  withCallerTrail(self, [&] {
    testconnect_();
    if (outletstreams_.empty()) return;
    for (Stream* outlet : outletstreams_)
      addObjectiveFunction(*outlet->objective());
    VUREX_TRACE(verbosity_, 4, self, "pointers and scalers are set");
    setupDone_ = true;
  });
}

void Separator::calculateResidualsLocal() {
  constexpr const char* self = "Separator::calculateResidualsLocal";
  withCallerTrail(self, [&] {
    // The running offset gives each outlet its own stretch of the residual vector, in the order of
    // the outlet list.
    unsigned n = 0;
    for (Stream* outlet : outletstreams_) {
      // The flash's own count leaves out its equilibrium residuals: advance
      // by its size.
      ObjectiveNleAd& flash = *outlet->objective();
      flash.calculateResiduals(residuals, n);
      n += flash.size();
    }
    outletResidualCount_ = n;
  });
}

// ---- steps of go ---------------------------------------------------------------------

std::vector<double> Separator::splitsAsScaled_() const {
  std::vector<double> splits;
  // The last outlet is left out: normalize_ may recompute its split as the remainder, and that
  // alone must not look like a change by the user.
  for (std::size_t i = 0; i + 1 < outSplit.size(); ++i)
    for (const Quantity& split : outSplit[i])
      splits.push_back(split.value());
  return splits;
}

void Separator::normalize_() {
  constexpr const char* self = "Separator::normalize_";
  withCallerTrail(self, [&] {
    const std::size_t last = outSplit.size() - 1;
    std::vector<std::string> scaling;
    for (std::size_t j = 0; j < static_cast<std::size_t>(NCOMPONENTS); ++j) {
      // Only the outlets before the last are summed, because the last one normally takes what they
      // leave.
      Value s(0.0);
      for (std::size_t i = 0; i < last; ++i)
        s += clipped(outSplit[i][j]);
      // With 0.8, 0.6 and a last split of 0.2 the sum is 1.4, so all three are divided by 1.6 and
      // become 0.5, 0.375 and 0.125.
      if (s.value() > 1.0) {
        const Value t = s + clipped(outSplit[last][j]);
        std::ostringstream text;
        text << "Splits of component " << j << " sum to " << t.value() << ": scaled to 1";
        scaling.push_back(text.str());
        for (std::vector<Quantity>& splits : outSplit)
          splits[j] /= t;
      } else {
        // The last split's own value is replaced: 0.5 and 0.3 before it make it 0.2.
        outSplit[last][j] = 1.0 - s;
      }
    }
    // The splits scaled before still stand where no split was changed since.
    if (!scaling.empty()) {
      // Scaled splits pass the test at the next evaluation, whose resetErrors has dropped the
      // warning. Keeping the texts with the splits they belong to lets the warning be repeated
      // until a split changes.
      scalingWarnings_ = std::move(scaling);
      scaledSplits_ = splitsAsScaled_();
    } else if (splitsAsScaled_() != scaledSplits_) {
      scalingWarnings_.clear();
      scaledSplits_.clear();
    }
    for (const std::string& warning : scalingWarnings_)
      addWarning(warning);
  });
}

void Separator::requireRepresentation_(const char* caller) const {
  // The mixture's flows are taken from the first outlet and split for all, so every outlet must
  // count its flows on the same basis.
  const MassBalanceMode first = outletstreams_[0]->representation();
  for (const Stream* outlet : outletstreams_) {
    requireInvariant(outlet->representation() == first, caller,
                     "outletstreams_[j]->representation() == outletstreams_[0]->representation()",
                     "Separator");
  }
  requireInvariant(first >= MassBalanceMode::Nx && first <= MassBalanceMode::Mw, caller,
                   "outletstreams_[0]->representation() <= MassBalanceMode::Mw", "Separator");
}

void Separator::calculateFlows_() {
  constexpr const char* self = "Separator::calculateFlows_";
  VUREX_TRACE(verbosity_, 4, self, "calculate outlet flows from splits");
  withCallerTrail(self, [&] {
    requireRepresentation_(self);
    const auto nc = static_cast<std::size_t>(NCOMPONENTS);
    for (std::size_t i = 0; i < outletstreams_.size(); ++i) {
      Phase::Mass& total = *outletstreams_[i]->totalPhase();
      Value& flow = total.totalFlow();
      // Flow and split total are summed up below and must start from zero at each calculation.
      flow.clear();
      outSplitTotal[i].clear();
      for (std::size_t j = 0; j < nc; ++j) {
        const Value s = clipped(outSplit[i][j]);
        VUREX_TRACE(verbosity_, 4, self, "outSplit[" << i << "][" << j << "] = " << s);
        // Flows of 2 and 6 with splits 0.5 and 0.25 give 1 + 1.5 = 2.5, and so fractions of 0.4
        // and 0.6.
        flow += mixedFlows_[j] * s;
        outSplitTotal[i] += s;
      }
      VUREX_TRACE(verbosity_, 4, self, "outletstreams_[" << i << "] = " << flow);
      VUREX_TRACE(verbosity_, 4, self, "outSplitTotal[" << i << "] = " << outSplitTotal[i]);
      for (std::size_t j = 0; j < nc; ++j) {
        const int k = static_cast<int>(j);
        // An outlet that receives nothing takes the mixture's composition, which avoids dividing
        // zero by zero and leaves its flash a usable composition.
        if (flow.value() == 0.0) {
          total.frac(k) = mixedFractions_[j];
        } else {
          total.frac(k) = mixedFlows_[j] * clipped(outSplit[i][j]) / flow;
        }
        VUREX_TRACE(verbosity_, 4, self,
                    outletstreams_[i]->tag() << "]:Tphase.x[" << j << "] = " << total.frac(k));
      }
    }
  });
}

void Separator::outletPressures_() {
  constexpr const char* self = "Separator::go";
  // The first outlet still holds the mixture here, so this step must run before calculateFlows_
  // overwrites it.
  const Stream& mixture = *outletstreams_[0];
  const Phase::MassMolarProperties* props = properties(mixture);
  // Without properties the volume flow is estimated with a density of 1000 kg/m3: 2 kg/s become
  // 0.002 m3/s.
  Value q =
      props != nullptr ? Value(props->vdot) : mixture.totalPhase()->mdot / Value(1000.0, "kg/m3");
  // Mixing leaves the volume flow of an empty mixture as it was.
  if (mixture.totalPhase()->totalFlow().value() == 0.0) q.clear();
  // Despite its name deltaPMax serves as the inlet pressure here, the value gather was given to
  // fill.
  const Value Pin = deltaPMax;
  if (option.value() == "S") {
    for (std::size_t i = 0; i < outletstreams_.size(); ++i) {
      Value& Pout = outletstreams_[i]->pressure;
      // A drop may take at most the share beta of the inlet pressure. With 10 bar, beta = 0.9 and
      // a drop of 9.5 bar the outlet is held at 1 bar.
      if (deltaPstream[i] > Pin * beta) {
        Pout = Pin * (1.0 - beta);
      } else {
        Pout = Pin - deltaPstream[i];
      }
      const Value drop = Pin - Pout;
      // deltaP becomes the largest drop of all outlets; the test for the first outlet discards the
      // value of the last calculation.
      if (i == 0 || drop > deltaP) deltaP = drop;
    }
    // Since deltaP is the largest drop, P is the lowest of the outlet pressures.
    P = Pin - deltaP;
    // An empty mixture (the first pass of a recycle) keeps the coefficient.
    if (q.value() != 0.0) flowcoefficient = deltaP / q / q;
    return;
  }
  pressureDrop(*this, option.value(), deltaP, deltaPMax, beta, deltaPMax, P, flowcoefficient, q,
               self);
  // Under the other options a single drop applies, so all outlets get the same pressure.
  for (std::size_t i = 0; i < outletstreams_.size(); ++i) {
    outletstreams_[i]->pressure = P;
    deltaPstream[i] = deltaP;
  }
}

// ---- go --------------------------------------------------------------------------------

void Separator::evaluate(int solutionMode, unsigned level) {
  constexpr const char* self = "Separator::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    resetErrors();
    setup_of();
    if (outletstreams_.empty()) return;
    // The representations are fixed by the stream types: test them before
    // anything is changed.
    requireRepresentation_(self);
    // The splits must add up before they are used, and the inlets play no part in this, so it
    // precedes the mixing.
    normalize_();
    Stream& mixture = *outletstreams_[0];
    gather(verbosity_, &mixture, connectedInlets(), deltaPMax, Tavg);
    if (const auto* props = properties(mixture)) {
      // The enthalpy flow of the mixture has to be taken now, while the first outlet still holds
      // it; the outlets' share is subtracted at the end.
      duty = mixture.totalPhase()->mdot * props->h;
    } else {
      duty.clear();
    }
    VUREX_TRACE(verbosity_, 4, self, "mixture " << mixture);
    Phase::Mass& mixed = *mixture.totalPhase();
    // Gathering only empty inlets leaves the mixture's component flows as
    // they were: nothing enters, so nothing is split.
    const bool empty = mixed.totalFlow().value() == 0.0;
    for (int j = 0; j < NCOMPONENTS; ++j) {
      const auto k = static_cast<std::size_t>(j);
      // These copies are what calculateFlows_ splits. Reading the mixture there instead would go
      // wrong after the first outlet had received its own flow.
      mixedFlows_[k] = mixed.flow(j);
      if (empty) mixedFlows_[k].clear();
      mixedFractions_[k] = mixed.frac(j);
    }
    // The pressures read the mixture in the first outlet and the flows replace it, so the two
    // calls cannot be swapped.
    outletPressures_();
    calculateFlows_();
    VUREX_TRACE(verbosity_, 4, self, "Flash outlet streams and compute duty");
    // Every outlet leaves at the unit's temperature T and at the pressure just set for it.
    for (Stream* outlet : outletstreams_) {
      outlet->temperature = T;
      outlet->setFlash(FlashMode::PT);
    }
    // Below mode 2 each outlet is estimated and solved here by itself; from 2 on only the
    // residuals are evaluated, at the outlets' present state.
    if (solutionMode < 2) {
      for (Stream* outlet : outletstreams_) {
        VUREX_TRACE(verbosity_, 4, self, "Calculate stream " << outlet->fullTag());
        outlet->flowoption = MassBalanceMode::entry(outlet->representation()).first;
        outlet->estimate(outlet->pressure, outlet->temperature);
        outlet->prepare_residuals();
        outlet->estimateFlash();
        outlet->go(solutionMode, static_cast<int>(level));
      }
    } else {
      VUREX_TRACE(verbosity_, 4, self, "Calculate local residuals");
      calculateResidualsLocal();
      for (Stream* outlet : outletstreams_) {
        VUREX_TRACE(verbosity_, 4, self, "Calculate stream " << outlet->fullTag());
        outlet->calculateX(outlet->representation());
      }
    }
    // This needs the outlets' enthalpies, so it follows their calculation. A positive duty means
    // that the mixture brought in more than the outlets carry off.
    subtractOutletEnthalpies(duty, outletstreams_, verbosity_);
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

void Separator::checkSecondLaw() {
  // An empty list means that the connection test did not succeed, so there is nothing to account
  // for.
  if (outletstreams_.empty()) return;
  Vurex::Units::EntropyAccount account;
  account.streamsOf(*this);
  addHeatRejected(account);
  // The pressure options may set an outlet above the lowest inlet.
  bool gasRaised = false;
  // One outlet with vapour above the inlet pressure is enough to name compression without work as
  // the cause in the report.
  for (Stream* outlet : outletstreams_)
    gasRaised = gasRaised || (outlet->pressure.value() > deltaPMax.value() &&
                              Vurex::Units::holdsVapour(*outlet));
  // The cause of unmixing is weighed against the account's generation, so all streams and the
  // rejected heat must be entered by now.
  account.report(*this, verbosity_, "Separator::go",
                 gasRaised ? std::string(Vurex::Units::gasCompressedWithoutWork)
                           : Vurex::Units::unmixingCause(Vurex::Units::unmixingEntropy(*this),
                                                         account.generation()));
}

void Separator::addHeatRejected(Vurex::Units::EntropyAccount& account) const {
  // The duty is entered as heat given off at the outlet temperature T, with the sign it has in
  // evaluate.
  if (!outletstreams_.empty()) account.heatRejected(duty.value(), T.value());
}
