/*
 * Offers the residuals an objective already holds to an enclosing system, instead of computing
 * them anew. The residuals must therefore be filled before calculateResiduals is called.
 */
#include "vurex/core/ObjectiveNleAdVertex.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

ObjectiveNleAdVertex::ObjectiveNleAdVertex(const std::string& name) : ObjectiveNleAd(name) {}

void ObjectiveNleAdVertex::operator()(double* x, double* f, JacobianMatrix* J) {
  constexpr const char* self = "ObjectiveNleAdVertex::operator ()";
  VUREX_TRACE(adVerbosity(), 3, self, "Entered for " << name());
  withCallerTrail(self, [&] { evaluate_(x, f, J); });
}

// Unlike the base class, loads the unknowns without recalculating residuals, as calculateResiduals
// here would only copy them.
void ObjectiveNleAdVertex::unscalex(double* x) {
  unscaleInPlace_(x);
  ActiveStateGuard guard(*this);
  loadUnknowns_(x);
}

unsigned ObjectiveNleAdVertex::calculateResiduals(std::vector<Value>& y, unsigned offset) {
  constexpr const char* self = "ObjectiveNleAdVertex::calculateResiduals";
  const int v = adVerbosity();
  const unsigned n = size();
  VUREX_TRACE(v, 3, self, "Entered for " << name() << " with size = " << n);
  // The target must already reach offset + n elements: with n = 3 and offset 5, elements 5 to 7
  // are overwritten.
  for (unsigned i = offset; i < offset + n; ++i) {
    VUREX_TRACE(v, 4, self,
                "copying the value of " << residuals[i - offset] << " into " << i
                                        << "-th element = " << y[i]);
    y[i] = residuals[i - offset];
  }
  VUREX_TRACE(v, 4, self, "done for " << name());
  return n;
}
