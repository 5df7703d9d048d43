#pragma once
// What makes a number unfit as an input of a case: one check for the numbers
// "new" is given and for those a case holds when it is calculated (edited in
// the store, or set by a study), so that both routes refuse the same inputs
// with the same words.
//
// Refused: a number that is not finite; for an absolute item (not declared a
// difference) a temperature, pressure or area not above 0 and a negative flow
// of a stream or phase; a value above the ceiling of its dimension
// (InputBounds::ceilings); a value outside the range the item or a vertex that
// holds it declares; a composition (mole fractions x, mass fractions w) that
// does not sum to 1 within compositionTolerance; shares of one whole that
// sum above 1. Messages name the item by its path from the case, as "new"
// takes it ("FEED.Tphase.x sums to 1.16: a composition must sum to 1").

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vurex/value/Value.h"

class Model;
class Object;
class VertexBase;

namespace Vurex::Core {

// How far the fractions of a composition may sum from 1.
inline constexpr double compositionTolerance = 1e-9;

// "name[k]" with a whole number k: the name and k.
std::optional<std::pair<std::string, long long>> indexedLeaf(const std::string& leaf);

// The number of elements of the vector `name` of `owner`: registered one by
// one ("name[0]", "name[1]" ...) or as one vector item; 0 when it has none.
long long elementsOf(const Object& owner, const std::string& name);

// Whether `name` is a composition: the mole or the mass fractions of a phase.
bool isComposition(const std::string& name);

// What is wrong with `number` as the value of `quantity`, the item `leaf` of
// `owner`, named `path`: "<path> = <number>: <why>"; empty when nothing is.
std::string inputRefusal(const Object& owner, const std::string& leaf, const std::string& path,
                         const Vurex::Value& quantity, double number);

// "not an input: the case calculates it" where `quantity`, the item `leaf` of
// `owner`, is a number the case calculates: flagged an output and not an
// input (a recovery, a purity, a power, a product stream's state), or
// flagged neither and either declared Role::calculated by its part (a mean
// inlet temperature, a balance), a number of a stream that shows outputs
// and takes no input (a product, a stream inside a unit), a number of a
// stream's phase other than its total phase (a feed's vapour or liquid,
// which its flash splits it into), or a property of a feed's phase that its
// flash mode does not state (an enthalpy or density of a feed stated by
// temperature and pressure); empty for an input. A
// stream's flow or composition on the other basis of one that is an input
// (mdot of ndot, w of x) counts as an input: given, it is the one kept.
// Numbers flagged neither elsewhere (a tolerance, a feed's fraction of a
// component it leaves out) stay inputs.
std::string outputRefusal(const Object& owner, const std::string& leaf,
                          const Vurex::Value& quantity);

// "<vectorPath> sums to <sum>: a composition must sum to 1" for the
// composition `name` of `owner`; empty when it sums to 1.
std::string compositionRefusal(const Object& owner, const std::string& name,
                               const std::string& vectorPath);

// The first sum of shares above 1 of `vertex`, prefixed with the vertex's
// path from `model` ("GM1.k2 + k3 = 1.2: ..."); empty when there is none.
std::string shareSumRefusal(const Model& model, const VertexBase& vertex);

// The path of `object` from `model` as "new" names its parts: "" for the
// model itself, "GM1.", "GM1.STAGE[0].".
std::string pathFrom(const Model& model, const Object& object);

// The vertices that hold `object` (itself included), innermost first.
std::vector<const VertexBase*> enclosingVertices(const Object& object);

// A refused input of a case as it stands, with the part whose error it is:
// the unit or stream that holds the input, or the case for its own inputs.
struct StoredInputRefusal {
  Model* part;
  std::string message;
};

// Every input of `model` (each number flagged as an input, each composition
// with an element flagged as one, each sum of shares) that the check above
// refuses, in the order of the tree.
std::vector<StoredInputRefusal> storedInputRefusals(Model& model);

} // namespace Vurex::Core
