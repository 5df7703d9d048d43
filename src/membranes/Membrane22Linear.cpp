// The two-side linear-average membrane module: construction on the
// two-couple exchanger, the closed-form permeation model before the
// exchanger's calculation and the stage cut after it.

#include "membranes/Membrane22Linear.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/MultiReactionTransfer.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <string>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// The exchanger configuration of the module where the caller gave none: a
// setting the caller passed is kept (and checked after construction).
Defaults withMembraneConfiguration(Defaults defaults) {
  defaults.setInteger("nmultiReactions", 1);
  defaults.setInteger("nStreams", 2);
  defaults.setString("embeddedTypemultiReactions[0]", "MultiReactionTransfer");
  return defaults;
}

const Phase::MassMolar& molarTotal(const Stream& stream, const char* caller) {
  return *my_cast<Phase::MassMolar*>(stream.totalPhase(), caller);
}

} // namespace

Membrane22Linear::Membrane22Linear(Defaults defaults, int id, Persistency* store, Node* parent,
                                   Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MultiExchanger(withMembraneConfiguration(defaults), id, store, parent, root),
      deltaPretentate("deltaPretentate", "Retentate compartment pressure drop", 0.0, "Pa", this),
      deltaPpermeate("deltaPpermeate", "Permeate compartment pressure drop", 0.0, "Pa", this),
      Tavg("Tavg", "Mol weighted average inlet temperature", 0.0, "K", this),
      stageCutEst("stageCutEst", "Estimated stage cut", 0.5, "", this),
      stageCut("stageCut", "Fraction of feed to permeate", 0.1, "", this),
      delta("delta", "Pressure ratio", 1.0, "", this),
      N("N", "feeds total mole flow", 0.0, "kmol/s", this) {
  constexpr const char* self = "Membrane22Linear::Membrane22Linear";
  VUREX_TRACE(verbosity_, 3, self, "Entered with " << id << " and options " << defaults);
  // Everything below takes two couples and a first multi-phase reaction.
  if (nStreams.value() != 2) {
    const std::string text = "integer option nStreams = " + std::to_string(nStreams.value()) +
                             " unsupported, 2 required";
    throw ErrorRunTime(self, text.c_str());
  }
  if (multiReactions.empty()) {
    const std::string text =
        "integer option nmultiReactions = " + std::to_string(nmultiReactions.value()) +
        " unsupported, at least 1 required";
    throw ErrorRunTime(self, text.c_str());
  }
  withCallerTrail(self, [&] {
    for (Quantity* q :
         {&deltaPretentate, &deltaPpermeate, &Tavg, &stageCutEst, &stageCut, &delta, &N})
      addQuantity(*q);
    addComponentVector(permeance, "permeance", "Permeance for each component", Value(1.0, "GPU"));
    addComponentVector(permeationFactor, "permeationFactor", "Permeation factor for each component",
                       Value(1.0));
    addComponentVector(lambda, "lambda", "average feed molar fraction", Value(1.0));

    option = std::string("Ts");
    for (Quantity& u : U)
      u = Value(0.01, "W/(m2*K)");

    for (Quantity* q : {&N, &A, &deltaPretentate, &deltaPpermeate, &stageCutEst})
      q->setInput();
    for (Quantity& q : permeance)
      q.setInput();
    for (Quantity* q : {&stageCut, &stageCutEst, &delta})
      q->setOutput();
    for (std::vector<Quantity>* v : {&permeationFactor, &lambda}) {
      for (Quantity& q : *v)
        q.setOutput();
    }

    registerSynonym("retein", "in1");
    registerSynonym("permin", "in2");
    registerSynonym("reteout", "out1");
    registerSynonym("permout", "out2");
  });
  transfer_ = my_cast<MultiReactionTransfer*>(multiReactions.front(), self);
  for (Quantity& share : transfer_->theta) {
    share.clearInput();
    share.setOutput();
  }
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

Membrane22Linear::~Membrane22Linear() = default;

const std::string& Membrane22Linear::type() const {
  static const std::string name = "Membrane22Linear";
  return name;
}

void Membrane22Linear::go(int solutionMode, unsigned level) {
  constexpr const char* self = "Membrane22Linear::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    pre_calculate();
    MultiExchanger::go(solutionMode, level);
    post_calculate();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
  incrementCalculations();
}

void Membrane22Linear::pre_calculate() {
  constexpr const char* self = "Membrane22Linear::pre_calculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    deltaP[0] = deltaPretentate;
    deltaP[1] = deltaPpermeate;

    const auto& s1 = *my_cast<Stream*>(inlet(0), self);
    const auto& s2 = *my_cast<Stream*>(inlet(1), self);
    const Phase::MassMolar& in1 = molarTotal(s1, self);
    const Phase::MassMolar& in2 = molarTotal(s2, self);

    // Mean pressures of linear profiles from inlet to outlet.
    const Value P1 = s1.pressure - deltaPretentate / 2.0;
    const Value P2 = s2.pressure - deltaPpermeate / 2.0;
    noPermeatePressure_ = !(P2.value() > 0.0);
    if (noPermeatePressure_)
      delta = Value(0.0);
    else
      delta = P1 / P2;

    N = in1.ndot + in2.ndot;
    const double N1 = in1.ndot.value();
    const double N2 = in2.ndot.value();
    const double total = N.value();
    // Plain weights: "Tavg" follows the inlet temperatures only.
    if (total == 0.0) {
      Tavg = referenceTemperature;
    } else {
      Tavg.clear();
      Tavg += s1.temperature * N1;
      Tavg += s2.temperature * N2;
      Tavg /= total;
    }
    // The transfer bypasses without flow on either side and keeps the rates
    // of its last calculation (or of its construction), which the exchanger
    // would still add to the outlets: nothing may move, so they are cleared.
    if (!(N1 > 0.0) && !(N2 > 0.0)) clearTransfer_();

    VUREX_TRACE(verbosity_, 5, self, "stageCutEst = " << stageCutEst);
    const bool flowing = total > 0.0;
    const Value& S = stageCutEst;
    const Value rest = 1.0 - S;
    for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i) {
      Value& f = permeationFactor[i];
      if (flowing && !noPermeatePressure_)
        f = permeance[i] * A * P2 / N;
      else
        f = Value(0.0);
      const Value both = in1.ndotcomps[i] + in2.ndotcomps[i];
      if (flowing)
        lambda[i] = both / N;
      else
        lambda[i] = Value(0.0);

      Quantity& theta = transfer_->theta[i];
      if (!flowing || !(both.value() > 0.0)) {
        theta = Value(0.5);
      } else if (f.value() == 0.0) {
        // Nothing crosses: the sweep's share stays on the permeate side.
        theta = in2.ndotcomps[i] / both;
      } else if (S.value() == 0.0) {
        // The limit of the formula, where 1 / S would spoil the derivatives.
        theta = Value(0.0);
      } else {
        const Value& x1 = in1.x[i];
        const Value& x2 = in2.x[i];
        theta = (lambda[i] + rest * x1 - rest * x2 / delta +
                 2.0 * rest * in2.ndot * x2 / (N * f * delta)) /
                (lambda[i] * (1.0 + rest / delta * (2.0 / f + 1.0 / S)));
      }
      VUREX_TRACE(verbosity_, 5, self, "theta[" << i << "] = " << theta.scalar().toString());
      VUREX_TRACE(verbosity_, 5, self, "permeationFactor[" << i << "] = " << f.scalar().toString());
    }
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void Membrane22Linear::clearTransfer_() {
  for (const auto& result : transfer_->phases) {
    for (Quantity& rate : result->ndotcomps)
      rate.clear();
    result->calculateX(Vurex::Utility::MassBalanceMode::N);
  }
}

void Membrane22Linear::post_calculate() {
  constexpr const char* self = "Membrane22Linear::post_calculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // The exchanger cleared the errors since pre_calculate ran.
    if (noPermeatePressure_) addError("mean permeate pressure must be greater than 0");
    stageCut.clear();
    for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i)
      stageCut += lambda[i] * transfer_->theta[i];
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void Membrane22Linear::calculateResidualsLocal() {
  constexpr const char* self = "Membrane22Linear::calculateResidualsLocal";
  VUREX_TRACE(verbosity_ + objectiveVerbosity(), 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] { MultiExchanger::calculateResidualsLocal(); });
}

void Membrane22Linear::setup_of() {
  if (setupDone_) return;
  MultiExchanger::setup_of();
  setupDone_ = true;
}
