#pragma once
// Phases that keep only the mass balance (mass flows and mass fractions).
//
// PhaseSimple: a mass-only phase whose phase type comes from its string
// option "typeP" ("vapor" unless the store or the creation defaults say
// otherwise; a text that names no phase type gives the value 4, kept as is).
// PhaseSimpleTotal: the total phase of a stream of mass-only phases; it has
// no phase type (0).

#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/phases/Mass.h"
#include "vurex/phases/StreamInterface.h"

#include <memory>
#include <string>

class PhaseSimple : public Phase::Mass {
 public:
  PhaseSimple(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~PhaseSimple() override;

  static constexpr const char* typeName = "PhaseSimple";
  const std::string& type() const override { return typeNameOf<PhaseSimple>(); }
  // An unlinked copy with the same quantities and phase type.
  std::unique_ptr<Node> clone() const override;
  // ErrorRunTime "No components defined" on an empty component list.
  void initializeNonPersistents() override;
  Phase::Mass& operator=(Phase::Mass&& other) override;
  Phase::Mass& operator=(const Phase::Mass& other) override;

  // the phase type's name
  String VUREX_ITEM(typeP, "the phase type", "vapor");
};

class PhaseSimpleTotal : public Phase::Mass, public Phase::Total {
 public:
  PhaseSimpleTotal(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~PhaseSimpleTotal() override;

  static constexpr const char* typeName = "PhaseSimpleTotal";
  const std::string& type() const override { return typeNameOf<PhaseSimpleTotal>(); }
  std::unique_ptr<Node> clone() const override;
  void initializeNonPersistents() override;
  Phase::Mass& operator=(Phase::Mass&& other) override;
  Phase::Mass& operator=(const Phase::Mass& other) override;
};
