// The pump: a flash drum with its power chain.

#include "vurex/units/Pump.h"

#include "vurex/phases/Mass.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

Pump::Pump(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlashDrum(defaults, id, store, parent, root) {
  constexpr const char* self = "Pump::Pump";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  withCallerTrail(self, [&] {
    We.redeclare(Role::output);
    setIcon(icon.name, icon.width, icon.height);
  });
}

Pump::~Pump() = default;

void Pump::calculate(int level) {
  run(1, static_cast<unsigned>(level));
}

// The items carry their roles from their declarations; the flash drum's
// set-up (outlet binding) is not a pump's.
void Pump::setup() {}

void Pump::powers_() {
  const Phase::Mass& out = *myout_->totalPhase();
  const Value& mdot = out.mdot;
  rho = feedDensity_();
  // No flow, no power (and no 0/0 from the density of an empty outlet).
  if (mdot.value() > 0.0 && rho.value() > 0.0) {
    Wf = deltaP * mdot / rho;
    Wm = Wf / etaM;
    We = Wm / etaE;
  } else {
    Wf.clear();
    Wm.clear();
    We.clear();
  }
  if (deltaPMax.value() != 0.0) cr = myout_->pressure / deltaPMax;
  calculateElectricalConsumption();
}

Value Pump::feedDensity_() {
  const bool fed = !connectedInlets().empty();
  if (fed && pin.mdot.value() > 0.0 && pin.vdot.value() > 0.0) return pin.mdot / pin.vdot;
  return myout_->totalPhase()->Q("rho");
}

Value Pump::workOnFluid_() {
  const Value density = feedDensity_();
  if (!(pin.mdot.value() > 0.0) || !(density.value() > 0.0)) return Value(0.0, "W");
  return -deltaP * pin.mdot / density;
}

Value Pump::energyBalance() {
  // Enthalpy flow in - out: the heat removed less the work done on the
  // fluid (-Wf).
  return duty + Wf;
}

void Pump::evaluate(int solutionMode, unsigned level) {
  constexpr const char* self = "Pump::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    resetErrors();
    if (!inputsInRange()) return;
    FlashDrum::evaluate(solutionMode, level);
    if (myout_ == nullptr) {
      if (!outletConnected(0)) return;
      bindOutlet_(self);
    }
    powers_();
    if (myout_->pressure.value() > deltaPMax.value() && Vurex::Units::feedHoldsVapour(*this))
      addWarning(fullTag() + ": the feed holds vapour; raising a gas's pressure is a " +
                 "compressor's job (Compressor)");
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}
