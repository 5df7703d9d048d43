// The two-side RTSC membrane module: construction on the two-couple
// exchanger, the permeation model before the exchanger's calculation and
// the stage cut after it.

#include "membranes/Membrane22Rtsc.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/MultiReactionTransfer.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <utility>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// The exchanger configuration of the module, whatever the caller passed.
Defaults membraneConfiguration(Defaults defaults) {
  defaults.replaceInteger("nmultiReactions", 1);
  defaults.replaceInteger("nStreams", 2);
  defaults.replaceString("embeddedTypemultiReactions[0]", "MultiReactionTransfer");
  return defaults;
}

const Phase::MassMolar& molarTotal(const Stream& stream, const char* caller) {
  return *my_cast<Phase::MassMolar*>(stream.totalPhase(), caller);
}

} // namespace

Membrane22Rtsc::Membrane22Rtsc(Defaults defaults, int id, Persistency* store, Node* parent,
                               Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MultiExchanger(membraneConfiguration(defaults), id, store, parent, root),
      stageCut("stageCut", "Fraction of feed to permeate", 0.1, "", this),
      delta("delta", "Pressure ratio", 1.0, "", this),
      N("N", "feeds total mole flow", 0.0, "kmol/s", this),
      deltaPretentate("deltaPretentate", "Retentate compartment pressure drop", 0.0, "Pa", this),
      deltaPpermeate("deltaPpermeate", "Permeate compartment pressure drop", 0.0, "Pa", this),
      Tavg("Tavg", "Mol weighted average inlet temperature", 0.0, "K", this) {
  constexpr const char* self = "Membrane22Rtsc::Membrane22Rtsc";
  VUREX_TRACE(verbosity_, 3, self, "Entered with " << id << " and options " << defaults);
  withCallerTrail(self, [&] {
    addComponentVector(permeance, "permeance", "Permeance for each component", Value(1.0, "GPU"));
    for (Quantity* q : {&stageCut, &delta, &N, &deltaPretentate, &deltaPpermeate, &Tavg})
      addQuantity(*q);
    addComponentVector(permeationFactor, "permeationFactor", "Permeation factor for each component",
                       Value(1.0));
    addComponentVector(lambda, "lambda", "average feed molar fraction", Value(1.0));

    option = std::string("Ts");
    for (Quantity& u : U)
      u = Value(0.01, "W/(m2*K)");

    for (Quantity* q : {&N, &A, &deltaPretentate, &deltaPpermeate})
      q->setInput();
    for (Quantity& q : permeance)
      q.setInput();
    stageCut.setOutput();
    delta.setOutput();
    for (std::vector<Quantity>* v : {&permeationFactor, &lambda}) {
      for (Quantity& q : *v)
        q.setOutput();
    }

    registerSynonym("retein", "in1");
    registerSynonym("reteout", "out1");
    registerSynonym("permin", "in2");
    registerSynonym("permout", "out2");

    transfer_ = my_cast<MultiReactionTransfer*>(multiReactions.at(0), self);
    for (Quantity& share : transfer_->theta) {
      share.clearInput();
      share.setOutput();
    }
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

Membrane22Rtsc::~Membrane22Rtsc() = default;

const std::string& Membrane22Rtsc::type() const {
  static const std::string name = "Membrane22Rtsc";
  return name;
}

void Membrane22Rtsc::go(int solutionMode, unsigned level) {
  constexpr const char* self = "Membrane22Rtsc::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    if (!inletConnected(0) || !inletConnected(1)) {
      resetErrors();
      addError("no inlet connected, nothing to do");
      return;
    }
    pre_calculate();
    MultiExchanger::go(solutionMode, level);
    post_calculate();
    incrementCalculations();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void Membrane22Rtsc::pre_calculate() {
  constexpr const char* self = "Membrane22Rtsc::pre_calculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    deltaP[0] = deltaPretentate;
    deltaP[1] = deltaPpermeate;

    const auto& r = *my_cast<Stream*>(inlet(0), self);
    const auto& p = *my_cast<Stream*>(inlet(1), self);
    const Phase::MassMolar& rt = molarTotal(r, self);
    const Phase::MassMolar& pt = molarTotal(p, self);

    const Value Pp = p.pressure - deltaPpermeate / 2.0;
    const Value Pr = r.pressure - deltaPretentate / 2.0;
    // Without a positive permeate pressure nothing permeates.
    noPermeatePressure_ = !(Pp.value() > 0.0);
    if (noPermeatePressure_)
      delta = Value(0.0);
    else
      delta = Pr / Pp;

    N = rt.ndot + pt.ndot;
    const double nr = rt.ndot.value();
    const double np = pt.ndot.value();
    const double total = N.value();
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
      const Value both = rt.ndotcomps[i] + pt.ndotcomps[i];
      if (flowing)
        lambda[i] = both / N;
      else
        lambda[i] = Value(0.0);
      Quantity& theta = transfer_->theta[i];
      if (both.value() > 0.0)
        theta = (pt.ndotcomps[i] + N * permeationFactor[i] * (delta * rt.x[i] - pt.x[i])) / both;
      else
        theta = Value(0.5);
      VUREX_TRACE(verbosity_, 5, self, "theta[" << i << "] = " << theta);
      VUREX_TRACE(verbosity_, 5, self, "permeationFactor[" << i << "] = " << permeationFactor[i]);
    }
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void Membrane22Rtsc::clearTransfer_() {
  for (const auto& result : transfer_->phases) {
    for (Quantity& rate : result->ndotcomps)
      rate.clear();
    result->calculateX(Vurex::Utility::MassBalanceMode::N);
  }
}

void Membrane22Rtsc::post_calculate() {
  constexpr const char* self = "Membrane22Rtsc::post_calculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // The exchanger cleared the errors since pre_calculate ran.
    if (noPermeatePressure_) addError("mean permeate pressure must be greater than 0");
    Value cut(0.0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i)
      cut += lambda[i] * transfer_->theta[i];
    stageCut = cut;
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
