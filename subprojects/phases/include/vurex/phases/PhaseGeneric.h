#pragma once
// PhaseGeneric<M>: a complete, creatable and storable phase over the property
// model M. It builds its own model object (M, built with no arguments) and
// hands it to the Phase::Generic part, which owns it; keeps the phase type as
// the string option "typeP" ("vapor", "liquid", "solid"), stored and restored
// with the phase; and supplies what Phase::Generic leaves open: the type name,
// clone, initializeNonPersistents and the two assignments. Every property
// comes from the base classes and the model.
//
// The phase type is read from the store when restoring, else from the
// creation defaults; a missing or empty text gives "liquid", and a text that
// names no phase type gives the value one past the last (4), for the phase and
// its model alike.
//
// Each instance names itself through PhaseGenericNames<M>: the registered
// type name ("PhaseIdeal") and the qualified class name used in messages and
// trace lines ("PhaseGeneric<class Phase::Ideal>"). A new model adds its
// instance with a specialisation of PhaseGenericNames next to its model, an
// `extern template` declaration there and an explicit instantiation in its
// source (which includes the definitions of src/PhaseGenericImpl.h); the
// template itself stays as it is. The instances over the ideal model and the
// three cubic models are declared below.

#include "vurex/persistency/Type.h"
#include "vurex/phases/Eos.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/Ideal.h"

#include <memory>
#include <string>

// The names of the instance over model M; specialised per model with
//   static constexpr const char* typeName;  // the registered type name
//   static constexpr const char* className; // the qualified class name
template <class M>
struct PhaseGenericNames;

template <class M>
class PhaseGeneric : public Phase::Generic {
 public:
  using Names = PhaseGenericNames<M>;

  // --- construction ---------------------------------------------------------------
  // The node creator's arguments. The model is built first and owned by the
  // Phase::Generic part from then on; a failure later in construction
  // releases it with everything built so far. The only virtual base
  // (Diagnostic) needs no arguments, so `mostDerived` changes nothing: it
  // keeps the constructor alike for the classes derived from this one.
  // ErrorRunTime "no components defined" on an empty component list.
  PhaseGeneric(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
               bool mostDerived = true);
  ~PhaseGeneric() override;

  // --- what the registered phase supplies ---------------------------------------------
  const std::string& type() const override; // Names::typeName
  // An unlinked copy over a model of its own: built from the current
  // defaults with id 0, then this phase's values copied by tag.
  std::unique_ptr<Node> clone() const override;
  // Hands the model the molar fractions x, the mass density "rho" (kg/m3)
  // and the average molecular weight "AMW" (kg/kmol). ErrorRunTime "No
  // components defined" on an empty component list, before the model is
  // called.
  void initializeNonPersistents() override;
  // Both copy the other phase's values by tag and return this phase.
  Phase::Mass& operator=(Phase::Mass&& other) override;
  Phase::Mass& operator=(const Phase::Mass& other) override;

  // --- option -------------------------------------------------------------------------
  // the phase type's name
  String VUREX_ITEM(typeP, "the phase type", "liquid");
};

// ---- the instances of the phases library ---------------------------------------------

template <>
struct PhaseGenericNames<Phase::Ideal> {
  static constexpr const char* typeName = "PhaseIdeal";
  static constexpr const char* className = "PhaseGeneric<class Phase::Ideal>";
};

template <>
struct PhaseGenericNames<Phase::Eos<Phase::EosCubic::KwongRedlichSoave>> {
  static constexpr const char* typeName = "PhaseKwongRedlichSoave";
  static constexpr const char* className =
      "PhaseGeneric<class Phase::Eos<class Phase::EosCubic::KwongRedlichSoave> >";
};

template <>
struct PhaseGenericNames<Phase::Eos<Phase::EosCubic::PengRobinson>> {
  static constexpr const char* typeName = "PhasePengRobinson";
  static constexpr const char* className =
      "PhaseGeneric<class Phase::Eos<class Phase::EosCubic::PengRobinson> >";
};

template <>
struct PhaseGenericNames<Phase::Eos<Phase::EosCubic::VanDerWaals>> {
  static constexpr const char* typeName = "PhaseVanDerWaals";
  static constexpr const char* className =
      "PhaseGeneric<class Phase::Eos<class Phase::EosCubic::VanDerWaals> >";
};

extern template class PhaseGeneric<Phase::Ideal>;
extern template class PhaseGeneric<Phase::Eos<Phase::EosCubic::KwongRedlichSoave>>;
extern template class PhaseGeneric<Phase::Eos<Phase::EosCubic::PengRobinson>>;
extern template class PhaseGeneric<Phase::Eos<Phase::EosCubic::VanDerWaals>>;
