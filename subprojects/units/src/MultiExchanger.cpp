// The multi-stream exchanger: construction, stream and reaction links, port
// geometry and the calculation (go).

#include "vurex/units/MultiExchanger.h"

#include "EquilibriumReactions.h"
#include "OutletPhases.h"
#include "VerifiedSolveCode.h"

#include "vurex/core/Engineering.h"
#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/units/Invariant.h"
#include "vurex/units/Reaction.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

using Vurex::Value;
using Vurex::Units::requireInvariant;
using Vurex::Units::verifiedSolveCode;
using Vurex::Utility::FlashMode;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::withCallerTrail;

namespace {

constexpr const char* source = "MultiExchanger";
// The caller of the calculation's steps in messages and traces.
constexpr const char* evaluateSelf = "MultiExchanger::go";

// Whether an unsigned container size equals a signed configured count.
bool equal_unsigned_signed(std::size_t size, int count) {
  return count >= 0 && size == static_cast<std::size_t>(count);
}

const std::string& typeSetting(const Defaults& defaults, const std::string& prefix, std::size_t i) {
  return defaults.getString(prefix + "[" + std::to_string(i) + "]");
}
} // namespace

MultiExchanger::MultiExchanger(Defaults defaults, int id, Persistency* store, Node* parent,
                               Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root), ObjectiveNleAdVertex("MultiExchanger"),
      solver_(0, this) {
  constexpr const char* self = "MultiExchanger::MultiExchanger";
  VUREX_TRACE(verbosity_, 3, self, "Entered with " << id << " and options " << defaults);
  withCallerTrail(self, [&] {
    nReactions = retrieveInteger(defaults, id, store, "nReactions", -1, INT_MAX, 0);
    nmultiReactions = retrieveInteger(defaults, id, store, "nmultiReactions", -1, INT_MAX, 0);
    nStreams = retrieveInteger(defaults, id, store, "nStreams", 0, INT_MAX, 2);
    const int n = nStreams.value();
    const int nr = nReactions.value();
    const int nm = nmultiReactions.value();
    declareCouples_(n);
    declareReactionTypes_(defaults, nr, nm);
    readOptions(store);
    addReactions_(defaults, store, nr, nm);

    solver_.setStepFactor(0.5);
    Vurex::Units::setUnitSolverTolerances(solver_);
    if (hasEquilibria_) Vurex::Units::setEquilibriumRateSteps(solver_);
    // A rate that nearly uses up a reactant takes some hundred steps down to
    // the round-off of the rate, as the two-stream exchanger's does.
    solver_.setMaxIterations(hasEquilibria_
                                 ? Vurex::Units::UnitSolverTolerances::exchangerIterations
                                 : Vurex::Units::UnitSolverTolerances::multiExchangerIterations);

    for (std::vector<Quantity>* v :
         {&T, &P, &duty, &deltaT, &deltaP, &inletApproach, &outletApproach}) {
      for (Quantity& q : *v)
        q.setOutput();
    }
    setObjectiveVerbosity(0);
    if (n == 2) {
      registerSynonym("hotin", "in1");
      registerSynonym("hotout", "out1");
      registerSynonym("coldin", "in2");
      registerSynonym("coldout", "out2");
    }
    appendName(fullTag());
  });
}

MultiExchanger::~MultiExchanger() = default;

// The quantities and options of the n couples.
void MultiExchanger::declareCouples_(int n) {
  addQuantities(T, "T", "Temperature of outlet stream", n, Value(298.15, "K"));
  addQuantities(P, "P", "Pressure of outlet stream", n, Value(101325.0, "Pa"));
  addQuantities(duty, "duty", "Heat transfer duty", n, Value(0.0, "W"));
  addQuantities(Qoffset, "Qoffset", "Duty offset", n, Value(0.0, "W"));
  // A couple of U = 0 exchanges its duty offset only.
  addQuantities(U, "U", "Overall heat transfer coefficient", n, Value(100.0, "W/(m2*K)"),
                Range::nonNegative);
  addQuantities(deltaT, "deltaT", "Temperature difference", n, Value(0.0, "K"), Sign::difference);
  addQuantities(deltaP, "deltaP", "Pressure difference", n, Value(0.0, "Pa"), Sign::difference);
  addQuantities(MTD, "MTD", "Mean temperature difference", n, Value(0.0, "K"), Role::calculated);
  addQuantities(inletApproach, "inletApproach", "Temperature approach at inlet", n,
                Value(-10.0, "K"), Sign::difference);
  addQuantities(outletApproach, "outletApproach", "Temperature approach at outlet", n,
                Value(-10.0, "K"), Sign::difference);
  addQuantities(hfluxin, "hfluxin", "Heat flux inlet", n, Value(0.0, "W"), Role::calculated);
  addQuantities(flowcoefficient, "flowcoefficient", "Flow coefficient", n, Value(1000.0, "kg/m7"));
  // Each couple's inlet pressure, written by every calculation before its
  // pressure drop reads it.
  addQuantities(deltaPMax, "deltaPMax", "Maximum allowable pressure drop", n, Value(0.0, "Pa"),
                Role::calculated, Sign::difference);

  addStrings(pressureOption, "pressureOption", "Pressure computation option", n, "D");
  // Beyond beta deltaPMax a K option follows a law in (1 - beta) / beta,
  // which needs beta in (0, 1]; a D option only caps the drop there.
  boundInput(beta, InputBounds::Range::fraction, [this] {
    return std::any_of(pressureOption.begin(), pressureOption.end(),
                       [](const String& option) { return option.value() == "K"; });
  });
  for (std::size_t i = 0; i < flowcoefficient.size(); ++i)
    boundInput(flowcoefficient[i], InputBounds::Range::positive,
               [this, i] { return pressureOption[i].value() == "K"; });
  boundInput(TsSet, InputBounds::Range::positive, [this] { return option.value() == "Ts"; });
  maxNIn = n;
  maxNOut = n;
}

// The sides and embedded types of nr reactions and nm multi-phase
// reactions; those of a new unit from its defaults.
void MultiExchanger::declareReactionTypes_(const Defaults& defaults, int nr, int nm) {
  addIntegers(reactionSides, "reactionSides", "heat exchange side the reactions are taking place",
              nr, -1);
  addStrings(embeddedTypeReactions, "embeddedTypeReactions", "type of the embedded reaction", nr,
             " ");
  addStrings(embeddedTypemultiReactions, "embeddedTypemultiReactions",
             "type of the embedded multireaction", nm, " ");
  // The types a new unit is made of are shown with it.
  for (std::size_t k = 0; k < embeddedTypeReactions.size(); ++k) {
    const std::string& type = typeSetting(defaults, "embeddedTypeReactions", k);
    if (!type.empty()) embeddedTypeReactions[k] = type;
  }
  for (std::size_t k = 0; k < embeddedTypemultiReactions.size(); ++k) {
    const std::string& type = typeSetting(defaults, "embeddedTypemultiReactions", k);
    if (!type.empty()) embeddedTypemultiReactions[k] = type;
  }
}

// The nr reactions and nm multi-phase reactions, made or read.
void MultiExchanger::addReactions_(const Defaults& defaults, Persistency* store, int nr, int nm) {
  addSubObjects<Reaction*>(0, defaults, store, nr, "embeddedTypeReactions", "Reaction", "reactions",
                           "embedded Reaction", reactions);
  equilibria_ = Vurex::Units::equilibriaOf(reactions);
  nreactionEquilibriums = Vurex::Units::countOf(equilibria_);
  hasEquilibria_ = nreactionEquilibriums.value() > 0;
  addSubObjects<MultiReaction<2>*>(0, defaults, store, nm, "embeddedTypemultiReactions",
                                   "MultiReaction", "multiReactions", "embedded MultiReaction",
                                   multiReactions);
}

void MultiExchanger::calculate(int level) {
  constexpr const char* self = "MultiExchanger::calculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  run(1, static_cast<unsigned>(level));
  VUREX_TRACE(verbosity_, 3, self, "Done");
}

void MultiExchanger::initializeNonPersistents() {
  constexpr const char* self = "MultiExchanger::initializeNonPersistents";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  VUREX_TRACE(verbosity_, 3, self, "Done");
}

Value MultiExchanger::energyBalance() {
  constexpr const char* self = "MultiExchanger::energyBalance";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag() << " with netDuty = " << netDuty);
  return withCallerTrail(self, [&] {
    Value ebtot = netDuty;
    VUREX_TRACE(verbosity_, 4, self, "Done, ebtot = " << ebtot);
    return ebtot;
  });
}

VertexBase::Location MultiExchanger::locationFromPort(const std::string& port) const {
  const auto digit =
      std::find_if(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  const long couple = digit == port.end() ? 0 : std::strtol(&*digit, nullptr, 10);
  const bool odd = couple % 2 != 0;
  if (port.rfind("in", 0) == 0) return odd ? north : west;
  return odd ? south : east;
}

// ---- links ------------------------------------------------------------------------------

int MultiExchanger::sideOf_(std::size_t k) const {
  const int side = reactionSides[k].value();
  return side >= 0 && side < nStreams.value() ? side : -1;
}

void MultiExchanger::requireOutlets_(const char* caller) const {
  requireInvariant(equal_unsigned_signed(outlets().size(), nStreams.value()), caller,
                   "equal_unsigned_signed(outlets_.size(), nStreams.value())", source);
  requireInvariant(nStreams.value() == nOut.value(), caller, "nStreams.value() == nOut.value()",
                   source);
}

void MultiExchanger::requireConfiguration_(const char* caller) const {
  requireInvariant(nreactionEquilibriums.value() >= 0, caller, "nreactionEquilibriums.value() >= 0",
                   source);
  requireInvariant(nReactions.value() >= 0, caller, "nReactions.value() >= 0", source);
  requireInvariant(nmultiReactions.value() >= 0, caller, "nmultiReactions.value() >= 0", source);
  requireInvariant(equal_unsigned_signed(inlets().size(), nStreams.value()), caller,
                   "equal_unsigned_signed(inlets_.size(), nStreams.value())", source);
  requireInvariant(equal_unsigned_signed(outlets().size(), nStreams.value()), caller,
                   "equal_unsigned_signed(outlets_.size(), nStreams.value())", source);
  requireInvariant(nStreams.value() == nIn.value(), caller, "nStreams.value() == nIn.value()",
                   source);
  requireInvariant(nStreams.value() == nOut.value(), caller, "nStreams.value() == nOut.value()",
                   source);
}

void MultiExchanger::setup() {
  constexpr const char* self = "MultiExchanger::setup";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag());
  withCallerTrail(self, [&] {
    requireConfiguration_(self);
    const auto n = static_cast<std::size_t>(nStreams.value());
    inStreams_.resize(n);
    outStreams_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      inStreams_[i] = my_cast<Stream*>(inlet(static_cast<unsigned>(i)), self);
      outStreams_[i] = my_cast<Stream*>(outlet(static_cast<unsigned>(i)), self);
    }
    for (std::size_t k = 0; k < reactions.size(); ++k) {
      const int side = sideOf_(k);
      if (side < 0) {
        addError("ReactionSide not set");
        continue;
      }
      reactions[k]->setOut(*outStreams_[static_cast<std::size_t>(side)]->totalPhase());
    }
    for (std::size_t j = 0; j < multiReactions.size(); ++j) {
      VUREX_TRACE(verbosity_, 4, self, "Setting outp for " << j << "-th MultiReaction");
      MultiReaction<2>& r = *multiReactions[j];
      const int phases = std::min(r.nPhases.value(), static_cast<int>(n));
      r.outp.resize(static_cast<std::size_t>(std::max(phases, 0)));
      for (int k = 0; k < phases; ++k)
        r.outp[static_cast<std::size_t>(k)] =
            outStreams_[static_cast<std::size_t>(k)]->totalPhase();
    }
  });
  VUREX_TRACE(verbosity_, 3, self, "Done");
}

// ---- calculation --------------------------------------------------------------------------

void MultiExchanger::startEquilibria_() {
  constexpr const char* self = "MultiExchanger::go";
  for (std::size_t k = 0; k < reactions.size(); ++k) {
    if (equilibria_[k] == nullptr) continue;
    Reaction& r = *reactions[k];
    if (r.z.value() == 0.0) r.z = Value(0.001);
    const auto key = static_cast<std::size_t>(r.keycomp.value());
    r.conv = -r.outFlow(r.keycomp.value()) * r.z / r.coeff[key];
    VUREX_TRACE(verbosity_, 4, self,
                "reactions[i]->z = " << r.z << " reactions[i]->conv = " << r.conv);
  }
}

void MultiExchanger::passInletsThrough_() {
  constexpr const char* self = "MultiExchanger::go";
  totDuty = Value(0.0, "W");
  if (option.value() == "Ts") {
    Ts = TsSet;
    netDuty = Value(0.0, "W");
  }
  for (std::size_t i = 0; i < inStreams_.size(); ++i) {
    Stream& si = *inStreams_[i];
    Stream& so = *outStreams_[i];
    *so.totalPhase() = *si.totalPhase(); // nothing reacts either
    so.pressure = P[i];
    so.temperature = si.temperature;
    so.setFlash(FlashMode::PT);
    duty[i] = Value(0.0, "W");
    inletApproach[i] = si.temperature - Ts;
    outletApproach[i] = inletApproach[i];
    MTD[i] = inletApproach[i]; // any mean of two equal approaches
    VUREX_TRACE(verbosity_, 4, self, "No flow: couple " << i << " passes its inlet through");
  }
  NITER_Exchanger = 0;
}

bool MultiExchanger::physical_() const {
  if (!std::isfinite(Ts.value())) return false;
  for (const Stream* so : outStreams_) {
    const double T = so->temperature.value();
    if (!(T > 0.0) || !std::isfinite(T)) return false;
  }
  return true;
}

void MultiExchanger::restoreStart_(const std::vector<double>& start) {
  std::copy(start.begin(), start.end(), solver_.x());
  try {
    scalex(solver_.x());
    solver_.calculateF();
    unscalex(solver_.x());
  } catch (const ErrorRunTime& e) {
    addError(e.message());
  }
}

void MultiExchanger::evaluate(int solutionMode, unsigned level) {
  (void)level;
  withCallerTrail(evaluateSelf, [&] {
    resetErrors();
    VUREX_TRACE(verbosity_, 3, evaluateSelf, "Entered for " << fullTag());
    if (!inputsInRange()) return;
    requireInvariant(nStreams.value() > 1, evaluateSelf, "nStreams.value() > 1", source);
    VUREX_TRACE(verbosity_, 4, evaluateSelf,
                "nStreams = " << nStreams.value() << " inlets = " << nIn.value()
                              << " outlets = " << nOut.value());
    requireConfiguration_(evaluateSelf);
    if (inStreams_.size() != static_cast<std::size_t>(nIn.value()) || isPristine()) setup();
    for (std::size_t k = 0; k < reactions.size(); ++k) {
      // Its equilibrium would have no outlet to hold at.
      if (equilibria_[k] != nullptr && sideOf_(k) < 0)
        throw ErrorRunTime(evaluateSelf, "ReactionSide not set");
    }

    const InletPass inlets = passInlets_();
    if (!inlets.pressures) return;
    prepareSolve_(solutionMode);

    if (solutionMode >= 2) {
      calculateResidualsLocal();
    } else if (inlets.noFlow) {
      // Without flow on any couple the wall's balance holds for every Ts:
      // the system is singular, and its Newton steps would take the outlet
      // temperatures anywhere. Nothing is exchanged: the inlets pass through.
      passInletsThrough_();
    } else {
      startOutlets_();
      solveWall_();
    }
    finishOutlets_(inlets.noFlow);
    incrementCalculations();
    VUREX_TRACE(verbosity_, 3, evaluateSelf, "Done");
  });
}

// Each outlet a copy of its inlet, the temperature range of the inlets, the
// couples' pressure drops and inlet enthalpy flows.
MultiExchanger::InletPass MultiExchanger::passInlets_() {
  constexpr const char* self = evaluateSelf;
  InletPass pass;
  for (std::size_t i = 0; i < inStreams_.size(); ++i) {
    Stream& si = *inStreams_[i];
    Stream& so = *outStreams_[i];
    if (!(si.temperature < maxT)) maxT = si.temperature;
    if (!(minT < si.temperature)) minT = si.temperature;
    deltaPMax[i] = si.pressure;
    *so.totalPhase() = *si.totalPhase();
    const auto& in = si.totalProperties(self);
    pass.pressures = pressureDrop(*this, pressureOption[i].value(), deltaP[i], deltaPMax[i], beta,
                                  si.pressure, P[i], flowcoefficient[i], in.vdot, self) &&
                     pass.pressures;
    hfluxin[i] = in.mdot * in.h;
    pass.noFlow = pass.noFlow && in.ndot.value() <= zeroFlow;
  }
  VUREX_TRACE(verbosity_, 4, self, "maxT = " << maxT << " minT = " << minT);
  return pass;
}

// The starting wall temperature of a new unit, the reactions, the unknowns'
// scaling and the solver's size. A wall held at TsSet starts there on every
// go: the wall of an earlier answer at another set value may lie where the
// mean differences have no solve to it.
void MultiExchanger::prepareSolve_(int solutionMode) {
  if (isPristine() && solutionMode == 1) {
    startEquilibria_();
    Ts = option.value() == "Ts" ? Value(TsSet) : maxT + Value(50.0, "K");
  } else if (solutionMode == 1 && option.value() == "Ts") {
    Ts = TsSet;
  }
  if (!hasEquilibria_) computeReactionConversions_();
  setup_of();
  // The wall lies between the inlet temperatures: scale it over at least 1 K.
  const double lower = std::min(minT.value(), maxT.value() - 1.0);
  const double upper = std::max(maxT.value(), minT.value() + 1.0);
  scaler_[0].setup(Scaler::Mode::linear, lower, upper, 1.0, 10.0);
  solver_.resize(static_cast<int>(size()));
}

// The outlets start at their inlets' temperatures and their pressures.
void MultiExchanger::startOutlets_() {
  for (std::size_t i = 0; i < inStreams_.size(); ++i) {
    Stream& so = *outStreams_[i];
    so.pressure = P[i];
    VUREX_TRACE(verbosity_, 4, evaluateSelf, "P[" << i << "] = " << P[i]);
    so.temperature = inStreams_[i]->temperature;
    so.setFlash(FlashMode::PT);
    so.estimate(P[i], inStreams_[i]->temperature);
    if (option.value() == "Ts") outletApproach[i] = so.temperature - Ts;
  }
}

// Newton's method, the bracketed solve where it fails, and Newton's method
// again with the outlets' phases decided by their own flashes where neither
// finds an answer; without any the unit goes back to its start where an
// iterate was refused or unphysical.
void MultiExchanger::solveWall_() {
  init(solver_.x());
  solver_.setVerbosity(0);
  const std::vector<double> start(solver_.x(), solver_.x() + solver_.size());
  // A calculation failure is recorded and the calculation goes on: an
  // iterate may reach states the properties refuse.
  int code = 0;
  bool failed = false;
  std::string thrown;
  std::string missed;
  std::string outletFault;
  const auto newton = [&](bool lonePhasesHeld) {
    try {
      if (!lonePhasesHeld) {
        code = verifiedSolveCode(solver_, solver_.solve(), equilibria_);
        code = Vurex::Units::judgedOwnSolveCode(solver_, *this, outStreams_, start, code,
                                                outletFault, equilibria_);
      } else if (const std::optional<int> held = Vurex::Units::solveWithLonePhasesHeld(
                     solver_, *this, outStreams_, start, outletFault, equilibria_)) {
        code = *held;
        thrown.clear();
      } else {
        return;
      }
      // An answer an outlet's verdict refuses is none.
      failed = solver_.failed() || !outletFault.empty();
      if (hasEquilibria_) missed = Vurex::Units::judgeSolvedEquilibria(solver_, equilibria_, code);
    } catch (const ErrorRunTime& e) {
      thrown = e.message();
      failed = true;
    }
    NITER_Exchanger = NITER_Exchanger.value() + solver_.iterations();
  };
  NITER_Exchanger = 0;
  newton(false);
  bool bracketed = false;
  if (code != 0 || failed) {
    try {
      bracketed = bracketAndPolish_();
    } catch (const ErrorRunTime& e) {
      if (thrown.empty()) thrown = e.message();
    }
    if (!bracketed) newton(true);
  }
  if (!bracketed) {
    if (!thrown.empty()) addError(thrown);
    if (!outletFault.empty()) addError(outletFault);
    if (!thrown.empty() || !physical_()) restoreStart_(start);
    if (!missed.empty()) addError(Vurex::Units::equilibriumFailure(missed));
    if (code < 0) addWarning(solver_.message(code));
    if (code > 0) addError(solver_.message(code));
    if (failed) addError("MTD convergence failure;");
  }
}

// The outlets' temperatures and compositions, the reactions' equilibria,
// the apparent duty and the temperature changes.
void MultiExchanger::finishOutlets_(bool noFlow) {
  constexpr const char* self = evaluateSelf;
  const std::size_t n = inStreams_.size();
  for (std::size_t i = 0; i < n; ++i) {
    T[i] = outStreams_[i]->temperature;
    // Fractions from flows would be 0/0 without flow: keep the inlet's.
    outStreams_[i]->calculateX(noFlow ? MassBalanceMode::Nx : MassBalanceMode::N);
  }
  if (!hasEquilibria_) computeReactionEquilibria_();
  apparentDuty = Value(0.0, "W");
  VUREX_TRACE(verbosity_, 4, self, "Ts = " << Ts);
  if (option.value() != "Ts") TsSet = Ts;
  for (std::size_t i = 0; i < n; ++i) {
    Stream& si = *inStreams_[i];
    Stream& so = *outStreams_[i];
    const auto& in = si.totalProperties(self);
    const auto& out = so.totalProperties(self);
    apparentDuty += out.h * out.mdot - in.h * in.mdot;
    VUREX_TRACE(verbosity_, 4, self, "T[" << i << "] = " << T[i]);
    deltaT[i] = so.temperature - si.temperature;
  }
}

void MultiExchanger::checkSecondLaw() {
  if (inStreams_.empty()) return;
  Vurex::Units::EntropyAccount account;
  account.streamsOf(*this);
  addHeatRejected(account);
  account.report(*this, verbosity_, "MultiExchanger::go", "");
}

double MultiExchanger::residualScale(unsigned i) const {
  if (i == 0) return residualScaleOfTerms(balanceScale_);
  const double scale = Vurex::Units::equilibriumRowScale(equilibria_, i, size());
  return scale > 0.0 ? scale : ObjectiveNleAdVertex::residualScale(i);
}

std::string MultiExchanger::missedEquilibrium() {
  if (!hasEquilibria_ || outStreams_.empty()) return {};
  computeReactionEquilibria_();
  return Vurex::Units::equilibriumMiss(equilibria_);
}

void MultiExchanger::addHeatRejected(Vurex::Units::EntropyAccount& account) const {
  // The heat the wall loses leaves at its temperature.
  if (!inStreams_.empty()) account.heatRejected(netDuty.value(), Ts.value());
}
