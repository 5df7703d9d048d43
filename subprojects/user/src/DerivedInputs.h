#pragma once
// The inputs a case sets itself from others: the left sides of its equations
// (a module's area from the total and a share, a methane permeance from a
// selectivity, a compressor's pressure from the pressure its product must
// have) and the inputs of parts that their module sets before every pass (a
// stage's share of the module's area). A number given to "new" for one of
// them would be stored and then replaced at the first calculation.

#include <map>
#include <string>
#include <vector>

#include "vurex/persistency/Defaults.h"
#include "vurex/persistency/DerivedNumbers.h"

class Model;
class PersistencyOdbc;

namespace Vurex::Core {
class QuantityPath;
} // namespace Vurex::Core

namespace Vurex::User::detail {

// Path (dotted, as "new" takes it, an element as "name[k]") -> what the
// input derives from ("the case derives it from k1 * A (Area of module I)").
using DerivedInputs = std::map<std::string, std::string>;

// The derived inputs of a case of `type` made with `settings`: a copy built
// and set up as "new" builds it, its equations made as a calculation first
// makes them, nothing calculated and nothing stored.
DerivedInputs derivedInputsOf(const std::string& type, const Defaults& settings);
// Those of a case like `model`: of its type, each part made with the options
// of the same part of `model`.
DerivedInputs derivedInputsLike(const Model& model);

// What `model` derives from its inputs alone (the left sides of its
// flowsheets' derivations, as its last calculation made them, and the
// numbers its flowsheets set on their parts), by path.
DerivedNumbers derivedNumbersOf(Model& model);
// Writes that, the store's record of what case `id` derived
// (Persistency::writeDerived), where it differs from the record the store
// holds; not where `model` holds a record not yet checked (its derived
// numbers were refused as edited in the store: the store's record stands).
void recordDerived(PersistencyOdbc& store, Model& model, int id);
// What `model`, set up or read back from the store but not calculated
// since, holds for each number it derives (the paths derivedNumbersOf gives
// once its equations are made): the record of a case that was not
// calculated, so that a number edited before its first calculation is
// told from one it derived, as one edited after it is.
DerivedNumbers derivedNumbersHeld(const Model& model);

// Why the quantity `named` is no input ("not an input: the case derives it
// from k1 * A (Area of module I)") where `derived` holds it; empty for an
// input.
std::string derivedRefusal(const Core::QuantityPath& named, const DerivedInputs& derived);

// Raises ErrorRunTime from `function`, before a study calculates anything,
// for the first of its controlled variables (`paths`) that names an input
// the case derives, in the words "new" gives for it: "controlled variable
// MODULE1.A: not an input: the case derives it from k1 * A (Area of module
// I)".
void refuseDerivedVariables(Model& model, const std::vector<std::string>& paths,
                            const char* function);

} // namespace Vurex::User::detail
