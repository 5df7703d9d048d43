#pragma once
// Pipe: a straight pipe with one inlet and one outlet, a flash drum whose
// pressure drop comes from the flow through the pipe.
//
// go computes the geometry (PipeBase), the mixture velocity v = vdot / At,
// the kinetic energy E = v^2 / 2, then rho, Re, f and the liquid holdup hL:
// a single-phase inlet by the Reynolds number of its total phase, an inlet of
// several phases by the two-phase model "tpfm" ("beggs-brill" or
// "homogeneous", see TwoPhaseFlow.h). Then
//   vhDistributed = f L / di,
//   deltaPfrictional = (vhConcentrated + vhDistributed) E rho,
//   deltaPgravitational = g h rho, g = 9.806 m/s2,
//   deltaP = deltaPfrictional + deltaPgravitational, tau = L / v,
// and the flash drum flashes the outlet at PH with deltaP given ("DH"). A
// drop above a tenth of the inlet pressure is a warning.
//
// The energy balance neglects potential energy: the outlet's enthalpy is
// the inlet's, although a fluid rising by h gives up g h per kg of it (2 kg/s
// up 20 m: 392 W). The entropy account counts that energy (-mdot g h, as if
// it left the fluid at the outlet's temperature), so that the pressure the
// weight of a descending column adds is no compression without work there.
// A model whose entropy ignores pressure (the ideal liquid) then shows a
// rising pipe's potential energy as a negative generation, named as such.
//
// Without inlet volume flow v and E are 0, tau keeps its value and an inlet
// of several phases does not enter the two-phase models (rho of the total
// phase, hL, Re and f 0). A two-phase model whose rho, Re, f or hL is not
// finite records an error naming the model; those values become 0 and the
// frictional drop is taken as 0.

#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/FlashDrum.h"
#include "vurex/units/PipeBase.h"
#include "vurex/units/TwoPhaseFlow.h"

#include <optional>
#include <string>

class Stream;
namespace Phase {
class MassMolarProperties;
}

class Pipe : public FlashDrum, public PipeBase {
 public:
  // Gravitational acceleration [m/s2].
  static constexpr double gravity = 9.806;

  Pipe(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Pipe() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "Pipe";
  const std::string& type() const override { return typeNameOf<Pipe>(); }
  void calculate(int level) override; // go (1, level)
  // The items carry their roles from their declarations; vhConcentrated, an
  // input, is shown among the results too. The flash drum's setup is not run.
  void setup() override;
  void initializeNonPersistents() override { FlashDrum::initializeNonPersistents(); }
  ObjectiveNleAd* objective() override { return this; }

  // --- VertexBase -------------------------------------------------------------------
  // No inlet: "no inlet connected, nothing to do"; a second inlet raises
  // ErrorConnectivity "too many inlets connected"; both before any stream is
  // changed.
  void evaluate(int solutionMode, unsigned level) override;
  // The drum's heat and the potential energy the fluid gives up,
  // -mdot g h, both at the outlet's temperature.
  void addHeatRejected(Vurex::Units::EntropyAccount& account) const override;

  // mixture velocity [m/s]
  Quantity VUREX_ITEM(v, "Mixture velocity", 1.0, "m/s", Role::output);
  // Reynolds number [-]
  Quantity VUREX_ITEM(Re, "Reynolds number", 1.0, "", Role::output);
  // velocity heads of fittings [-]
  Quantity VUREX_ITEM(vhConcentrated, "Velocity heads due to concentrated pressure losses", 0.0, "",
                      Role::input, Range::nonNegative);
  // velocity heads of the wall [-]
  Quantity VUREX_ITEM(vhDistributed, "Velocity heads due to distributed pressure losses", 0.0, "",
                      Role::output);
  // mass kinetic energy [m2/s2]
  Quantity VUREX_ITEM(E, "Mass kinetic energy", 1.0, "m2/s2", Role::output);
  // Moody friction factor [-]
  Quantity VUREX_ITEM(f, "Moody friction factor", 1.0, "", Role::output);
  // mixture density [kg/m3]
  Quantity VUREX_ITEM(rho, "Mixture density", 1.0, "kg/m3", Role::output);
  // [Pa]
  Quantity VUREX_ITEM(deltaPfrictional, "Frictional pressure drop", 0.0, "Pa", Role::output,
                      Sign::difference);
  // [Pa]
  Quantity VUREX_ITEM(deltaPgravitational, "Gravitational pressure drop", 0.0, "Pa", Role::output,
                      Sign::difference);
  // mixture residence time [s]
  Quantity VUREX_ITEM(tau, "Mixture residence time", 0.0, "s", Role::output);
  // liquid holdup [-]
  Quantity VUREX_ITEM(hL, "Liquid holdup", 0.0, "", Role::output);
  // "beggs-brill" or "homogeneous"
  String VUREX_ITEM(tpfm, "two phase flow model", "beggs-brill");

 protected:
  // A pressure above the feed's is the weight of the descending column,
  // whose potential energy the account counts: no cause. A model whose
  // enthalpy and entropy do not change with pressure (the ideal liquid)
  // gives the pressure drop of a rising column no entropy to set against
  // the potential energy the fluid gains: that model is named.
  std::string secondLawCause_() const override;

 private:
  // rho, Re, f and hL of a single-phase inlet.
  void singlePhase_(Phase::MassMolarProperties& total);
  // rho, Re, f and hL of the two-phase model; false when one of them is not
  // finite (those are then 0).
  bool twoPhase_(Phase::MassMolarProperties& total, bool homogeneous);
  // The inlet's flow model (a step of go): the message of a two-phase model
  // that failed.
  std::optional<std::string> flowModel_(Phase::MassMolarProperties& total, bool flowing);
  // The pattern and the intermediate values of the Beggs-Brill model, at
  // the detail level (4) of the trace.
  void traceBeggsBrill_(const Vurex::Units::TwoPhaseFlowInputs& in,
                        const Vurex::Units::TwoPhaseFlowResult& out, const Vurex::Value& qL,
                        const Vurex::Value& qV, const Vurex::Value& rhoL,
                        const Vurex::Value& sigma);

  Stream* inlet_ = nullptr; // the inlet of the last go, not owned
};
