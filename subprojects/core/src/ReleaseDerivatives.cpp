/*
 * Releases the derivative lists of a model and all its descendants, then the free blocks.
 */
#include "vurex/core/ReleaseDerivatives.h"

#include "vurex/core/Model.h"
#include "vurex/persistency/Cast.h"
#include "vurex/value/ActiveRelease.h"

#include "OwnNumbers.h"

namespace {

void releaseTree(Model& model) {
  Vurex::Core::detail::forEachOwnNumber(model,
                                        [](Vurex::Value& v) { releaseDerivativeList(v.scalar()); });
  for (const auto& [tag, child] : model.children())
    releaseTree(*my_cast<Model*>(child.get(), "releaseDerivatives"));
}

} // namespace

void releaseDerivatives(Model& model) {
  releaseTree(model);
  // Last, after the whole tree has given up its lists. Each child must be a Model.
  activepairblocks::releaseFreeBlocks();
}
