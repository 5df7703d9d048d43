// The fluid-plus-solid stream: construction over its fluid and solid phase,
// the split of the inert solids before the flash, fractions and compositions
// by phase; the rest is StreamOneFluid's.

#include "vurex/streams/StreamOneSolid.h"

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

namespace {

constexpr const char* constructorName = "StreamOneSolid::StreamOneSolid";

} // namespace

StreamOneSolid::StreamOneSolid(Defaults defaults, int id, Persistency* store, Node* parent,
                               Node* root, bool /*mostDerived*/)
    : Model(defaults, id, store, parent, root),
      StreamOneFluid(defaults, id, store, parent, root, 2, constructorName), none_(0.0) {
  const char* self = constructorName;
  Tphase = addPhase("PhaseTotal", "Tphase", "Total phase", -1, store);
  my_cast<Phase::Total*>(Tphase, self)->setStream(this);
  Phase::Mass* fluid = addPhase(embeddedTypePhase.value(), "Xphase", "Fluid phase", 0, store);
  Phase::Mass* solid = addPhase("PhaseIdeal<solid>", "Sphase", "Solid phase", 1, store);
  fluid_ = propertyModelPhase(fluid, self);
  solid_ = propertyModelPhase(solid, self);
  // Fraction and X answer by phase; there is no single composition.
  x_ = nullptr;
  finishConstruction_(id, self);
}

StreamOneSolid::~StreamOneSolid() = default;

void StreamOneSolid::prepare_residuals() {
  static constexpr const char* self = "StreamOneSolid::prepare_residuals";
  withCallerTrail(self, [&] {
    prepare_Flash_residuals();
    calculateInertSolids(Tphase->fracs(), solid_->x, Vector(fluid_->x), solid_->fraction,
                         fluid_->fraction);
    prepareFluid_();
  });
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
