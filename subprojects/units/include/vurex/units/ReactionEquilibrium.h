#pragma once
// ReactionEquilibrium: turns a fixed-stoichiometry reaction into one that runs
// to chemical equilibrium. It solves nothing itself: the unit that embeds it
// makes the rate conv an unknown of its own equations (option "conv",
// convUnknown_ set), calculates the reaction at every evaluation and adds
// calculateResidual as the equation of that unknown.
//
//   K     target constant at Teq = Tact + deltaT and P0 = 101325 Pa:
//         exp(-sum nu_i g_i / (R Teq)), g_i the molar Gibbs energy of the
//         solid route for a solid, of the vapour route otherwise; molar
//         coefficients; R = 8314.4 J/(kmol*K)
//   Kist  actual constant: product over the gases of (p_i / P0)^nu_i, the
//         partial pressures x_i P kept positive by smoothPositive
//   y     ln(kappa) - ln(Kist), kappa = K clipped into [epsilon, 2^52]; when
//         bounding clipped the rate the equation pins conv just inside the
//         bounded rate instead (see calculateResidual)
//
// The named equilibrium reactions derive from their stoichiometry class and
// from this one; ReactionYield is the virtual base they share.

#include "vurex/core/Vector.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <limits>
#include <string>

class ReactionEquilibrium : public virtual ReactionYield {
 public:
  // The machine epsilon (2^-52) and 2^52: the range of the clipped K.
  static constexpr double epsilon = std::numeric_limits<double>::epsilon();
  static constexpr double largest = 4503599627370496.0;
  // Weight of the clipped-rate equations: 1 / (10 epsilon).
  static constexpr double weight = 1.0 / tenEpsilon;

  // --- construction -------------------------------------------------------------
  ReactionEquilibrium(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionEquilibrium() override;

  static constexpr const char* typeName = "ReactionEquilibrium";
  const std::string& type() const override { return typeNameOf<ReactionEquilibrium>(); }

  // --- equilibrium ------------------------------------------------------------------
  // Teq = Tact + deltaT, then K (through the override, if any) and Kist for
  // the mole fractions x of the phase where the equilibrium holds.
  void calculateEquilibrium(const Vector& x);
  // K at Teq from the Gibbs energies of the components.
  virtual void calculateKSollwert();
  // Kist from the mole fractions x and P.
  void calculateKIstWert(const Vector& x);
  // Writes the residual [-] into y; follows calculate (actconv and the
  // heterogeneous mark of the current rate) and calculateEquilibrium. A
  // clipped rate on a mass-only phase raises ErrorUnit (the clipped forms
  // measure conv in kmol/s).
  void calculateResidual(Vurex::Value& y) const;
  // |dy/dconv| [1 per unit of conv] where calculateResidual last ran with
  // conv seeded (an evaluation of the owning unit's Jacobian or of its
  // flowsheet's): how far one ulp of the rate moves the residual. 0 where
  // it was never taken, or taken too far from the rate of the last
  // calculateResidual to hold there (on the other branch, clipped or not,
  // or beyond UnitSolverTolerances::rateSlopeReach).
  double rateSlope() const;

  // --- value items, in the order of registration ----------------------------------
  // , K
  Quantity VUREX_ITEM(Teq, "Equilibrium temperature", 298.15, "K", Role::none, Range::positive);
  // , K: temperature of the reacting phase
  Quantity VUREX_ITEM(Tact, "Actual temperature", 298.15, "K");
  // , K: approach to equilibrium
  Quantity VUREX_ITEM(deltaT, "Temperature approach to equilibrium", 0.0, "K", Role::none,
                      Sign::difference);
  // , Pa: pressure of the reacting phase
  Quantity VUREX_ITEM(P, "Equilibrium pressure", 101325.0, "Pa", Role::none, Range::positive);
  // target equilibrium constant
  Quantity VUREX_ITEM(K, "Equilibrium constant Sollwert", 1.0, "", Role::output);
  // actual equilibrium constant
  Quantity VUREX_ITEM(Kist, "Equilibrium constant Ist Wert", 1.0, "", Role::output);

 private:
  // Keeps |dy/dconv| of a residual y calculated with conv seeded.
  void recordRateSlope_(const Vurex::Value& y) const;
  // A slope, the rate it was taken at and whether the rate was clipped.
  struct RateSlope {
    double slope = 0.0;
    double rate = 0.0;
    bool clipped = false;
  };
  mutable RateSlope rateSlope_;
  // Whether the last calculateResidual's rate was clipped.
  mutable bool clipped_ = false;
};
