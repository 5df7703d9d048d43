/*
 * Sets up an edge, reading its options when there is a store, and gives the fixed drawing defaults
 * and category.
 */
#include "vurex/core/EdgeBase.h"

EdgeBase::EdgeBase(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root) {
  VUREX_TRACE(verbosity_, 1, "EdgeBase::EdgeBase", "Entered");
  if (store != nullptr) Object::readOptions(store);
  VUREX_TRACE(verbosity_, 2, "EdgeBase::EdgeBase", "Done");
}

EdgeBase::~EdgeBase() = default;

// Both conditions must hold: an edge from "source" with a non-empty `cutsource_` is not a given
// feed.
bool EdgeBase::isGivenFeed() const {
  return fromTAG_.value() == "source" && cutsource_.value().empty();
}

std::string EdgeBase::color() const {
  return "blue";
}

double EdgeBase::width() const {
  return 2.0;
}

int EdgeBase::category() const {
  return 2;
}
