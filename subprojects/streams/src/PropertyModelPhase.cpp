/*
 * Turns a null answer from the phase's asGeneric() into an exception, so callers need no null
 * check.
 */
#include "PropertyModelPhase.h"

#include "vurex/utility/Error.h"

Phase::Generic* propertyModelPhase(Phase::Mass* phase, const char* function) {
  Phase::Generic* generic = phase->asGeneric();
  if (generic == nullptr)
    throw ErrorDynamicCast(function, phase->type().c_str(), "Phase::Generic", phase->tag().c_str());
  return generic;
}
