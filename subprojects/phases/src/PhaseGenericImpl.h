#pragma once
// The definitions of PhaseGeneric<M>, included by the sources that
// instantiate it (PhaseGeneric.cpp for the models of this library, and the
// source of each further model).

#include "vurex/phases/PhaseGeneric.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Vector.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <string>

namespace phase_generic_detail {

// "<qualified class name>::<operation>" of the instance over M; each
// operation builds its name once.
template <class M>
std::string qualified(const char* operation) {
  return std::string(PhaseGenericNames<M>::className) + "::" + operation;
}

} // namespace phase_generic_detail

template <class M>
PhaseGeneric<M>::PhaseGeneric(Defaults defaults, int id, Persistency* store, Node* parent,
                              Node* root, bool /*mostDerived*/)
    : Phase::Generic(defaults, id, store, parent, root, std::make_unique<M>()) {
  static const std::string self = phase_generic_detail::qualified<M>("PhaseGeneric");
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered");
  typeP = retrieveString(defaults, id, store, typeP.tag(), typeP.value());
  // Through Phase::Generic, so that the model gets the same phase type.
  setPhaseType(PhaseType::fromString(typeP.value()));
  VUREX_TRACE(verbosity_, 4, self.c_str(),
              "Done with ptype = " << PhaseType::entry(phaseType()).first);
}

template <class M>
PhaseGeneric<M>::~PhaseGeneric() {
  static const std::string self = phase_generic_detail::qualified<M>("~PhaseGeneric");
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered with " << id());
  VUREX_TRACE(verbosity_, 4, self.c_str(), "Done");
}

template <class M>
const std::string& PhaseGeneric<M>::type() const {
  static const std::string name = Names::typeName;
  return name;
}

template <class M>
std::unique_ptr<Node> PhaseGeneric<M>::clone() const {
  // The phase type travels as the option even where the registered type
  // does not list it, so a copy never falls back to another phase type.
  Defaults defaults = currentDefaults();
  defaults.replaceString("typeP", typeP.value());
  return cloneAs<PhaseGeneric<M>>(std::move(defaults));
}

template <class M>
void PhaseGeneric<M>::initializeNonPersistents() {
  static const std::string self = phase_generic_detail::qualified<M>("initializeNonPersistents");
  if (NCOMPONENTS <= 0) throw ErrorRunTime(self.c_str(), "No components defined");
  model().initializeNonPersistents(Vector(x), rho, AMW);
}

template <class M>
Phase::Mass& PhaseGeneric<M>::operator=(Phase::Mass&& other) {
  Object::operator=(other);
  return *this;
}

template <class M>
Phase::Mass& PhaseGeneric<M>::operator=(const Phase::Mass& other) {
  Object::operator=(other);
  return *this;
}
