// The two-side membrane modules' common part: construction on the
// two-couple exchanger, the feeds' mean pressures, flows and fractions
// before the exchanger's calculation and the stage cut after it.

#include "membranes/TwoSideMembrane.h"

#include "membranes/Membrane22Linear.h"
#include "membranes/Membrane22Rtsc.h"
#include "membranes/MembraneCascade22.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/MultiReactionTransfer.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

#include <string>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

const Phase::MassMolar& molarTotal(const Stream& stream, const char* caller) {
  return *my_cast<Phase::MassMolar*>(stream.totalPhase(), caller);
}
} // namespace

TwoSideMembrane::TwoSideMembrane(Defaults defaults, int id, Persistency* store, Node* parent,
                                 Node* root, const OperationNames& names, bool requireInlets)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MultiExchanger(defaults, id, store, parent, root), names_(names),
      requireInlets_(requireInlets) {}

TwoSideMembrane::~TwoSideMembrane() = default;

Defaults TwoSideMembrane::withModuleConfiguration(Defaults defaults, GivenSettings given) {
  const bool keep = given == GivenSettings::kept;
  const auto integer = keep ? &Defaults::setInteger : &Defaults::replaceInteger;
  const auto text = keep ? &Defaults::setString : &Defaults::replaceString;
  (defaults.*integer)("nmultiReactions", 1);
  (defaults.*integer)("nStreams", 2);
  (defaults.*text)("embeddedTypemultiReactions[0]", "MultiReactionTransfer");
  return defaults;
}

void TwoSideMembrane::setUpModule_() {
  addComponentVector(permeance, "permeance", "Permeance for each component", Value(1.0, "GPU"));
  for (const Quantity& q : permeance)
    boundInput(q, Range::positive);
  addComponentVector(permeationFactor, "permeationFactor", "Permeation factor for each component",
                     Value(1.0));
  addComponentVector(lambda, "lambda", "average feed molar fraction", Value(1.0));

  configureExchanger_();
  flagQuantities_();

  registerSynonym("retein", "in1");
  registerSynonym("reteout", "out1");
  registerSynonym("permin", "in2");
  registerSynonym("permout", "out2");
}

void TwoSideMembrane::configureExchanger_() {
  option = std::string("Ts");
  // A feed may enter at the wall temperature (the sweep of a counter-current
  // cascade does): the clipped log mean stays differentiable through a zero
  // approach, where the plain one has a constant value and no derivative.
  MTDoption = std::string("LmtdClipped");
  for (Quantity& u : U)
    u = Value(0.01, "W/(m2*K)");
}

void TwoSideMembrane::flagQuantities_() {
  A.setInput();
  for (Quantity& q : permeance)
    q.setInput();
  for (std::vector<Quantity>* v : {&permeationFactor, &lambda}) {
    for (Quantity& q : *v)
      q.setOutput();
  }
}

void TwoSideMembrane::bindTransfer_(Model* reaction, const char* caller) {
  transfer_ = my_cast<MultiReactionTransfer*>(reaction, caller);
  for (Quantity& share : transfer_->theta) {
    share.clearInput();
    share.setOutput();
  }
}

void TwoSideMembrane::evaluate(int solutionMode, unsigned level) {
  const char* const self = names_.go;
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    if (requireInlets_ && (!inletConnected(0) || !inletConnected(1))) {
      resetErrors();
      addError("no inlet connected, nothing to do");
      return;
    }
    pre_calculate(solutionMode);
    MultiExchanger::evaluate(solutionMode, level);
    post_calculate();
    incrementCalculations();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void TwoSideMembrane::pre_calculate(int solutionMode) {
  const char* const self = names_.preCalculate;
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    deltaP[0] = deltaPretentate;
    deltaP[1] = deltaPpermeate;

    const auto& r = *my_cast<Stream*>(inlet(0), self);
    const auto& p = *my_cast<Stream*>(inlet(1), self);
    const Phase::MassMolar& rt = molarTotal(r, self);
    const Phase::MassMolar& pt = molarTotal(p, self);

    // Mean pressures of linear profiles from inlet to outlet; without a
    // positive permeate pressure nothing permeates.
    const Value Pr = r.pressure - deltaPretentate / 2.0;
    const Value Pp = p.pressure - deltaPpermeate / 2.0;
    noPermeatePressure_ = !(Pp.value() > 0.0);
    if (noPermeatePressure_)
      delta = Value(0.0);
    else
      delta = Pr / Pp;

    N = rt.ndot + pt.ndot;
    const double nr = rt.ndot.value();
    const double np = pt.ndot.value();
    const double total = N.value();
    // Plain weights: "Tavg" follows the inlet temperatures only.
    if (total == 0.0)
      Tavg = referenceTemperature;
    else
      Tavg = (r.temperature * nr + p.temperature * np) / total;

    // The transfer bypasses without flow on either side and keeps the rates
    // of its last calculation (or of its construction), which the exchanger
    // would still add to the outlets: nothing may move, so they are cleared.
    if (!(nr > 0.0) && !(np > 0.0)) clearTransfer_();

    const bool flowing = total > 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i) {
      if (flowing && !noPermeatePressure_)
        permeationFactor[i] = permeance[i] * A * Pp / N;
      else
        permeationFactor[i] = Value(0.0);
      if (flowing)
        lambda[i] = (rt.ndotcomps[i] + pt.ndotcomps[i]) / N;
      else
        lambda[i] = Value(0.0);
    }
    const Feeds feeds{rt, pt, flowing};
    if (solutionMode == 1) startSequentialPass_(feeds);
    setShares_(feeds, self);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void TwoSideMembrane::startSequentialPass_(const Feeds&) {}

void TwoSideMembrane::clearTransfer_() {
  for (const auto& result : transfer_->phases) {
    for (Quantity& rate : result->ndotcomps)
      rate.clear();
    result->calculateX(Vurex::Utility::MassBalanceMode::N);
  }
}

void TwoSideMembrane::post_calculate() {
  const char* const self = names_.postCalculate;
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // The exchanger cleared the errors since pre_calculate ran.
    if (noPermeatePressure_) addError("mean permeate pressure must be greater than 0");
    reportBoundedTransfer_();
    if (const std::string error = stageCutBoundError_(); !error.empty()) addError(error);
    // Both ratios as the streams carry them: the transfer actually applied,
    // after any bounding, moved `moved` onto the sweep.
    Value cut(0.0);
    Value share(0.0);
    if (N.value() > 0.0) {
      const auto& feed = molarTotal(*my_cast<Stream*>(inlet(0), self), self);
      const auto& sweep = molarTotal(*my_cast<Stream*>(inlet(1), self), self);
      Value permeate = sweep.ndot;
      Value moved(0.0, sweep.ndot.units());
      for (const Quantity& gain : transfer_->phases[1]->ndotcomps) {
        permeate += gain;
        moved += gain;
      }
      share = permeate / N;
      if (feed.ndot.value() > 0.0) cut = moved / feed.ndot;
    }
    stageCut = cut;
    permeateShare_ = share;
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void TwoSideMembrane::reportBoundedTransfer_() {
  const int c = transfer_->limitingComponent();
  if (c < 0) return;
  // The path below the case, as the case's messages name its units.
  std::string path = tag();
  for (const Persistent* p = parent(); p != nullptr && p->parent() != nullptr && p->parent() != p;
       p = p->parent())
    path = p->tag() + ":" + path;
  const int side = transfer_->limitingSide();
  addError("permeation of " + components[c]->name() + " exceeds its " +
           (side == 0 ? "feed" : "sweep") + " in " + path + ": " + boundAdvice_(side));
}

std::string TwoSideMembrane::boundAdvice_(int) const {
  // Only a stage of a multi-stage module has stages to add.
  const Persistent* module = parent();
  const bool staged = dynamic_cast<const MembraneCascade22<Membrane22Rtsc>*>(module) != nullptr ||
                      dynamic_cast<const MembraneCascade22<Membrane22Linear>*>(module) != nullptr;
  return staged ? "stage too large for its permeation model (more stages or less area)"
                : "module too large for its permeation model (less area)";
}
