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
  const std::string& type() const override; // "HtuNtu"
  void calculate(int level) override;       // go (1, level)
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  // --- VertexBase -------------------------------------------------------------------
  void go(int solutionMode, unsigned level) override;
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
  Quantity duty;        // "duty" [W]
  Quantity deltaP;      // "deltaP" [Pa]
  Quantity D;           // "D" [m]
  Quantity H;           // "H" [m]
  Quantity ap;          // "ap" [1/m]
  Quantity epsilon;     // "epsilon"
  Quantity CL;          // "CL"
  Quantity CG;          // "CG"
  Quantity CS;          // "CS"
  Quantity CFl;         // "CFl"
  Quantity CP0;         // "CP0"
  Quantity V;           // "V" [kmol/s]
  Quantity L;           // "L" [kmol/s]
  Quantity T;           // "T" [K]
  Quantity P;           // "P" [Pa]
  Quantity rhov;        // "rhov" [kg/m3]
  Quantity rhol;        // "rhol" [kg/m3]
  Quantity muv;         // "muv" [Pa*s]
  Quantity mul;         // "mul" [Pa*s]
  Quantity psiS;        // "psiS" [m/s2]
  Quantity psiFl;       // "psiFl" [m/s2]
  Quantity Ac;          // "Ac" [m2]
  Quantity uV;          // "uV" [m/s]
  Quantity uVS;         // "uVS" [m/s]
  Quantity uVFl;        // "uVFl" [m/s]
  Quantity uVzero;      // "uVzero" [m/s]
  Quantity uL;          // "uL" [m/s]
  Quantity uLS;         // "uLS" [m/s]
  Quantity uLFl;        // "uLFl" [m/s]
  Quantity fractloadL;  // "fractloadL"
  Quantity fractloadV;  // "fractloadV"
  Quantity fractfloodL; // "fractfloodL"
  Quantity fractfloodV; // "fractfloodV"
  Quantity hL;          // "hL"
  Quantity hLFl;        // "hLFl"
  Quantity dh;          // "dh" [m]
  Quantity ReG;         // "ReG"
  Quantity ReL;         // "ReL"
  Quantity FrL;         // "FrL"
  Quantity WeL;         // "WeL"
  Quantity ae;          // "ae" [1/m]
  Quantity K;           // "K"
  Quantity ReGdp;       // "ReGdp"
  Quantity psi0;        // "psi0"
  Quantity Fv2;         // "Fv2" [Pa]
  Quantity dp;          // "dp" [m]
  Quantity deltaP0;     // "deltaP0" [Pa]
  Quantity FrLdp;       // "FrLdp"
  Quantity psiL;        // "psiL"
  Quantity hLS;         // "hLS"

  Integer NITER_load;  // "NITER_load"
  Integer NITER_flood; // "NITER_flood"

  std::vector<Quantity> KVL;                     // "KVL[i]"
  std::vector<Quantity> Hcomps;                  // "Hcomps[i]" [m]
  std::array<std::vector<Quantity>, 2> outSplit; // "outSplit[0][i]" gas, "outSplit[1][i]" liquid

  Integer startID; // "startID"

  String packing;           // "packing"
  String hydraulics_calc;   // "hydraulics_calc"
  String masstransfer_calc; // "masstransfer_calc"
};
