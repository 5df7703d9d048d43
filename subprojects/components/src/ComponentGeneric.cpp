/*
 * Holds a component's checked name and gives the K-value of an ideal liquid under an ideal gas,
 * psat / P.
 */
#include "vurex/components/ComponentGeneric.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Text.h"

#include <utility>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

ComponentGeneric::ComponentGeneric(std::string name) : name_(std::move(name)) {
  // The check reads name_, because the parameter has already been moved from.
  if (!checkNameCharacters(name_))
    throw ErrorInvalidCharacter("ComponentGeneric::ComponentGeneric", "NAME", name_.c_str());
}

Value ComponentGeneric::kvli(const Value& T, const Value& P) const {
  constexpr const char* self = "ComponentGeneric::kvli";
  // Three asterisks match what VUREX_TRACE_KVLI prints at level 7 (7 - 4).
  if (globalVerbosity + verbosity_ >= 7)
    Vurex::Utility::traceHead(std::cout, self, 3) << "Entered for " << name_ << std::endl;
  return withCallerTrail(self, [&] { return psat(T) / P; });
}
