/*
 * Holds one model tree's numbers, to be put back over the whole tree or around one failed vertex.
 */
#include "vurex/core/TreeSnapshot.h"

#include "TreeNumbers.h"

namespace Vurex::Core {

TreeSnapshot::TreeSnapshot(Model& model)
    : model_(&model), numbers_(std::make_unique<detail::TreeNumbers>()) {
  numbers_->take(model);
}

TreeSnapshot::~TreeSnapshot() = default;

void TreeSnapshot::retake(Model& model) {
  // restore() starts from this model, so it must follow the retaken tree.
  model_ = &model;
  numbers_->retake(model);
}

void TreeSnapshot::restore() const {
  numbers_->restore(*model_);
}

void TreeSnapshot::restoreFailed(VertexBase& vertex) const {
  numbers_->restoreFailed(vertex);
}

} // namespace Vurex::Core
