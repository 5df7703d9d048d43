#pragma once
// Phase::Mass: the root of the phase classes. How much of one material phase
// flows in a stream and of what composition, on a mass basis:
//   fraction   the phase's share of its stream (adimensional)
//   mdot       total mass flow (kg/s in SI)
//   w[i]       mass fractions, one per component of the component list
//   mdotcomps  component mass flows (kg/s in SI)
// plus the phase type (vapor, liquid, solid; set by the concrete phase) and
// the phase index (set by the stream). A phase keeps no temperature and no
// pressure: the stream passes them to every property operation.
//
// Flows and fractions are kept consistent under a mass-balance mode: the
// caller says which of them are given (the mode) and the phase computes the
// others (calculateX). A mass phase handles the modes Mw and M; the molar
// phases (Phase::MassMolar) handle all six. The composition setters write
// what a mode fixes and recompute nothing: the caller follows with
// calculateX or calculate.
//
// Errors: an empty component list gives ErrorRunTime "No components
// defined"; an unhandled mode ErrorSmartEnum "massbalance"; a component index
// outside the list ErrorRunTime with the index as text.

#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/utility/SmartEnum.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Phase {

class Generic;
class MassMolar;
class MassMolarProperties;

class Mass : public Model {
 public:
  using MassBalanceMode = Vurex::Utility::MassBalanceMode;
  using PhaseType = Vurex::Utility::PhaseType;
  using PhaseIndex = Vurex::Utility::PhaseIndex;

  // --- construction -------------------------------------------------------------
  // The Model part, then the quantities (addVariables); with a store the
  // options are read back. ErrorRunTime "no components defined" when the
  // component list is empty.
  Mass(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Mass() override;

  // --- Model operations ---------------------------------------------------------
  int category() const override; // 1: phase
  // This phase as a molar one, or null: a dynamic_cast's answer without its
  // walk through the class tree, for the lookups of every evaluation.
  virtual const MassMolar* asMolar() const { return nullptr; }
  // The same for a phase with properties and for a generic phase.
  virtual MassMolarProperties* asProperties() { return nullptr; }
  virtual Generic* asGeneric() { return nullptr; }
  // Mode Mw from mdot and w (this class's own version, not the virtual one).
  void calculate(int level) override;
  // Only checks that there are components.
  void setup() override;
  // A phase has no equations of its own: null.
  ObjectiveNleAd* objective() override;

  // --- the phase interface ------------------------------------------------------
  // Mode Mw: normalises w and fills mdotcomps from mdot.
  virtual void calculateMw_();
  // Mode M: mdot and w from mdotcomps.
  virtual void calculateM_();
  // Copy the other phase's object data (the concrete phases implement both).
  virtual Mass& operator=(Mass&& other) = 0;
  virtual Mass& operator=(const Mass& other) = 0;
  virtual void setPhaseType(PhaseType type);
  // The mode in which the phase describes its composition: Mw here.
  virtual MassBalanceMode representation() const;
  // mdot here (ndot for a molar phase).
  virtual Vurex::Value& totalFlow();
  // Component flow i: mdotcomps[i] here (ndotcomps[i] for a molar phase). The
  // read-only form is bounds-tested by the container (std::out_of_range).
  virtual const Vurex::Value& flow(int i) const;
  virtual Vurex::Value& flow(int i);
  // Composition element i (unchecked) and the composition vector: w here.
  virtual Vurex::Value& frac(int i);
  virtual std::vector<Quantity>& fracs();
  // Properties at pressure P (Pa) and temperature T (K); nothing for a mass
  // phase. With writeH false the molar enthalpy is kept.
  virtual void calculateProperties(const Vurex::Value& P, const Vurex::Value& T, bool writeH);
  // Completes flows and composition from what `mode` fixes.
  virtual void calculateX(MassBalanceMode mode);
  virtual void setEquimolar(MassBalanceMode mode);
  virtual void setEquimass(MassBalanceMode mode);
  virtual void setPure(MassBalanceMode mode, int i);
  // Every other component at e, component i at 1 - (N-1) e.
  virtual void setImpure(MassBalanceMode mode, int i, double e);
  virtual void setEquimolarNoKey(MassBalanceMode mode, int i);
  virtual void setEquimassNoKey(MassBalanceMode mode, int i);
  // Exactly one mass fraction 1.0 and all others 0.0, no tolerance.
  virtual bool isPure() const;
  // Zeroes the composition that `mode` fixes; totals untouched.
  virtual void clearComposition(MassBalanceMode mode);
  // Adds the other's component flows and recomputes (mode M here).
  virtual Mass& operator+=(const Mass& other);
  // Subtracts the other's component flows, never below zero, and recomputes.
  virtual Mass& operator-=(const Mass& other);
  // Scales the flows; fractions unchanged, nothing recomputed.
  virtual Mass& operator*=(const Vurex::Value& factor);

  // --- non-virtual --------------------------------------------------------------
  PhaseType phaseType() const { return phaseType_; }
  PhaseIndex phaseIndex() const { return phaseIndex_; }
  // phase index = base advanced by offset (liquid1 + k, solid1 + k).
  void setPhaseIndex(PhaseIndex base, int offset);
  // Adds the other's component flows first .. last-1 (through flow(), so molar
  // flows for molar phases) and recomputes in the flow-only mode of the
  // representation. Both phases must share the representation (asserted).
  void addComponents(const Mass& other, int first, int last);
  // Registers the quantities and builds the per-component vectors; the
  // constructor calls it, and so does a clone after copying.
  void addVariables();

  // --- the quantities -----------------------------------------------------------
  // , adimensional
  Quantity VUREX_ITEM(fraction, "phase fraction", 1.0, "", Role::output);
  // , kg/s
  Quantity VUREX_ITEM(mdot, "mass flow", 10000.0, "kg/h", Role::output);
  std::vector<Quantity> w;         // "w[i]", adimensional
  std::vector<Quantity> mdotcomps; // "mdotcomps[i]", kg/s

 protected:
  // An unlinked copy of this phase as the concrete phase T: built from
  // `defaults` with id 0 and no store, then this phase's values copied by tag.
  template <class T>
  std::unique_ptr<Node> cloneAs(Defaults defaults) const {
    auto copy = std::make_unique<T>(std::move(defaults), 0, nullptr, nullptr, nullptr);
    copy->Object::operator=(*this);
    copy->addVariables();
    return copy;
  }
  // --- what a class of the family describes a phase by ---------------------------
  // The quantities of the representation: its total flow, its component flows
  // and its fractions (mdot, mdotcomps and w here; ndot, ndotcomps and x in a
  // molar phase). totalFlow, flow, frac and fracs answer from them.
  struct Represented {
    Quantity& total;
    std::vector<Quantity>& flows;
    std::vector<Quantity>& fractions;
  };
  virtual Represented represented();
  // The qualified class name under which the shared operations report
  // (errors, trace lines, caller trails): "Phase::Mass" here.
  virtual std::string phaseClassName() const;
  // The per-component vector that `mode` fixes, the one the composition
  // setters write: w in mode Mw and mdotcomps in mode M here. A mode the class
  // does not hold: ErrorSmartEnum(function, "massbalance").
  virtual std::vector<Quantity>& fixedBy(MassBalanceMode mode, const char* function);
  // The steps every composition setter takes, reporting as
  // "<phaseClassName>::<setter>", over fixedBy(mode): `change` writes it.
  template <class Change>
  void setComposition_(const char* setter, std::optional<int> index, MassBalanceMode mode,
                       Change change);

  // ErrorRunTime(function, "No components defined") when the list is empty.
  static void requireComponents(const char* function);
  // The same from "<phaseClassName>::<member>".
  void requireComponentsIn_(const char* member) const;
  // ErrorRunTime(function, index as text) unless 0 <= i < N.
  static void requireIndex(const char* function, int i);
  // ErrorSmartEnum(function, "massbalance", name of mode).
  [[noreturn]] static void modeError(const char* function, MassBalanceMode mode);

  PhaseType phaseType_;
  PhaseIndex phaseIndex_;
};

// The flow-only mode of the same basis: Mx, Mw, M give M; Nx, Nw, N give N.
// ErrorSmartEnum "massbalance" (from "Phase::flowonly") outside 1..6.
Vurex::Utility::MassBalanceMode flowonly(Vurex::Utility::MassBalanceMode mode);
} // namespace Phase
