#pragma once
// Reaction: the abstract base of every single-phase reaction model. One set of
// stoichiometric coefficients over the global component list (negative for
// reactants, positive for products, 0 for inerts), a key component and a rate.
//
// A reaction is an option object (category 5): a unit operation creates it by
// registered type name, points it at one phase of its own (setOut, the total
// phase of its outlet stream) and calculates it in place on that phase: the
// phase holds the flows entering the reaction, the reaction copies them into
// its inlet flows (init), decides its actual rate and writes back, per
// component, the entering flow plus coefficient times rate. Reactions that run
// one after the other on the same phase so see the products of those before.
//
// Flow units follow the phase: kmol/s on a molar phase, kg/s on a mass-only
// phase. The rates "conv" and "actconv" take that unit from setOut, and init
// chooses the matching coefficient set: "coeff" (molar) or "coeffm" (mass
// based, coeff times the molecular weight where set through setCoefficient).
//
// The calculation steps (precalc, bound, postcalc) are ReactionYield's; the
// equilibrium variant adds a residual for the owning unit's equations.

#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeName.h"

#include <string>
#include <vector>

namespace Phase {
class Mass;
}

class Reaction : public Model {
 public:
  // --- construction -------------------------------------------------------------
  // The Model part, then the value items; ErrorRunTime "no components defined"
  // on an empty component list. With a store the stored options are read back.
  Reaction(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Reaction() override;

  // --- Model --------------------------------------------------------------------
  static constexpr const char* typeName = "Reaction";
  const std::string& type() const override { return typeNameOf<Reaction>(); }
  int category() const override;            // 5: option
  void initializeNonPersistents() override {}
  // A reaction has no equations of its own: null.
  ObjectiveNleAd* objective() override { return nullptr; }

  // --- the calculation steps ------------------------------------------------------
  // Reads the entering flows and decides the asked-for rate.
  virtual void precalc() = 0;
  // Limits the applied rate so that no component flow turns negative.
  virtual void bound() = 0;
  // Derives z or conv and writes the outlet flows.
  virtual void postcalc() = 0;

  // --- the phase acted on ---------------------------------------------------------
  // Acts on `phase` from now on; conv and actconv take the unit of its
  // component flows (their values are kept).
  void setOut(Phase::Mass& phase);
  // The phase set by setOut, or null.
  Phase::Mass* out() const { return out_; }
  // Copies the phase's component flows (values, derivatives, units) into the
  // inlet flows and chooses the coefficient set by their unit: kg/s coeffm,
  // kmol/s coeff; any other unit raises ErrorRunTime "incorrect units for ni".
  void init();
  // Flow of component i created (positive) or consumed (negative) per unit
  // of time: active coefficient i times actconv. Before the first init the
  // molar coefficients are active (and actconv is 0).
  Vurex::Value componentRate(int i) const;
  // Component flow i of the phase, for reading or writing.
  Vurex::Value& outFlow(int i);
  // Inlet flow i as init copied it.
  const Vurex::Value& inletFlow(int i) const { return ni_[static_cast<std::size_t>(i)]; }

  // --- stoichiometry --------------------------------------------------------------
  // coeff of the named component = value, coeffm = value times its molecular
  // weight [kg/kmol]; a name not in the list raises ErrorNoComponent.
  void setCoefficient(const std::string& name, double value);
  // The coefficient set init chose: coeff or coeffm.
  const std::vector<Quantity>& activeCoefficients() const { return *activeCoeff_; }

  // --- bounding at a solid --------------------------------------------------------
  // 0, or -1 when bounding stopped the reaction at a vanishing solid
  // reactant, +1 at a vanishing solid product.
  int heterogeneousClip() const { return heterogeneousClip_; }

 protected:
  std::vector<Quantity>* activeCoeff_;
  std::vector<Vurex::Value> ni_; // inlet flows, one per component
  Phase::Mass* out_ = nullptr;   // not owned
  int heterogeneousClip_ = 0;

 public:
  // --- value items, in the order of registration ----------------------------------
  // rate asked for, flow unit
  Quantity VUREX_ITEM(conv, "Rate of Reaction", 0.0, "[invalid unit]");
  // rate applied after bounding, flow unit
  Quantity VUREX_ITEM(actconv, "Actual rate of Reaction", 0.0, "[invalid unit]", Role::output);
  // fractional conversion of the key component
  Quantity VUREX_ITEM(z, "Fractional conversion in terms of key component", 0.0, "", Role::output);
  // key component index, -1 unset
  Integer VUREX_ITEM(keycomp, "Key component", -1);
  std::vector<Quantity> coeff;  // "coeff[i]": molar coefficients
  std::vector<Quantity> coeffm; // "coeffm[i]": mass-based coefficients
};
