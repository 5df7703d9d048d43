// The flow-boiling tube side: enhanced convection plus suppressed nucleate
// boiling, and the two-phase pressure drops of a thermosiphon.

#include "vurex/units/TubesBoiling.h"

#include "vurex/components/ComponentGeneric.h"
#include "vurex/components/ListComponents.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/HeatTransfer.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <sstream>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

TubesBoiling::TubesBoiling(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : ShellAndTube(defaults, id, store, parent, root) {
  constexpr const char* self = "TubesBoiling::TubesBoiling";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  U1.redeclare(Role::output);
  h.redeclare(Role::output);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

TubesBoiling::~TubesBoiling() = default;

Value TubesBoiling::pseudoCriticalPressure_(Stream& inlet) {
  Value zc(0.0);
  Value Tc(0.0, "K");
  Value vc(0.0, "m3/kmol");
  Value sum(0.0);
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const Value& x = inlet.Q("Tphase.x", i);
    if (!(x.value() > 0.0) || components[i]->isSolid()) continue;
    zc += x * components[i]->zc();
    Tc += x * components[i]->Tc();
    vc += x * components[i]->vc();
    sum += x;
  }
  return (zc / sum) * gasConstant * (Tc / sum) / (vc / sum);
}

TubesBoiling::Multiplier TubesBoiling::multiplier(const Value& ReL, const Value& ReV,
                                                  const Value& Xtt) {
  const bool turbulentVapour = ReV.value() > 4000.0;
  if (ReL.value() > 4000.0) {
    const double C = turbulentVapour ? 20.0 : 10.0;
    const Value phiL2 = 1.0 + C / Xtt + 1.0 / (Xtt * Xtt);
    // The liquid holdup is 1/phiL (Chisholm); the vapour takes the rest.
    return {true, C, phiL2, 1.0 - 1.0 / sqrt(phiL2)};
  }
  const double C = turbulentVapour ? 12.0 : 5.0;
  const Value phiV2 = 1.0 + C * Xtt + Xtt * Xtt;
  // With phiL = phiV / Xtt the liquid holdup is Xtt / phiV.
  return {false, C, phiV2, 1.0 - Xtt / sqrt(phiV2)};
}

Value TubesBoiling::accelerationDrop(const Value& G, const Value& x, const Value& alfa,
                                     const Value& rhoL, const Value& rhoV, const Value& rhoIn) {
  // Separated-flow momentum balance: the vapour flux in the vapour's share
  // of the section, the liquid flux in the liquid's.
  return G * G *
         (x * x / (rhoV * alfa) + (1.0 - x) * (1.0 - x) / (rhoL * (1.0 - alfa)) - 1.0 / rhoIn);
}

void TubesBoiling::preCalculate() {
  constexpr const char* self = "TubesBoiling::preCalculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    HeatTransfer& unit = heatTransfer_(self);
    Stream& inlet = in1();
    Stream& outlet = out1();
    auto& liquid = *my_cast<Phase::MassMolarProperties*>(&outlet.at("Lphase"), self);
    auto& vapour = *my_cast<Phase::MassMolarProperties*>(&outlet.at("Vphase"), self);
    const Value& Pout = outlet.pressure;
    const Value& Tout = outlet.temperature;

    chi = vapour.mdot / outlet.Q("Tphase.mdot");
    // The flow-boiling coefficient is the liquid film's, enhanced: an outlet
    // without liquid (a dry wall, or no flow) leaves it without a film
    // (Xtt 0, Re_L 0: an infinite enhancement of nothing).
    if (!(chi.value() < 1.0)) {
      std::ostringstream text;
      text << "vapour quality " << chi.value()
           << " at the tube outlet: the flow-boiling correlation needs liquid on the tube wall";
      throw ErrorRunTime(self, text.str().c_str());
    }
    const Value muL = liquid.mu(Pout, Tout);
    const Value muV = vapour.mu(Pout, Tout);
    boilingCoefficient_(unit, inlet, outlet, liquid, vapour, muL, muV);
    twoPhaseDrop_(inlet, outlet, liquid, vapour, muV);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// U1 of the flow boiling correlation: the liquid's convective coefficient
// enhanced by E, plus the nucleate boiling one suppressed by S where the
// outlet has vapour.
void TubesBoiling::boilingCoefficient_(HeatTransfer& unit, Stream& inlet, Stream& outlet,
                                       Phase::MassMolarProperties& liquid,
                                       Phase::MassMolarProperties& vapour, const Value& muL,
                                       const Value& muV) {
  constexpr const char* self = "TubesBoiling::preCalculate";
  const Value& Pout = outlet.pressure;
  const Value& Tout = outlet.temperature;
  const Value& mdotIn = inlet.Q("Tphase.mdot");
  const Value& mdotOut = outlet.Q("Tphase.mdot");
  const Value& x = chi;
  const Value& rhoV = vapour.rho;
  const Value& rhoL = liquid.rho;
  VUREX_TRACE(verbosity_, 4, self, "rhoG / rhoL = " << rhoV / rhoL);
  VUREX_TRACE(verbosity_, 4, self, "muL / muV = " << muL / muV);
  Xtt = pow((1.0 - x) / x, 0.9) * pow(rhoV / rhoL, 0.5) * pow(muL / muV, 0.1);
  hLG = outlet.dhvl((inlet.temperature + Tout) / 2.0) / outlet.Q("Tphase.AMW");
  const Value heatFlux = unit.duty2 / A;
  Bo = heatFlux / (mdotIn * hLG / At);
  E = 1.0 + 24000.0 * pow(Bo, 1.16) + 1.37 / pow(Xtt, 0.86);
  Re_L1 = (1.0 - x) * mdotOut * di / muL / At;
  const Value kL = liquid.kappa(Pout, Tout);
  Pr_L1 = liquid.cp * muL / kL;
  UL1 = 0.023 * pow(Re_L1, 0.8) * pow(Pr_L1, 0.4) * kL / di;
  S = 1.0 / (1.0 + 1.15e-6 * E * E * pow(Re_L1, 1.17));

  if (vapour.fraction.value() > 0.0) {
    Pr = inlet.pressure / pseudoCriticalPressure_(inlet);
    const Value M = outlet.Q("Tphase.AMW") / Value(1.0, "kg/kmol");
    const Value q = heatFlux / Value(1.0, "W/m2");
    UNB1 = Value(55.0, "W/m2/K") * pow(Pr, 0.12) * pow(-log10(Pr), -0.55) * pow(q, 0.67) / sqrt(M);
    U1 = E * UL1 + S * UNB1;
  } else {
    Pr = Value(0.0);
    UNB1 = Value(0.0, "W/m2/K");
    U1 = UL1;
  }
}

// deltaP_1: friction (by the two-phase multiplier where the outlet has
// vapour), acceleration and the static head over the tube length.
void TubesBoiling::twoPhaseDrop_(Stream& inlet, Stream& outlet, Phase::MassMolarProperties& liquid,
                                 Phase::MassMolarProperties& vapour, const Value& muV) {
  const Value& mdotIn = inlet.Q("Tphase.mdot");
  const Value& mdotOut = outlet.Q("Tphase.mdot");
  const Value g(9.806, "m/s2");
  const Value& x = chi;
  const Value& rhoV = vapour.rho;
  const Value& rhoL = liquid.rho;
  v_V1 = vapour.vdot / At;
  v_L1 = liquid.vdot / At;
  Fr_V1 = v_V1 / sqrt(g * di);
  Re_V1 = x * mdotOut * di / muV / At;

  if (vapour.fraction.value() > 0.0) {
    const Multiplier two = multiplier(Re_L1, Re_V1, Xtt);
    // The single-phase friction of the phase the multiplier refers to.
    const Value dP = two.turbulentLiquid
                         ? 2.0 * (0.079 / pow(Re_L1, 0.2)) * rhoL * v_L1 * v_L1 * L / di
                         : 2.0 * (0.079 / pow(Re_V1, 0.2)) * rhoV * v_V1 * v_V1 * L / di;
    alfa_1 = two.alfa;
    deltaP_VL1 = two.phi2 * dP;
    slip = x * (1.0 - alfa_1) * rhoL / ((1.0 - x) * alfa_1 * rhoV);
    rho1 = alfa_1 * rhoV + (1.0 - alfa_1) * rhoL;
    deltaP_A1 = accelerationDrop(mdotIn / At, x, alfa_1, rhoL, rhoV, inlet.Q("Tphase.rho"));
  } else {
    alfa_1 = Value(0.0);
    deltaP_VL1 = 2.0 * (0.079 / pow(Re_L1, 0.2)) * rhoL * v_L1 * v_L1 * L / di;
    slip = Value(0.0);
    rho1 = rhoL;
    deltaP_A1 = Value(0.0, "Pa");
  }
  h = L;
  deltaP_G1 = rho1 * g * h;
  deltaP_1 = deltaP_VL1 + deltaP_A1 + deltaP_G1;
}
