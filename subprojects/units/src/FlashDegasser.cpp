// The flash degasser: mixing, the flash drum core on the internal stream and
// the degasser to the vapour and condensate outlets.

#include "vurex/units/FlashDegasser.h"

#include "InternalStream.h"

#include "vurex/phases/Mass.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/Degasser.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

using Vurex::Value;
using Vurex::Units::makeInternalStream;
using Vurex::Units::startTemperature;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::withCallerTrail;

FlashDegasser::FlashDegasser(Defaults defaults, int id, Persistency* store, Node* parent,
                             Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root),
      FlashDrumBase(defaults, id, store, parent, root),
      Tavg("Tavg", "Mass-weighted average inlet temperature", 298.15, "K", this),
      embeddedTypeStream("embeddedTypeStream", "Type of the internal mixed stream", "StreamVapor",
                         this) {
  constexpr const char* self = "FlashDegasser::FlashDegasser";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  withCallerTrail(self, [&] {
    addQuantity(Tavg);
    addString(embeddedTypeStream);
    embeddedTypeStream = retrieveString(defaults, id, store, "embeddedTypeStream", "");
    if (store != nullptr) readOptions(store);
    VUREX_TRACE(verbosity_, 4, self, "Now making subobjects");
    stream_ = makeInternalStream(embeddedTypeStream.value(), "", self);
    myout_ = stream_.get();
    myout_Tphase_MNP = dynamic_cast<Phase::MassMolarProperties*>(stream_->totalPhase());
    degas_ =
        std::make_unique<Degasser>(defaults.forChild("DEGAS", ""), 0, nullptr, nullptr, nullptr);
    registerSynonym("vapor", "out1");
    registerSynonym("condensate", "out2");
  });
}

FlashDegasser::~FlashDegasser() = default;

const std::string& FlashDegasser::type() const {
  static const std::string name = "FlashDegasser";
  return name;
}

void FlashDegasser::calculate(int level) {
  go(1, static_cast<unsigned>(level));
}

Value FlashDegasser::energyBalance() {
  return duty;
}

VertexBase::Location FlashDegasser::locationFromPort(const std::string& port) const {
  return degas_->locationFromPort(port);
}

void FlashDegasser::setup_of() {
  if (setupDone_) return;
  FlashDrumBase::setup_of();
}

bool FlashDegasser::outletsReady_() const {
  return outletConnected(0) && outletConnected(1);
}

void FlashDegasser::wire_() {
  if (degas_->nIn.value() == 0) {
    std::string port = "in";
    degas_->attach(stream_.get(), port);
  }
  if (degas_->nOut.value() == 0) {
    for (unsigned k : {0u, 1u}) {
      std::string port = "out";
      degas_->attach(outlet(k), port);
    }
  }
}

void FlashDegasser::go(int solutionMode, unsigned level) {
  constexpr const char* self = "FlashDegasser::go";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered for " << fullTag() << " with option = " << option.value());
  withCallerTrail(self, [&] {
    resetErrors();
    if (!portsReady_(true, false)) return;
    if (!outletsReady_()) {
      addError("no outlet connected, nothing to do");
      return;
    }
    wire_();
    setup_of();
    VUREX_TRACE(verbosity_, 4, self, "Summing Phases");
    gather(verbosity_, stream_.get(), connectedInlets(), deltaPMax, Tavg);
    VUREX_TRACE(verbosity_, 4, self, "Tavg = " << Tavg << " myout.T = " << stream_->temperature);
    if (isPristine() && solutionMode == 1) stream_->temperature = startTemperature(T, Tavg);
    stream_->flowoption = std::string("Nx");
    if (stream_->totalPhase()->totalFlow().value() > 0.0) {
      pin.copyQuantities(*stream_->totalPhase());
      FlashDrumBase::go(solutionMode, level);
    } else {
      // The degasser copies the phases as they are: empty them, or it would
      // pass on the previous calculation's flows.
      stream_->calculateXnoFlash(MassBalanceMode::Nx);
      addWarning("Empty inlet stream, bypassing block");
      if (solutionMode >= 2) stream_->objective()->calculateResiduals(residuals, 0);
    }
    degas_->go(solutionMode, level + 1);
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

void FlashDegasser::initializeNonPersistents() {
  constexpr const char* self = "FlashDegasser::initializeNonPersistents";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    stream_->temperature = T;
    stream_->pressure = P;
    if (outletsReady_()) {
      wire_();
      degas_->revert();
    }
    if (stream_->findPhase(PhaseIndex::vapor) != nullptr) stream_->phases()[0]->fraction = alfa;
    setFlash_();
    stream_->initializeNonPersistents();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
