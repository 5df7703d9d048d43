#include "vurex/core/Engineering.h"

#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <utility>

namespace {

using Vurex::Value;

constexpr double machineEpsilon = std::numeric_limits<double>::epsilon();
// Terminal differences at or below this are replaced in "LmtdClipped" [K].
constexpr double clippingThreshold = 0.5;
const UnitArray kelvin(0, 0, 0, 0, 0, 0, 1, 0, 0);

// The number `number` (SI, in `units`) carrying the derivatives of y.
Value carrying(double number, const UnitArray& units, const Value& y) {
  GenericActive<double> s = y.scalar().derivativePart();
  s += number;
  return Value(std::move(s), units);
}

Value linearMean(const Value& a, const Value& b) {
  return (a + b) / 2.0;
}

// Machine epsilon [K] for differences of opposite sign (no meaningful log
// mean), with the derivatives of the linear mean so the Jacobian keeps them.
Value degenerateMean(const Value& a, const Value& b) {
  return carrying(machineEpsilon, kelvin, linearMean(a, b));
}

// Logarithmic mean of two like-signed differences; the linear mean where the
// two are so close that the quotient would lose every digit.
Value logMean(const Value& a, const Value& b) {
  // Below this relative gap (a - b) / ln(a / b) has lost about half its digits.
  constexpr double linearBelow = 1e-8;
  if (std::fabs(a.value() - b.value()) < linearBelow * (1.0 + std::fabs(a.value() + b.value()))) {
    return linearMean(a, b);
  }
  return (a - b) / log(a / b);
}

// a replaced by e = 0.5 K with the sign of b: the log mean of (e, b) scaled
// by (e - b) / (a - b), continuous with logMean where |a| = 0.5 K. e is a
// constant: a still enters through (a - b), and the derivatives stay those of
// the value returned.
Value logMeanClippedFirst(const Value& a, const Value& b) {
  const Value e(std::copysign(clippingThreshold, b.value()), kelvin);
  const Value d = e - b;
  return d * d / ((a - b) * log(e / b));
}

// b replaced by e = 0.5 K with the sign of a.
Value logMeanClippedSecond(const Value& a, const Value& b) {
  const Value e(std::copysign(clippingThreshold, a.value()), kelvin);
  const Value d = a - e;
  return d * d / ((a - b) * log(a / e));
}

Value logMeanClipped(const Value& a, const Value& b) {
  const double absA = std::fabs(a.value());
  const double absB = std::fabs(b.value());
  const bool smallA = absA <= clippingThreshold;
  const bool smallB = absB <= clippingThreshold;
  if (smallA && smallB) return degenerateMean(a, b);
  if (smallA) return logMeanClippedFirst(a, b);
  if (smallB) return logMeanClippedSecond(a, b);
  if (a.value() * b.value() <= 0.0) {
    return absA <= absB ? logMeanClippedFirst(a, b) : logMeanClippedSecond(a, b);
  }
  return logMean(a, b);
}

} // namespace

void calculateAverage(const std::string& option, const Value& dT1, const Value& dT2,
                      Value& result) {
  const Value& a = dT1;
  const Value& b = dT2;
  if (option == "linear") {
    result = linearMean(a, b);
  } else if (option == "linearClipped") {
    if (a.value() * b.value() < 0.0) {
      result = std::fabs(a.value()) > std::fabs(b.value()) ? a / 2.0 : b / 2.0;
    } else {
      result = linearMean(a, b);
    }
  } else if (option == "LMTD") {
    result = a.value() * b.value() <= 0.0 ? degenerateMean(a, b) : logMean(a, b);
  } else if (option == "LmtdClipped") {
    result = logMeanClipped(a, b);
  } else if (option == "CSTR") {
    result = b;
  } else {
    throw ErrorBrowsing("calculateAverage", "", "", "MTD option", option.c_str());
  }
}

namespace {

// Reynolds numbers bounding the transition between laminar and turbulent
// pipe flow: below the first the flow is laminar, from the second on the
// turbulent correlation holds; in between the two are blended linearly in Re
// so the friction factor and its slope stay finite and continuous in value.
constexpr double laminarLimit = 2300.0;
constexpr double turbulentLimit = 4000.0;

// Explicit estimate of 1/sqrt(f), then one Newton step on Colebrook's
//   g(A) = A + 2 log10(roughness / 3.7 + 2.51 A / Re) = 0,
// written with F = Re roughness / 3.7 + 2.51 A, so g'(A) = 1 + 2.18 / F.
// Only called from Re = laminarLimit on, where the estimate is positive.
Value colebrookFactor(const Value& Re, const Value& roughness) {
  const Value A = (0.774 * log(Re) - 1.41) / (1.0 + 1.32 * sqrt(roughness));
  const Value F = Re * roughness / 3.7 + 2.51 * A;
  const Value N = A - (A + 2.0 * log10(F / Re)) / (1.0 + 2.18 / F);
  return (1.0 / N) / N;
}

} // namespace

Value frictionFactor(const Value& Re, Value roughness) {
  if (Re.value() <= 0.0) return adimensionalZero;
  if (Re.value() < laminarLimit) return 64.0 / Re;
  // The relative roughness the Colebrook correlation was fitted over.
  constexpr double smoothest = 1e-6, roughest = 0.05;
  if (roughness.value() < smoothest) {
    roughness = smoothest;
  } else if (roughness.value() > roughest) {
    roughness = roughest;
  }
  const Value turbulent = colebrookFactor(Re, roughness);
  if (Re.value() >= turbulentLimit) return turbulent;
  const Value w = (Re - laminarLimit) / (turbulentLimit - laminarLimit);
  return (1.0 - w) * (64.0 / Re) + w * turbulent;
}

namespace {

// K = deltaP / flow^2. Without flow (an empty feed, as on the first pass of
// every recycle loop) the coefficient is undefined and keeps its value, so
// that no infinity or NaN is stored and printed.
void flowCoefficient(const Value& deltaP, const Value& flow, Value& K) {
  if (flow.value() == 0.0) return;
  K = deltaP / flow / flow;
}

} // namespace

bool pressureDrop(Model& model, std::string option, Value& deltaP, const Value& deltaPMax,
                  const Value& beta, const Value& inP, Value& P, Value& K, const Value& flow,
                  std::string caller) {
  if (option == "D") {
    const Value limit = beta * deltaPMax;
    if (deltaP > limit) {
      P = inP - limit;
      model.addWarning("DeltaP clipped");
    } else {
      P = inP - deltaP;
    }
    flowCoefficient(deltaP, flow, K);
  } else if (option == "P") {
    deltaP = inP - P;
    flowCoefficient(deltaP, flow, K);
  } else if (option == "K") {
    deltaP = flow * flow * K;
    const Value limit = beta * deltaPMax;
    if (deltaP > limit) {
      // f0 is the flow at which K flow^2 reaches the limit; from there the
      // drop bends over smoothly towards deltaPMax.
      const Value f0 = sqrt(limit / K);
      P = inP - deltaPMax * flow / (flow + f0 * (1.0 - beta) / beta);
      model.addWarning("DeltaP clipped");
    } else {
      P = inP - deltaP;
    }
  } else {
    throw ErrorBrowsing("pressureDrop", caller.c_str(), "pressure option", option.c_str());
  }
  VUREX_TRACE(model.verbosity() - 1, 4, "pressureDrop",
              "deltaP = " << deltaP << " deltaPMax = " << deltaPMax << " inP = " << inP
                          << " P = " << P);
  if (P.value() > 0.0) return true;
  model.addError(outletPressureError(P));
  return false;
}

std::string outletPressureError(const Value& P) {
  const auto* quantity = Quantity::of(P);
  std::ostringstream text;
  text << (quantity != nullptr ? quantity->tag() : std::string("P")) << " = " << P.value()
       << ": the outlet pressure must be above 0";
  return text.str();
}

Value smoothPositive(const Value& x) {
  const Value& eps = minimumPressure;
  // The comparison also checks that x is a pressure.
  if (!(x < 2.0 * eps)) return x;
  if (x.value() < 0.0) {
    GenericActive<double> s = x.scalar().derivativePart();
    s /= 9.0;
    s += heldNegativePressure();
    return Value(std::move(s), eps.units());
  }
  return eps * (x - 4.0 * eps) / (x - 3.0 * eps);
}

GenericActive<double> smoothPositiveActive(const GenericActive<double>& x) {
  return smoothPositiveNumber(x);
}

void limitStep(Value& x, const Value& bound) {
  if (x.isNan()) {
    x.scalar().reset();
    return;
  }
  if (bound.value() == 0.0) return;
  const Value limit = fabs(bound);
  if (x > limit) {
    x = limit;
  } else if (x < -limit) {
    x = -limit;
  }
}

void clipValue(Value& x, const Value& minimum, const Value& maximum) {
  if (x > maximum) x = maximum;
  if (x < minimum) x = minimum;
  if (x.isNan()) x = maximum;
}

bool approximatelyEqual(double a, double b, double tolerance) {
  return (std::fabs(a + b) + tolerance) * tolerance > std::fabs(a - b);
}
