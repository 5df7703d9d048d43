#pragma once
// Membrane12Cstr: the one-side membrane module with both compartments
// perfectly mixed, the retentate compartment at the composition of the
// retentate product. The permeate fraction of component i is
//   s_i = 1 / (1 + (1 - stageCutEst) / delta
//                  * (1 / stageCutEst + 1 / permeationFactor_i)),
// and a "stageCutEst" not below one sends every component to the permeate.

#include "membranes/OneSideMembrane.h"

#include "vurex/persistency/TypeName.h"

class Membrane12Cstr : public OneSideMembrane {
 public:
  Membrane12Cstr(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Membrane12Cstr() override;

  static constexpr const char* typeName = "Membrane12Cstr";
  const std::string& type() const override { return typeNameOf<Membrane12Cstr>(); }

 protected:
  Vurex::Value permeateSplit(const Vurex::Value& pressureRatio, const Vurex::Value& cutEstimate,
                             const Vurex::Value& factor) const override;
  bool splitWithoutFormula(const Vurex::Value& cutEstimate, Vurex::Value& split) const override;
};
