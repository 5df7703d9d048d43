// The per-component K-value table.

#include "vurex/streams/Tabular.h"

#include <cstddef>

Tabular::Tabular(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root) {
  addComponentVector(kVL, "kVL", "Component volatility", adimensionalOne);
}

Tabular::~Tabular() = default;

// The caller must size k to at least kVL.size() first: entries are assigned by index, and any
// beyond that keep their values.
void Tabular::copyTable(std::vector<Vurex::Value>& k) const {
  for (std::size_t i = 0; i < kVL.size(); ++i)
    k[i] = kVL[i];
}
