/*
 * Judges an option's value against its declaration and words the refusal. integerRefusal and
 * stringRefusal return an empty text for an admitted value, otherwise a sentence that ends in what
 * rangeOf or valuesOf says the option takes. Texts are judged by the enumerator the kernel lists
 * under the option's enumerator name, looked up afresh on each call.
 */
#include "OptionValues.h"

#include <algorithm>

#include "vurex/core/Enumerator.h"
#include "vurex/user/KernelInfo.h"

namespace Vurex::User::detail {

namespace {

// The values an enumerator admits, from the kernel's enumerators; null for an
// enumerator the kernel does not list.
const Vurex::Core::Enumerator* enumeratorNamed(const std::string& name) {
  const KernelInfo* kernel = KernelInfo::instance();
  // Without a kernel each enumerator counts as unlisted: valuesOf says "a text" and stringRefusal
  // refuses nothing.
  if (kernel == nullptr) return nullptr;
  for (const Vurex::Core::Enumerator& enumerator : kernel->enumerators())
    if (enumerator.name() == name) return &enumerator;
  return nullptr;
}

std::string admittedValues(const Vurex::Core::Enumerator& enumerator) {
  std::string values;
  for (const auto& [value, description] : enumerator)
    values += (values.empty() ? "" : ", ") + value;
  return values;
}
} // namespace

std::string rangeOf(const IntegerOption& option) {
  return "an integer from " + std::to_string(option.min) + " to " + std::to_string(option.max);
}

std::string valuesOf(const StringOption& option) {
  const Vurex::Core::Enumerator* enumerator = enumeratorNamed(option.enumerator);
  return enumerator == nullptr
             ? std::string("a text")
             : "one of " + admittedValues(*enumerator) + " (" + option.enumerator + ")";
}

std::string integerRefusal(const IntegerOption& option, long long value) {
  // Both bounds are admitted: with 1 to 5, the value 5 passes and 6 is refused.
  if (value >= option.min && value <= option.max) return "";
  return "option " + option.name + " = " + std::to_string(value) +
         " is outside its range: " + rangeOf(option);
}

std::string stringRefusal(const StringOption& option, const std::string& value) {
  // An empty text leaves the readers their default.
  const Vurex::Core::Enumerator* enumerator = enumeratorNamed(option.enumerator);
  // The null test must stay first, since the search dereferences the enumerator.
  if (enumerator == nullptr || value.empty() ||
      std::any_of(enumerator->begin(), enumerator->end(),
                  [&](const auto& admitted) { return admitted.first == value; }))
    return "";
  return "option " + option.name + " = \"" + value + "\" is not admitted: " + option.name +
         " takes " + valuesOf(option);
}

} // namespace Vurex::User::detail
