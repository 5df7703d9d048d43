// The flash drum: mixing of the inlets, the binding of the outlet and the
// flash drum core.

#include "vurex/units/FlashDrum.h"

#include "InternalStream.h"

#include "vurex/persistency/Cast.h"
#include "vurex/phases/Mass.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/units/Reaction.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

using Vurex::Value;
using Vurex::Units::startTemperature;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::withCallerTrail;

// Requires the first inlet and allows one outlet. Each set point bound hands over its condition by
// move, so the bound is spent after its turn in the loop.
FlashDrum::FlashDrum(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root),
      FlashDrumBase(defaults, id, store, parent, root) {
  constexpr const char* self = "FlashDrum::FlashDrum";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  withCallerTrail(self, [&] {
    maxNIn = -1;
    maxNOut = 1;
    inletRequired(0);
    setIcon(icon.name, icon.width, icon.height);
    for (SetPointBound& bound : setPointBounds())
      boundInput(*bound.quantity, bound.range, std::move(bound.applies));
  });
}

FlashDrum::~FlashDrum() = default;

// Runs in solution mode 1. The level is converted to unsigned and must not be negative, or it
// would wrap to a huge number.
void FlashDrum::calculate(int level) {
  run(1, static_cast<unsigned>(level));
}

Value FlashDrum::energyBalance() {
  return duty;
}

// Caches the outlet and its total properties for the base class and this one. Whatever uses myout_
// must come after it, which is why setup, setup_of and initializeNonPersistents call it first.
void FlashDrum::bindOutlet_(const char* caller) {
  myout_ = my_cast<Stream*>(outlet(0), caller);
  myout_Tphase_MNP = myout_->totalProperties();
}

void FlashDrum::setup() {
  constexpr const char* self = "FlashDrum::setup";
  withCallerTrail(self, [&] {
    bindOutlet_(self);
    FlashDrumBase::setup();
  });
}

// Does its work once, whereas setup binds again at each call. The flag is set last, so a throw on
// the way leaves it false and the next call tries again.
void FlashDrum::setup_of() {
  constexpr const char* self = "FlashDrum::setup_of";
  if (setupDone_) return;
  withCallerTrail(self, [&] {
    bindOutlet_(self);
    FlashDrumBase::setup_of();
    setupDone_ = true;
  });
}

void FlashDrum::initializeNonPersistents() {
  constexpr const char* self = "FlashDrum::initializeNonPersistents";
  withCallerTrail(self, [&] {
    bindOutlet_(self);
    restoreFlashMode_();
    myout_->initializeNonPersistents();
  });
}

// Fills the flash's residuals from position 0 and appends one for each equilibrium reaction; other
// reactions leave no gap. With a flash of size 5 and two equilibrium reactions among three,
// positions 5 and 6 are used and the count is 7. Dividing by 1 kmol/s strips the unit, and the
// residual is zero when nothing is converted.
void FlashDrum::emptyResiduals_() {
  ObjectiveNleAd& flash = *myout_->objective();
  flash.calculateResiduals(residuals, 0);
  unsigned n = flash.size();
  for (Reaction* r : reactions) {
    if (dynamic_cast<ReactionEquilibrium*>(r) == nullptr) continue;
    residuals[n] = r->conv / Value(1.0, "kmol/s");
    ++n;
  }
  emptyResidualCount_ = n;
}

void FlashDrum::evaluate(int solutionMode, unsigned level) {
  constexpr const char* self = "FlashDrum::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    resetErrors();
    if (!portsReady_(true, false)) return;
    // Binds the outlet, into which gather then mixes the inlets; the order cannot be swapped.
    setup_of();
    gather(verbosity_, myout_, connectedInlets(), deltaPMax, Tavg);
    VUREX_TRACE(verbosity_, 4, self, "Tavg = " << Tavg << " deltaPMax = " << deltaPMax);
    // Only the first calculation in mode 1 sets a start temperature here; later ones do not
    // override what the outlet stream holds.
    if (isPristine() && solutionMode == 1) {
      myout_->temperature = startTemperature(T, Tavg);
    }
    myout_->flowoption = std::string("Nx");
    if (myout_->totalPhase()->totalFlow().value() > 0.0) {
      // The mixed feed is kept before solving, because the flash works on the same outlet stream.
      pin.copyQuantities(*myout_->totalPhase());
      FlashDrumBase::solveFlash(solutionMode, level);
    } else {
      myout_->calculateXnoFlash(MassBalanceMode::Nx);
      addWarning("Empty inlet stream");
      // No flash has run on this path, so modes from 2 up get their residuals here.
      if (solutionMode >= 2) emptyResiduals_();
    }
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

// Inlets that are not streams are passed over, and with no inlets the account stays as it is.
void FlashDrum::addFeed_(Vurex::Units::EntropyAccount& account) {
  for (EdgeBase* edge : connectedInlets())
    if (auto* in = dynamic_cast<Stream*>(edge)) account.inlet(*in);
}
