// What the streams that flash one fluid phase on their own share: reading
// the fluid's type, naming the objective, clone, and the fluid's half of the
// flash residuals.

#include "vurex/streams/StreamOneFluid.h"

#include "StreamClone.h"

#include "vurex/streams/StreamOne.h"
#include "vurex/streams/StreamOneSolid.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

using Vurex::Utility::PhaseType;

// ---- construction ---------------------------------------------------------------------------

template <class Derived>
StreamOneFluid<Derived>::StreamOneFluid(Defaults defaults, int id, Persistency* store, Node* parent,
                                        Node* root, int phaseCount, const char* self)
    : Model(defaults, id, store, parent, root), Stream(defaults, id, store, parent, root) {
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  // The current value of embeddedTypePhase serves as the default for the lookup. This must run
  // before the derived constructor's body, which passes the result to addPhase to build the fluid
  // phase.
  embeddedTypePhase =
      retrieveString(defaults, id, store, embeddedTypePhase.tag(), embeddedTypePhase.value());
  Object::readOptions(store);
  // Only empty slots are made here, one for StreamOne and two for StreamOneSolid; the derived
  // constructor then fills them through addPhase.
  phases_.assign(static_cast<std::size_t>(phaseCount), nullptr);
}

template <class Derived>
StreamOneFluid<Derived>::~StreamOneFluid() = default;

// Must be the last step of a derived constructor: it dereferences fluid_, which that constructor
// sets only after adding its phases.
template <class Derived>
void StreamOneFluid<Derived>::finishConstruction_(int id, const char* self) {
  postconstruct_(id);
  appendName(std::string(Derived::typeName) + "[" + PhaseType::entry(fluid_->phaseType()).first +
             ":" + embeddedTypePhase.value() + "]:" + fullTag());
  VUREX_TRACE(verbosity_, 4, self, "Done with objective " << name());
}

// ---- Model ----------------------------------------------------------------------------------

template <class Derived>
const std::string& StreamOneFluid<Derived>::type() const {
  static const std::string name = Derived::typeName;
  return name;
}

template <class Derived>
std::unique_ptr<Node> StreamOneFluid<Derived>::clone() const {
  return cloneStream(static_cast<const Derived&>(*this));
}

// ---- Stream ---------------------------------------------------------------------------------

template <class Derived>
Stream::MassBalanceMode StreamOneFluid<Derived>::representation() const {
  return MassBalanceMode::Nx;
}

// ---- flash ----------------------------------------------------------------------------------

template <class Derived>
int StreamOneFluid<Derived>::calculateResidualsEquilibrium(std::vector<Vurex::Value>&, int) {
  // Adds no equations, since a single fluid phase has no other fluid phase to be in equilibrium
  // with.
  return 0;
}

// Resets the sum before adding, so repeated calls do not accumulate. StreamOne also calls this to
// restore the prepared state after judging its phase, and StreamOneSolid calls it only after
// calculateInertSolids has run.
template <class Derived>
void StreamOneFluid<Derived>::prepareFluid_() {
  xSum_ = adimensionalZero;
  for (const Quantity& x : fluid_->x)
    xSum_ += x;
  fluid_->prepare(T_);
}

// The template's members are defined in this source file, so a further derived stream needs its
// own instantiation here to link.
template class StreamOneFluid<StreamOne>;
template class StreamOneFluid<StreamOneSolid>;
