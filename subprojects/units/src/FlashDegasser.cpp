// The flash degasser: mixing, the flash drum core on the internal stream and
// the degasser to the vapour and condensate outlets.

#include "vurex/units/FlashDegasser.h"

#include "vurex/streams/Stream.h"
#include "vurex/units/Degasser.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

// The inner degasser is created with id 0 and without store, parent or root, so this unit alone
// owns it. It gets its streams later, in wire_, since none can be attached here yet.
FlashDegasser::FlashDegasser(Defaults defaults, int id, Persistency* store, Node* parent,
                             Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlashRouterBase(defaults, id, store, parent, root, "FlashDegasser::FlashDegasser",
                      "StreamVapor", "") {
  constexpr const char* self = "FlashDegasser::FlashDegasser";
  withCallerTrail(self, [&] {
    degas_ =
        std::make_unique<Degasser>(defaults.forChild("DEGAS", ""), 0, nullptr, nullptr, nullptr);
    registerSynonym("vapor", "out1");
    registerSynonym("condensate", "out2");
  });
}

FlashDegasser::~FlashDegasser() = default;

// The inner degasser decides where a port lies, so this unit needs no mapping of its own.
VertexBase::Location FlashDegasser::locationFromPort(const std::string& port) const {
  return degas_->locationFromPort(port);
}

bool FlashDegasser::outletsReady_() const {
  return outletConnected(0) && outletConnected(1);
}

// Safe to repeat: each end is attached only while its count is 0, so further calculations add no
// second connection. Both outlets have to be connected before the call, which evaluate and
// restoreRouting_ check first.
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

// The steps depend on each other: the inlets are mixed into the internal stream, the flash splits
// that stream into phases, and route_ passes them to the outlets. An early return leaves the
// calculation count unchanged.
void FlashDegasser::evaluate(int solutionMode, unsigned level) {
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
    mixInlets_(self, solutionMode);
    // The degasser copies the phases as they are: an empty mixture's are
    // emptied, or it would pass on the previous calculation's flows.
    flashOrBypass_(solutionMode, level, Bypass::emptyPhases);
    route_(solutionMode, level + 1);
    // The outlets are judged only in solution modes below 2, after routing has filled them.
    if (solutionMode < 2) judgeOutlets_();
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

// With an outlet not connected there is no routing to restore, and that passes without an error.
// The wiring comes first so that revert finds the inner degasser's streams attached.
void FlashDegasser::restoreRouting_() {
  if (!outletsReady_()) return;
  wire_();
  degas_->revert();
}

void FlashDegasser::initializeNonPersistents() {
  constexpr const char* self = "FlashDegasser::initializeNonPersistents";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] { recomposeStream_(); });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// Tests the outlets itself, since wire_ attaches them only when both are there.
void FlashDegasser::route_(int solutionMode, unsigned level) {
  if (!outletsReady_()) return;
  degas_->evaluate(solutionMode, level);
}
