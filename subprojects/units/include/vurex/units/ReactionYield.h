#pragma once
// ReactionYield: the calculating reaction. Every other reaction class inherits
// its calculation and only fixes the stoichiometry or adds an equilibrium
// residual; registered as "ReactionYield" it also serves with user-given
// coefficients and key component.
//
// calculate = precalc, bound, postcalc:
//   precalc   clears the messages, refuses to run (bypass: error recorded,
//             rates 0, outlet untouched) without a phase, without inlet
//             flow, with keycomp unset or outside the list, or, with option
//             "z", with a zero key coefficient; copies the inlet flows
//             (init) and sets the rate from the String "option":
//               "z"    conv = -n_key z / nu_key (the default)
//               "conv" the given rate conv
//   bound     one pass over the components: a component consumed beyond
//             what enters limits actconv to leave a relative remainder of
//             1e-15 (ten epsilon) of it; a limiting solid marks the reaction
//             heterogeneous (reactant -1, product +1)
//   postcalc  z (option "conv") or conv (option "z") from the applied rate,
//             then the outlet flows n_i + nu_i actconv, total and fractions
//
// Failures that stop one calculation are recorded on the reaction as errors
// or warnings; an unknown option raises ErrorBrowsing, a phase whose flows
// are neither kmol/s nor kg/s ErrorRunTime.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/Reaction.h"
#include "vurex/units/UnitSolverTolerances.h"

#include <initializer_list>
#include <string>
#include <utility>

class ReactionYield : public Reaction {
 public:
  static constexpr double tenEpsilon = Vurex::Units::UnitSolverTolerances::tenEpsilon;

  // --- construction -------------------------------------------------------------
  ReactionYield(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionYield() override;

  // --- Model --------------------------------------------------------------------
  static constexpr const char* typeName = "ReactionYield";
  const std::string& type() const override { return typeNameOf<ReactionYield>(); }
  // precalc, bound and postcalc, in this order.
  void calculate(int level) override;
  void setup() override {}

  // --- the calculation steps ------------------------------------------------------
  void precalc() override;
  void bound() override;
  void postcalc() override;

  // --- heterogeneous marks (also set by flash drums in parallel mode) ------------
  void markHeterogeneousReactant() { heterogeneousClip_ = -1; }
  void markHeterogeneousProduct() { heterogeneousClip_ = 1; }

  // --- starting rate of an equilibrium reaction -------------------------------------
  // conv between the rates that keep every flow non-negative (within the
  // largest inlet flow), placed by atan(log10 K) / pi + 0.5 for the target
  // equilibrium constant K [-]; z follows from conv.
  void estimate(const Vurex::Value& K);

  // --- settings -------------------------------------------------------------------
  // "z" or "conv"
  String VUREX_ITEM(option, "Calculation option", "z");
  // Set by a unit that makes conv an unknown of its own equations: bounding
  // then records no warning, since the unit's iterates may overshoot.
  bool convUnknown_ = false;

 protected:
  // keycomp = index of `key`, then setCoefficient for every pair in order;
  // the key is looked up first (ErrorNoComponent when missing).
  void setStoichiometry(const std::string& key,
                        std::initializer_list<std::pair<const char*, double>> coefficients);

 private:
  // Ends precalc at a bypass: the error recorded, conv and actconv zeroed.
  void bypass(const char* text);
  // z = -rate nu_key / n_key, or 0 without key flow.
  void conversionFromRate(const Vurex::Value& rate, const Vurex::Value& keyFlow);

  bool bypassed_ = false; // the last precalc ended at a bypass check
};
