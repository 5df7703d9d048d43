// The isentropic compressor: mixing, the pressure option, the isentropic and
// the real outlet state, and the power chain.

#include "vurex/units/Compressor.h"

#include "PrivateFlash.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/Mass.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

using Vurex::Value;
using Vurex::Units::flashPrivateStream;
using Vurex::Utility::FlashMode;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::withCallerTrail;

namespace {

// The pressure option's value, "P" or "D"; ErrorBrowsing for the unit with
// tag `tag` otherwise.
const std::string& pressureOptionOf(const String& option, const std::string& tag) {
  const std::string& value = option.value();
  if (value != "P" && value != "D")
    throw ErrorBrowsing("Compressor::go", tag.c_str(), option.description().c_str(), value.c_str());
  return value;
}

} // namespace

Compressor::Compressor(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root), ObjectiveNleAdVertex("Compressor") {
  constexpr const char* self = "Compressor::Compressor";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  withCallerTrail(self, [&] {
    // The range test on P depends on the option: the lambda looks it up when it is called, so P
    // must be positive only while the option is "P".
    boundInput(P, InputBounds::Range::positive, [this] { return option.value() == "P"; });
    We.redeclare(Role::output);
    maxNIn = -1;
    // bind_ and the steps after it work on outlet(0) alone.
    maxNOut = 1;
    inletRequired(0);
    appendName(fullTag());
  });
}

Compressor::~Compressor() = default;

// Solution mode 1 is below 2, so isentropicState_ and outletState_ flash their streams instead of
// writing residuals.
void Compressor::calculate(int level) {
  run(1, static_cast<unsigned>(level));
}

// evaluate sets duty to -Wf, so a compressor that puts 100 kW into the fluid reports -100 kW here.
Value Compressor::energyBalance() {
  return duty;
}

// Any port name other than "out1" counts as an inlet side and maps to north.
VertexBase::Location Compressor::locationFromPort(const std::string& port) const {
  return port == "out1" ? south : north;
}

// ---- binding ----------------------------------------------------------------------------

void Compressor::bind_(const char* caller) {
  myout_ = my_cast<Stream*>(outlet(0), caller);
  myoutTotal_ = &myout_->totalProperties(caller);
  // The outlet pointers are refreshed on every call, but the isentropic stream is cloned only
  // once. Later calls keep the same object, which the objective registered by setup_of belongs to.
  if (isentropic_ != nullptr) return;
  std::unique_ptr<Node> copy = myout_->clone();
  // The cast comes before release so that a throwing cast leaves the clone with its first owner,
  // which frees it. Only then does isentropic_ take it over.
  auto* stream = my_cast<Stream*>(copy.get(), caller);
  copy.release();
  isentropic_.reset(stream);
  isentropicTotal_ = &isentropic_->totalProperties(caller);
  isentropic_->setTag("ISENTROPIC");
}

void Compressor::initializeNonPersistents() {
  constexpr const char* self = "Compressor::initializeNonPersistents";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    if (!outletConnected(0)) return;
    bind_(self);
    Stream& is = *isentropic_;
    // Tis is the unit's own record of the isentropic temperature, saved by evaluate; the private
    // stream is filled again from it and from the outlet's values.
    is.temperature = Tis;
    is.pressure = myout_->pressure;
    isentropicTotal_->v = myoutTotal_->v;
    if (is.findPhase(PhaseIndex::vapor) != nullptr)
      is.phases()[0]->fraction = myout_->phases()[0]->fraction;
    isentropicTotal_->S = myoutTotal_->S;
    is.setFlash(FlashMode::PS);
    VUREX_TRACE(verbosity_, 4, self,
                "Initializing T = " << myout_->temperature << " P = " << myout_->pressure);
    is.estimate(myout_->pressure, myout_->temperature);
    is.initializeNonPersistents();
    myout_->setFlash(FlashMode::PH);
    myout_->estimate(myout_->pressure, myout_->temperature);
  });
}

// ---- objective --------------------------------------------------------------------------

void Compressor::setup_of() {
  constexpr const char* self = "Compressor::setup_of";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id());
  // A second pass would add both objectives again. The flag is set only at the end, so a call made
  // before the outlet is connected can be repeated later.
  if (setupDone_) return;
  withCallerTrail(self, [&] {
    if (!outletConnected(0)) return;
    bind_(self);
    // The outlet goes in first and the isentropic stream second, the same order in which their
    // residuals are laid out.
    addObjectiveFunction(*myout_->objective());
    addObjectiveFunction(*isentropic_->objective());
    setupDone_ = true;
  });
}

void Compressor::calculateResidualsLocal() {
  constexpr const char* self = "Compressor::calculateResidualsLocal";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id());
  withCallerTrail(self, [&] {
    // A flash's own count leaves out its equilibrium residuals: advance by
    // its size.
    ObjectiveNleAd& outlet = *myout_->objective();
    ObjectiveNleAd& isentropic = *isentropic_->objective();
    outlet.calculateResiduals(residuals, 0);
    // The isentropic block starts right behind the outlet's. With sizes 12 and 12, the outlet
    // fills residuals 0 to 11, the isentropic stream 12 to 23, and the count is 24.
    isentropic.calculateResiduals(residuals, outlet.size());
    residualCount_ = outlet.size() + isentropic.size();
  });
}

// The list is empty until bind_ has made the clone; the pointer it holds afterwards stays owned by
// the unit.
std::vector<Stream*> Compressor::privateFlashes() {
  if (isentropic_ == nullptr) return {};
  return {isentropic_.get()};
}

// ---- steps of go ------------------------------------------------------------------------

void Compressor::isentropicState_(int solutionMode, unsigned offset) {
  constexpr const char* self = "Compressor::go";
  Stream& is = *isentropic_;
  is.flowoption = std::string("Nx");
  isentropicTotal_->ndot = myoutTotal_->ndot;
  for (std::size_t j = 0; j < myoutTotal_->x.size(); ++j)
    isentropicTotal_->x[j] = myoutTotal_->x[j];
  is.pressure = myout_->pressure;
  // The outlet still holds the mixture's entropy here, because outletState_ runs later. Reversing
  // the two steps would fix the isentropic state at the real outlet's entropy.
  isentropicTotal_->S = myoutTotal_->S;
  is.setFlash(FlashMode::PS);
  VUREX_TRACE(verbosity_, 4, self, "Calculating isentropic");
  // Below mode 2 the stream is estimated and flashed on the spot; from mode 2 on, its equations
  // are only evaluated into the shared residual vector, starting at offset.
  if (solutionMode < 2) {
    is.estimate(myout_->pressure, myout_->temperature);
    flashPrivateStream(*this, is, "isentropic stream");
  } else {
    is.objective()->calculateResiduals(residuals, offset);
    is.calculateX(MassBalanceMode::Nx);
  }
}

void Compressor::powers_() {
  // Losses raise the power needed for compression and lower the power gained from expansion, hence
  // division here and multiplication below. With theta 0.8, etaM 0.9 and etaE 0.8, Wfis = 72 kW
  // gives Wf = 90, Wm = 100 and We = 125 kW. A zero Wfis takes the other branch and gives zeros.
  if (Wfis.value() > 0.0) {
    Wf = Wfis / theta;
    Wm = Wf / etaM;
    We = Wm / etaE;
  } else {
    Wf = theta * Wfis;
    Wm = Wf * etaM;
    We = Wm * etaE;
  }
}

void Compressor::outletState_(int solutionMode) {
  constexpr const char* self = "Compressor::go";
  // Without flow the outlet keeps the gathered enthalpy (no 0 / 0).
  if (myoutTotal_->ndot.value() > 0.0) myoutTotal_->H -= duty / myoutTotal_->ndot;
  myout_->setFlash(FlashMode::PH);
  VUREX_TRACE(verbosity_, 4, self, "Calculating myout_");
  if (solutionMode < 2) {
    // The isentropic temperature is the starting guess for the PH flash, so isentropicState_ must
    // have run first.
    myout_->temperature = isentropic_->temperature;
    myout_->estimate(myout_->pressure, myout_->temperature);
    myout_->go(1, 0);
  } else {
    myout_->objective()->calculateResiduals(residuals, 0);
    myout_->calculateX(MassBalanceMode::Nx);
  }
}

// ---- go ---------------------------------------------------------------------------------

void Compressor::evaluate(int solutionMode, unsigned level) {
  constexpr const char* self = "Compressor::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag() << " at level " << level);
  withCallerTrail(self, [&] {
    resetErrors();
    if (!inputsInRange()) return;
    if (!portsReady_(true, true)) return;
    setup_of();
    // A malformed option is refused before any stream is changed.
    const std::string& pressureOption = pressureOptionOf(option, tag());
    // From here on deltaPMax serves as the inlet-side pressure: cr divides by it and
    // checkSecondLaw compares the outlet with it.
    gather(verbosity_, myout_, connectedInlets(), deltaPMax, Tavg);
    myout_->flowoption = std::string("Nx");
    const bool flowing = myoutTotal_->ndot.value() > 0.0;
    // Mixing leaves the volume flow of an empty mixture as it was; a zero
    // flow keeps the flow coefficient.
    const Value q = flowing ? Value(myoutTotal_->vdot) : Value(0.0, "m3/s");
    if (!pressureDrop(*this, pressureOption, deltaP, deltaPMax, beta, deltaPMax, P, flowcoefficient,
                      q, self))
      return;
    myout_->pressure = P;
    VUREX_TRACE(verbosity_, 4, self, "Setting myout_->P = " << myout_->pressure);
    // The mixture's enthalpy and entropy flows, before the flashes change
    // the outlet.
    const Value Hin = myoutTotal_->mdot * myoutTotal_->h;
    const Value Sin = myoutTotal_->mdot * myoutTotal_->s;
    VUREX_TRACE(verbosity_, 4, self, "Setting myout_->Tphase->s = " << myoutTotal_->s);
    VUREX_TRACE(verbosity_, 4, self, "Performing PS Flash");
    // The isentropic state is worked out first but its residuals go second, so the outlet's size
    // is needed as the offset already.
    const unsigned offset = myout_->objective()->size();
    isentropicState_(solutionMode, offset);
    Tis = isentropic_->temperature;
    VUREX_TRACE(verbosity_, 4, self,
                "Setting duty = " << duty << " based on isentropic efficiency");
    if (flowing) {
      // Both terms are mass flow times specific enthalpy, so a rise of 50 kJ/kg at 2 kg/s gives
      // 100 kW, positive for compression.
      Wfis = isentropicTotal_->mdot * isentropicTotal_->h - Hin;
      powers_();
    } else {
      for (Quantity* q : {&Wfis, &Wf, &Wm, &We})
        q->clear();
    }
    calculateElectricalConsumption();
    cr = myout_->pressure / deltaPMax;
    // This must stand between powers_ and outletState_, which reads duty to set the outlet
    // enthalpy.
    duty = -Wf;
    outletState_(solutionMode);
    const Phase::Mass* vapor = myout_->findPhase(PhaseIndex::vapor);
    alfa = vapor != nullptr ? Value(vapor->fraction) : Value(0.0);
    T = myout_->temperature;
    if (flowing) {
      // Inlet minus outlet: 10 kW/K in and 10.5 kW/K out give -0.5 kW/K, so entropy generation
      // shows as a negative value.
      deltas = Sin - myoutTotal_->mdot * myoutTotal_->s;
    } else {
      deltas.clear();
    }
    if (solutionMode >= 2) residualCount_ = offset + isentropic_->objective()->size();
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

// ---- second law -------------------------------------------------------------------------

void Compressor::checkSecondLaw() {
  // The check reads myout_, Wf and deltaPMax as evaluate left them, so it is meaningful only after
  // a completed evaluation.
  Vurex::Units::EntropyAccount account;
  bool vapourIn = false;
  for (EdgeBase* edge : connectedInlets()) {
    auto* in = dynamic_cast<Stream*>(edge);
    if (in == nullptr) continue;
    account.inlet(*in);
    vapourIn = vapourIn || Vurex::Units::holdsVapour(*in);
  }
  account.outlet(*myout_);
  const bool rise = myout_->pressure.value() > deltaPMax.value();
  // Work too small to tell from the enthalpy flow's round-off.
  const bool workless =
      std::fabs(Wf.value()) <= Vurex::Units::UnitSolverTolerances::worklessShare *
                                   std::fabs((myoutTotal_->mdot * myoutTotal_->h).value());
  account.report(*this, verbosity_, "Compressor::go",
                 rise && workless ? Vurex::Units::isenthalpicCompression : "");
  // One inlet with vapour is enough to prevent this warning, and so is an outlet pressure that
  // does not exceed deltaPMax.
  if (rise && !vapourIn)
    addWarning(fullTag() + ": the feed holds no vapour; raising a liquid's pressure is a " +
               "pump's job (Pump)");
}
