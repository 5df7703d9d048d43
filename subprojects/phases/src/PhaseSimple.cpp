/*
 * Implements two phases that only take part in mass balances and calculate no properties. One has
 * a phase type, read as the option typeP during construction and handed on when it is cloned; the
 * other has no such option. Both check for components when their non-persistent state is
 * initialised, and both leave assignment to Object.
 */
#include "vurex/phases/PhaseSimple.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/Error.h"

// ---- PhaseSimple -----------------------------------------------------------------------

PhaseSimple::PhaseSimple(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Phase::Mass(defaults, id, store, parent, root) {
  constexpr const char* self = "PhaseSimple::PhaseSimple";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << id);
  typeP = retrieveString(defaults, id, store, typeP.tag(), typeP.value());
  // Has to follow the line above: before it, typeP does not yet hold the value retrieved for this
  // object.
  setPhaseType(PhaseType::fromString(typeP.value()));
  VUREX_TRACE(verbosity_, 4, self, "ptype = " << PhaseType::entry(phaseType()).first);
}

PhaseSimple::~PhaseSimple() = default;

std::unique_ptr<Node> PhaseSimple::clone() const {
  // The phase type travels as the option, whatever the registry lists.
  Defaults defaults = currentDefaults();
  defaults.replaceString("typeP", typeP.value());
  return cloneAs<PhaseSimple>(std::move(defaults));
}

void PhaseSimple::initializeNonPersistents() {
  requireComponents("PhaseSimple::initializeNonPersistents");
}

// Inside the function, other is an lvalue, so Object does not receive it as something to move
// from. The qualified call bypasses virtual dispatch and cannot come back to an override.
Phase::Mass& PhaseSimple::operator=(Phase::Mass&& other) {
  Object::operator=(other);
  return *this;
}

Phase::Mass& PhaseSimple::operator=(const Phase::Mass& other) {
  Object::operator=(other);
  return *this;
}

// ---- PhaseSimpleTotal ------------------------------------------------------------------

PhaseSimpleTotal::PhaseSimpleTotal(Defaults defaults, int id, Persistency* store, Node* parent,
                                   Node* root)
    : Phase::Mass(std::move(defaults), id, store, parent, root) {
  VUREX_TRACE(verbosity_, 3, "PhaseSimpleTotal::PhaseSimpleTotal", "Entered for " << id);
}

PhaseSimpleTotal::~PhaseSimpleTotal() = default;

std::unique_ptr<Node> PhaseSimpleTotal::clone() const {
  // Nothing is replaced in the defaults here, since this class reads no option of its own in its
  // constructor.
  return cloneAs<PhaseSimpleTotal>(currentDefaults());
}

void PhaseSimpleTotal::initializeNonPersistents() {
  requireComponents("PhaseSimpleTotal::initializeNonPersistents");
}

Phase::Mass& PhaseSimpleTotal::operator=(Phase::Mass&& other) {
  Object::operator=(other);
  return *this;
}

Phase::Mass& PhaseSimpleTotal::operator=(const Phase::Mass& other) {
  Object::operator=(other);
  return *this;
}
