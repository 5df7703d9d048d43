#pragma once
// The two-phase flow models of the pipe, on plain inputs (no stream), so
// that every branch can be driven directly.
//
// Homogeneous model: the phases move together; holdup hL = lambda (the
// no-slip liquid holdup), mixture viscosity muM = hL muL + (1 - hL) muV,
// Re = rho v di / muM, f = frictionFactor(Re, ed).
//
// Beggs-Brill model: below lambda = 0.01 the flow is treated as gas only
// (hL = lambda, the vapour's density and viscosity). Otherwise the flow
// pattern comes from the Froude number Fr against the boundaries
//   L1 = exp(-4.62 - 3.757 X - 0.481 X^2 - 0.0207 X^3),
//   L2 = exp(1.061 - 4.602 X - 1.609 X^2 - 0.179 X^3 + 0.000635 X^5),
// X = ln lambda, tested in this order: Fr < L1 segregated, Fr > L1 and
// Fr > L2 distributed, anything else intermittent. Each pattern has its
// horizontal holdup hL0 and inclination coefficient C; a descending pipe
// (theta < 0) takes the downhill C for every pattern. C is raised to 0 and
// hL0 to lambda; psi = 1 + C (sin 1.8 theta - sin^3 1.8 theta / 3);
// hL = hL0 psi limited to [0, 1]. The friction factor is the no-slip one
// (muM from lambda) times exp(S), S the friction exponent of
// y = lambda / hL^2.
//
// All values are SI: densities kg/m3, viscosities Pa*s, v m/s, di m, At m2,
// mdot kg/s, theta rad; lambda, Fr, NLv, ed dimensionless.

#include "vurex/value/Value.h"

namespace Vurex::Units {

// No-slip holdups below this are gas-only flow in the Beggs-Brill model.
inline constexpr double gasOnlyHoldup = 0.01;

enum class FlowPattern { gasOnly, segregated, intermittent, distributed };

// "gas only", "segregated", "intermittent", "distributed".
const char* patternName(FlowPattern pattern);

struct TwoPhaseFlowInputs {
  Vurex::Value lambda;     // no-slip liquid holdup
  Vurex::Value Fr;         // Froude number v^2 / (g di)
  Vurex::Value NLv;        // liquid velocity number
  Vurex::Value theta;      // inclination, positive ascending
  Vurex::Value rhoMixture; // the total phase's density
  Vurex::Value rhoVapour;  // the vapour's density
  Vurex::Value muL;        // liquid viscosity
  Vurex::Value muV;        // vapour viscosity
  Vurex::Value v;          // mixture velocity
  Vurex::Value di;         // internal diameter
  Vurex::Value At;         // cross-section
  Vurex::Value ed;         // relative roughness
  Vurex::Value mdot;       // total mass flow
};

struct TwoPhaseFlowResult {
  FlowPattern pattern = FlowPattern::gasOnly; // Beggs-Brill only
  Vurex::Value L1, L2, hL0, C, psi;           // Beggs-Brill only (not gas only)
  Vurex::Value hL;                            // liquid holdup
  Vurex::Value rho;                           // mixture density
  Vurex::Value muM;                           // mixture viscosity (gas only: muV)
  Vurex::Value Re;                            // Reynolds number
  Vurex::Value fns;                           // no-slip friction factor (Beggs-Brill)
  Vurex::Value y, S;                          // friction exponent and its argument
  Vurex::Value f;                             // Moody friction factor
};

// The homogeneous model (Fr, NLv, theta, rhoVapour and mdot unused).
TwoPhaseFlowResult homogeneousFlow(const TwoPhaseFlowInputs& in);

// The Beggs-Brill model. For gas-only flow only lambda, rhoVapour, muV, di,
// At, ed and mdot are read.
TwoPhaseFlowResult beggsBrillFlow(const TwoPhaseFlowInputs& in);

// The flow pattern, hL0 and C of the Beggs-Brill map, then psi and hL, for
// lambda >= gasOnlyHoldup.
void beggsBrillHoldup(const TwoPhaseFlowInputs& in, TwoPhaseFlowResult& out);

// S(y): ln(2.2 y - 1.2) for 1 < y < 1.2, 16 y for |y| < 0.01, else with
// Y = ln y: Y / (-0.0523 + 3.182 Y - 0.8725 Y^2 + 0.01853 Y^4).
Vurex::Value frictionExponent(const Vurex::Value& y);

} // namespace Vurex::Units
