// The pump: a flash drum with its power chain.

#include "vurex/units/Pump.h"

#include "vurex/phases/Mass.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

Pump::Pump(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlashDrum(defaults, id, store, parent, root) {
  constexpr const char* self = "Pump::Pump";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  withCallerTrail(self, [&] {
    We.redeclare(Role::output);
    setIcon("Pump", 80.0, 85.0);
  });
}

Pump::~Pump() = default;

const std::string& Pump::type() const {
  static const std::string name = "Pump";
  return name;
}

void Pump::calculate(int level) {
  go(1, static_cast<unsigned>(level));
}

// The items carry their roles from their declarations; the flash drum's
// set-up (outlet binding) is not a pump's.
void Pump::setup() {}

void Pump::powers_() {
  const Phase::Mass& out = *myout_->totalPhase();
  const Value& mdot = out.mdot;
  // No flow, no power (and no 0/0 from the density of an empty outlet).
  if (mdot.value() > 0.0) {
    // The mean of the feed's and the outlet's specific volumes: the
    // trapezoid of v dP, never below the isentropic work of a liquid (whose
    // volume falls with the pressure along a convex curve).
    const bool feedKnown = pin.mdot.value() > 0.0 && pin.vdot.value() > 0.0;
    rho = feedKnown ? 2.0 * mdot / (pin.vdot * (mdot / pin.mdot) + out.vdot) : Value(out.Q("rho"));
    Wf = deltaP * mdot / rho;
    Wm = Wf / etaM;
    We = Wm / etaE;
  } else {
    rho = out.Q("rho");
    Wf.clear();
    Wm.clear();
    We.clear();
  }
  if (deltaPMax.value() != 0.0) cr = myout_->pressure / deltaPMax;
  calculateElectricalConsumption();
}

Value Pump::energyBalance() {
  // Enthalpy flow in - out: the heat removed less the work done on the
  // fluid (-Wf).
  return duty + Wf;
}

void Pump::go(int solutionMode, unsigned level) {
  constexpr const char* self = "Pump::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    resetErrors();
    if (!inputsInRange()) return;
    checksSecondLaw_ = false;
    const bool enthalpySet = option.value().size() > 1 && option.value()[1] == 'H';
    // The outlet's enthalpy takes the work, which depends on the outlet's
    // volume: repeated until the work settles (once more for a liquid).
    constexpr int maximumPasses = 60;
    for (int pass = 0; pass < maximumPasses; ++pass) {
      FlashDrum::go(solutionMode, level);
      if (myout_ == nullptr) {
        if (!outletConnected(0)) return;
        bindOutlet_(self);
      }
      powers_();
      const Value work = -Wf;
      const double change = std::fabs((work - shaftWork_).value());
      shaftWork_ = work;
      if (!enthalpySet || solutionMode >= 2 || !errors().empty()) break;
      if (change <= workTolerance * std::fabs(work.value())) break;
      if (pass + 1 == maximumPasses) addError("Pump: the work on the fluid does not settle");
    }
    // The heat removed: the enthalpy balance with the work done on the
    // fluid, where the option does not set it.
    if (!enthalpySet && myout_Tphase_MNP != nullptr && pin.mdot.value() > 0.0)
      duty = pin.mdot * pin.h - myout_Tphase_MNP->mdot * myout_Tphase_MNP->h + shaftWork_;
    if (pin.mdot.value() > 0.0 && errors().empty()) checkSecondLaw_();
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}
