// The part of the flash splitter and the flash degasser before the routing:
// the internal stream, the mixing and the flash drum core on it.

#include "vurex/units/FlashRouterBase.h"

#include "InternalStream.h"

#include "vurex/phases/Mass.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <string>
#include <utility>

using Vurex::Value;
using Vurex::Units::makeInternalStream;
using Vurex::Units::startTemperature;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::withCallerTrail;

// Mixes the connected inlets into one internal stream that this unit owns and runs the flash drum
// core on it, with myout_ and myout_Tphase_MNP pointing into that stream. A pass gathers the
// inlets first, then flashes the mixture or bypasses an empty feed. Sending the result to the
// outlets is left to route_ and restoreRouting_, after which the outlets are judged and their
// misses become errors of this unit.
FlashRouterBase::FlashRouterBase(Defaults defaults, int id, Persistency* store, Node* parent,
                                 Node* root, const char* self, const char* defaultStreamType,
                                 const std::string& streamTag)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root),
      FlashDrumBase(defaults, id, store, parent, root),
      embeddedTypeStream(this, "embeddedTypeStream", "Type of the internal mixed stream",
                         defaultStreamType) {
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  withCallerTrail(self, [&] {
    embeddedTypeStream = retrieveString(defaults, id, store, "embeddedTypeStream", "");
    if (store != nullptr) readOptions(store);
    VUREX_TRACE(verbosity_, 4, self, "Now making subobjects");
    // The stream can be made only once the options are read, because embeddedTypeStream picks its
    // type.
    stream_ = makeInternalStream(embeddedTypeStream.value(), streamTag, self);
    myout_ = stream_.get();
    myout_Tphase_MNP = stream_->totalProperties();
    for (SetPointBound& bound : setPointBounds())
      boundInput(*bound.quantity, bound.range, std::move(bound.applies));
  });
}

FlashRouterBase::~FlashRouterBase() = default;

void FlashRouterBase::calculate(int level) {
  run(1, static_cast<unsigned>(level));
}

// Counted as feed minus outlet enthalpy flow plus shaft work, so heat leaving the unit is
// positive: 500 in and 450 out without work give 50.
Value FlashRouterBase::energyBalance() {
  return duty;
}

void FlashRouterBase::setup_of() {
  if (setupDone_) return;
  FlashDrumBase::setup_of();
}

bool FlashRouterBase::mixInlets_(const char* self, int solutionMode) {
  VUREX_TRACE(verbosity_, 4, self, "Summing Phases");
  gather(verbosity_, stream_.get(), connectedInlets(), deltaPMax, Tavg);
  VUREX_TRACE(verbosity_, 4, self, "Tavg = " << Tavg << " myout.T = " << stream_->temperature);
  // The same test makes solveFlash call estimate_, which starts from the stream's temperature, so
  // that temperature has to be seeded here first.
  const bool started = isPristine() && solutionMode == 1;
  if (started) stream_->temperature = startTemperature(T, Tavg);
  stream_->flowoption = std::string("Nx");
  return started;
}

void FlashRouterBase::flashOrBypass_(int solutionMode, unsigned level, Bypass bypass) {
  // The H and S set-points divide by the outlet's molar flow, so the core runs only on a positive
  // flow. It reads the feed from pin, which must be filled before solveFlash.
  if (stream_->totalPhase()->totalFlow().value() > 0.0) {
    pin.copyQuantities(*stream_->totalPhase());
    FlashDrumBase::solveFlash(solutionMode, level);
    return;
  }
  if (bypass == Bypass::emptyPhases) stream_->calculateXnoFlash(MassBalanceMode::Nx);
  addWarning("Empty inlet stream, bypassing block");
  // A residual pass still gets the flash's rows, written from index 0 as in
  // calculateResidualsLocal.
  if (solutionMode >= 2) stream_->objective()->calculateResiduals(residuals, 0);
}

void FlashRouterBase::recomposeStream_() {
  stream_->temperature = T;
  stream_->pressure = P;
  restoreRouting_();
  // Relies on the vapour being the first entry of phases() whenever the stream has one.
  if (stream_->findPhase(PhaseIndex::vapor) != nullptr) stream_->phases()[0]->fraction = alfa;
  setFlash_();
  stream_->initializeNonPersistents();
}

std::string FlashRouterBase::judgeOutlets_() {
  std::string first;
  for (EdgeBase* edge : connectedOutlets()) {
    auto* outlet = dynamic_cast<Stream*>(edge);
    if (outlet == nullptr) continue;
    std::string why = FlashVerdict::missedCopy(*outlet, tag());
    if (why.empty()) continue;
    // The same text is recorded once, yet it still counts as the first miss returned to the
    // caller.
    if (std::find(errors().begin(), errors().end(), why) == errors().end()) addError(why);
    if (first.empty()) first = std::move(why);
  }
  return first;
}

std::string FlashRouterBase::recordUnreachableOutlets() {
  std::string why = FlashDrumBase::recordUnreachableOutlet();
  // A cause found above is already among the errors, so past this line why is empty and nothing is
  // lost by returning the outlets' verdict instead.
  if (!errors().empty()) return why;
  // The outlets hold the trial state the solve stopped at, their rows
  // judged on the system's scales: routed afresh, they are judged as go
  // judges them.
  route_(1, 0);
  return judgeOutlets_();
}
