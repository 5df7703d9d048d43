// The sensible tube side: Petukhov-Kirilov, Dittus-Boelter or Sieder-Tate,
// and the frictional and static pressure drops.

#include "vurex/units/TubesSensible.h"

#include "vurex/core/Engineering.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/HeatTransfer.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

TubesSensible::TubesSensible(Defaults defaults, int id, Persistency* store, Node* parent,
                             Node* root)
    : ShellAndTube(defaults, id, store, parent, root) {
  constexpr const char* self = "TubesSensible::TubesSensible";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  // U1 follows from the chosen correlation in preCalculate, hence an output.
  U1.redeclare(Role::output);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

TubesSensible::~TubesSensible() = default;

// Picks the phase that supplies viscosity, conductivity and heat capacity: Lphase first, then
// Xphase, and the total phase when neither child exists. The reference points into the stream, so
// it is valid only as long as that child lives.
Phase::MassMolarProperties& TubesSensible::propertyPhase(Stream& stream, const char* caller) {
  const char* tag = stream.hasChild("Lphase")   ? "Lphase"
                    : stream.hasChild("Xphase") ? "Xphase"
                                                : "Tphase";
  return *my_cast<Phase::MassMolarProperties*>(&stream.child(tag), caller);
}

void TubesSensible::preCalculate() {
  constexpr const char* self = "TubesSensible::preCalculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    HeatTransfer& unit = heatTransfer_(self);
    Stream& inlet = in1();
    Stream& outlet = out1();
    // Velocity and density come from the inlet's total phase, while the transport properties below
    // are taken at outlet conditions.
    v_1 = inlet.Q("Tphase.vdot") / At;
    Phase::MassMolarProperties& P = propertyPhase(outlet, self);
    const Value mu = P.mu(outlet.pressure, outlet.temperature);
    rho1 = inlet.Q("Tphase.rho");
    // Written with the mass flow, so no density is needed: mdot / At = 1000 kg/m2/s, di = 0.02 m
    // and mu = 0.001 Pa s give 20000.
    Re_1 = inlet.Q("Tphase.mdot") * di / mu / At;
    // Computed whatever the correlation, because the friction drop at the end needs it as well as
    // Petukhov-Kirilov.
    f = frictionFactor(Re_1, ed);
    const Value k = P.kappa(outlet.pressure, outlet.temperature);
    Pr_1 = P.cp * mu / k;

    const std::string& option = correlation.value();
    const double Re = Re_1.value();
    const double Pr = Pr_1.value();
    if (option == "PetukhovKirilov") {
      const Value f8 = f / 8.0;
      Nu_1 = f8 * Re_1 * Pr_1 /
             (1.07 + 900.0 / Re_1 - 0.63 / (1.0 + 10.0 * Pr_1) +
              12.7 * sqrt(f8) * (pow(Pr_1, 2.0 / 3.0) - 1.0));
      const char* head = "Out of range for Petukhov-Kirilov heat transfer correlation: ";
      // The range tests follow the assignment of Nu_1 and leave it unchanged. They are
      // independent, so one pass can add a Reynolds and a Prandtl warning.
      if (Re < 4000.0) addWarning(std::string(head) + "too low Reynolds");
      if (Re > 5000000.0) addWarning(std::string(head) + "too high Reynolds");
      if (Pr < 0.5) addWarning(std::string(head) + "too low Prandtl");
      if (Pr > 1000000.0) addWarning(std::string(head) + "too high Prandtl");
    } else if (option == "DittusBoelter") {
      // Heated tube fluid (the utility side hotter, MTD > 0): exponent 0.4.
      const double n = unit.MTD.value() > 0.0 ? 0.4 : 0.3;
      // At Re = 100000 and Pr = 1 this is 0.023 * 10000 = 230, whichever exponent n was chosen.
      Nu_1 = 0.023 * pow(Re_1, 0.8) * pow(Pr_1, n);
      const char* head = "Out of range for Dittus-Boelter heat transfer correlation: ";
      if (Re < 2500.0) addWarning(std::string(head) + "too low Reynolds");
      if (Re > 124000.0) addWarning(std::string(head) + "too high Reynolds");
      if (Pr < 0.7) addWarning(std::string(head) + "too low Prandtl");
      if (Pr > 120.0) addWarning(std::string(head) + "too high Prandtl");
      // Only this correlation tests the length: in short tubes the entrance effect, which the
      // formula leaves out, still counts.
      if ((L / di).value() < 60.0) addWarning(std::string(head) + "too low L/D");
    } else if (option == "SiederTate") {
      // The wall at the shell-side outlet temperature.
      const Value muWall = P.mu(outlet.pressure, out2().temperature);
      // The viscosity ratio corrects for the wall: mu / muWall = 2 raises Nu_1 by 2^0.14, about 10
      // %. The shell-side outlet temperature must therefore be set before this runs.
      Nu_1 = 0.027 * pow(Re_1, 0.8) * pow(Pr_1, 1.0 / 3.0) * pow(mu / muWall, 0.14);
      const char* head = "Out of range for Sieder-Tate heat transfer correlation: ";
      if (Re < 10000.0) addWarning(std::string(head) + "too low Reynolds");
      if (Pr < 0.7) addWarning(std::string(head) + "too low Prandtl");
      if (Pr > 16700.0) addWarning(std::string(head) + "too high Prandtl");
    } else {
      // An unknown option leaves before U1 and the drops are written, though v_1, rho1, Re_1, f
      // and Pr_1 have already changed.
      throw ErrorBrowsing(self, tag().c_str(), correlation.description().c_str(), option.c_str());
    }
    U1 = Nu_1 * k / di;
    // Darcy form, matching the f / 8 above. m scales friction only, not the static head: m = 2, f
    // = 0.02, L / di = 200, rho1 = 1000 kg/m3 and v_1 = 1 m/s give 4000 Pa.
    deltaP_F1 = m * f * L / di * rho1 * v_1 * v_1 / 2.0;
    deltaP_G1 = rho1 * Value(9.806, "m/s2") * h;
    deltaP_1 = deltaP_F1 + deltaP_G1;
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
