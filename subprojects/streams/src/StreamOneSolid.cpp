// The fluid-plus-solid stream: construction over its fluid and solid phase,
// clone, and the stream's half of its flash (the split of the inert solids,
// fractions and compositions by phase).

#include "vurex/streams/StreamOneSolid.h"

#include "StreamClone.h"

#include "PropertyModelPhase.h"

#include "vurex/persistency/Cast.h"
#include "vurex/phases/StreamInterface.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

using Vurex::Value;
using Vurex::Utility::PhaseType;
using Vurex::Utility::withCallerTrail;

StreamOneSolid::StreamOneSolid(Defaults defaults, int id, Persistency* store, Node* parent,
                               Node* root, bool /*mostDerived*/)
    : Model(defaults, id, store, parent, root), Stream(defaults, id, store, parent, root),
      none_(0.0) {
  static constexpr const char* self = "StreamOneSolid::StreamOneSolid";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  embeddedTypePhase =
      retrieveString(defaults, id, store, embeddedTypePhase.tag(), embeddedTypePhase.value());
  Object::readOptions(store);
  phases_.assign(2, nullptr);
  Tphase = addPhase("PhaseTotal", "Tphase", "Total phase", -1, store);
  my_cast<Phase::Total*>(Tphase, self)->setStream(this);
  Phase::Mass* fluid = addPhase(embeddedTypePhase.value(), "Xphase", "Fluid phase", 0, store);
  Phase::Mass* solid = addPhase("PhaseIdeal<solid>", "Sphase", "Solid phase", 1, store);
  fluid_ = propertyModelPhase(fluid, self);
  solid_ = propertyModelPhase(solid, self);
  // Fraction and X answer by phase; there is no single composition.
  x_ = nullptr;
  postconstruct_(id);
  appendName("StreamOneSolid[" + PhaseType::entry(fluid_->phaseType()).first + ":" +
             embeddedTypePhase.value() + "]:" + fullTag());
  VUREX_TRACE(verbosity_, 4, self, "Done with objective " << name());
}

StreamOneSolid::~StreamOneSolid() = default;

const std::string& StreamOneSolid::type() const {
  static const std::string name = "StreamOneSolid";
  return name;
}

std::unique_ptr<Node> StreamOneSolid::clone() const {
  return cloneStream(*this);
}

StreamOneSolid::MassBalanceMode StreamOneSolid::representation() const {
  return MassBalanceMode::Nx;
}

void StreamOneSolid::prepare_residuals() {
  static constexpr const char* self = "StreamOneSolid::prepare_residuals";
  withCallerTrail(self, [&] {
    prepare_Flash_residuals();
    calculateInertSolids(Tphase->fracs(), solid_->x, Vector(fluid_->x), solid_->fraction,
                         fluid_->fraction);
    xSum_ = adimensionalZero;
    for (const Quantity& x : fluid_->x)
      xSum_ += x;
    fluid_->prepare(T_);
  });
}

int StreamOneSolid::calculateResidualsEquilibrium(std::vector<Value>&, int) {
  return 0;
}

Value& StreamOneSolid::Fraction(PhaseIndex index, bool) {
  if (index == fluid_->phaseIndex()) return fluid_->fraction;
  if (index == solid_->phaseIndex()) return solid_->fraction;
  // Handed out by reference: restored in case a caller wrote to it.
  none_ = adimensionalZero;
  return none_;
}

Vector StreamOneSolid::X(PhaseIndex index) {
  static constexpr const char* self = "StreamOneSolid::X";
  if (index == fluid_->phaseIndex()) return Vector(fluid_->x);
  if (index == solid_->phaseIndex()) return Vector(solid_->x);
  throw ErrorBrowsing(self, tag().c_str(), type().c_str(), "PhaseIndex",
                      PhaseIndex::entry(index).first.c_str());
}
