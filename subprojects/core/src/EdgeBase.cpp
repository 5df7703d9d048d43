#include "vurex/core/EdgeBase.h"

EdgeBase::EdgeBase(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root),
      fromTAG_("fromTAG", "Tag of source Vertex", "source", this),
      toTAG_("toTAG", "Tag of destination Vertex", "sink", this),
      fromPort_("fromPort", "Tag of port description for source", "out", this),
      toPort_("toPort", "Tag of port description for destination", "in", this),
      cutsource_("cutsource", "TAG of source of cut stream", "", this),
      cutdest_("cutdest", "TAG of dest of cut stream", "", this) {
  VUREX_TRACE(verbosity_, 1, "EdgeBase::EdgeBase", "Entered");
  addString(fromTAG_);
  addString(toTAG_);
  addString(fromPort_);
  addString(toPort_);
  addString(cutsource_);
  addString(cutdest_);
  if (store != nullptr) Object::readOptions(store);
  VUREX_TRACE(verbosity_, 2, "EdgeBase::EdgeBase", "Done");
}

EdgeBase::~EdgeBase() = default;

std::string EdgeBase::color() const {
  return "blue";
}

double EdgeBase::width() const {
  return 2.0;
}

int EdgeBase::category() const {
  return 2;
}
