#pragma once
// Compressor: the isentropic compressor (or expander) with any number of
// inlets (the first one required) and one outlet.
//
// go mixes the inlets into out1 (deltaPMax the lowest inlet pressure, Tavg
// the mass-weighted mean inlet temperature), sets the outlet pressure by the
// pressure option ("P": P given, "D": deltaP given, a rise being a negative
// drop; any other text raises ErrorBrowsing before a stream is changed),
// finds the isentropic outlet state by a PS flash of a private clone of the
// outlet ("ISENTROPIC", never stored) and then the real outlet state by a PH
// flash:
//   Wfis = isentropic enthalpy flow - inlet enthalpy flow
//   compression (Wfis > 0): Wf = Wfis / theta, Wm = Wf / etaM, We = Wm / etaE
//   otherwise:              Wf = theta Wfis,  Wm = etaM Wf,  We = etaE Wm
//   duty = -Wf, outlet molar enthalpy = inlet's + Wf / ndot,
//   cr = P(out) / deltaPMax, i = We / (sqrt(3) V cosphi).
// Without molar flow (a recycle's first pass) the powers, duty and deltas are
// 0 and the outlet keeps the gathered enthalpy. A compression with theta,
// etaM or etaE not above 0 records an error and gives zero powers.
//
// The entropy generated from the inlets to the outlet is traced at level 1
// and warned about when negative (EntropyGeneration.h); a pressure rise of a
// feed that holds no vapour warns that it is a pump's job.
//
// Sequential mode (< 2): both flashes are solved by the streams; what the
// private isentropic flash reports is recorded on the unit ("isentropic
// stream: <message>"), as no case summary sees that stream. Simultaneous
// mode (>= 2): the unknowns of the outlet's flash, then those of the
// isentropic flash, are the unit's; go writes their set-points and evaluates
// their residuals in that order.

#include "vurex/core/ObjectiveNleAdVertex.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/Connectivity.h"
#include "vurex/units/ElectricalConsumption.h"

#include <memory>
#include <string>

class Stream;
namespace Phase {
class MassMolarProperties;
}

class Compressor : public Connectivity, public ElectricalConsumption, public ObjectiveNleAdVertex {
 public:
  Compressor(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Compressor() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "Compressor";
  static constexpr IconSpec icon{"Compressor", 62.0, 81.499969};
  const std::string& type() const override { return typeNameOf<Compressor>(); }
  void calculate(int level) override; // go (1, level)
  void setup() override {}
  // Binds out1, makes the isentropic clone the first time and primes both
  // flashes (PS for the clone, PH for out1). Nothing without out1.
  void initializeNonPersistents() override;
  ObjectiveNleAd* objective() override { return this; }

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  // duty [W].
  Vurex::Value energyBalance() override;
  // The entropy generated from the inlets to the outlet, and the warning of
  // a compression of a feed without vapour.
  void checkSecondLaw() override;
  // "out1" south, every other port north.
  Location locationFromPort(const std::string& port) const override;

  // --- objective --------------------------------------------------------------------
  // Once: binds out1, makes the clone, then the unknowns of out1's flash and
  // of the clone's flash. Nothing without out1.
  void setup_of() override;
  // out1's flash residuals from slot 0, then the clone's.
  void calculateResidualsLocal() override;
  // The number of residuals calculateResidualsLocal writes.
  unsigned residualCount() const { return residualCount_; }

  // The isentropic state, null before setup_of or initializeNonPersistents.
  const Stream* isentropic() const { return isentropic_.get(); }
  // The isentropic state, whose flash unknowns are the unit's.
  std::vector<Stream*> privateFlashes() override;

  // --- quantities, in the order of registration ----------------------------------------
  // outlet temperature [K]
  Quantity VUREX_ITEM(T, "Temperature", 298.15, "K", Role::output);
  // outlet pressure [Pa]
  Quantity VUREX_ITEM(P, "Pressure", 101325.0, "Pa", Role::output);
  // pressure drop, negative for a rise [Pa]
  Quantity VUREX_ITEM(deltaP, "Pressure drop", 0.0, "Pa", Role::output, Sign::difference);
  // molar vapour fraction of the outlet [-]
  Quantity VUREX_ITEM(alfa, "Molar vapor fraction", 0.5, "", Role::calculated);
  // enthalpy flow in - out [W]
  Quantity VUREX_ITEM(duty, "Duty inlet - outlet", 0.0, "W", Role::output);
  // entropy flow in - out [W/K]
  Quantity VUREX_ITEM(deltas, "Entropy power", 0.0, "W/K", Role::calculated, Sign::difference);
  // deltaP / vdot^2 [kg/m7]
  Quantity VUREX_ITEM(flowcoefficient, "Flow coefficient", 1000.0, "kg/m7");
  // the lowest inlet pressure [Pa]
  Quantity VUREX_ITEM(deltaPMax, "Maximum allowable pressure drop", 0.0, "Pa", Role::calculated,
                      Sign::difference);
  // share of deltaPMax where clipping starts [-]
  Quantity
      VUREX_ITEM(beta,
                 "Fraction of deltaPmax when the pressure drop limitation logic will start acting",
                 0.9, "");
  // mass-weighted mean inlet temperature [K]
  Quantity VUREX_ITEM(Tavg, "Mass-weighted average inlet temperature", 298.15, "K",
                      Role::calculated);
  // not used by the calculation
  Integer VUREX_ITEM(NITER, "Number of iterations", -1);
  // "P" or "D"
  String VUREX_ITEM(option, "pressure option", "P");
  // compression ratio [-]
  Quantity VUREX_ITEM(cr, "Compression ratio", 1.0, "", Role::output);
  // isentropic efficiency [-]
  Quantity VUREX_ITEM(theta, "Isentropic yield", 1.0, "", Role::input, Range::fraction);
  // isentropic fluid power [W]
  Quantity VUREX_ITEM(Wfis, "Isentropic fluid power", 0.0, "W", Role::output);
  // fluid power [W]
  Quantity VUREX_ITEM(Wf, "Fluid power", 0.0, "W", Role::output);
  // shaft power [W]
  Quantity VUREX_ITEM(Wm, "Shaft power", 0.0, "W", Role::output);
  // mechanical efficiency [-]
  Quantity VUREX_ITEM(etaM, "Mechanical efficiency", 0.9, "", Role::input, Range::fraction);
  // electrical efficiency [-]
  Quantity VUREX_ITEM(etaE, "Electrical efficiency", 0.9, "", Role::input, Range::fraction);
  // isentropic outlet temperature [K]
  Quantity VUREX_ITEM(Tis, "Isentropic outlet temperature", 298.15, "K", Role::output);

 private:
  // myout_ := out1 as a stream with molar properties (ErrorDynamicCast under
  // `caller`); the clone made when missing.
  void bind_(const char* caller);
  // The powers from Wfis; the error of a non-positive efficiency.
  void powers_();
  // The isentropic flash: set-points from the mixture, then solved or
  // evaluated.
  void isentropicState_(int solutionMode, unsigned offset);
  // The outlet's flash at the mixture's enthalpy plus Wf.
  void outletState_(int solutionMode);

  Stream* myout_ = nullptr; // out1, not owned
  Phase::MassMolarProperties* myoutTotal_ = nullptr;
  std::unique_ptr<Stream> isentropic_; // owned, never stored
  Phase::MassMolarProperties* isentropicTotal_ = nullptr;
  unsigned residualCount_ = 0;
};
