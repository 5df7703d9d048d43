#pragma once
// MultiExchanger: nStreams stream couples that exchange heat with one common
// wall at the solid temperature Ts; base of the two-side membrane modules.
//
// Couple i is the inlet at port "in<i+1>" and the outlet at "out<i+1>"; with
// two couples "hotin", "hotout", "coldin" and "coldout" stand for in1, out1,
// in2 and out2. Each couple passes the duty
//   duty[i] = U[i] A MTD[i] + Qoffset[i]          (positive: stream to wall)
// with MTD[i] the mean (MTDoption) of the approaches inletApproach[i] =
// T_in - Ts and outletApproach[i] = T_out - Ts, keeps its composition apart
// from the reactions and gets its outlet pressure by pressureOption[i]
// ("D", "P", "K", as pressureDrop).
//
// The unit's system of equations (square, exact derivatives):
//   unknowns   "Ts"; per couple the outlet flash's unknowns, its temperature
//              replaced by "outletApproach[j]"; per equilibrium reaction k
//              "reaction[k].conv"
//   residuals  0: option "UA" sum(duty[i] + Qr_i) - netDuty [W],
//                 option "Ts" TsSet - Ts [K] (netDuty then the sum);
//              per couple the outlet's PH flash at P[i] and the enthalpy
//              H = (hfluxin[i] - duty[i] - Qr_i) / ndot; per equilibrium
//              reaction its equilibrium residual.
// Qr_i is the heat of the reactions of couple i: for single-side reactions
// the pure-component vapour enthalpies taken at Ts and the couple's outlet
// pressure; a multi-phase reaction moves each component with its vapour
// enthalpy at the outlet temperature and pressure of the couple that loses
// it, so a gas passing between two sides at one temperature neither heats
// nor cools either of them. A couple whose
// outlet carries no flow (at most zeroFlow kmol/s) keeps its inlet's molar
// enthalpy, has duty 0 W and adds nothing to residual 0 or netDuty. When no
// inlet carries flow the calculation (mode 1) does not solve: every outlet
// copies its inlet's temperature and composition at P[i], the duties are 0 W
// and Ts stays where it is (TsSet for option "Ts").
//
// Reactions: single-side reactions on the couple their reactionSides entry
// names (another entry: "ReactionSide not set", the reaction bound nowhere
// and skipped), multi-phase reactions (MultiReaction<2>) between couples 0
// and 1; reactionOrder "reactionsfirst" applies the single-side reactions
// before the multi-phase ones, "multireactionfirst" after them, any other
// text not at all.
//
// Derived classes may override go, calculateResidualsLocal, setup_of, setup,
// calculate, initializeNonPersistents, category, objective, printSvg, type,
// energyBalance, locationFromPort and the port operations; the base calls
// them virtually. Their own unknowns come after the base's ("Ts" stays the
// first), and setup_of declares the base's unknowns only once.

#include "vurex/core/ObjectiveNleAdVertex.h"
#include "vurex/core/SolverNleRecipes.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/Connectivity.h"
#include "vurex/units/MultiReaction.h"
#include "vurex/units/UnitSolverTolerances.h"

#include <algorithm>
#include <string>
#include <vector>

class Reaction;
class ReactionEquilibrium;
class Stream;

class MultiExchanger : public Connectivity, public ObjectiveNleAdVertex {
 public:
  static constexpr double zeroFlow = Vurex::Units::UnitSolverTolerances::zeroFlow;

  // Creation options "nStreams" (default 2, above 0), "nReactions" and
  // "nmultiReactions" (default 0); the reaction types from the string
  // settings "embeddedTypeReactions[i]" and "embeddedTypemultiReactions[i]".
  MultiExchanger(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~MultiExchanger() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "MultiExchanger";
  const std::string& type() const override { return typeNameOf<MultiExchanger>(); }
  void calculate(int level) override; // go (1, level)
  // The couples' streams; binds the reactions to the outlets' total phases.
  // A couple without its inlet or outlet raises the connection invariants.
  void setup() override;
  void initializeNonPersistents() override;
  ObjectiveNleAd* objective() override { return this; }

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  // netDuty [W].
  Vurex::Value energyBalance() override;
  // The couples' inlets against their outlets, netDuty leaving at the wall's
  // temperature Ts.
  void checkSecondLaw() override;
  // netDuty, leaving at Ts.
  void addHeatRejected(Vurex::Units::EntropyAccount& account) const override;
  // Of the equilibria at the outlets' present states.
  std::string missedEquilibrium() override;

  // --- objective --------------------------------------------------------------------
  // Residual 0, the wall's heat balance in W (or its set temperature in K),
  // against the size of its terms (residualScaleOfTerms), on the unit's own
  // solve as on the flowsheet's: with a heat of reaction in it, its
  // round-off in W lies far above any tolerance meant for relative
  // residuals. An equilibrium's row against its own tolerance
  // (Vurex::Units::equilibriumTolerance).
  double residualScale(unsigned i) const override;
  // Inlets of odd couples north, of even couples west; other ports of odd
  // couples south, of even couples east (the couple number is the first
  // run of digits in the name, 0 when there is none).
  Location locationFromPort(const std::string& port) const override;

  // --- objective ----------------------------------------------------------------------
  void setup_of() override;
  void calculateResidualsLocal() override;
  // The number of residuals the last calculateResidualsLocal wrote.
  unsigned residualCount() const { return residualCount_; }

  // --- reactions (not virtual) ----------------------------------------------------------
  // Outlet total phases from the inlets and the reactions, with the mass check.
  void computeReactionConversions_();
  // Equilibrium reactions at their outlets' flash temperature and pressure.
  void computeReactionEquilibria_();

  // --- per couple -------------------------------------------------------------------------
  std::vector<Quantity> T;               // "T[i]": outlet temperature [K]
  std::vector<Quantity> P;               // "P[i]": outlet pressure [Pa]
  std::vector<Quantity> duty;            // "duty[i]" [W]
  std::vector<Quantity> Qoffset;         // "Qoffset[i]" [W]
  std::vector<Quantity> U;               // "U[i]" [W/(m2*K)]
  std::vector<Quantity> deltaT;          // "deltaT[i]": outlet - inlet [K]
  std::vector<Quantity> deltaP;          // "deltaP[i]" [Pa]
  std::vector<Quantity> MTD;             // "MTD[i]" [K]
  std::vector<Quantity> inletApproach;   // "inletApproach[i]": T_in - Ts [K]
  std::vector<Quantity> outletApproach;  // "outletApproach[i]": T_out - Ts [K]
  std::vector<Quantity> hfluxin;         // "hfluxin[i]": inlet enthalpy flow [W]
  std::vector<Quantity> flowcoefficient; // "flowcoefficient[i]" [kg/m7]
  std::vector<Quantity> deltaPMax;       // "deltaPMax[i]": the inlet pressure [Pa]

  // --- single quantities --------------------------------------------------------------------
  // solid temperature [K]
  Quantity VUREX_ITEM(Ts, "Solid temperature", 298.15, "K", Role::output);
  // [K]
  Quantity VUREX_ITEM(TsSet, "Solid temperature set value used when option is set to Ts", 298.15,
                      "K");
  // [m2]
  Quantity VUREX_ITEM(A, "Heat transfer area", 10.0, "m2", Role::output, Range::positive);
  // [-]
  Quantity
      VUREX_ITEM(beta,
                 "Fraction of deltaPmax when the pressure drop limitation logic will start acting",
                 0.9, "");
  // heat lost by the wall [W]
  Quantity VUREX_ITEM(netDuty, "Heat losses", 0.0, "W", Role::output);
  // sum of the duties [W]
  Quantity VUREX_ITEM(totDuty, "Sum of heat transfer duties", 0.0, "W", Role::output);
  // outlet - inlet enthalpy flows [W]
  Quantity VUREX_ITEM(apparentDuty, "Duty from overall heat balance", 0.0, "W", Role::output);
  // highest inlet temperature seen [K]
  Quantity VUREX_ITEM(maxT, "Maximum allowable temperature at outlet", 50.0, "K", Role::calculated);
  // lowest inlet temperature seen [K]
  Quantity VUREX_ITEM(minT, "Minimum allowable temperature at outlet", 1500.0, "K",
                      Role::calculated);

  // -1 until the first solution
  Integer VUREX_ITEM(NITER_Exchanger, "Number of iterations", -1);
  // or "Ts"
  String VUREX_ITEM(option, "Calculation mode", "UA");
  // , "multireactionfirst"
  String VUREX_ITEM(reactionOrder, "Order of Reaction conversion computation", "reactionsfirst");
  // as calculateAverage
  String VUREX_ITEM(MTDoption, "MTD calculation mode", "LMTD");
  std::vector<String> pressureOption; // "pressureOption[i]"
  // couples
  Integer VUREX_ITEM(nStreams, "Number of stream couples connected", 2);
  Integer VUREX_ITEM(nReactions, "Number of reactions", 0);
  Integer VUREX_ITEM(nmultiReactions, "Number of multistream reactions", 0);
  // equilibrium reactions among them
  Integer VUREX_ITEM(nreactionEquilibriums, "Number of equilibrium reactions", 0);
  std::vector<Integer> reactionSides;             // couple of each reaction, -1 unset
  std::vector<String> embeddedTypeReactions;      // registered types
  std::vector<String> embeddedTypemultiReactions; //

  std::vector<Reaction*> reactions;              // children "reactions[i]"
  std::vector<MultiReaction<2>*> multiReactions; // children "multiReactions[i]"

 protected:
  std::vector<Stream*> inStreams_;
  std::vector<Stream*> outStreams_;
  std::vector<ReactionEquilibrium*> equilibria_; // null for other reactions
  bool hasEquilibria_ = false;
  SolverNleRecipesAutomatic solver_;

 private:
  // --- construction steps ---
  void declareCouples_(int n);
  void declareReactionTypes_(const Defaults& defaults, int nr, int nm);
  void addReactions_(const Defaults& defaults, Persistency* store, int nr, int nm);

  // --- steps of evaluate, in their order ---
  struct InletPass {
    bool noFlow = true;    // no couple carries flow
    bool pressures = true; // every couple has its pressure drop
  };
  InletPass passInlets_();
  void prepareSolve_(int solutionMode);
  void startOutlets_();
  void solveWall_();
  void finishOutlets_(bool noFlow);
  // The residuals' step for one couple.
  void coupleResiduals_(std::size_t i, bool fixedWall, unsigned& p);

  // The couple of reaction k, or -1 when its side names no couple.
  int sideOf_(std::size_t k) const;
  // Applies the single-side reactions in order.
  void applyReactions_();
  // Qr_i [W] at the present Ts and outlet temperatures.
  Vurex::Value reactionHeat_(std::size_t i) const;
  // Molar enthalpy [J/kmol] that component c carries in the multi-phase
  // reaction r: its vapour enthalpy at the outlet temperature and pressure
  // of the side that loses it (couple 0 when r takes it from there).
  Vurex::Value transferEnthalpy_(const MultiReaction<2>& r, int c) const;
  // The invariants of go before anything is changed.
  void requireConfiguration_(const char* caller) const;
  void requireOutlets_(const char* caller) const;
  // Starting rates of the equilibrium reactions from their outlets' flows.
  void startEquilibria_();
  // The calculation when no couple carries flow: each outlet copies its
  // inlet's state at its outlet pressure, with no duty and no solve.
  void passInletsThrough_();

  // --- the bracketed solve (a step of go) -------------------------------------------
  // Without equilibrium reactions or duty offsets in option "UA" the wall
  // lies between the lowest and the highest inlet temperature and each
  // outlet between its inlet and the wall: where Newton's method fails
  // these bounds bracket the solution. Couple i at the present Ts: its
  // outlet approach found between 0 and its inlet approach (on a
  // logarithmic scale, so a pinch of many transfer units is resolved), its
  // outlet PT-flashed there; false when its balance has no root there.
  bool bracketCouple_(std::size_t i);
  // Residual 0 [W] with every couple bracketed at wall temperature ts; NaN
  // when a couple has no root.
  double wallBalanceAt_(double ts);
  // Ts halved down to round-off between the inlet temperatures, then
  // Newton's method again from there, kept where it converges. True when
  // the bracketed solution holds.
  bool bracketAndPolish_();
  // The unit back at the solve's starting unknowns (unscaled), where a
  // property refused an iterate.
  void restoreStart_(const std::vector<double>& start);
  // Ts and every outlet temperature finite and above 0 K.
  bool physical_() const;

  unsigned residualCount_ = 0;
  // Magnitude of the terms of residual 0 at the last evaluation [W or K],
  // whence its scale (residualScale).
  double balanceScale_ = 1.0;
};
