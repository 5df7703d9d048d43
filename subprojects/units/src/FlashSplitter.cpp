// The flash splitter: mixing, the flash drum core on the internal stream and
// the phase splitter to the outlets.

#include "vurex/units/FlashSplitter.h"

#include "InternalStream.h"

#include "vurex/phases/Mass.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/Splitter.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

using Vurex::Value;
using Vurex::Units::makeInternalStream;
using Vurex::Units::startTemperature;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::withCallerTrail;

FlashSplitter::FlashSplitter(Defaults defaults, int id, Persistency* store, Node* parent,
                             Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root),
      FlashDrumBase(defaults, id, store, parent, root),
      Tavg("Tavg", "Mass-weighted average inlet temperature", 298.15, "K", this),
      embeddedTypeStream("embeddedTypeStream", "Type of the internal mixed stream",
                         "StreamIdealLiquidSolid", this) {
  constexpr const char* self = "FlashSplitter::FlashSplitter";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  withCallerTrail(self, [&] {
    addQuantity(Tavg);
    addString(embeddedTypeStream);
    embeddedTypeStream = retrieveString(defaults, id, store, "embeddedTypeStream", "");
    if (store != nullptr) readOptions(store);
    VUREX_TRACE(verbosity_, 4, self, "Now making subobjects");
    stream_ = makeInternalStream(embeddedTypeStream.value(), "STREAM", self);
    myout_ = stream_.get();
    myout_Tphase_MNP = dynamic_cast<Phase::MassMolarProperties*>(stream_->totalPhase());
    split_ =
        std::make_unique<Splitter>(defaults.forChild("SPLIT", ""), 0, nullptr, nullptr, nullptr);
    for (int i = 0; i < stream_->nphases(); ++i)
      registerSynonym(PhaseIndex::entry(stream_->phaseIndex(i)).first, portOutlet(i + 1));
  });
}

FlashSplitter::~FlashSplitter() = default;

const std::string& FlashSplitter::type() const {
  static const std::string name = "FlashSplitter";
  return name;
}

void FlashSplitter::calculate(int level) {
  go(1, static_cast<unsigned>(level));
}

Value FlashSplitter::energyBalance() {
  return duty;
}

VertexBase::Location FlashSplitter::locationFromPort(const std::string& port) const {
  if (port == "out1") return north;
  if (port.compare(0, 3, "out") == 0) return south;
  return west;
}

void FlashSplitter::setup_of() {
  if (setupDone_) return;
  FlashDrumBase::setup_of();
}

void FlashSplitter::wire_() {
  if (split_->nIn.value() == 0) {
    std::string port = "in";
    split_->attach(stream_.get(), port);
  }
  if (split_->nOut.value() == 0) {
    for (EdgeBase* outlet : connectedOutlets()) {
      std::string port = "out";
      split_->attach(outlet, port);
    }
  }
}

void FlashSplitter::go(int solutionMode, unsigned level) {
  constexpr const char* self = "FlashSplitter::go";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered for " << fullTag() << " with option = " << option.value());
  withCallerTrail(self, [&] {
    resetErrors();
    if (!portsReady_(true, false)) return;
    wire_();
    setup_of();
    VUREX_TRACE(verbosity_, 4, self, "Summing Phases");
    gather(verbosity_, stream_.get(), connectedInlets(), deltaPMax, Tavg);
    VUREX_TRACE(verbosity_, 4, self, "Tavg = " << Tavg << " myout.T = " << stream_->temperature);
    if (isPristine() && solutionMode == 1) {
      stream_->temperature = startTemperature(T, Tavg);
      VUREX_TRACE(verbosity_, 4, self, "Tavg = " << Tavg << " myout.T = " << stream_->temperature);
    }
    stream_->flowoption = std::string("Nx");
    if (stream_->totalPhase()->totalFlow().value() > 0.0) {
      pin.copyQuantities(*stream_->totalPhase());
      FlashDrumBase::go(solutionMode, level + 1);
    } else {
      addWarning("Empty inlet stream, bypassing block");
      if (solutionMode >= 2) stream_->objective()->calculateResiduals(residuals, 0);
    }
    split_->go(solutionMode, level + 1);
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

void FlashSplitter::initializeNonPersistents() {
  constexpr const char* self = "FlashSplitter::initializeNonPersistents";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    stream_->temperature = T;
    stream_->pressure = P;
    wire_();
    split_->revert();
    if (stream_->findPhase(PhaseIndex::vapor) != nullptr) stream_->phases()[0]->fraction = alfa;
    setFlash_();
    stream_->initializeNonPersistents();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
