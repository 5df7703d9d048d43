#pragma once
// A new case made like an existing one, and where the two trees part.
//
// A part of a case reads its options (a stage count, a module type, a tee's
// outlet count) when it is made, and builds its own parts from them. A case
// read back from the store is made of the parts the store holds; an option
// edited in the store afterwards does not rebuild them, so the tree that the
// options give can differ from the tree the case holds.

#include <memory>
#include <string>

class Model;
class Object;

namespace Vurex::Core {

// A new case of the type of `model` whose every part reads the options of
// the same part of `model` (OriginalOptions), set up as "new" sets it up.
std::unique_ptr<Model> newCaseLike(const Model& model);
// The same case before it is set up: its inputs as its parts declare them.
std::unique_ptr<Model> builtCaseLike(const Model& model);

// The first part of `object`'s tree (itself included, parents before their
// parts) that `fresh` does not hold alike: a part of another type, other
// parts, items, vectors or matrices of other sizes, or another value of an
// option its type declares. `typeDiffers` says that the part found is of
// another type than the same part of `fresh`, an option of its parent's
// doing; `freshPart` is the same part of `fresh`; `option` names the option
// whose value differs where the parts hold alike items. No part found: the
// trees are alike.
struct TreeDifference {
  const Object* part = nullptr;
  const Object* freshPart = nullptr;
  bool typeDiffers = false;
  std::string option;
};
TreeDifference firstDifference(const Object& object, const Object& fresh);

} // namespace Vurex::Core
