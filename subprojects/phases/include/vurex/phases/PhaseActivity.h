#pragma once
// PhaseActivity<M>: the liquid phase over the activity-coefficient model M
// ("PhaseNrtl1", "PhaseNrtl2", "PhaseUnifac"). It is PhaseGeneric<M> under a
// class of its own: no member, option or computation of its own. Its clone
// is that of PhaseGeneric<M>, so a copy is a PhaseGeneric<M>; both report the
// same type name, so a stored copy is restored as a PhaseActivity<M> again.
// The phase type comes from "typeP" as for every generic phase ("liquid"
// when none is given); the models compute fugacities for a liquid only.
//
// The instances are declared and instantiated next to their models.

#include "vurex/phases/PhaseGeneric.h"

#include <string>
#include <utility>

template <class M>
class PhaseActivity : public PhaseGeneric<M> {
 public:
  // The node creator's arguments, handed on to PhaseGeneric<M>.
  PhaseActivity(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                bool mostDerived = true)
      : PhaseGeneric<M>(std::move(defaults), id, store, parent, root, mostDerived) {}
  ~PhaseActivity() override = default;

  const std::string& type() const override {
    static const std::string name = PhaseGenericNames<M>::typeName;
    return name;
  }
};
