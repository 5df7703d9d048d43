#include "vurex/components/ComponentGeneric.h"

#include "vurex/utility/Text.h"

#include <utility>

using Vurex::Value;

ComponentGeneric::ComponentGeneric(std::string name) : name_(std::move(name)) {
  if (!checkNameCharacters(name_))
    throw ErrorInvalidCharacter("ComponentGeneric::ComponentGeneric", "NAME", name_.c_str());
}

Value ComponentGeneric::kvli(const Value& T, const Value& P) const {
  if (globalVerbosity + verbosity_ >= 7)
    Vurex::Utility::traceHead(std::cout, "ComponentGeneric::kvli", 3)
        << "Entered for " << name_ << std::endl;
  try {
    return psat(T) / P;
  } catch (Error& e) {
    e.appendCaller("ComponentGeneric::kvli");
    throw;
  }
}
