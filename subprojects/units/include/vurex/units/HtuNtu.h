#pragma once
// HtuNtu: the packed absorber or stripper. A gas feed (in1) and a liquid
// feed (in2) flow countercurrently through dumped packing and exchange the
// dilute components from position "startID" to the last of the component
// list; the gas product leaves at out1 (drawn north), the liquid product at
// out2 (drawn south), both feeds enter from the west.
//
// go, in short:
//   - the seven constants of the packing named by "packing" (an unknown name
//     throws ErrorBrowsing before anything changes);
//   - nothing more unless both inlets and both outlets are attached;
//   - only the gas feed's vapour and the liquid feed's liquid pass through
//     the packing; the other phases bypass it into the products;
//   - a gas feed below half vapour or a liquid feed above half vapour, or a
//     packing without gas or liquid flow, only splits the feeds into the
//     products by phase (a warning; the run is not counted);
//   - the operating state from a private ideal vapour-liquid working stream
//     (both feeds mixed and flashed at PH at the lower of the two feed
//     pressures), the diameter designed from the flooding point
//     ("hydraulics_calc" "Design") or rated, the packing height designed
//     from the required splits ("masstransfer_calc" "Design") or rated, the
//     rating of the packing by transfer units, the loading and flooding
//     points, the pressure drop;
//   - the products: flashed at the liquid feed's temperature and pressure,
//     the liquid product raised by the pressure drop and flashed at the
//     enthalpy that closes the energy balance; the achieved splits.
//
// States where a correlation or a design equation has no finite value, and
// a required split that no height at or above zero gives, are recorded as
// errors on the unit; the quantity concerned keeps its value. What the
// flashes of the private working stream report is recorded on the unit
// ("working stream: <message>"), as no case summary sees that stream.
// The unit has no equations of its own in a simultaneous solution.

#include "vurex/core/SolverNleRecipes.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/Connectivity.h"
#include "vurex/units/ObjectiveFlood.h"
#include "vurex/units/ObjectiveLoad.h"

#include <array>
#include <vector>

class Stream;
namespace Phase {
class MassMolar;
}

class HtuNtu : public Connectivity {
 public:
  // ErrorRunTime "no components defined" from "HtuNtu::HtuNtu" when the
  // component list is empty.
  HtuNtu(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~HtuNtu() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "HtuNtu";
  const std::string& type() const override { return typeNameOf<HtuNtu>(); }
  void calculate(int level) override; // go (1, level)
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  // The duty leaves the unit: inlets minus outlets.
  Vurex::Value energyBalance() override { return duty; }
  // The feeds against the products, duty leaving at the liquid product's
  // temperature; a negative generation is an error of the unit: its
  // products cannot be.
  void checkSecondLaw() override;
  // duty, leaving at the liquid product's temperature.
  void addHeatRejected(Vurex::Units::EntropyAccount& account) const override;
  Location locationFromPort(const std::string& port) const override;

  // --- loading and flooding points ----------------------------------------------------
  // "psiS", "uVS" and "NITER_load" from the operating state; solver trouble
  // is recorded on the unit.
  void calculateLoad_();
  // "psiFl", "uVFl", "hLFl" and "NITER_flood", starting from the present
  // "uVFl" and "hLFl"; solver trouble is recorded on the unit.
  void calculateFlood_();

  // --- mass transfer ----------------------------------------------------------------------
  // The overall gas-side mass-transfer coefficient [kmol/(m2*s)] of
  // component i, given the mean molar masses of gas and liquid, the
  // diffusion volume of the gas and the component's volatility Ki.
  Vurex::Value calculateKog_(int i, const Vurex::Value& MG, const Vurex::Value& ML,
                             const Vurex::Value& diffusionVolume, const Vurex::Value& Ki);

 private:
  // The tests reach the inner steps below through this struct only.
  friend struct HtuNtuTestAccess;

  // The starting value of the loading-point velocity [m/s]: uV + uVFl / 2
  // when a flooding point is known, else the correlation at twice the gas
  // velocity; replaced by the first probe 0.0001 * 1.01^k m/s (below
  // 100 m/s) with a moderate correlation value where the correlation has
  // none. Needs "psiS".
  Vurex::Value initialLoadEstimate_();

  // --- the steps of evaluate, in their order -------------------------------------------------
  struct Feeds;
  struct WorkingStream;
  struct ThroughPacking;
  Feeds attachStreams_();
  WorkingStream workingStream_();
  void traceFeeds_();
  void requireOneRepresentation_(const Feeds& feeds, const WorkingStream& working);
  // False, with the feeds bypassed into the products and a warning, where
  // the packing has no gas or no liquid to work with.
  bool packingCarriesBothPhases_(const Feeds& feeds, WorkingStream& working);
  void bypassAll_(const Feeds& feeds, WorkingStream& working);
  Vurex::Value flashOperatingState_(const Feeds& feeds, WorkingStream& working);
  ThroughPacking operatingProperties_(const Feeds& feeds, const WorkingStream& working);
  void sizeDiameter_(const ThroughPacking& through, const WorkingStream& working);
  // PP is V / L.
  void designHeight_(const Feeds& feeds, const ThroughPacking& through, const Vurex::Value& PP);
  bool designComponentHeight_(int i, const Feeds& feeds, const ThroughPacking& through,
                              const Vurex::Value& PP);
  void loadingAndFloodingPoints_();
  void ratePacking_(const Feeds& feeds, ThroughPacking& through, const Vurex::Value& PP);
  void assembleProducts_(const Feeds& feeds, WorkingStream& working, const ThroughPacking& through,
                         const Vurex::Value& workingPressure);
  void closeEnergyBalance_(const Feeds& feeds);
  void achievedSplits_(const Feeds& feeds);
  int firstTransferred_() const;      // startID within the component list
  Vurex::Value fedFlow_(int i) const; // [kmol/s]

  // --- packing and packed-bed correlations -------------------------------------------------
  // The seven constants of the packing named by "packing"; ErrorBrowsing
  // (from "HtuNtu::go", type "Packing type") when there is none.
  void setPacking_();
  void hydraulicDiameter_();                   // dh
  void referenceVelocity_();                   // uVzero
  void holdUp_();                              // hL from uL
  void holdUpAtLoading_();                     // hLS from uLS
  void liquidAtLoading_();                     // uLS from uVS
  void liquidAtFlooding_();                    // uLFl from uVFl
  void liquidFilm_(const Vurex::Value& sigma); // ReG, ReL, FrL, WeL, ae
  void designDiameter_();                      // D from Ac, a plain number
  void crossSection_();                        // Ac from D
  void pressureDrop_(); // dp, K, ReGdp, psi0, Fv2, deltaP0, FrLdp, psiL, deltaP

  // Records "<problem> in the correlation of <tag>; value kept" unless
  // `holds`; returns `holds`.
  bool correlationHolds_(bool holds, const char* problem, const Quantity& target);

  // The loading and flooding points and their solvers, which keep the
  // solver's default settings.
  ObjectiveLoad load_;
  ObjectiveFlood flood_;
  SolverNleRecipesNumeric loadSolver_;
  SolverNleRecipesNumeric floodSolver_;

 public:
  std::vector<Stream*> inletstreams_;
  std::vector<Stream*> outletstreams_;
  Stream* vapin = nullptr;
  Stream* liqin = nullptr;

  // --- quantities, in the order of registration ---------------------------------------------
  // [W]
  Quantity VUREX_ITEM(duty, "Heat duty", 0.0, "W");
  // [Pa]
  Quantity VUREX_ITEM(deltaP, "Vapor phase pressure drop across unit", 0.0, "Pa", Role::none,
                      Sign::difference);
  // [m]
  Quantity VUREX_ITEM(D, "Column internal diameter", 1.0, "m");
  // [m]
  Quantity VUREX_ITEM(H, "Packing height", 10.0, "m");
  // [1/m]
  Quantity VUREX_ITEM(ap, "Specific packing surface area", 260.0, "1/m", Role::none,
                      Range::positive);
  Quantity VUREX_ITEM(epsilon, "Porosity", 0.68, "", Role::none, Range::fraction);
  // The packing's coefficients, all above 0; a new unit starts with those
  // of its default packing.
  Quantity VUREX_ITEM(CL, "Coefficient for calculation of mass trasfer in the liquid phase", 1.246,
                      "", Role::none, Range::positive);
  Quantity VUREX_ITEM(CG, "Coefficient for calculation of mass trasfer in the gas phase", 0.387, "",
                      Role::none, Range::positive);
  Quantity VUREX_ITEM(CS, "Coefficient for loading point calculation", 2.454, "", Role::none,
                      Range::positive);
  Quantity VUREX_ITEM(CFl, "Coefficient for flooding point calculation", 1.899, "", Role::none,
                      Range::positive);
  Quantity VUREX_ITEM(CP0, "Coefficient for pressure drop calculation", 1.329, "", Role::none,
                      Range::positive);
  // [kmol/s]
  Quantity VUREX_ITEM(V, "Molar flow of gas", 0.0, "kmol/s");
  // [kmol/s]
  Quantity VUREX_ITEM(L, "Molar flow of liquid", 0.0, "kmol/s");
  // [K]
  Quantity VUREX_ITEM(T, "Temperature", 0.0, "K");
  // [Pa]
  Quantity VUREX_ITEM(P, "Pressure", 0.0, "Pa");
  // [kg/m3]
  Quantity VUREX_ITEM(rhov, "Density of gas", 0.0, "kg/m3");
  // [kg/m3]
  Quantity VUREX_ITEM(rhol, "Density of liquid", 0.0, "kg/m3");
  // [Pa*s]
  Quantity VUREX_ITEM(muv, "Viscosity of gas", 0.0, "Pa*s");
  // [Pa*s]
  Quantity VUREX_ITEM(mul, "Viscosity of liquid", 0.0, "Pa*s");
  // [m/s2]
  Quantity VUREX_ITEM(psiS, "Resistance coefficient at the loading point", 0.0, "m/s2");
  // [m/s2]
  Quantity VUREX_ITEM(psiFl, "Resistance coefficient at the flooding point", 0.0, "m/s2");
  // [m2]
  Quantity VUREX_ITEM(Ac, "Column internal cross-sectional area", 0.0, "m2");
  // [m/s]
  Quantity VUREX_ITEM(uV, "Gas superficial velocity", 0.0, "m/s");
  // [m/s]
  Quantity VUREX_ITEM(uVS, "Gas superficial velocity at the loading point", 0.0, "m/s");
  // [m/s]
  Quantity VUREX_ITEM(uVFl, "Gas superficial velocity at the flooding point", 0.0, "m/s");
  // [m/s]
  Quantity VUREX_ITEM(uVzero, "Reference gas superficial velocity", 0.0, "m/s");
  // [m/s]
  Quantity VUREX_ITEM(uL, "Liquid superficial velocity", 0.0, "m/s");
  // [m/s]
  Quantity VUREX_ITEM(uLS, "Liquid superficial velocity at the loading point", 0.0, "m/s");
  // [m/s]
  Quantity VUREX_ITEM(uLFl, "Liquid superficial velocity at the flooding point", 0.0, "m/s");
  Quantity VUREX_ITEM(fractloadL, "Liquid load relative to loading point load", 0.0, "");
  Quantity VUREX_ITEM(fractloadV, "Gas load relative to loading point load", 0.0, "");
  Quantity VUREX_ITEM(fractfloodL, "Liquid load relative to flooding point load", 0.0, "");
  // Also the design's fraction of the flooding gas velocity: a usual one.
  Quantity VUREX_ITEM(fractfloodV, "Gas load relative to flooding point load", 0.7, "");
  Quantity VUREX_ITEM(hL, "Volumetric column liquid hold-up", 0.0, "");
  Quantity VUREX_ITEM(hLFl, "Volumetric column liquid hold-up at the flooding point", 0.0, "");
  // [m]
  Quantity VUREX_ITEM(dh, "Hydraulic diameter of the dumped packing", 0.0, "m");
  Quantity VUREX_ITEM(ReG, "Adimensional Reynolds number in the gas phase", 0.0, "");
  Quantity VUREX_ITEM(ReL, "Adimensional Reynolds number in the liquid phase", 0.0, "");
  Quantity VUREX_ITEM(FrL, "Adimensional Froude number in the liquid phase", 0.0, "");
  Quantity VUREX_ITEM(WeL, "Adimensional Weber number in the liquid phase", 0.0, "");
  // [1/m]
  Quantity VUREX_ITEM(ae, "Volumetric specific interface area between the phases", 0.0, "1/m");
  Quantity VUREX_ITEM(K, "Pressure drop wall factor", 0.0, "");
  Quantity VUREX_ITEM(ReGdp,
                      "Adimensional Reynolds number in the gas phase for pressure drop calculation",
                      0.0, "");
  Quantity VUREX_ITEM(psi0, "Resistance coefficient for dry pressure drop calculation", 0.0, "");
  // [Pa]
  Quantity VUREX_ITEM(Fv2, "Square of flow factor", 0.0, "Pa");
  // [m]
  Quantity VUREX_ITEM(dp, "Particle diameter", 0.0, "m");
  // [Pa]
  Quantity VUREX_ITEM(deltaP0, "Pressure drop dry", 0.0, "Pa", Role::none, Sign::difference);
  Quantity
      VUREX_ITEM(FrLdp,
                 "Adimensional Froude number in the liquid phase for pressure drop calculation",
                 0.0, "");
  Quantity VUREX_ITEM(psiL, "Resistance coefficient for irrigated pressure drop calculation", 0.0,
                      "");
  Quantity VUREX_ITEM(hLS, "Volumetric column liquid hold-up at the loading point", 0.0, "");

  Integer VUREX_ITEM(NITER_load, "Number of iterations for loading point calculation", 0);
  Integer VUREX_ITEM(NITER_flood, "Number of iterations for flooding point calculation", 0);

  std::vector<Quantity> KVL;                     // "KVL[i]"
  std::vector<Quantity> Hcomps;                  // "Hcomps[i]" [m]
  std::array<std::vector<Quantity>, 2> outSplit; // "outSplit[0][i]" gas, "outSplit[1][i]" liquid

  Integer VUREX_ITEM(startID, "First component to be separated", 3);

  String VUREX_ITEM(packing, "Packing type", "Ceramic BerlSaddle 25");
  String VUREX_ITEM(hydraulics_calc, "Hydraulic calculation mode", "Rating");
  String VUREX_ITEM(masstransfer_calc, "Mass trasfer calculation mode", "Rating");
};
