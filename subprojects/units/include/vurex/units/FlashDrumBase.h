#pragma once
// FlashDrumBase: the equation-oriented flash core of every flash-type unit.
//
// A derived unit gathers its feed into the private total phase `pin`, binds
// the stream to be flashed (myout_, and its total phase as
// myout_Tphase_MNP), stores the feed pressure in deltaPMax and calls go. The
// core then
//   1. sets the outlet pressure by the first letter of `option` through
//      pressureDrop: 'P' P given, 'D' deltaP given, 'K' flowcoefficient
//      given (deltaPMax is both the largest drop and the inlet pressure);
//   2. sets the outlet's flash by the second letter: 'T' at T, 'A' at the
//      vapour fraction alfa, 'H' at the enthalpy of the feed less duty, 'S'
//      at the entropy of the feed less deltas. An outlet whose total phase
//      carries no molar properties is flashed at T for 'H' and 'S' as well;
//   3. applies the embedded reactions to the outlet's total phase ("series":
//      one after the other, "parallel": all on the feed, scaled back where
//      together they would consume more of a component than there is);
//   4. solves the outlet's flash, and the rates of the equilibrium reactions
//      (unknowns "reaction[i].conv" after the flash's, each with its
//      equilibrium residual), with its own Newton solver (mode < 2), or only
//      writes the residuals (mode >= 2). An answer stands where the solver
//      did not fail and the outlet's own flash verdict passes, whatever the
//      solver's code (FlashVerdict::judge: its residuals, its phases on
//      stable roots of their kind, no two copies of one phase, a single
//      phase stable), and each equilibrium reaction's residual lies below
//      its tolerance (Vurex::Units::equilibriumTolerance: the flash's
//      residual tolerance, or what the rounding of its rate allows). With
//      equilibrium reactions a Newton step shorter than the solver's
//      relative step is taken (a component nearly used up moves its
//      logarithm by much on a step that moves the rate by little). A solve
//      from the last answer that does not stand starts afresh from the
//      estimate once; one that still does not (without equilibrium
//      reactions) starts from the outlet's own flash, which has its model's
//      starts and fallbacks (an outlet it leaves in one phase where the
//      other cannot be holds the other absent, as its one-phase kind would:
//      Stream::holdLonePhase); an answer that still does not stand is an
//      error naming the solver's result and, where the outlet's own flash
//      finds that no state meets its set-points, another naming the cause
//      (recordUnreachableOutlet), else one naming the verdict's reason or
//      the root missing where the solve stopped;
//   5. fills the results the option does not fix (alfa, T, duty, deltas)
//      and checks the vapour fraction of a multi-phase outlet;
//   6. among the checks of its answer (Connectivity::checkAnswer, whatever
//      solved it): checks the set-point of 'H' or 'S' against the balance
//      it fixes (checkSetPointBalance), the outlet's state against its phase
//      (Stream::checkFinalState) and traces the entropy generated from the feed to the outlet, the
//      heat taken as crossing at the outlet's temperature, warning when it is negative
//      (EntropyGeneration.h): a pressure raised without work, or a feed's
//      vapour that the flashed stream has no phase for.
// A derived unit that works on the fluid (the pump) returns that work from
// workOnFluid_: the outlet's enthalpy flow is the feed's less duty plus the
// work, and duty is the heat removed.
// Failures of a calculation are recorded with addError / addWarning;
// malformed options throw ErrorBrowsing.
//
// Signs: duty and deltas are the enthalpy and entropy flows in minus out.

#include "vurex/core/Model.h"
#include "vurex/core/ObjectiveNleAdVertex.h"
#include "vurex/core/SolverNleRecipes.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/phases/PhaseTotal.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/value/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Vurex::Units {
class EntropyAccount;
}
class Reaction;
class ReactionEquilibrium;
class Stream;
namespace Phase {
class MassMolarProperties;
}

class FlashDrumBase : public virtual Model, public ObjectiveNleAdVertex {
 public:
  // The drum's checks of its answer (UnitSolverTolerances).
  static constexpr double fractionTolerance = Vurex::Units::UnitSolverTolerances::drumFractionSlack;
  static constexpr double dutyTolerance = Vurex::Units::UnitSolverTolerances::drumBalanceMismatch;

  // --- construction ---------------------------------------------------------------
  // The quantities, options and integers, nReactions (from the store or the
  // integer setting; negative gives 0), embeddedTypeReactions and the
  // reactions (children "reactions[i]" of the types
  // "embeddedTypeReactions[i]"), the solver and the objective name
  // "FlashDrumBase/<full tag>".
  FlashDrumBase(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~FlashDrumBase() override;

  // --- Model ------------------------------------------------------------------------
  // Binds every reaction to the outlet's total phase (bindReactions_).
  void setup() override;
  ObjectiveNleAd* objective() override { return this; }

  // --- the calculation ------------------------------------------------------------
  // Steps 1 to 5 above; the derived unit has filled pin, myout_,
  // myout_Tphase_MNP and deltaPMax. Not virtual: a derived unit's evaluate wraps it.
  void solveFlash(int solutionMode, unsigned level);
  // The outlet's pressure, then its flash mode and set-points by `option`.
  void setFlash_();
  // The outlet's flash mode by `option` at the outlet's own set-points: a
  // drum read back leaves its outlet's stored values as they were (its
  // combined feed, which the enthalpy and entropy set-points need, is only
  // known once the drum is calculated).
  void restoreFlashMode_();
  Stream* myout() const { return myout_; }
  // The entropy account of step 6 (virtual: a derived unit may account for
  // more than its feed and outlet).
  virtual void checkSecondLaw();
  // Among the checks of its answer (step 6): where the option sets duty
  // ('H') or deltas ('S'), the set-point against the feed's and outlet's
  // flows, a warning where they differ by more than dutyTolerance. Not
  // asked at the trial points of a simultaneous solve, which converge to it.
  void checkSetPointBalance();
  // The heat of that account: duty, leaving at the outlet's temperature
  // (virtual: a unit that turns part of it into work leaves that part out).
  virtual void addHeatRejected(Vurex::Units::EntropyAccount& account) const;
  // The first equilibrium of the reactions the outlet's present state
  // misses (Vurex::Units::equilibriumMiss), "" where each is met or the
  // drum is empty (its rates are then held at nothing).
  std::string missedEquilibrium();
  // Where the outlet's own flash finds no state that meets the set-points
  // the drum's balance gives it, the causes (Stream::unreachableState)
  // recorded as the drum's errors; the first of them ("" none). Its go records it
  // beside its solver's account of a failed solve, a simultaneous solve
  // that stopped short of an answer
  // (Connectivity::recordUnreachableOutlets) likewise.
  std::string recordUnreachableOutlet();

  // --- objective --------------------------------------------------------------------
  // Once: bindReactions_ (not the virtual setup: a derived unit's setup sets
  // its inputs when the unit is made, and a stored unit keeps the inputs it
  // was given after that), the outlet flash's unknowns, then the rate of
  // every equilibrium reaction (whose option becomes "conv"); the solver
  // sized to them.
  void setup_of() override;
  // Reactions (with equilibrium reactions), the 'H' / 'S' set-point, the
  // outlet's flash residuals from slot 0, then one equilibrium residual per
  // equilibrium reaction.
  void calculateResidualsLocal() override;
  // An equilibrium's row against its own tolerance
  // (Vurex::Units::equilibriumTolerance); the flash's rows as the flash
  // judges them.
  double residualScale(unsigned i) const override;
  // The number of residuals the last calculateResidualsLocal wrote.
  unsigned residualCount() const { return residualCount_; }
  // Starting values of the outlet's flash (and of the equilibrium rates).
  void estimate_();

  // --- reactions --------------------------------------------------------------------
  // The outlet's total phase := pin, then the reactions by reactionMode.
  void computeReactionConversions_();
  // Every equilibrium reaction at the outlet flash's T, P and vapour
  // composition.
  void computeReactionEquilibria_();

  // --- quantities, in the order of construction --------------------------------------
  // outlet temperature [K]
  Quantity VUREX_ITEM(T, "Temperature", 298.15, "K", Role::output);
  // outlet pressure [Pa]
  Quantity VUREX_ITEM(P, "Pressure", 101325.0, "Pa", Role::output);
  // enthalpy flow in - out [W]
  Quantity VUREX_ITEM(duty, "Duty inlet - outlet", 0.0, "W", Role::output);
  // molar vapour fraction [-]
  Quantity VUREX_ITEM(alfa, "Molar vapor fraction", 0.5, "", Role::output);
  // entropy flow in - out [W/K]
  Quantity VUREX_ITEM(deltas, "Entropy power", 0.0, "W/K", Role::output, Sign::difference);
  // pressure drop [Pa]
  Quantity VUREX_ITEM(deltaP, "Pressure drop", 0.0, "Pa", Role::output, Sign::difference);
  // deltaP / vdot^2 [kg/m7]
  Quantity VUREX_ITEM(flowcoefficient, "Flow coefficient", 1000.0, "kg/m7", Role::output);
  // the feed pressure [Pa]
  Quantity VUREX_ITEM(deltaPMax, "Maximum allowable pressure drop", 0.0, "Pa", Role::calculated,
                      Sign::difference);
  // share of deltaPMax where clipping starts [-]
  Quantity
      VUREX_ITEM(beta,
                 "Fraction of deltaPmax when the pressure drop limitation logic will start acting",
                 0.9, "");

  // two letters, pressure and flash
  String VUREX_ITEM(option, "Flash configuration", "PT");
  // "series" or "parallel"
  String VUREX_ITEM(reactionMode, "Reaction processing mode", "series");
  Integer VUREX_ITEM(nReactions, "Number of reactions", 0);
  // (computed)
  Integer VUREX_ITEM(nreactionEquilibriums, "Number of equilibrium reactions", 0);
  // iterations of the last solve, -1 before
  Integer VUREX_ITEM(NITER, "Number of iterations", -1);
  std::vector<String> embeddedTypeReactions; // "embeddedTypeReactions[i]"
  std::vector<Reaction*> reactions;          // the children "reactions[i]", not owned

 protected:
  // Every reaction bound to the outlet's total phase, once the outlet is
  // bound (nothing before).
  void bindReactions_();
  // The combined feed, assigned by the derived unit.
  PhaseTotal pin;
  // Work done on the fluid [W], set by go after the pressure step from
  // workOnFluid_.
  Vurex::Value shaftWork_{0.0, "W"};
  // The work a derived unit does on the feed at the outlet pressure [W]:
  // 0 for a drum.
  virtual Vurex::Value workOnFluid_() { return Vurex::Value(0.0, "W"); }
  // The feed's entropy flow into the account of step 6: here the combined
  // feed; a unit with inlet streams enters those.
  virtual void addFeed_(Vurex::Units::EntropyAccount& account);
  // The drum's own solve with its restarts: the solver's result code, and
  // whether the answer stands (step 4).
  struct OwnSolve {
    int code = 0;
    bool stands = false;
  };
  OwnSolve solveOwnFlash_();
  // A standing answer in one phase under the other name than the rule
  // gives it renamed as the flowsheet's solve renames it
  // (Stream::settleMisnamedPhase), and solved again.
  void settleVanishedPhase_(OwnSolve& solve);
  bool answerStands_(int code);
  // Why an equilibrium reaction's residual at the present answer is not
  // below its tolerance (with its separating space), or empty
  // (Vurex::Units::equilibriumMiss).
  std::string equilibriumMiss_();
  // Where the answer does not stand: the solver's result and the verdict's
  // reason as the drum's errors.
  void recordFlashVerdict_(const OwnSolve& solve);
  // The cause step 6 names: where the outlet's pressure lies above the
  // feed's, a gas's pressure raised without work or an isenthalpic
  // compression; "" otherwise.
  virtual std::string secondLawCause_() const;
  // The stream flashed and its total phase with properties (null when it has
  // none); bound by the derived unit, not owned.
  Stream* myout_ = nullptr;
  Phase::MassMolarProperties* myout_Tphase_MNP = nullptr;

  // The set-points the option makes inputs (P, T, alfa, the flow
  // coefficient and its limit share beta, the conversion of a reaction given
  // by it), each with its range and when it holds, for the unit to declare.
  // A pressure not above 0 reached through a drop is the pressure step's
  // error.
  struct SetPointBound {
    const Quantity* quantity;
    Range range;
    std::function<bool()> applies;
  };
  std::vector<SetPointBound> setPointBounds();

 private:
  // The second letter of option as the flash is set: 'H' and 'S' become 'T'
  // for an outlet without molar properties.
  char flashLetter_() const;
  // For 'H' and 'S': the outlet's molar enthalpy or entropy from the feed's
  // flow less duty or deltas, and its flash mode; false for other letters.
  bool setBalanceSetPoint_(char letter);
  // The pressure step.
  // The outlet pressure by the option; false (an error logged) when it is
  // not above 0.
  bool pressureStep_();
  // The results the option leaves open.
  void fillResults_(char letter);
  // The enthalpy flow (with the work on the fluid) and the entropy flow of
  // the feed less the outlet's; nothing where the outlet has no molar
  // properties.
  std::optional<Vurex::Value> enthalpyBalance_() const;
  std::optional<Vurex::Value> entropyBalance_() const;
  void checkPhaseFraction_();
  void applyParallel_(Phase::Mass& out);
  void checkReactionMass_(const Phase::Mass& out);

  std::vector<ReactionEquilibrium*> reactionEquilibriums_; // per reaction, or null
  SolverNleRecipesAutomatic solver_;
  unsigned nFlashUnknowns_ = 0;
  unsigned residualCount_ = 0;
  // Working storage of the parallel mode, sized once.
  std::vector<Vurex::Value> deltan_;
  std::vector<Vurex::Value> reductions_;
};
