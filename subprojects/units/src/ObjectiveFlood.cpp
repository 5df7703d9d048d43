// The flooding-point objective of the packed column.

#include "vurex/units/ObjectiveFlood.h"

#include "vurex/units/HtuNtu.h"
#include "vurex/units/Invariant.h"
#include "vurex/utility/Diagnostic.h"

#include <cmath>

using Vurex::Units::requireInvariant;

namespace {

constexpr double g = 9.806; // m/s2

} // namespace

ObjectiveFlood::ObjectiveFlood(const HtuNtu& unit) : unit_(unit) {}

// Gives the two residuals for the gas velocity, passed in as x[0] = 10 u, and the liquid holdup h
// = x[1]. The holdup must lie between 0 and epsilon, or the root or the power has no real value.
// No derivatives are supplied, so J must be null.
void ObjectiveFlood::operator()(double* x, double* f, JacobianMatrix* J) {
  constexpr const char* self = "ObjectiveFlood::operator()";
  requireInvariant(J == nullptr, self, "J == nullptr", "HtuNtu");
  VUREX_TRACE(traceVerbosity(), 4, self, "x[0] = " << x[0] << " x[1] = " << x[1]);
  const double u = x[0] / 10.0;
  const double h = x[1];
  const double epsilon = unit_.epsilon.value();
  f[0] = std::pow(epsilon - h, 1.5) *
             std::sqrt(2.0 * g * unit_.rhol.value() * h /
                       (unit_.psiFl.value() * epsilon * unit_.ap.value() * unit_.rhov.value())) -
         u;
  f[1] = h * h * h * (3.0 * h - epsilon) - u / unit_.uVzero.value();
  VUREX_TRACE(traceVerbosity(), 4, self, "y[0] = " << f[0] << " y[1] = " << f[1]);
}

// Must match the division by 10 in operator(): a velocity of 2 is seen by the solver as 20. The
// holdup stays unscaled.
void ObjectiveFlood::scalex(double* x) {
  x[0] *= 10.0;
}

void ObjectiveFlood::unscalex(double* x) {
  x[0] /= 10.0;
}
