// The loading-point objective of the packed column.

#include "vurex/units/ObjectiveLoad.h"

#include "vurex/units/HtuNtu.h"
#include "vurex/units/Invariant.h"
#include "vurex/utility/Diagnostic.h"

#include <cmath>

using Vurex::Units::requireInvariant;

namespace {

constexpr double g = 9.806; // m/s2

} // namespace

ObjectiveLoad::ObjectiveLoad(const HtuNtu& unit)
    : unit_(unit), scaler_(Scaler::Mode::rational, 0.0, 100.0, 1.0, 10.0) {}

// Gives the loading velocity that belongs to a trial gas velocity u. The flow ratio L / V first
// turns u into the liquid velocity: with L / V = 2, densities of 1 and 1000 and u = 1.5, uLS is
// 0.003. V and the densities must not be zero, and temp must not be negative because of the sixth
// root.
double ObjectiveLoad::uVScalc(double u) const {
  constexpr const char* self = "ObjectiveLoad::uVScalc";
  const double rhov = unit_.rhov.value();
  const double rhol = unit_.rhol.value();
  const double psiS = unit_.psiS.value();
  const double epsilon = unit_.epsilon.value();
  const double ap = unit_.ap.value();
  const double uLS = rhov * unit_.L.value() * u / (unit_.V.value() * rhol);
  VUREX_TRACE(traceVerbosity(), 4, self, "uLS = " << uLS);
  const double temp = 12.0 * unit_.mul.value() * uLS / (g * rhol);
  VUREX_TRACE(traceVerbosity(), 4, self,
              "temp = " << temp << " psiS = " << psiS << " epsilon = " << epsilon << " ap = " << ap
                        << " rhol = " << rhol << " rhov = " << rhov);
  return std::sqrt(g / psiS) *
         (epsilon / std::pow(ap, 1.0 / 6.0) - std::sqrt(ap) * std::pow(temp, 1.0 / 3.0)) *
         std::pow(temp, 1.0 / 6.0) * std::sqrt(rhol / rhov);
}

// The root is the velocity that uVScalc gives back unchanged. The solver works on the scaled
// unknown, so it is turned back into a velocity before use.
void ObjectiveLoad::operator()(double* x, double* f, JacobianMatrix* J) {
  constexpr const char* self = "ObjectiveLoad::operator()";
  requireInvariant(J == nullptr, self, "J == nullptr", "HtuNtu");
  const double v = scaler_.x(x[0]);
  VUREX_TRACE(traceVerbosity(), 4, self, "v = " << v);
  f[0] = uVScalc(v) - v;
  VUREX_TRACE(traceVerbosity(), 4, self, "y[0] = " << f[0]);
}

// The inverse of unscalex, through the same scaler_ as operator(); changing the scaling in only
// one of the three would shift the root.
void ObjectiveLoad::scalex(double* x) {
  x[0] = scaler_.X(x[0]);
}

void ObjectiveLoad::unscalex(double* x) {
  x[0] = scaler_.x(x[0]);
}
