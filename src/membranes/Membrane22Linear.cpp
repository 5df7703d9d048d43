// The two-side linear-average membrane module: construction on the
// two-couple exchanger and the closed-form permeation model's shares.

#include "membranes/Membrane22Linear.h"

#include "membranes/StageCutStart.h"

#include "vurex/components/ListComponents.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/units/MultiReactionTransfer.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <sstream>
#include <string>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// The weight of a compartment's inlet fraction in its bounded mean: with
// u its inlet's share of both feeds and g its permeation factor (f_i delta
// on the retentate side, f_i on the permeate side), the stage is
// mu = g / u relaxation lengths long for that component, and the weight
// 1 / (2^4 + mu^4)^(1/4) is the trapezoid's 1/2 to within mu^4 / 512 in a
// short stage and tends to the exact exponential profile's 1 / mu in a long
// one, always below both. Written in u and g, an inlet without flow gets the
// weight 0.
Value inletWeight(const Value& u, const Value& g) {
  const Value u2 = u * u;
  const Value g2 = g * g;
  return u / sqrt(sqrt(16.0 * u2 * u2 + g2 * g2));
}

const TwoSideMembrane::OperationNames operationNames{
    .go = "Membrane22Linear::go",
    .preCalculate = "Membrane22Linear::pre_calculate",
    .postCalculate = "Membrane22Linear::post_calculate",
};
} // namespace

Membrane22Linear::Membrane22Linear(Defaults defaults, int id, Persistency* store, Node* parent,
                                   Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      TwoSideMembrane(withModuleConfiguration(defaults, GivenSettings::kept), id, store, parent,
                      root, operationNames, false) {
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
    drivingForce = retrieveString(defaults, id, store, drivingForce.tag(), drivingForce.value());
    if (drivingForce.value() == "mean")
      driving_ = Driving::mean;
    else if (drivingForce.value() == "outlet")
      driving_ = Driving::outlet;
    else if (drivingForce.value() == "bounded")
      driving_ = Driving::bounded;
    else {
      const std::string text = "string option drivingForce = " + drivingForce.value() +
                               " unsupported, mean, outlet or bounded required";
      throw ErrorRunTime(self, text.c_str());
    }
    setUpModule_();
    // The estimate is set by the caller and closed by the holding flowsheet.
    stageCutEst.setInput();
    stageCutEst.setOutput();
  });
  bindTransfer_(multiReactions.front(), self);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

Membrane22Linear::~Membrane22Linear() = default;

void Membrane22Linear::setShares_(const Feeds& feeds, const char* caller) {
  VUREX_TRACE(verbosity_, 5, caller, "stageCutEst = " << stageCutEst);
  for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i) {
    Quantity& theta = transfer().theta[i];
    theta = componentShare_(i, stageCutEst, feeds);
    VUREX_TRACE(verbosity_, 5, caller, "theta[" << i << "] = " << theta.scalar().toString());
    VUREX_TRACE(verbosity_, 5, caller,
                "permeationFactor[" << i << "] = " << permeationFactor[i].scalar().toString());
  }
  boundCutError_ = boundCutVerdict_(feeds);
}

Value Membrane22Linear::componentShare_(std::size_t i, const Value& S, const Feeds& feeds) const {
  const Phase::MassMolar& in1 = feeds.retentate;
  const Phase::MassMolar& in2 = feeds.permeate;
  const Value rest = 1.0 - S;
  const Value& f = permeationFactor[i];
  const Value both = in1.ndotcomps[i] + in2.ndotcomps[i];
  if (!feeds.flowing || !(both.value() > 0.0)) return Value(0.5);
  // Nothing crosses: the sweep's share stays on the permeate side.
  if (f.value() == 0.0) return in2.ndotcomps[i] / both;
  // The limit of the formula, where 1 / S would spoil the derivatives.
  if (S.value() == 0.0) return Value(0.0);
  const Value& x1 = in1.x[i];
  const Value& x2 = in2.x[i];
  switch (driving_) {
  case Driving::outlet:
    return (lambda[i] + rest * in2.ndot * x2 / (N * f * delta)) /
           (lambda[i] * (1.0 + rest / delta * (1.0 / f + 1.0 / S)));
  case Driving::mean:
    return (lambda[i] + rest * x1 - rest * x2 / delta +
            2.0 * rest * in2.ndot * x2 / (N * f * delta)) /
           (lambda[i] * (1.0 + rest / delta * (2.0 / f + 1.0 / S)));
  case Driving::bounded: {
    const Value u1 = in1.ndot / N;
    const Value u2 = in2.ndot / N;
    const Value a = inletWeight(u1, f * delta);
    const Value b = inletWeight(u2, f);
    return (rest * u2 * x2 / (f * delta) + a * rest * x1 + (1.0 - a) * lambda[i] -
            b * rest * x2 / delta) /
           (lambda[i] * (rest / (f * delta) + (1.0 - a) + (1.0 - b) * rest / (delta * S)));
  }
  }
  return Value(0.0);
}

double Membrane22Linear::permeateShareAt_(double S, const Feeds& feeds) const {
  double share = 0.0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i)
    share += lambda[i].value() * componentShare_(i, Value(S), feeds).value();
  return share;
}

std::string Membrane22Linear::boundCutVerdict_(const Feeds& feeds) const {
  const double S = stageCutEst.value();
  const double probe = Vurex::Units::UnitSolverTolerances::stageCutProbe;
  // The closure S = permeateShare(S) is met at 0 (nothing moves) and at 1
  // (everything moves) whatever the stage. Next to 0 the closure is nearly
  // S times its slope there, which a solve meets to its tolerance at an
  // estimate a rounding above 0: an estimate within the probe of a bound
  // sits on that bound's root.
  const bool low = S >= 0.0 && S <= probe;
  const bool high = S >= 1.0 - probe && S <= 1.0;
  if (!feeds.flowing || !(delta.value() > 0.0) || !(low || high)) return {};
  // Either root is the stage's answer only where the closure, probed just
  // inside, does not lead away from it.
  const double inside = low ? probe : 1.0 - probe;
  const double share = permeateShareAt_(inside, feeds);
  if (low ? !(share > inside) : !(share < inside)) return {};
  std::ostringstream message;
  message << (low ? "dead stage: stage cut " : "full stage: stage cut ") << S
          << " at a pressure ratio of " << delta.value() << ", where the stage-cut closure gives "
          << share << " at an estimate of " << inside;
  return message.str();
}

double Membrane22Linear::closureRoot_(const Feeds& feeds) const {
  if (!feeds.flowing || !(delta.value() > 0.0)) return 0.0;
  const auto excess = [&](double S) { return permeateShareAt_(S, feeds) / S - 1.0; };
  // At exactly 0 and 1 the closure holds whatever the stage: probed just
  // inside, as the dead and full stages are judged.
  const double probe = Vurex::Units::UnitSolverTolerances::stageCutProbe;
  if (!(excess(probe) > 0.0)) return 0.0;
  if (excess(1.0 - probe) >= 0.0) return 1.0;
  return closureRoot(excess, probe, 1.0 - probe);
}

void Membrane22Linear::startSequentialPass_(const Feeds& feeds) {
  if (!ownStart_) return;
  if (const double root = closureRoot_(feeds); root > 0.0) stageCutEst = Value(root);
}

bool Membrane22Linear::startFromOwnAnswer(bool on) {
  ownStart_ = on;
  return true;
}

std::string Membrane22Linear::boundAdvice_(int side) const {
  // The outlet and bounded driving forces keep every share within the feeds
  // for an estimate between 0 and 1, however large the stage: only an
  // estimate outside bounds them, which more stages do not mend.
  const double S = stageCutEst.value();
  if (driving_ != Driving::mean && !(S > 0.0 && S < 1.0)) {
    std::ostringstream advice;
    advice << "stage-cut estimate " << S << " outside 0 to 1 (drivingForce " << drivingForce.value()
           << " keeps the stage within its feeds otherwise)";
    return advice.str();
  }
  if (side == 1 && driving_ == Driving::mean)
    return "linear average beyond its range next to a sweep of another composition "
           "(drivingForce bounded or outlet)";
  return TwoSideMembrane::boundAdvice_(side);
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

std::string Membrane22Linear::unsoundStart() const {
  return stageCutStart(stageCutEst);
}
