#pragma once
// The quantity settings of a case descriptor, applied to a case that is set
// up already, so that the numbers given are the ones stored and calculated.

#include <map>
#include <string>
#include <vector>

#include "DerivedInputs.h"

class Model;

namespace Vurex::User::detail {

// Sets each quantity (SI number, any derivative information dropped) in the
// order of the paths. A path names the parts of the case down to the
// quantity, separated by dots, then the quantity's tag or a vector's tag
// and an index in square brackets ("FEED.Tphase.x[0]"), at any depth.
// After a quantity of a stream or of one of its phases, the stream's total
// phase is recalculated, as setting the stream up does, so what was derived
// from it follows: from the flows and fractions its flow option names,
// or from those given where they are on the other basis (a mass flow given
// to a stream stated by its mole flow is kept, its mole flow follows). Raises ErrorRunTime naming
// the path for a path that names nothing ("quantity path FEED.Tphase.y names nothing: FEED.Tphase
// has no quantity y"; "index 9 out of range for FEED.Tphase.x (0 to 4)" for an element past a
// vector's end), for a composition (mole fractions x, mass fractions w) given in part or whole that
// does not sum to 1 within 1e-9, and for an absolute state outside its physical range: a
// temperature or pressure not above zero, a negative flow of a stream or phase, an area not above
// zero, an input outside the range its unit or case declares (shares of one whole that sum above 1
// among them), and a number that is not finite, for any quantity. Quantities declared as
// differences (Sign::difference: drops, approaches, balances) keep any sign.
//
// A path of `derived`, an input the case sets itself, is refused as "not an
// input", with what it derives from; a number the case calculates (an
// output: a recovery, a purity, a power) as "not an input: the case
// calculates it". Either is refused so whatever the number, before its
// value is judged: no value of it is taken.
void applyQuantitySettings(Model& model, const std::map<std::string, double>& quantities,
                           const DerivedInputs& derived = {});

// Raises ErrorRunTime from `function`, before a study calculates anything,
// for the first of its controlled variables (`paths`) that names a number a
// case like `model` calculates: "controlled variable recovery[0]: not an
// input: the case calculates it".
void refuseOutputVariables(const Model& model, const std::vector<std::string>& paths,
                           const char* function);
} // namespace Vurex::User::detail
