// The pipe: geometry, velocity, friction and holdup, the pressure drops and
// the flash drum that produces the outlet.

#include "vurex/units/Pipe.h"

#include "vurex/units/EntropyGeneration.h"

#include "vurex/core/Engineering.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/Mass.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <cmath>
#include <optional>
#include <sstream>

using Vurex::Value;
using Vurex::Units::beggsBrillFlow;
using Vurex::Units::FlowPattern;
using Vurex::Units::gasOnlyHoldup;
using Vurex::Units::homogeneousFlow;
using Vurex::Units::patternName;
using Vurex::Units::TwoPhaseFlowInputs;
using Vurex::Units::TwoPhaseFlowResult;
using Vurex::Utility::PhaseType;
using Vurex::Utility::withCallerTrail;

namespace {

// Calculates the pressure drop of a pipe from its one inlet and lets the flash drum produce the
// outlet at that drop. The evaluation checks the inputs, derives the geometry and velocity,
// chooses a friction model by the inlet's phases, sums the frictional and gravitational drops and
// only then runs the drum. The flow models take the inlet, velocity and geometry from members and
// leave density, Reynolds number, friction factor and holdup in members, so they must run after
// the former are set and before the drops are formed. The last two methods serve the entropy
// account and read the outlet.
constexpr const char* goName = "Pipe::go";

Phase::MassMolarProperties& phaseOf(Stream& stream, const std::string& tag) {
  return *my_cast<Phase::MassMolarProperties*>(&stream.at(tag), goName);
}

bool finite(const Value& x) {
  return std::isfinite(x.value());
}

// x, or 0 with x's units when x is not finite.
void zeroUnlessFinite(Value& x) {
  if (!finite(x)) x.clear();
}
} // namespace

// Model is a virtual base, so the most derived class builds it: in a plain Pipe the arguments
// given here count, and those FlashDrum would pass on to Model are ignored.
Pipe::Pipe(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlashDrum(defaults, id, store, parent, root), PipeBase() {
  constexpr const char* self = "Pipe::Pipe";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
}

Pipe::~Pipe() {
  constexpr const char* self = "Pipe::~Pipe";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id());
  VUREX_TRACE(verbosity_, 3, self, "Done");
}

void Pipe::calculate(int level) {
  // The level becomes unsigned, so it must not be negative: -1 would turn into the largest
  // unsigned number.
  run(1, static_cast<unsigned>(level));
}

void Pipe::setup() {
  vhConcentrated.setOutput();
}

// ---- friction and holdup ------------------------------------------------------------------

void Pipe::singlePhase_(Phase::MassMolarProperties& total) {
  // Every phase type other than vapour counts as a pipe full of liquid.
  hL = Value(total.phaseType() == PhaseType::vapor ? 0.0 : 1.0);
  rho = total.rho;
  const Value mu = total.mu(inlet_->pressure, inlet_->temperature);
  // Equal to rho v di / mu, as mdot = rho v At. With mdot 2 kg/s, di 0.1 m, At 0.00785 m2 and mu
  // 0.001 Pa s, Re is about 25 500.
  Re = total.mdot * di / (mu * At);
  f = frictionFactor(Re, ed);
}

// Fills the inputs from the inlet's phases, runs one of three paths and copies the result to the
// members. Returns false if any of the four results was not finite; that one is then stored as 0,
// so no NaN reaches the pressure drops.
bool Pipe::twoPhase_(Phase::MassMolarProperties& total, bool homogeneous) {
  Phase::MassMolarProperties& liquid = phaseOf(*inlet_, "Lphase");
  Phase::MassMolarProperties& vapour = phaseOf(*inlet_, "Vphase");
  const Value& P = inlet_->pressure;
  const Value& T = inlet_->temperature;
  const Value qV = vapour.vdot;
  // The liquid is what the vapour leaves of the total, so a second liquid phase would be counted
  // in.
  const Value qL = total.vdot - vapour.vdot;
  TwoPhaseFlowInputs in;
  // Liquid share of the volume flow without slip: qL 2 and qV 8 give 0.2. The sum is the total
  // volume flow, which the caller has tested to be nonzero.
  in.lambda = qL / (qL + qV);
  in.theta = theta;
  in.rhoMixture = total.rho;
  in.rhoVapour = vapour.rho;
  in.muV = vapour.mu(P, T);
  in.v = v;
  in.di = di;
  in.At = At;
  in.ed = ed;
  in.mdot = total.mdot;
  TwoPhaseFlowResult out;
  if (homogeneous) {
    in.muL = liquid.mu(P, T);
    out = homogeneousFlow(in);
    VUREX_TRACE(verbosity_, 4, goName, "qL = " << qL);
    VUREX_TRACE(verbosity_, 4, goName, "qV = " << qV);
    VUREX_TRACE(verbosity_, 4, goName, "muL = " << in.muL);
    VUREX_TRACE(verbosity_, 4, goName, "muV = " << in.muV);
    VUREX_TRACE(verbosity_, 4, goName, "hL = " << out.hL);
    VUREX_TRACE(verbosity_, 4, goName, "muM = " << out.muM);
    VUREX_TRACE(verbosity_, 4, goName, "Re = " << out.Re);
    VUREX_TRACE(verbosity_, 4, goName, "f = " << out.f);
  } else if (in.lambda.value() < gasOnlyHoldup) {
    // With so little liquid, its viscosity and surface tension are not evaluated, and Fr, muL and
    // NLv stay unset in the inputs.
    out = beggsBrillFlow(in);
  } else {
    // Froude number: v 2 m/s in a 0.1 m bore gives 4 / (9.81 * 0.1), about 4.1.
    in.Fr = v * v / (Value(gravity, "m/s2") * di);
    const Value mdotL = total.mdot - vapour.mdot;
    // The fixed density stands in where there is no liquid flow to divide by.
    const Value rhoL = qL.value() > 0.0 ? mdotL / qL : Value(1000.0, "kg/m3");
    in.muL = liquid.mu(P, T);
    const Value vSL = qL / At;
    const Value sigma = liquid.sigma(P, T);
    const Value vSL2 = vSL * vSL;
    // Liquid velocity number, with the velocity taken to the fourth power under the root. For vSL
    // 1 m/s, rhoL 1000 kg/m3 and sigma 0.072 N/m it is about 6.1.
    in.NLv = pow(rhoL * vSL2 * vSL2 / (Value(gravity, "m/s2") * sigma), 0.25);
    out = beggsBrillFlow(in);
    traceBeggsBrill_(in, out, qL, qV, rhoL, sigma);
  }
  rho = out.rho;
  Re = out.Re;
  f = out.f;
  hL = out.hL;
  bool allFinite = true;
  for (Quantity* q : {&rho, &Re, &f, &hL}) {
    // Test before clearing: once a result is set to 0 it would pass as finite and the failure
    // would be lost.
    allFinite = allFinite && finite(*q);
    zeroUnlessFinite(*q);
  }
  return allFinite;
}

void Pipe::traceBeggsBrill_(const TwoPhaseFlowInputs& in, const TwoPhaseFlowResult& out,
                            const Value& qL, const Value& qV, const Value& rhoL,
                            const Value& sigma) {
  VUREX_TRACE(verbosity_, 4, goName, patternName(out.pattern));
  VUREX_TRACE(verbosity_, 4, goName, "qL = " << qL);
  VUREX_TRACE(verbosity_, 4, goName, "qV = " << qV);
  VUREX_TRACE(verbosity_, 4, goName, "Fr = " << in.Fr);
  VUREX_TRACE(verbosity_, 4, goName, "rhoL = " << rhoL);
  VUREX_TRACE(verbosity_, 4, goName, "rhoV = " << in.rhoVapour);
  VUREX_TRACE(verbosity_, 4, goName, "muL = " << in.muL);
  VUREX_TRACE(verbosity_, 4, goName, "muV = " << in.muV);
  VUREX_TRACE(verbosity_, 4, goName, "sigma = " << sigma);
  VUREX_TRACE(verbosity_, 4, goName, "NLv = " << in.NLv);
  VUREX_TRACE(verbosity_, 4, goName, "lambda = " << in.lambda);
  VUREX_TRACE(verbosity_, 4, goName, "L1 = " << out.L1);
  VUREX_TRACE(verbosity_, 4, goName, "L2 = " << out.L2);
  VUREX_TRACE(verbosity_, 4, goName, "hL0 = " << out.hL0);
  VUREX_TRACE(verbosity_, 4, goName, "psi = " << out.psi);
  VUREX_TRACE(verbosity_, 4, goName, "hL = " << out.hL);
  VUREX_TRACE(verbosity_, 4, goName, "muM = " << out.muM);
  VUREX_TRACE(verbosity_, 4, goName, "Re = " << out.Re);
  VUREX_TRACE(verbosity_, 4, goName, "fns = " << out.fns);
  VUREX_TRACE(verbosity_, 4, goName, "S = " << out.S);
  VUREX_TRACE(verbosity_, 4, goName, "f = " << out.f);
}

// ---- go -------------------------------------------------------------------------------------

// rho, Re, f and hL by the single-phase or the two-phase model; the message
// of a two-phase model that failed.
std::optional<std::string> Pipe::flowModel_(Phase::MassMolarProperties& total, bool flowing) {
  // A single-phase inlet never reads the model name, so a wrong name shows up only once the inlet
  // has two phases.
  if (inlet_->nphases() == 1) {
    singlePhase_(total);
    return std::nullopt;
  }
  const std::string& model = tpfm.value();
  if (model != "homogeneous" && model != "beggs-brill")
    throw ErrorBrowsing(goName, tag().c_str(), tpfm.description().c_str(), model.c_str());
  if (flowing) {
    if (!twoPhase_(total, model == "homogeneous"))
      return "two phase flow model " + model +
             ": rho, Re, f or hL not finite, frictional pressure drop taken as 0";
  } else {
    // A standing two-phase fluid has no friction, but its density is still needed for the weight
    // of the column.
    rho = total.rho;
    for (Quantity* q : {&hL, &Re, &f})
      q->clear();
  }
  return std::nullopt;
}

void Pipe::evaluate(int solutionMode, unsigned level) {
  constexpr const char* self = goName;
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    if (nIn.value() == 0) {
      resetErrors();
      addError("no inlet connected, nothing to do");
      return;
    }
    if (nIn.value() > 1) throw ErrorConnectivity(self, tag().c_str(), "too many inlets connected");
    resetErrors();
    if (!inputsInRange()) return;
    inlet_ = my_cast<Stream*>(connectedInlets().front(), self);
    calculateGeometry();
    // Written as a negation so that a NaN diameter stops here too. A de of 0.05 with s 0.003
    // leaves 0.044; s at half of de or more leaves nothing.
    if (!(di.value() > 0.0)) {
      std::ostringstream text;
      text << "di = " << di.value() << ": " << di.description()
           << " must be above 0 (de minus twice s)";
      addError(text.str());
      return;
    }
    auto& total = inlet_->totalProperties(self);
    const bool flowing = total.vdot.value() != 0.0;
    if (flowing) {
      v = total.vdot / At;
    } else {
      v.clear();
    }
    E = v * v / 2.0;
    // A failed two-phase model is recorded after the flash drum, whose go
    // starts with a clean list.
    const std::optional<std::string> modelError = flowModel_(total, flowing);
    // Friction along the length, in velocity heads: f 0.02, L 100 m and di 0.1 m give 20. With 5
    // concentrated heads, v 2 m/s (E = 2 J/kg) and rho 1000 kg/m3, the frictional drop is 25 * 2 *
    // 1000 = 50 000 Pa.
    vhDistributed = f * L / di;
    if (modelError) {
      deltaPfrictional.clear();
    } else {
      deltaPfrictional = (vhConcentrated + vhDistributed) * E * rho;
    }
    // Positive when the pipe climbs: h 10 m at 1000 kg/m3 costs about 98 100 Pa. A negative h
    // lowers deltaP and can make it a pressure gain.
    deltaPgravitational = Value(gravity, "m/s2") * h * rho;
    deltaP = deltaPfrictional + deltaPgravitational;
    if (flowing) tau = L / v;
    // Set on each run before the drum reads it, so another option given to the pipe is
    // overwritten.
    option = std::string("DH");
    FlashDrum::evaluate(solutionMode, level);
    if (modelError) addError(*modelError);
    // Velocity and density are the inlet's along the whole length, which fits less the more the
    // pressure falls. At 10 bar the warning starts above 1 bar.
    if (deltaP > inlet_->pressure / 10.0)
      addWarning("Pressure drop greater than one tenth of inlet pressure, consider using a "
                 "MultiStage of Pipe units instead");
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

void Pipe::addHeatRejected(Vurex::Units::EntropyAccount& account) const {
  FlashDrum::addHeatRejected(account);
  if (myout_ == nullptr || myout_Tphase_MNP == nullptr) return;
  // The potential energy gained enters as negative heat at the outlet temperature: 2 kg/s lifted
  // 10 m counts about -196 W.
  account.heatRejected(-myout_Tphase_MNP->mdot.value() * gravity * h.value(),
                       myout_->temperature.value());
}

// Gives an explanation only where the pressure changed but the entropy stayed the same within a
// relative tolerance; otherwise the text is empty.
std::string Pipe::secondLawCause_() const {
  if (inlet_ == nullptr || myout_Tphase_MNP == nullptr) return "";
  const auto* in = inlet_->totalProperties();
  if (in == nullptr || inlet_->pressure.value() == myout_->pressure.value()) return "";
  const double s0 = in->s.value();
  const double s1 = myout_Tphase_MNP->s.value();
  // The tolerance scales with the inlet entropy, so at s0 = 0 only an equal outlet entropy passes.
  if (std::fabs(s1 - s0) > Vurex::Units::UnitSolverTolerances::samePropertyShare * std::fabs(s0))
    return "";
  return "the fluid model's entropy does not change with pressure, so the pressure drop sets "
         "nothing against the potential energy the fluid gains";
}
