// The flash splitter: mixing, the flash drum core on the internal stream and
// the phase splitter to the outlets.

#include "vurex/units/FlashSplitter.h"

#include "vurex/streams/Stream.h"
#include "vurex/units/Splitter.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

using Vurex::Utility::PhaseIndex;
using Vurex::Utility::withCallerTrail;

// Flashes the mixed inlets in the inherited internal stream and hands the result to an embedded
// Splitter, which feeds the outlets. Each evaluation checks the ports, wires the splitter, sets up
// the unknowns, mixes, flashes or bypasses, and then routes. The splitter shares the internal
// stream and the unit's own outlets, so it must be wired before anything is routed or restored.
FlashSplitter::FlashSplitter(Defaults defaults, int id, Persistency* store, Node* parent,
                             Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlashRouterBase(defaults, id, store, parent, root, "FlashSplitter::FlashSplitter",
                      "StreamIdealLiquidSolid", "STREAM") {
  constexpr const char* self = "FlashSplitter::FlashSplitter";
  withCallerTrail(self, [&] {
    split_ =
        std::make_unique<Splitter>(defaults.forChild("SPLIT", ""), 0, nullptr, nullptr, nullptr);
    // Phases count from 0 and outlet ports from 1, so phase 0 gets its name as a synonym of the
    // first outlet.
    for (int i = 0; i < stream_->nphases(); ++i)
      registerSynonym(PhaseIndex::entry(stream_->phaseIndex(i)).first, portOutlet(i + 1));
  });
}

FlashSplitter::~FlashSplitter() = default;

VertexBase::Location FlashSplitter::locationFromPort(const std::string& port) const {
  // Tested before the prefix, which out1 would match too; out2 and even out10 fall through to
  // south.
  if (port == "out1") return north;
  if (port.compare(0, 3, "out") == 0) return south;
  return west;
}

void FlashSplitter::wire_() {
  // Attaching only while the count is zero lets evaluate and restoreRouting_ both call this
  // without connecting a stream twice.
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

void FlashSplitter::evaluate(int solutionMode, unsigned level) {
  constexpr const char* self = "FlashSplitter::go";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered for " << fullTag() << " with option = " << option.value());
  withCallerTrail(self, [&] {
    resetErrors();
    if (!portsReady_(true, false)) return;
    wire_();
    setup_of();
    if (mixInlets_(self, solutionMode)) {
      VUREX_TRACE(verbosity_, 4, self, "Tavg = " << Tavg << " myout.T = " << stream_->temperature);
    }
    flashOrBypass_(solutionMode, level + 1, Bypass::keepPhases);
    // Runs after a bypass as well, so an empty feed still reaches the outlets.
    route_(solutionMode, level + 1);
    // Passes with solutionMode 2 or more only evaluate residuals at a trial state, so the outlets
    // are not judged there.
    if (solutionMode < 2) judgeOutlets_();
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

void FlashSplitter::restoreRouting_() {
  wire_();
  split_->revert();
}

void FlashSplitter::initializeNonPersistents() {
  constexpr const char* self = "FlashSplitter::initializeNonPersistents";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] { recomposeStream_(); });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void FlashSplitter::route_(int solutionMode, unsigned level) {
  split_->evaluate(solutionMode, level);
}
