#pragma once
// The numbers of a model's whole tree (the model, its parts, their parts
// ...), taken when the snapshot is made, to be put back where the
// calculation that followed failed beyond a single unit (a flowsheet's
// solve stopped by an error): no half-done answer stands beside the error.
// Each model's quantities and the start of its next calculation beyond its
// items (Model::takeCalculationStart): the calculation after a restore gives
// the answer it would have given from the state taken.

#include <memory>

class Model;
class VertexBase;

namespace Vurex::Core {
namespace detail {
class TreeNumbers;
}

class TreeSnapshot {
 public:
  explicit TreeSnapshot(Model& model);
  ~TreeSnapshot();
  TreeSnapshot(const TreeSnapshot&) = delete;
  TreeSnapshot& operator=(const TreeSnapshot&) = delete;

  // Takes the numbers of `model`'s tree anew, into the storage of the last
  // take (a stream calculated again and again, or fresh streams of one kind
  // one after another, allocate nothing).
  void retake(Model& model);

  // Puts back the numbers of every model taken; a part made since is left
  // as it is.
  void restore() const;
  // Puts back the numbers of a failed vertex of the tree as its go does
  // (VertexBase::run): its own, its units' and streams' (a composite's) and
  // those of the streams that leave it, with their phases.
  void restoreFailed(VertexBase& vertex) const;

 private:
  Model* model_;
  std::unique_ptr<detail::TreeNumbers> numbers_;
};

} // namespace Vurex::Core
