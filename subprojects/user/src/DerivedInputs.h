#pragma once
// The inputs a case sets itself from others: the left sides of its equations
// (a module's area from the total and a share, a methane permeance from a
// selectivity, a compressor's pressure from the pressure its product must
// have) and the inputs of parts that their module sets before every pass (a
// stage's share of the module's area). A number given to "new" for one of
// them would be stored and then replaced at the first calculation.

#include <map>
#include <string>

#include "vurex/persistency/Defaults.h"

namespace Vurex::User::detail {

// Path (dotted, as "new" takes it, an element as "name[k]") -> what the
// input derives from ("the case derives it from k1 * A (Area of module I)").
using DerivedInputs = std::map<std::string, std::string>;

// The derived inputs of a case of `type` made with `settings`: a copy built
// and set up as "new" builds it, its equations made as a calculation first
// makes them, nothing calculated and nothing stored.
DerivedInputs derivedInputsOf(const std::string& type, const Defaults& settings);

} // namespace Vurex::User::detail
