#pragma once
// Exchanger: the two-stream rating exchanger. The hot stream enters at "in1"
// ("hotin") and leaves at "out1" ("hotout"), the cold stream enters at "in2"
// ("coldin") and leaves at "out2" ("coldout").
//
// One calculation finds the hot-side duty dutyhot that meets the option:
//   "UA"     dutyhot = U Ft A MTD          (A given)
//   "Thot"   hot outlet at hotT            (A follows)
//   "Tcold"  cold outlet at coldT          (A follows)
// with the cold side gaining dutycold = eta dutyhot and heat_losses =
// dutyhot - dutycold. MTD is the mean (MTDoption) of the two terminal
// approaches, which depend on the flow directions (calculateApproaches).
// Each outlet pressure follows its side's pressure option ("D", "P", "K").
//
// The unit's system of equations (its own Newton solver, or the flowsheet's
// in the simultaneous mode):
//   unknowns   "dutyhot" (scaled over 0 .. maxduty), the hot outlet's flash
//              unknowns, the cold outlet's, then "reaction[i].conv" per
//              equilibrium reaction
//   residuals  0: the option's equation; the outlets' PH flashes at
//              (hflux_in -/+ duty) / ndot; the equilibrium residuals.
//
// Inlets the other way round (in1 colder than in2, both flowing) are
// warned about ("Exchanger: potential hot/cold swap") and taken as
// exchanged: the hotter inlet's couple is the hot side, with every hot-side
// setting, so the outlets get the temperatures they would get with the
// inlets attached the right way.
//
// The unit's own solve keeps the hot-side duty strictly inside
// (0, maxduty), starts it by effectiveness and transfer units and, when
// Newton's method fails, brackets residual 0 on that interval: where the
// solution lies closer to maxduty than the duty can be told apart from it
// (a pinch at very many transfer units) the duty ends at maxduty.
//
// Where a side changes phase (or its heat capacity varies by more than a
// factor of two over the duty) and the sides flow with or against each
// other, the end temperatures do not bound the path: maxduty is the duty at
// which the two temperature-duty curves touch inside (the internal pinch)
// and MTD the duty-weighted mean over zones along the curves (PH flashes of
// private copies of the inlets; the placement of the zones and their cost
// are in ExchangerProfiles.h); its duty is found by halving residual 0 on
// (0, maxduty), each outlet flashed on its own at every step. Other
// exchangers keep the end temperatures, and check their answer against the
// curves (crossesInside_: a few PH flashes per side): where the temperatures
// cross inside, the duty is found again on the zones, or an error is
// recorded where the curves cannot be built.
//
// Bypasses: equal inlet temperatures ("Exchanger: hot cold isothermal,
// bypassing block"), an inlet without flow or a maximum duty that is not
// positive ("Exchanger: empty inlet stream, bypassing block") leave the
// outlets as copies of their inlets; the run counts. In the simultaneous
// mode a bypassed unit still writes a square system: dutyhot / (1 W), the
// outlets' flashes at their inlets' enthalpy, conv / (1 kmol/s).
//
// Among the checks of its answer (Connectivity::checkAnswer, whatever solved
// it) the entropy the two sides generate together is traced and warned
// about when negative, naming a side whose model's enthalpy and entropy
// disagree (EntropyGeneration.h), and so is every zone's where the curves
// were built; each outlet's state is checked against its phase
// (Stream::checkFinalState).
//
// Side reactions act on the total phase of their side's outlet:
// reactionSides[i] 0 the hot side, any other value the cold side.

#include "vurex/core/ObjectiveNleAdVertex.h"
#include "vurex/core/SolverNleRecipes.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/Connectivity.h"
#include "vurex/units/UnitSolverTolerances.h"

#include <memory>
#include <string>
#include <vector>

namespace Vurex::Units {
class ExchangerProfiles;
}
class Reaction;
class ReactionEquilibrium;
class Stream;
namespace Phase {
class MassMolarProperties;
}

class Exchanger : public Connectivity, public ObjectiveNleAdVertex {
 public:
  static constexpr double zeroFlow = Vurex::Units::UnitSolverTolerances::zeroFlow;

  // Creation options "nReactions" (default 0) and "reactionSides[i]" (default
  // 0, the hot side); reaction types from "embeddedTypeReactions[i]".
  Exchanger(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Exchanger() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "Exchanger";
  const std::string& type() const override { return typeNameOf<Exchanger>(); }
  void calculate(int level) override; // go (1, level)
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return this; }

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  // heat_losses [W]: the enthalpy flow the streams lose in total.
  Vurex::Value energyBalance() override;
  // The entropy the two sides generate together (the heat losses leaving
  // at the hot outlet's temperature), warned about when negative with the
  // side whose model's enthalpy and entropy disagree.
  void checkSecondLaw() override;
  // heat_losses, leaving at the hot outlet's temperature.
  void addHeatRejected(Vurex::Units::EntropyAccount& account) const override;
  // Of the equilibria at the outlets' present states; none where the unit
  // was bypassed (its rates are then held at nothing).
  std::string missedEquilibrium() override;
  // "in1" north, "out1" south, "in2" west, every other name east.
  Location locationFromPort(const std::string& port) const override;

  // --- objective ----------------------------------------------------------------------
  void setup_of() override;
  void calculateResidualsLocal() override;
  // Residual 0, the set outlet temperature against the present one in K
  // (or the area U A MTD asks for against the set one in m2), against the
  // size of its terms (residualScaleOfTerms), on the unit's own solve as on
  // the flowsheet's: its round-off grows with them. An equilibrium's row
  // against its own tolerance (Vurex::Units::equilibriumTolerance).
  double residualScale(unsigned i) const override;
  // The number of residuals the last calculateResidualsLocal wrote.
  unsigned residualCount() const { return residualCount_; }

  // --- steps ----------------------------------------------------------------------------
  // deltaTcoldApproach and deltaThotApproach from the inlet temperatures and
  // the outlets' Tco, Tho by the flow options; with `warn`, an approach of 0
  // or less is recorded, made positive and flagged for the next go.
  void calculateApproaches(int warn, const Vurex::Value& Tco, const Vurex::Value& Tho);
  // The outlets' total phases from the inlets and the side reactions, with
  // the mass check of each side.
  void computeReactionConversions_();
  // The equilibrium reactions at their outlets' flash temperature and
  // pressure.
  void computeReactionEquilibria_();

  // --- quantities -------------------------------------------------------------------------
  // outlet temperatures [K], pressures [Pa]
  Quantity VUREX_ITEM(coldT, "Temperature of cold outlet stream", 298.15, "K", Role::output);
  Quantity VUREX_ITEM(coldP, "Pressure of cold outlet stream", 101325.0, "Pa", Role::output);
  Quantity VUREX_ITEM(hotT, "Temperature of hot outlet stream", 298.15, "K", Role::output);
  Quantity VUREX_ITEM(hotP, "Pressure of hot outlet stream", 101325.0, "Pa", Role::output);
  // [W]
  Quantity VUREX_ITEM(dutyhot, "Hot side duty absolute value", 0.0, "W", Role::output);
  Quantity VUREX_ITEM(dutycold, "Cold side duty absolute value", 0.0, "W");
  Quantity VUREX_ITEM(heat_losses, "Heat losses to environment dutyhot minus dutycold", 0.0, "W",
                      Role::output);
  // dutycold / dutyhot [-]
  Quantity VUREX_ITEM(eta, "Heat transfer efficiency dutycold divided by dutyhot", 1.0, "",
                      Role::none, Range::fraction);
  // [W/(m2*K)]
  Quantity VUREX_ITEM(U, "Overall heat transfer coefficient in terms of dutyhot", 100.0, "W/(m2*K)",
                      Role::none, Range::positive);
  // MTD correction [-]
  Quantity VUREX_ITEM(Ft, "MTD correction factor", 1.0, "", Role::none, Range::fraction);
  // [m2]
  Quantity VUREX_ITEM(A, "Heat transfer area", 10.0, "m2", Role::output);
  // outlet - inlet [K]
  Quantity VUREX_ITEM(deltaTcold, "Temperature difference for cold stream", 0.0, "K", Role::output,
                      Sign::difference);
  Quantity VUREX_ITEM(deltaThot, "Temperature difference for hot stream", 0.0, "K", Role::output,
                      Sign::difference);
  // [Pa]
  Quantity VUREX_ITEM(deltaPhot, "Pressure difference for hot stream", 0.0, "Pa", Role::output,
                      Sign::difference);
  Quantity VUREX_ITEM(deltaPcold, "Pressure difference for cold stream", 0.0, "Pa", Role::output,
                      Sign::difference);
  // [K]
  Quantity VUREX_ITEM(MTD, "Mean temperature difference", 0.0, "K", Role::calculated);
  // [K]
  Quantity VUREX_ITEM(deltaTcoldApproach, "Temperature approach for cold stream", 0.0, "K",
                      Role::output, Sign::difference);
  // [K]
  Quantity VUREX_ITEM(deltaThotApproach, "Temperature approach for hot stream", 0.0, "K",
                      Role::output, Sign::difference);
  // inlet enthalpy flows [W]
  Quantity VUREX_ITEM(coldhfluxin, "Heat flux cold side inlet", 0.0, "W", Role::calculated);
  Quantity VUREX_ITEM(hothfluxin, "Heat flux hot side inlet", 0.0, "W", Role::calculated);
  // [kg/m7]
  Quantity VUREX_ITEM(coldflowcoefficient, "Flow coefficient cold side", 1000.0, "kg/m7",
                      Role::output);
  // [kg/m7]
  Quantity VUREX_ITEM(hotflowcoefficient, "Flow coefficient hot side", 1000.0, "kg/m7",
                      Role::output);
  // the inlet pressures [Pa]
  Quantity VUREX_ITEM(deltaPcoldMax, "maximum allowable pressure drop, cold side", 0.0, "Pa",
                      Role::none, Sign::difference);
  Quantity VUREX_ITEM(deltaPhotMax, "maximum allowable pressure drop, hot side", 0.0, "Pa",
                      Role::none, Sign::difference);
  // [-]
  Quantity
      VUREX_ITEM(beta,
                 "Fraction of deltaPmax when the pressure drop limitation logic will start acting",
                 0.9, "");
  // [W], given in kW
  Quantity VUREX_ITEM(maxduty, "Maximum allowable duty", 100.0, "kW");
  // , "Thot", "Tcold"
  String VUREX_ITEM(option, "Calculation mode", "UA");
  // pressure options
  String VUREX_ITEM(hotoption, "Pressure computation option, hot side", "D");
  String VUREX_ITEM(coldoption, "Pressure computation option, cold side", "D");
  // "forward", "backward", "mixed"
  String VUREX_ITEM(hotflowoption, "Flow Direction option hot side", "backward");
  String VUREX_ITEM(coldflowoption, "Flow Direction option cold side", "forward");
  // as calculateAverage
  String VUREX_ITEM(MTDoption, "MTD calculation mode", "LMTD");
  // -1 until the first solution
  Integer VUREX_ITEM(NITER_Exchanger, "Number of iterations", -1);
  Integer VUREX_ITEM(nReactions, "Number of reactions", 0);
  Integer VUREX_ITEM(nreactionEquilibriums, "Number of equilibrium reactions", 0);
  std::vector<Integer> reactionSides;        // 0 hot, other cold, -1 unset
  std::vector<String> embeddedTypeReactions; //
  std::vector<Reaction*> reactions;          // children "reactions[i]"

 protected:
  std::vector<Stream*> inStreams_;
  std::vector<Stream*> outStreams_;
  Stream* hoti_ = nullptr;
  Stream* coldi_ = nullptr;
  Stream* hoto_ = nullptr;
  Stream* coldo_ = nullptr;
  Phase::MassMolarProperties* hotiPhase_ = nullptr;
  Phase::MassMolarProperties* coldiPhase_ = nullptr;
  Phase::MassMolarProperties* hotoPhase_ = nullptr;
  Phase::MassMolarProperties* coldoPhase_ = nullptr;
  std::vector<ReactionEquilibrium*> equilibria_; // null for other reactions
  bool negativeColdApproach_ = false;
  bool negativeHotApproach_ = false;
  bool hasEquilibria_ = false;
  SolverNleRecipesAutomatic solver_;

 private:
  // The outlets as copies of their inlets, the duties 0 W; the bypass
  // residuals from now on.
  void bypass_(const char* warning, int solutionMode);
  // The square system of a bypassed unit.
  void bypassResiduals_();
  // --- steps of calculateResidualsLocal ---
  unsigned outletFlashResiduals_();
  void meanTemperatureDifference_(const Vurex::Value& Tco, const Vurex::Value& Tho);
  void optionResidual_(const Vurex::Value& Tco, const Vurex::Value& Tho);
  // The stream lists and the four stream and phase views.
  void linkStreams_(const char* caller);
  // --- steps of evaluate, in their order ---
  struct MaximumDuties {
    Vurex::Value hot;  // [W]
    Vurex::Value cold; // [W]
  };
  void prepareSides_();
  bool bypassedAsTrivial_(int solutionMode);
  void startFromState_(int solutionMode);
  void seedEquilibria_();
  bool sidePressureDrops_();
  void traceInitialCondition_();
  MaximumDuties maximumDuties_();
  void startOutlets_(const MaximumDuties& duties);
  bool solveDuty_();
  bool solveOnZones_();
  void finishOutlets_(bool closeBalances);
  // Starting outlet temperatures by the option (step of go).
  void startTemperatures_(const char* caller);
  // The starting duty [W], strictly inside (0, maxduty): by effectiveness
  // and transfer units for "UA", from the set outlet temperature otherwise,
  // with the heat capacity flows estimated from the two maximum duties.
  double startDuty_(const Vurex::Value& maxdutyhot, const Vurex::Value& maxdutycold) const;
  // The outlets flashed at the hot-side duty q and residual 0 of the
  // option there (step of the bracketed solve).
  double residualAtDuty_(double q);
  // Residual 0 bracketed on (0, maxduty) and the interval halved until it
  // is a few rounding units wide; the outlets are left at `answer`, the end
  // with the smaller residual (or, for "UA", the upper end when even there
  // the area does not suffice: the pinch). False when no solution lies in
  // the interval or a flash fails.
  // With `onTables` (a zoned area balance) residual 0 is evaluated on the
  // sides' curves alone and the outlets are flashed at the answer only.
  bool bracketedSolve_(double& answer, bool onTables = false);
  // After Newton's method failed: the bracketed solve, then Newton's method
  // again from its answer, kept where it converges. True when the bracketed
  // solve holds (`code` is then 0); false leaves `code` alone.
  bool bracketAndPolish_(int& code);
  // The sides' temperature-duty curves when both flow in a direction:
  // zoned_ is set and pinchDuty_ found.
  void zoneProfiles_(const char* caller);
  // MTD's value made the zones' at the present duty, its derivatives kept
  // from the end temperatures.
  void zoneMean_();
  // Whether, at the present duty, the sides' temperatures cross inside the
  // exchanger (directed flows only): PH flashes of private copies of the
  // inlets at crossCheckPoints - 1 evenly spaced inner places of each side,
  // then up to goldenSteps more by golden section around the smallest
  // approach (a crossing over a few per cent of the duty is found).
  bool crossesInside_(const char* caller);
  static constexpr int crossCheckPoints = 8;
  static constexpr int goldenSteps = Vurex::Units::UnitSolverTolerances::crossingGoldenSteps;
  // The unit's Newton method and the outlets' flashes end on relative
  // residuals that leave a liquid's enthalpy, which varies little with its
  // temperature, up to a few parts in 1e6 off the balance: a single-phase
  // outlet further than balanceTolerance of its side's enthalpy flows off
  // it gets secant steps in its temperature (flashed at PT), from the
  // side's mean heat capacity flow.
  void closeSideBalances_();
  // Where the curves were built: every zone's entropy generation at the
  // duty, a zone below the account's share of its entropy flow warned about
  // with the count, the lowest zone's place and the side whose model's
  // enthalpy and entropy disagree there.
  void checkZones_();
  static constexpr double balanceTolerance = Vurex::Units::UnitSolverTolerances::sideBalance;
  static constexpr int balancePasses = 4;

  bool bypassed_ = false;
  // The last bracketed solve found the set outlet temperature beyond the
  // maximum duty.
  bool setPointBeyond_ = false;
  // The inlet at in1 is the colder: the sides are taken as exchanged.
  bool swapped_ = false;
  // Each side's enthalpy flow change from its inlet to the other inlet's
  // temperature [W], of the last calculation.
  double maxdutyHot_ = 1.0;
  double maxdutyCold_ = 1.0;
  unsigned residualCount_ = 0;
  // The sides' curves and the private streams flashed along them.
  std::unique_ptr<Vurex::Units::ExchangerProfiles> profiles_;
  std::unique_ptr<Stream> hotProbe_;
  std::unique_ptr<Stream> coldProbe_;
  // The last sequential calculation found a bending side: MTD by zones.
  bool zoned_ = false;
  // The largest duty before the curves cross [W], when zoned_, and the
  // maximum duty by end temperatures [W] of the last sequential calculation.
  double pinchDuty_ = 0.0;
  double endDuty_ = 0.0;
  // Magnitude of the terms of residual 0 at the last evaluation [m2 or K],
  // whence its scale (residualScale).
  double balanceScale_ = 1.0;
};
