// The condensing shell side: Dukler film coefficient and zone pressure drop.

#include "vurex/units/ShellCondensing.h"

#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/DiagramReadings.h"
#include "vurex/units/Invariant.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Value;
using Vurex::Units::requireInvariant;
using Vurex::Units::ShellZoneClips;
using Vurex::Utility::PhaseType;
using Vurex::Utility::withCallerTrail;

// Rates a shell side that takes in vapour and lets out liquid. preCalculate draws on two states:
// the outlet liquid gives the condensate film and so U2, and the inlet vapour gives the pressure
// drop deltaP_2 through the shared zone method. U2 is thus an output here, for the base class to
// use in its overall coefficient.
ShellCondensing::ShellCondensing(Defaults defaults, int id, Persistency* store, Node* parent,
                                 Node* root)
    : ShellAndTube(defaults, id, store, parent, root) {
  constexpr const char* self = "ShellCondensing::ShellCondensing";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  U2.redeclare(Role::output);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

ShellCondensing::~ShellCondensing() = default;

// Filled by position, so the order must follow the fields of ShellGeometry; ShellSensible returns
// the same list.
Vurex::Units::ShellGeometry ShellCondensing::shellGeometry() const {
  return {N, L, de, eps, D, b, c, ns, d1};
}

void ShellCondensing::preCalculate() {
  constexpr const char* self = "ShellCondensing::preCalculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    Stream& inlet = in2();
    Stream& outlet = out2();
    auto* in2V = &inlet.totalProperties(self);
    auto* out2L = &outlet.totalProperties(self);
    // The film is rated on a fully liquid outlet and the zones on a fully vapour inlet, so partial
    // condensation is refused before any property is read.
    requireInvariant(out2L->phaseType() == PhaseType::liquid, self,
                     "out2L->phaseType() == Vurex::Utility::PhaseType::liquid", "ShellCondensing");
    requireInvariant(in2V->phaseType() == PhaseType::vapor, self,
                     "in2V->phaseType() == Vurex::Utility::PhaseType::vapor", "ShellCondensing");
    const Value mu_L2 = out2L->mu(outlet.pressure, outlet.temperature);
    const Value k_L2 = out2L->kappa(outlet.pressure, outlet.temperature);
    const Value& cp_L2 = out2L->cp;
    VUREX_TRACE(verbosity_, 4, self,
                "mu_L2 = " << mu_L2 << " k_L2 = " << k_L2 << " cp_L2 = " << cp_L2);
    const Value g(9.806, "m/s2");

    // Film Reynolds number 4 * Gamma / mu, with Gamma the condensate flow per metre of tube
    // circumference: 2 kg/s on 100 tubes of 0.02 m is 0.318 kg/(m*s), and mu = 3e-4 Pa*s gives
    // about 4240.
    Re_L2 = ((out2L->mdot / pi) / N / de) * 4.0 / mu_L2;
    Pr_L2 = cp_L2 * mu_L2 / k_L2;
    Du_L2 = Value(Vurex::Units::duklerReading(Pr_L2.value(), Re_L2.value()));
    // A reading of exactly 0 marks a point outside the correlation; U2 is proportional to it.
    if (Du_L2.value() == 0.0) addError("Dukler correlation out-of-range");
    const Value& rhoL = out2L->rho;
    // The cube root is k over the film's length scale, in W/(m2*K), which makes the dimensionless
    // Du_L2 a film coefficient.
    U2 = Du_L2 * curt(rhoL * rhoL * g * k_L2 * k_L2 * k_L2 / (mu_L2 * mu_L2));

    // The inlet vapour state stands for the whole shell; properties are not followed along the
    // condensing path.
    const Vurex::Units::ShellFluid vapour{in2V->vdot, in2V->rho,
                                          in2V->mu(inlet.pressure, inlet.temperature)};
    const Vurex::Units::ShellZoneResult zones = Vurex::Units::shellZonePressureDrop(
        shellGeometry(), vapour, ShellZoneClips::condensing, verbosity_, self);
    for (std::size_t i = 0; i < zones.errorCount; ++i)
      addError(zones.errors[i]);
    deltaP_2 = zones.deltaP;
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
