#pragma once
// Separator: the split-fraction separator, with any number of inlets and
// nOutlets (> 1) outlets; base of the one-side membrane modules.
//
// go mixes the inlets into out1, sends to outlet i the fraction
// outSplit[i][j] (clipped at 0) of every component j of the mixture, gives
// every outlet the unit temperature T and a pressure by the pressure option,
// flashes the outlets at PT (sequential mode) or evaluates their flash
// residuals (simultaneous mode, 2 and above), and reports as duty the
// enthalpy flow of the mixture minus that of the outlets.
//
// Split normalisation (normalize_, per component j, in place): with s the sum
// of the clipped splits of all outlets but the last, s > 1 divides every
// split, the last included, by s plus the last's clipped split; otherwise
// the last outlet gets 1 - s. Defaults (all 1): two outlets give 1 and 0,
// three 1/3 each. Splits that were scaled keep their warnings for as long
// as they stand as scaled: every evaluation of the same splits (a solve's
// residuals, a second go) warns as the one that scaled them did.
//
// Pressure options, Pin the lowest inlet pressure (kept in deltaPMax):
//   "S"  per outlet P = Pin - deltaPstream[i], at least Pin (1 - beta),
//        silently; deltaP the largest drop, P = Pin - deltaP;
//   "D", "P", "K" through pressureDrop, then every outlet at P and every
//        deltaPstream[i] = deltaP; any other text raises ErrorBrowsing.
// The flow coefficient is deltaP / q^2 with q out1's volume flow, or its
// mass flow / 1000 kg/m3 for streams without properties; a zero q leaves it
// as it was.
//
// Derived classes override setup_of (calling Separator::setup_of first) and
// calculateResidualsLocal (calling Separator::calculateResidualsLocal, whose
// residual count is outletResidualCount()), and wrap go around a direct call
// of Separator::go. normalize_, calculateFlows_ and testconnect_ are not
// virtual.

#include "vurex/core/ObjectiveNleAdVertex.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/Connectivity.h"

#include <string>
#include <vector>

class Stream;

class Separator : public Connectivity, public ObjectiveNleAdVertex {
 public:
  // nOutlets from the store or the integer setting "nOutlets"; a missing
  // setting or one not above 1 raises ErrorRunTime from
  // Object::retrieveInteger.
  Separator(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Separator() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "Separator";
  const std::string& type() const override { return typeNameOf<Separator>(); }
  void calculate(int level) override; // go (1, level)
  void setup() override {}
  void initializeNonPersistents() override {}
  // The unit's own objective: the outlets' flash unknowns and residuals.
  ObjectiveNleAd* objective() override { return this; }

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  // duty [W].
  Vurex::Value energyBalance() override;
  // The inlets against the outlets, duty leaving at T. The splits are the
  // user's: a split against the driving forces shows as a negative
  // generation, named as splits that unmix the feed where the mixing
  // entropy they remove explains half of it or more; a gas's outlet set
  // above the lowest inlet pressure is named.
  void checkSecondLaw() override;
  // duty, leaving at the unit's temperature T.
  void addHeatRejected(Vurex::Units::EntropyAccount& account) const override;

  // --- objective ----------------------------------------------------------------------
  // Once (setupDone_ set at the end): the connection test, then the unknowns
  // of every outlet's flash. After a connection error nothing is declared and
  // setupDone_ stays clear, so a later go tries again.
  void setup_of() override;
  // The outlets' flash residuals, outlet after outlet, from slot 0.
  void calculateResidualsLocal() override;
  // The number of residuals Separator::calculateResidualsLocal writes.
  unsigned outletResidualCount() const { return outletResidualCount_; }

  // --- steps of go, also for derived classes --------------------------------------------
  void normalize_();
  // Total flows and fractions of the outlets' total phases from the mixture
  // and the splits.
  void calculateFlows_();
  // Fills the stream lists, or records "no inlet connected, nothing to do" /
  // "not all outlets are properly connected, nothing to do" and leaves them
  // empty.
  void testconnect_();

  // --- quantities -----------------------------------------------------------------------
  // outlet temperature [K]
  Quantity VUREX_ITEM(T, "Temperature", 298.15, "K", Role::output);
  // outlet pressure [Pa]
  Quantity VUREX_ITEM(P, "Pressure", 101325.0, "Pa", Role::output);
  // enthalpy flow inlet - outlet [W]
  Quantity VUREX_ITEM(duty, "Duty inlet-outlet", 0.0, "W", Role::output);
  // overall pressure drop [Pa]
  Quantity VUREX_ITEM(deltaP, "Overall pressure drop", 0.0, "Pa", Role::none, Sign::difference);
  // [kg/m7]
  Quantity VUREX_ITEM(flowcoefficient, "Flow coefficient", 1000.0, "kg/m7");
  // the lowest inlet pressure [Pa]
  Quantity VUREX_ITEM(deltaPMax, "Maximum allowable pressure drop", 0.0, "Pa", Role::calculated,
                      Sign::difference);
  // share of deltaPMax where clipping starts [-]
  Quantity
      VUREX_ITEM(beta,
                 "Fraction of deltaPmax when the pressure drop limitation logic will start acting",
                 0.9, "", Role::none, Range::fraction);
  // mass-weighted mean inlet temperature [K]
  Quantity VUREX_ITEM(Tavg, "Mass-weighted average inlet temperature", 298.15, "K", Role::output);
  // pressure option "D", "P", "K" or "S"
  String VUREX_ITEM(option, "Pressure option: {DPKS}", "P");
  Integer VUREX_ITEM(nOutlets, "The number of outlets", 2);
  std::vector<Quantity> outSplitTotal;         // "outSplitTotal[i]": sum of clipped splits [-]
  std::vector<Quantity> deltaPstream;          // "deltaPstream[i]": drop of outlet i [Pa]
  std::vector<std::vector<Quantity>> outSplit; // "outSplit[i][j]": component j to outlet i [-]

 protected:
  std::vector<Stream*> inletstreams_;
  std::vector<Stream*> outletstreams_;
  std::vector<Vurex::Value> mixedFlows_;     // component flows of the mixture
  std::vector<Vurex::Value> mixedFractions_; // its composition

 private:
  // Both representation invariants of the outlets.
  void requireRepresentation_(const char* caller) const;
  // Outlet pressures by the option; sets deltaP, P, flowcoefficient.
  void outletPressures_();

  // The given splits (all outlets' but the last, which normalize_ derives
  // otherwise) as the last scaling left them, with its warnings.
  std::vector<double> splitsAsScaled_() const;

  unsigned outletResidualCount_ = 0;
  std::vector<double> scaledSplits_;
  std::vector<std::string> scalingWarnings_;
};
