#pragma once
// Tabular: a table of one constant K-value per component, "kVL[i]" (the
// "Component volatility", dimensionless, default 1), held as quantities of
// the model, so that it is stored, restored and set as input like any
// quantity. The tabular streams copy it into their flash's K-values.

#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/value/Value.h"

#include <vector>

class Tabular : public virtual Model {
 public:
  // The node creator's arguments; the virtual base Model is built by the
  // most derived class. One element per component of the present list.
  Tabular(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Tabular() override;

  // Every element (value and derivatives) into k, which holds one entry per
  // component.
  void copyTable(std::vector<Vurex::Value>& k) const;

  std::vector<Quantity> kVL; // "kVL[i]", dimensionless
};
