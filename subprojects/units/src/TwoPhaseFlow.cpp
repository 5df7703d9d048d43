// The homogeneous and the Beggs-Brill two-phase flow models.

#include "vurex/units/TwoPhaseFlow.h"

#include "vurex/core/Engineering.h"

#include <cmath>

using Vurex::Value;

namespace Vurex::Units {

// No default label, so a compiler can warn when a new enumerator lacks a case. gasOnly and any
// value outside the enumerators reach the last return.
const char* patternName(FlowPattern pattern) {
  switch (pattern) {
  case FlowPattern::segregated:
    return "segregated";
  case FlowPattern::intermittent:
    return "intermittent";
  case FlowPattern::distributed:
    return "distributed";
  case FlowPattern::gasOnly:
    break;
  }
  return "gas only";
}

// Without slip the holdup equals the inlet fraction lambda, which also weights the viscosity. The
// pattern and the slip fields keep their defaults.
TwoPhaseFlowResult homogeneousFlow(const TwoPhaseFlowInputs& in) {
  TwoPhaseFlowResult out;
  out.hL = in.lambda;
  out.rho = in.rhoMixture;
  out.muM = out.hL * in.muL + (1.0 - out.hL) * in.muV;
  out.Re = out.rho * in.v * in.di / out.muM;
  out.f = frictionFactor(out.Re, in.ed);
  return out;
}

// Needs lambda above zero for the logarithm; beggsBrillFlow returns earlier for tiny values.
void beggsBrillHoldup(const TwoPhaseFlowInputs& in, TwoPhaseFlowResult& out) {
  const Value& lambda = in.lambda;
  const Value& Fr = in.Fr;
  const Value& NLv = in.NLv;
  const Value X = log(lambda);
  const Value X2 = X * X;
  const Value X3 = X2 * X;
  // L1 and L2 bound the Froude number. At lambda = 1, X is 0 and they are about 0.0099 and 2.89,
  // so Fr = 1 is intermittent.
  out.L1 = exp(-4.62 - 3.757 * X - 0.481 * X2 - 0.0207 * X3);
  out.L2 = exp(1.061 - 4.602 * X - 1.609 * X2 - 0.179 * X3 + 0.000635 * X3 * X2);
  const double fr = Fr.value();
  const double l1 = out.L1.value();
  if (fr < l1) {
    out.pattern = FlowPattern::segregated;
    out.hL0 = 0.98 * pow(lambda, 0.4846) / pow(Fr, 0.0868);
    out.C = (1.0 - lambda) * log(0.011 * pow(NLv, 3.539) / (pow(lambda, 3.768) * pow(Fr, 1.614)));
  } else if (fr > l1 && fr > out.L2.value()) {
    out.pattern = FlowPattern::distributed;
    out.hL0 = 1.065 * pow(lambda, 0.5824) / pow(Fr, 0.0609);
    out.C = Value(0.0);
  } else {
    out.pattern = FlowPattern::intermittent;
    out.hL0 = 0.845 * pow(lambda, 0.5351) / pow(Fr, 0.0173);
    out.C = (1.0 - lambda) * log(2.96 * pow(lambda, 0.305) * pow(Fr, 0.0978) / pow(NLv, 0.4473));
  }
  // Downhill flow replaces C whatever the pattern, even the zero of distributed flow, so this must
  // follow the branches.
  if (in.theta.value() < 0.0) {
    out.C = (1.0 - lambda) * log(4.7 * pow(NLv, 0.1244) / (pow(lambda, 0.3692) * pow(Fr, 0.5056)));
  }
  // Both limits must precede psi and hL: inclination uses no negative C, and the horizontal holdup
  // never falls below the no-slip one.
  if (out.C.value() < 0.0) out.C = Value(0.0);
  if (out.hL0.value() < lambda.value()) out.hL0 = lambda;
  const Value s = sin(1.8 * in.theta);
  out.psi = 1.0 + out.C * (s - s * s * s / 3.0);
  out.hL = out.hL0 * out.psi;
  if (out.hL.value() > 1.0) out.hL = Value(1.0);
  if (out.hL.value() < 0.0) out.hL = Value(0.0);
}

// The general form's denominator vanishes near y = 1.017, so a separate formula covers 1 to 1.2: y
// = 1.1 gives ln 1.22, about 0.199. Near zero, 16 y avoids the logarithm.
Value frictionExponent(const Value& y) {
  const double yv = y.value();
  if (yv > 1.0 && yv < 1.2) return log(2.2 * y - 1.2);
  if (std::fabs(yv) < 0.01) return 16.0 * y;
  const Value Y = log(y);
  const Value Y2 = Y * Y;
  return Y / (-0.0523 + 3.182 * Y - 0.8725 * Y2 + 0.01853 * Y2 * Y2);
}

TwoPhaseFlowResult beggsBrillFlow(const TwoPhaseFlowInputs& in) {
  TwoPhaseFlowResult out;
  // Here ln(lambda) would run away, so the vapour alone sets friction and density.
  if (in.lambda.value() < gasOnlyHoldup) {
    out.pattern = FlowPattern::gasOnly;
    out.muM = in.muV;
    out.rho = in.rhoVapour;
    out.Re = in.mdot * in.di / (in.muV * in.At);
    out.f = frictionFactor(out.Re, in.ed);
    out.hL = in.lambda;
    return out;
  }
  out.rho = in.rhoMixture;
  beggsBrillHoldup(in, out);
  // The friction of the no-slip mixture, corrected by the slip.
  out.muM = in.lambda * in.muL + (1.0 - in.lambda) * in.muV;
  out.Re = out.rho * in.v * in.di / out.muM;
  out.fns = frictionFactor(out.Re, in.ed);
  // lambda = 0.275 and hL = 0.5 give y = 1.1, hence f = 1.22 fns.
  out.y = in.lambda / (out.hL * out.hL);
  out.S = frictionExponent(out.y);
  out.f = out.fns * exp(out.S);
  return out;
}

} // namespace Vurex::Units
