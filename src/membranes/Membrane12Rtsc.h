#pragma once
// Membrane12Rtsc: the one-side membrane module whose retentate compartment
// is at the feed composition (no depletion of the retentate side). The
// permeate fraction of component i is
//   s_i = delta / (1 / stageCutEst + 1 / permeationFactor_i),
// which may exceed one; such a component permeates entirely.

#include "membranes/OneSideMembrane.h"

#include "vurex/persistency/TypeName.h"

class Membrane12Rtsc : public OneSideMembrane {
 public:
  Membrane12Rtsc(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Membrane12Rtsc() override;

  static constexpr const char* typeName = "Membrane12Rtsc";
  const std::string& type() const override { return typeNameOf<Membrane12Rtsc>(); }

 protected:
  Vurex::Value permeateSplit(const Vurex::Value& pressureRatio, const Vurex::Value& cutEstimate,
                             const Vurex::Value& factor) const override;
};
